/*
 * Uploads the user's picture through the login controller and follows what becomes of it when the
 * upload succeeds, fails, is refused or comes twice. The picture is kept as a local file whose
 * path stands in the user's imageURLString until the server's address replaces it, and that path
 * is what a retry starts from. The later tests show that neither a failed picture nor a failed
 * profile edit stops a login from finishing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/foundation/app_home.h"
#include "tests/src/user/login/login_fixture.h"

namespace kv::test {
namespace {

// A plain surface compresses to very little, while random pixels hardly compress at all, so noise
// is the way to a large JPEG. The fixed seed gives the same picture on each run.
std::shared_ptr<platform::graphics::Image> picture(int size, bool noise) {
  platform::graphics::Bitmap bitmap(size, size, 0xff3366cc);
  if (noise) {
    std::mt19937 random(7);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        bitmap.setPixel(x, y, 0xff000000u | (random() & 0xffffffu));
  }
  return platform::graphics::Image::withBitmap(bitmap);
}

class LoginAvatarTest : public LoginControllerTest {
 protected:
  // The 7 is the id of the user these tests log in, the same as in /users/7/avatar.
  std::string localPath() const {
    return (std::filesystem::path(platform::documentsDirectory()) / "userImage_7.jpg").string();
  }
  // Uploads and waits for the handler; the error, if any.
  std::optional<platform::Error> upload(std::shared_ptr<platform::graphics::Image> image) {
    // The handler writes to these locals by reference, so the method waits for it before
    // returning. An empty result means the upload succeeded.
    bool done = false;
    std::optional<platform::Error> failure;
    controller->uploadUserImage(image, [&](const auto&, const std::optional<platform::Error>& e) {
      failure = e;
      done = true;
    });
    // The upload counts as running as soon as the call returns, even for a picture that is then
    // refused for its size.
    EXPECT_TRUE(controller->uploadingImage());
    EXPECT_TRUE(waitSettled([&] { return done; }));
    return failure;
  }
};

TEST_F(LoginAvatarTest, AFailedUploadKeepsThePictureAndTheNextOneRuns) {
  emailLogin();
  postUserDataDidChange();
  // The first upload gets the 500 and the retry gets the address, in this order.
  server.onSequence(
      "POST", api("/users/7/avatar"),
      {Reply::withStatus(500), Reply::json(R"({"avatarUrl": "https://cdn.example/a7.jpg"})")});
  auto failure = upload(picture(64, false));
  ASSERT_TRUE(failure);
  EXPECT_FALSE(controller->uploadingImage());
  auto user = module->currentUser();
  // After the failure the user points to the file on disk, which the retry below sends.
  EXPECT_EQ(user->imageURLString(), localPath());
  EXPECT_TRUE(std::filesystem::exists(localPath()));
  auto saved = platform::graphics::Image::imageWithContentsOfFile(localPath());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->pixelWidth(), 64);

  // The retry from the local file goes through and replaces the path by the server's address.
  controller->uploadUserImageIfNecessary();
  ASSERT_TRUE(controller->uploadingImage());
  // The retry takes no handler, so the flag is the sign of its end.
  ASSERT_TRUE(waitSettled([&] { return !controller->uploadingImage(); }));
  EXPECT_EQ(user->imageURLString(), "https://cdn.example/a7.jpg");
  // The local copy goes once the server's address has taken its place.
  EXPECT_FALSE(std::filesystem::exists(localPath()));
  EXPECT_EQ(server.requestsTo(api("/users/7/avatar")).size(), 2u);
  EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()
                  ->objectForKey(kUserDefaultsUserImageSavedToDiskDateKey)
                  .isDate());
}

TEST_F(LoginAvatarTest, AnOversizedPictureIsRefusedAndDoesNotBlockTheNext) {
  emailLogin();
  postUserDataDidChange();
  server.post(api("/users/7/avatar"), Reply::json(R"({"avatarUrl": "https://cdn.example/b.jpg"})"));
  auto big = picture(1100, true);
  // Checks the premise of the test: if the encoder made 1100 x 1100 noise smaller than this, the
  // refusal below would prove nothing.
  ASSERT_GT(platform::graphics::JPEGRepresentation(*big, 1.0).size(), 1999999u);
  // The result is an optional error, so true means refused. The empty request log shows that it
  // was decided before anything was sent.
  EXPECT_TRUE(upload(big));
  EXPECT_TRUE(server.requestsTo(api("/users/7/avatar")).empty());
  EXPECT_FALSE(upload(picture(32, false)));
  EXPECT_EQ(module->currentUser()->imageURLString(), "https://cdn.example/b.jpg");
}

TEST_F(LoginAvatarTest, ASecondUploadWhileOneRunsIsDropped) {
  emailLogin();
  postUserDataDidChange();
  server.post(api("/users/7/avatar"), Reply::json(R"({"avatarUrl": "https://cdn.example/c.jpg"})"));
  int first = 0, second = 0;
  controller->uploadUserImage(picture(16, false), [&](const auto&, const auto&) { ++first; });
  controller->uploadUserImage(picture(16, false), [&](const auto&, const auto&) { ++second; });
  ASSERT_TRUE(waitSettled([&] { return first == 1; }));
  // Gives the second handler time to run before it is counted. A dropped upload is not told of,
  // not even with an error.
  settle();
  EXPECT_EQ(second, 0);
  EXPECT_EQ(server.requestsTo(api("/users/7/avatar")).size(), 1u);
}

TEST_F(LoginAvatarTest, ARegistrationGoesOnWhenItsPictureFails) {
  controller->loginView();
  server.post(api("/auth/register"), Reply::json(R"({"userId": 7, "accessToken": "tok-7"})"));
  server.post(api("/users/7/avatar"), Reply::withStatus(503));
  auto form = VXDatabaseUser::createTransientObject();
  form->setEmail("anna@example.com");
  form->setPassword("secret-pw-1");
  form->setFirstName("Anna");
  form->setLastName("Berg");
  controller->registerWithUserInfo(form, picture(24, false), nullptr);
  ASSERT_TRUE(waitSettled([&] { return !strategy->finished.empty(); }));
  // The failed picture leads to an alert, yet the registration finishes and is tracked as usual.
  EXPECT_EQ(screens->alertTitles, std::vector<std::string>{"Image upload failed."});
  EXPECT_EQ(strategy->uploadsStarted, 1);
  // Start and finish stay paired when the upload fails.
  EXPECT_EQ(strategy->uploadsFinished, 1);
  ASSERT_FALSE(tracker->events.empty());
  EXPECT_EQ(tracker->events.back().category, "registration");
  EXPECT_EQ(tracker->events.back().action, "kestravon");
  // The local path stays on the user, so the picture can still be sent later.
  EXPECT_EQ(module->currentUser()->imageURLString(), localPath());
}

TEST_F(LoginAvatarTest, AProfileEditReportsAtOnceAndFinishesTheLoginOnlyInMode0) {
  emailLogin();
  postUserDataDidChange();
  ASSERT_EQ(controller->currentMode(), 1);
  // Emptied so that the counts below belong to the edits alone.
  strategy->finished.clear();
  server.post(api("/users/7"), Reply::withStatus(500));
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(500); });
  auto edit = module->currentUser()->transientCopy();
  edit->setFirstName("Anja");
  int errors = 0;
  controller->updateUserData(edit, nullptr, [&] { ++errors; });
  EXPECT_EQ(strategy->updated.size(), 1u);  // before the server answered
  ASSERT_TRUE(waitSettled([&] { return errors == 1; }));
  EXPECT_TRUE(strategy->finished.empty());

  controller->loginView();  // mode 0 again
  controller->updateUserData(edit, nullptr, [&] { ++errors; });
  ASSERT_TRUE(waitSettled([&] { return errors == 2; }));
  // The edit failed again, as errors shows, and still the login finished: in mode 0 the server's
  // answer does not hold it up.
  EXPECT_EQ(strategy->finished.size(), 1u);
}

}  // namespace
}  // namespace kv::test
