/*
 * Drives the compose sheet from availability through posting to its completion handler, against a
 * server double and a memory secret store. A sheet exists only for a known service with an
 * account; its text and links become the status of one post, and the handler hears Done or
 * Cancelled. Network answers arrive through the main run loop, so tests pump it before looking at
 * results. One test compares the drawn sheet with a reference image.
 */
#include "platform/social/compose_view_controller.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_io.h"
#include "platform/secrets/secret_store.h"
#include "platform/social/social_request.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_image.h"
#include "tests/support/server_double.h"

namespace platform::social {
namespace {

using kv::test::Reply;
using kv::test::ServerDouble;

::testing::AssertionResult matchesReference(const graphics::Bitmap& screen, const std::string& name) {
  // The status bar is cut off first, so its contents play no part in the comparison.
  return kv::test::matchesReferenceImage(kv::test::belowStatusBar(screen), "social/" + name);
}

class ComposeSheetTest : public ::testing::Test {
 protected:
  // Runs once for the suite; text drawn with the machine's own fonts could differ from the
  // reference image.
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  void SetUp() override {
    auto defaults = UserDefaults::standardUserDefaults();
    // The consumer pair is put in the preferences, one of the places the credential lookup reads
    // from.
    defaults->setObject("ckey", std::string("SocialConsumerKey.") + kServiceTypeTwitter);
    defaults->setObject("csecret", std::string("SocialConsumerSecret.") + kServiceTypeTwitter);
    defaults->setObject(server_.baseUrl(), std::string("SocialAPIBaseURL.") + kServiceTypeTwitter);
  }
  void TearDown() override {
    auto defaults = UserDefaults::standardUserDefaults();
    for (const char* key : {"SocialConsumerKey.", "SocialConsumerSecret.", "SocialAPIBaseURL."})
      defaults->removeObjectForKey(std::string(key) + kServiceTypeTwitter);
    // A failure alert left open would still be on screen for the next test. Closing without
    // animation and then draining the run loop finishes its callbacks here.
    for (auto& d : ui::Dialog::visibleDialogs())
      d->dismissWithClickedButtonIndex(0, false);
    RunLoop::main().runUntilIdle();
  }
  void addAccount() {
    ASSERT_TRUE(secrets_->setSecretString("social.com.apple.twitter", "kestravon_runner",
                                          R"({"oauth_token":"tok","oauth_token_secret":"ts"})"));
  }

  // Declared first, so the virtual clock is in place before the other members are built and goes
  // away after them.
  ScopedVirtualClock clock_;
  std::shared_ptr<secrets::SecretStore> secrets_ = secrets::makeMemorySecretStore();
  std::shared_ptr<AccountStore> store_ = AccountStore::create(secrets_);
  ServerDouble server_;
};

TEST_F(ComposeSheetTest, ThereIsNoSheetWithoutAnAccount) {
  EXPECT_FALSE(ComposeViewController::isAvailableForServiceType(kServiceTypeTwitter, store_));
  EXPECT_FALSE(ComposeViewController::composeViewControllerForServiceType(kServiceTypeTwitter, store_));
  addAccount();
  EXPECT_TRUE(ComposeViewController::isAvailableForServiceType(kServiceTypeTwitter, store_));
  // An account now exists, so the unknown service type alone is the reason for the null sheet.
  EXPECT_FALSE(ComposeViewController::composeViewControllerForServiceType("com.example", store_));
}

TEST_F(ComposeSheetTest, DoneOnlyAfterA2xxAndAFailureKeepsTheSheetOpen) {
  addAccount();
  // The double answers in turn: 503 for the first post, success for the retry.
  server_.onSequence("POST", "/1.1/statuses/update.json",
                     {Reply::json(R"({"errors":[{"code":130}]})", 503), Reply::json(R"({"id":1})")});
  auto sheet = ComposeViewController::composeViewControllerForServiceType(kServiceTypeTwitter, store_);
  ASSERT_TRUE(sheet);
  std::vector<ComposeViewControllerResult> results;
  sheet->setCompletionHandler([&](ComposeViewControllerResult r) { results.push_back(r); });
  sheet->setInitialText("10 km done");
  sheet->addURL(*URL::parse("https://www.kestravon.example/s/42"));

  sheet->post();
  // The alert appears only once the 503 has been handled, so its presence marks the end of the
  // first attempt.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return sheet->failureAlert() != nullptr; }));
  EXPECT_TRUE(results.empty()) << "a failed post is not done";
  EXPECT_EQ(sheet->failureAlert()->title(), "Cannot Send Message");
  EXPECT_TRUE(sheet->failureAlert()->isVisible());

  // Try Again.
  sheet->failureAlert()->dismissWithClickedButtonIndex(sheet->failureAlert()->firstOtherButtonIndex(),
                                                       false);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results, std::vector<ComposeViewControllerResult>{ComposeViewControllerResult::Done});
  auto sent = server_.requestsTo("/1.1/statuses/update.json");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].body, "status=10%20km%20done%20https%3A%2F%2Fwww.kestravon.example%2Fs%2F42");
  EXPECT_NE(sent[1].header("Authorization").find("oauth_token=\"tok\""), std::string::npos);
}

TEST_F(ComposeSheetTest, CancelEndsTheSheetOnce) {
  addAccount();
  auto sheet = ComposeViewController::composeViewControllerForServiceType(kServiceTypeTwitter, store_);
  std::vector<ComposeViewControllerResult> results;
  sheet->setCompletionHandler([&](ComposeViewControllerResult r) { results.push_back(r); });
  sheet->cancel();
  // Posting after the cancel must neither reach the server nor call the handler a second time,
  // which the single result and the zero request count show.
  sheet->post();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(results, std::vector<ComposeViewControllerResult>{ComposeViewControllerResult::Cancelled});
  EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(ComposeSheetTest, TheSheetLooksAsDrawn) {
  addAccount();
  auto sheet = ComposeViewController::composeViewControllerForServiceType(kServiceTypeTwitter, store_);
  sheet->setInitialText("Morgenlauf: 10,2 km in 48:12");
  sheet->addURL(*URL::parse("https://www.kestravon.example/s/42"));
  // A tiny image of one colour is enough to make the sheet draw its attachment.
  sheet->addImage(graphics::Image::withBitmap(graphics::Bitmap(4, 4, 0xff3366ccu)));
  auto window = std::make_shared<ui::Window>();
  window->setRootViewController(sheet);
  window->makeKeyAndVisible();
  // Lets pending layout and animation work finish before the frame is captured.
  RunLoop::main().runUntilIdle();
  ui::ScreenCompositor compositor;
  compositor.render();
  EXPECT_TRUE(matchesReference(compositor.bitmap(), "compose_sheet.png"));
  // Takes the sheet off screen so that it does not show up in what later tests render.
  window->setHidden(true);
}

}  // namespace
}  // namespace platform::social
