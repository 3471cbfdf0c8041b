#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/service_keys.h"
#include "platform/social/social_request.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/sharing/screens/vx_share_view_controller.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "src/sharing/vx_social_login.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_text_view.h"
#include "tests/src/sharing/fake_share_screen.h"
#include "tests/src/sharing/share_session_fixture.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_picture.h"
#include "tests/support/virtual_time_pump.h"

namespace kv::test {

// A login whose outcome the test chose: status and, for Twitter, the account's user name.
class ScriptedLogin : public VXSLogin {
 public:
  ScriptedLogin(int status, std::string username)
      : status_(status), username_(std::move(username)) {}
  void loginWithCompletionHandler(CompletionHandler handler) override {
    completionHandler_ = std::move(handler);
    std::optional<VXSAccount> account;
    if (status_ == 0) {
      account = VXSAccount("token");
      account->username = username_;
    }
    complete(status_, account, std::nullopt);
  }

 private:
  int status_;
  std::string username_;
};

// The logins the share screen makes: each network answers what the test queued (success when
// nothing is queued), and every login is counted.
class ScriptedLoginProvider : public VXSocialLoginProvider {
 public:
  std::shared_ptr<VXSocialLogin> loginToSocialCommunityWithType(int type) override {
    std::lock_guard lock(mutex);
    ++made[type];
    int status = 0;
    if (!statuses[type].empty()) {
      status = statuses[type].front();
      statuses[type].pop_front();
    }
    return std::make_shared<ScriptedLogin>(status, "anna_runs");
  }
  void closeFacebookSession() override {}

  std::mutex mutex;
  std::map<int, std::deque<int>> statuses;
  std::map<int, int> made;
};

// The kit's request for the logged-in user answers with a name (or fails when told).
class NamedFacebookKit : public FakeFacebookKit {
 public:
  void startGraphRequest(const std::string& path,
                         const platform::Value& parameters,
                         const std::string& method,
                         GraphHandler handler) override {
    graphRequests.push_back({path, parameters, method});
    if (failUserRequest)
      handler(platform::Value(), platform::Error("com.facebook.sdk", 5, "request failed"));
    else
      handler(platform::Value::dictionary({{"id", "1"}, {"name", "Anna Berg"}}), std::nullopt);
  }
  bool failUserRequest = false;
};

// The share screen for a finished run of the logged-in user, presented by the share handler
// over a phone-sized window; the server double answers the preview text.
class ShareScreenTest : public ShareSessionTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(useBundledFonts()); }
  void SetUp() override {
    // Timers an earlier test left on the main run loop (a status bar that resets the shared
    // handler when it closes) fire now, not in the middle of this test.
    pumpVirtualTime(clock, 150, 0.5);
    ShareSessionTest::SetUp();
    VXSFacebookKit::setShared(namedKit);
    VXRuleEngine::resetDefaultEngine();
    removeRuleStoreFiles();
    kv::test::useAppAppearance();
    VXSocialLoginProvider::setSharedProvider(logins);
    // The app's Twitter consumer pair, without which the Twitter row stays unconnected.
    for (const char* key : {"SocialConsumerKey.", "SocialConsumerSecret."})
      ASSERT_TRUE(platform::secrets::setServiceKey(
          key + std::string(platform::social::kServiceTypeTwitter), "desktop"));
    VXRegisterShareScreen();
    handler->setDelegate(shareDelegate);
    useGerman(false);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
  }
  void TearDown() override {
    handler->resetHandler();
    // Nothing of this test's timers is left for the next one.
    pumpVirtualTime(clock, 150, 0.5);
    window->setRootViewController(nullptr);
    window->setHidden(true);
    window.reset();
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    platform::RunLoop::main().runUntilIdle();
    VXShareHandler::setShareScreenFactory(nullptr);
    VXSocialLoginProvider::setSharedProvider(nullptr);
    platform::ui::NavigationBar::appearanceProxies().reset();
    kv::test::dropAppAppearance();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    platform::Locale::overrideCurrent(std::nullopt);
    VXRuleEngine::resetDefaultEngine();
    removeRuleStoreFiles();
    ShareSessionTest::TearDown();
  }
  // A fresh installation as far as the hint's count of appearances goes.
  static void forgetAppearances() {
    VXRuleEngine::resetDefaultEngine();
    removeRuleStoreFiles();
  }
  // The screen's Close, as the user taps it: the handler dismisses it and resets.
  void close(VXShareViewController& screen) {
    screen.cancelShareView();
    settle();
  }
  static void removeRuleStoreFiles() {
    auto path = VXRuleEventStore::create()->storePath();
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(path + suffix);
  }
  void useGerman(bool german) {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value(german ? "de" : "en")}), "AppleLanguages");
    platform::Locale::overrideCurrent(german ? "de_DE" : "en_US");
  }
  // Both networks granted before (the screen logs in again to learn the names).
  void grant(bool facebook, bool twitter) {
    VXSettings::settings()->set(settings::facebookReadPermissionGranted, facebook);
    VXSettings::settings()->set(settings::twitterPermissionGranted, twitter);
  }

  // Real time for the double's answers, virtual time for animations and timers.
  bool settleUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 400; ++i) {
      if (condition())
        return true;
      platform::RunLoop::main().runUntil(condition, 0.05);
      pumpVirtualTime(clock, 0.1);
    }
    return condition();
  }
  void settle(double seconds = 2) {
    if (window)
      window->layoutIfNeeded();
    pumpVirtualTime(clock, seconds);
    if (window)
      window->layoutIfNeeded();
  }

  // Presents the share screen for a run; waits for the preview text when one is answered.
  std::shared_ptr<VXShareViewController> present(
      const std::string& postContent = R"({"generalShareMessage":"ran 5.23 km in 30:45"})",
      VXShareControllerClass controllerClass =
          VXShareControllerSessionCompleted::controllerClass()) {
    if (!postContent.empty())
      answerPostContent(postContent);
    parameter = sessionParameter(std::move(controllerClass), storedSession(77));
    handler->showShareViewControllerWithParameter(parameter);
    auto screen = std::dynamic_pointer_cast<VXShareViewController>(
        handler->shareViewController() ? handler->shareViewController()->viewController()
                                       : nullptr);
    EXPECT_TRUE(screen);
    if (!screen)
      return nullptr;
    if (!postContent.empty()) {
      EXPECT_TRUE(settleUntil([&] {
        auto label = screen->serverMessageLabel.lock();
        return label && !label->text().empty();
      }));
    }
    settle();
    return screen;
  }
  static std::shared_ptr<VXSocialMediaTableViewCell> row(VXShareViewController& screen, int r) {
    auto table = screen.socialMediaTableView.lock();
    return table ? std::dynamic_pointer_cast<VXSocialMediaTableViewCell>(
                       table->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(r, 0)))
                 : nullptr;
  }
  static double constantOf(const std::weak_ptr<platform::ui::LayoutConstraint>& c) {
    auto s = c.lock();
    return s ? s->constant() : -1;
  }
  // A finger's tap at the view's centre.
  void tap(platform::ui::View& view) {
    window->layoutIfNeeded();
    const auto b = view.bounds();
    platform::ui::TouchSynthesizer(*window).tap(
        view.convertPointToView({b.midX(), b.midY()}, nullptr));
    settle();
  }
  platform::graphics::Bitmap picture() {
    window->layoutIfNeeded();
    return platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  }

  std::shared_ptr<NamedFacebookKit> namedKit = std::make_shared<NamedFacebookKit>();
  std::shared_ptr<ScriptedLoginProvider> logins = std::make_shared<ScriptedLoginProvider>();
  std::shared_ptr<RecordingShareDelegate> shareDelegate =
      std::make_shared<RecordingShareDelegate>();
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<platform::ui::ViewController> root =
      std::make_shared<platform::ui::ViewController>();
  std::shared_ptr<VXShareParameter> parameter;
};

}  // namespace kv::test
