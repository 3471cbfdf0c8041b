#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/foundation/bundle.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/image_io.h"
#include "tests/support/temp_dir.h"

namespace platform::graphics {
namespace {

// A bundle folder of small images: "both" at three scales, "sharp" only at @3x,
// "plain" only at 1x, "photo.jpg" in the images folder, "local" in a language folder.
class ImageNamedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "images");
    std::filesystem::create_directories(dir_ / "en.lproj");
    write("both.png", 10, false);
    write("both@2x.png", 20, false);
    write("both@3x.png", 30, false);
    write("sharp@3x.png", 36, false);
    write("plain.png", 7, false);
    write("images/photo@2x.jpg", 16, true);
    write("en.lproj/local@2x.png", 8, false);
    Bundle::setMainBundle(Bundle::bundleWithPath(dir_.path().string()));
    Image::clearNamedImageCache();
    saved_ = mainScreenScale();
    setMainScreenScale(2);
  }
  void TearDown() override {
    setMainScreenScale(saved_);
    Bundle::setMainBundle(nullptr);
    Image::clearNamedImageCache();
  }
  void write(const std::string& name, int side, bool jpeg) {
    Bitmap b(side, side, 0xffff0000);
    auto data = jpeg ? encodeJpeg(b, 0.9) : encodePng(b);
    ASSERT_TRUE(data);
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data->data()),
               static_cast<std::streamsize>(data->size()));
  }

  kv::test::TempDir dir_;
  double saved_ = 2;
};

// The file for the screen's scale, else the nearest sharper one, else a coarser one;
// the image's size in points is the same whichever file serves it.
TEST_F(ImageNamedTest, PicksTheFileForTheScreensScale) {
  struct Case {
    double screen;
    const char* name;
    double scale;
    double side;  // in points
  } cases[] = {
      {2, "both", 2, 10},     {3, "both", 3, 10},  {1, "both", 1, 10},
      {2, "sharp", 3, 12},    {1, "sharp", 3, 12}, {2, "plain", 1, 7},
      {2, "photo.jpg", 2, 8}, {2, "local", 2, 4},  {2, "both.png", 2, 10},
  };
  for (const auto& c : cases) {
    setMainScreenScale(c.screen);
    auto image = Image::imageNamed(c.name);
    ASSERT_TRUE(image) << c.name << " at " << c.screen;
    EXPECT_EQ(image->scale(), c.scale) << c.name << " at " << c.screen;
    EXPECT_EQ(image->size(), (Size{c.side, c.side})) << c.name << " at " << c.screen;
  }
}

TEST_F(ImageNamedTest, SharesCachedImagesUntilTheCacheIsCleared) {
  auto first = Image::imageNamed("both");
  ASSERT_TRUE(first);
  EXPECT_EQ(Image::imageNamed("both"), first);
  // Another screen scale is another entry.
  setMainScreenScale(3);
  EXPECT_NE(Image::imageNamed("both"), first);
  setMainScreenScale(2);
  EXPECT_EQ(Image::imageNamed("both"), first);
  Image::clearNamedImageCache();
  auto again = Image::imageNamed("both");
  ASSERT_TRUE(again);
  EXPECT_NE(again, first);
}

// Icons stay cached; a large picture (a launch screen) is shared while it is in use and leaves
// memory with its last user.
TEST_F(ImageNamedTest, LargePicturesStayOnlyWhileInUse) {
  write("launch@2x.png", 400, false);
  std::weak_ptr<Image> weakIcon, weakPicture;
  {
    auto icon = Image::imageNamed("both");
    auto picture = Image::imageNamed("launch");
    ASSERT_TRUE(icon);
    ASSERT_TRUE(picture);
    EXPECT_EQ(Image::imageNamed("launch"), picture);
    weakIcon = icon;
    weakPicture = picture;
  }
  EXPECT_FALSE(weakIcon.expired());
  EXPECT_TRUE(weakPicture.expired());
  auto again = Image::imageNamed("launch");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), (Size{200, 200}));
}

TEST_F(ImageNamedTest, MissingNamesGiveNothingAndAreLoggedOnce) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Image::imageNamed("ic_nowhere"), nullptr);
  EXPECT_EQ(Image::imageNamed("ic_nowhere"), nullptr);
  EXPECT_EQ(Image::imageNamed("../outside"), nullptr);
  EXPECT_EQ(Image::imageNamed(""), nullptr);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("ic_nowhere"), log.rfind("ic_nowhere")) << log;
  EXPECT_NE(log.find("\"ic_nowhere\""), std::string::npos) << log;
  // A file that appears later is found: misses are not cached.
  std::filesystem::copy_file(dir_ / "plain.png", dir_ / "ic_nowhere.png");
  EXPECT_TRUE(Image::imageNamed("ic_nowhere"));
}

}  // namespace
}  // namespace platform::graphics
