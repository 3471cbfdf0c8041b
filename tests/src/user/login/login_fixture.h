#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image_io.h"
#include "platform/oauth/oauth2.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/window.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/login/vx_social_login_provider.h"
#include "src/user/oauth/vx_rudovo_helper.h"
#include "tests/src/user/user_module_fixture.h"
#include "tests/support/fake_login_screens.h"
#include "tests/support/gate.h"
#include "tests/support/recording_analytics_tracker.h"

namespace kv::test {

// A social login answering from a script; counts the logins and alerts.
class ScriptedSocialLogin : public VXSocialLogin, public VXSocialLoginProvider {
 public:
  struct Answer {
    int status;
    std::optional<VXSAccount> account;
  };
  void loginWithCompletionHandler(CompletionHandler handler) override {
    Answer a = answers.empty() ? Answer{VXSLoginStatusCancelled, std::nullopt} : answers.front();
    if (answers.size() > 1)
      answers.erase(answers.begin());
    ++logins;
    // As the social login may: from another thread.
    std::thread([handler, a] { handler(a.status, a.account, std::nullopt); }).join();
  }
  void showAlertViewWhenAuthenticationFailed() override { ++alerts; }
  std::shared_ptr<VXSocialLogin> loginToSocialCommunityWithType(int type) override {
    return type == VXSCommunityTypeFacebook ? std::shared_ptr<VXSocialLogin>(self.lock()) : nullptr;
  }
  void closeFacebookSession() override { ++sessionsClosed; }

  std::weak_ptr<ScriptedSocialLogin> self;
  std::vector<Answer> answers;
  int logins = 0;
  int alerts = 0;
  int sessionsClosed = 0;
};

// The coordinator over the user module, the real engine and the loopback server double, with
// the login screens' fakes, a recording strategy and tracker, and a shown window.
class LoginControllerTest : public UserModuleTest {
 protected:
  void SetUp() override {
    UserModuleTest::SetUp();
    VXNetworkEngine::setSharedEngine(engine);
    platform::oauth::AccountStore::setSharedStore(platform::oauth::AccountStore::create(secrets));
    VXLoginScreenFactory::setSharedFactory(screens);
    VXAnalyticsTracking::setTracker(tracker);
    social->self = social;
    VXSocialLoginProvider::setSharedProvider(social);
    makeBundle();
    // The defaults file follows the main bundle.
    platform::UserDefaults::resetStandardUserDefaults();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        kVXLoginFirstLoginTrackedKey);
    controller = VXLoginController::create();
    controller->setStrategy(strategy);
    controller->setNetworkEngine(engine);
    root = std::make_shared<platform::ui::ViewController>();
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    failures.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyLoginControllerUserRegistrationDidFail, nullptr,
        [this](const platform::Notification& n) { registrationFailures.push_back(errorOf(n)); }));
    failures.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyLoginControllerUserLoginDidFail, nullptr,
        [this](const platform::Notification& n) { loginFailures.push_back(errorOf(n)); }));
  }

  void TearDown() override {
    failures.clear();
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    if (root && root->presentedViewController())
      root->dismissViewControllerAnimated(false);
    window->setRootViewController(nullptr);
    window->setHidden(true);
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    settle();
    controller.reset();
    if (reachability)
      reachability->setSharedInstance(nullptr);
    VXLoginScreenFactory::setSharedFactory(nullptr);
    VXAnalyticsTracking::setTracker(nullptr);
    VXSocialLoginProvider::setSharedProvider(nullptr);
    platform::oauth::AccountStore::setSharedStore(nullptr);
    platform::Bundle::setMainBundle(nullptr);
    platform::graphics::Image::clearNamedImageCache();
    VXNetworkEngine::setSharedEngine(nullptr);
    UserModuleTest::TearDown();
  }

  static platform::Error errorOf(const platform::Notification& n) {
    auto box = n.userInfo["error"].asObjectOf<VXLoginErrorBox>();
    return box ? box->error : platform::Error();
  }

  // The main bundle with the pictures the login shows.
  void makeBundle() {
    platform::graphics::Bitmap bitmap(8, 8, 0xffcc3333);
    auto image = platform::graphics::Image::withBitmap(bitmap);
    ASSERT_TRUE(platform::writeFileAtomically((bundleDir.path() / "img_error_alert.jpg").string(),
                                              platform::graphics::JPEGRepresentation(*image, 0.9))
                    .ok());
    platform::Bundle::setMainBundle(platform::Bundle::bundleWithPath(bundleDir.path().string()));
    platform::graphics::Image::clearNamedImageCache();
  }

  // The reachability module, answering as told.
  void setOnline(bool online) {
    if (!reachability) {
      reachability = std::make_shared<VXInternetReachabilityModule>();
      reachability->setSharedInstance(reachability);
    }
    reachability->setIsInternetReachable(online);
  }

  // Runs posted work and the deadlines of the next virtual minutes. While the coordinator waits
  // for the server double, which answers in real time, the virtual clock stays: moving it on
  // would pass the login's deadline before the answer could come.
  void settle() {
    auto& loop = platform::RunLoop::main();
    loop.runUntilIdle();
    for (int i = 0; i < 200; ++i) {
      if (controller && controller->isWaitingForServer())
        break;
      double next = loop.nextDeadline();
      if (!std::isfinite(next) || next > clock->monotonic() + 300)
        break;
      clock.advance(std::max(0.0, next - clock->monotonic()));
      loop.runUntilIdle();
    }
  }

  // The system alerts on screen: title, message and buttons.
  struct ShownAlert {
    std::string title, message;
    std::vector<std::string> buttons;
    std::shared_ptr<platform::ui::AlertView> alert;
  };
  static std::vector<ShownAlert> shownAlerts() {
    std::vector<ShownAlert> out;
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs()) {
      auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialog);
      if (!alert)
        continue;
      ShownAlert a{alert->title(), alert->message(), {}, alert};
      for (int i = 0; i < alert->numberOfButtons(); ++i)
        a.buttons.push_back(alert->buttonTitleAtIndex(i));
      out.push_back(a);
    }
    return out;
  }
  void closeAlerts() {
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    settle();
  }
  // Waits for the condition while answers arrive and animations run on the virtual clock.
  bool waitSettled(const std::function<bool()>& condition) {
    for (int i = 0; i < 600; ++i) {
      settle();
      if (condition() || platform::RunLoop::main().runUntil(condition, 0.1))
        return true;
    }
    return false;
  }

  // Logs in by e-mail through the coordinator and waits for the server's answers: the login and
  // the user's data that follows it (which changes nothing here).
  void emailLogin() {
    server.post(api("/auth/login"), Reply::json(R"({"userId": 7, "accessToken": "tok-7"})"));
    server.get(api("/users/7"), Reply::json(R"({"userData": {}})"));
    controller->loginViaUsername("anna@example.com", "secret-pw-1", nullptr);
    ASSERT_TRUE(waitFor([&] { return module->isCurrentUserLoggedIn(); }));
    barrier();
  }
  void postUserDataDidChange() {
    platform::NotificationCenter::defaultCenter().post(kNotifyVXUserModuleUserDataDidChange,
                                                       module);
    platform::RunLoop::main().runUntilIdle();
  }

  TempDir bundleDir{"kv-login-bundle"};
  std::shared_ptr<FakeLoginScreenFactory> screens = std::make_shared<FakeLoginScreenFactory>();
  std::shared_ptr<RecordingLoginStrategy> strategy = std::make_shared<RecordingLoginStrategy>();
  std::shared_ptr<RecordingAnalyticsTracker> tracker =
      std::make_shared<RecordingAnalyticsTracker>();
  std::shared_ptr<ScriptedSocialLogin> social = std::make_shared<ScriptedSocialLogin>();
  std::shared_ptr<VXInternetReachabilityModule> reachability;
  std::shared_ptr<VXLoginController> controller;
  std::shared_ptr<platform::ui::ViewController> root;
  std::shared_ptr<platform::ui::Window> window;
  std::vector<platform::ObserverToken> failures;
  std::vector<platform::Error> registrationFailures;
  std::vector<platform::Error> loginFailures;
};

}  // namespace kv::test
