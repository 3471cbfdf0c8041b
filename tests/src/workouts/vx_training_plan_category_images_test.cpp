/*
 * Checks how a training plan category's icon is loaded from a URL template against a local server
 * double. The fixture gives a category the template, and its load helper asks for one of two sizes
 * and collects each call of the handler. The tests then look at the filled-in URL, the sharing of
 * loaders, and the fallback from the 60 icon to the 150 one.
 */
#include <gtest/gtest.h>

#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/workouts/vx_training_plan_category_images.h"
#include "tests/src/database/database_fixture.h"
#include "tests/support/server_double.h"

namespace kv::test {
namespace {

// A red 2 x 2 PNG.
const std::string kIconPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
    "\x02\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf"
    "\xc0\xf0\x1f\x84\x19\x60\x0c\x00\x47\xca\x07\xf9\x67\x59\x6e\xb7\x00\x00\x00\x00\x49\x45\x4e"
    "\x44\xae\x42\x60\x82",
    74);

class CategoryImagesTest : public DatabaseTest {
 public:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Starts without cached images, so that an icon loaded by an earlier test cannot stand in for
    // the server's answer.
    VXImageLoader::resetImageCache();
    category = VXDatabaseTrainingPlanCategory::createObject();
    ASSERT_TRUE(category);
    category->setImageRemoteUrl(
        server.url("/icons/{image_width}x{image_height}.png?w={image_width}"));
  }
  // The handler's calls until the loaders are done.
  std::vector<std::shared_ptr<platform::graphics::Image>> load(int size) {
    std::vector<std::shared_ptr<platform::graphics::Image>> calls;
    auto handler = [&](std::shared_ptr<platform::graphics::Image> image) {
      calls.push_back(image);
    };
    const auto requester = VXNewResourceRequesterToken();
    if (size == 60)
      VXTrainingPlanCategoryImages::loadImageWithSize60(*category, requester, handler);
    else
      VXTrainingPlanCategoryImages::loadImageWithSize150(*category, requester, handler);
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return !calls.empty(); }, 20));
    // Keeps the loop running for 0.3 s after the first call, so that a second call of the handler
    // would be recorded too and break the size checks.
    platform::RunLoop::main().runUntil([] { return false; }, 0.3);
    return calls;
  }

  ServerDouble server;
  std::shared_ptr<VXDatabaseTrainingPlanCategory> category;
};

TEST_F(CategoryImagesTest, TemplateGetsTheSizeInEveryPlace) {
  auto loader = VXTrainingPlanCategoryImages::imageLoaderForIconSize(*category, 86);
  ASSERT_TRUE(loader->remoteUrl());
  EXPECT_EQ(loader->remoteUrl()->absoluteString(), server.url("/icons/86x86.png?w=86"));
  // Another size is another loader, also where only the query differs.
  EXPECT_NE(VXTrainingPlanCategoryImages::imageLoaderForIconSize(*category, 60), loader);
  // Asking again for the same size gives back the same loader object, not an equal new one.
  EXPECT_EQ(VXTrainingPlanCategoryImages::imageLoaderForIconSize(*category, 86), loader);
}

TEST_F(CategoryImagesTest, MissingSmallIconFallsBackOnce) {
  // The 404 for the small icon leads to one request for the 150 icon. The handler hears only the
  // final result, not the failed first step.
  server.get("/icons/60x60.png", Reply::withStatus(404));
  server.get("/icons/150x150.png", Reply::bytes(kIconPng, "image/png"));
  auto calls = load(60);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0]);
  EXPECT_EQ(server.requestsTo("/icons/150x150.png").size(), 1u);
}

TEST_F(CategoryImagesTest, NoIconAtAllGivesNilOnce) {
  server.get("/icons/60x60.png", Reply::withStatus(404));
  server.get("/icons/150x150.png", Reply::withStatus(500));
  auto calls = load(60);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0]);
}

}  // namespace
}  // namespace kv::test
