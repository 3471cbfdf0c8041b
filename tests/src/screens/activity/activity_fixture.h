#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/alert_view.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/activity/vx_session_start_handler.h"
#include "tests/src/session/session_fixture.h"
#include "tests/support/screen_reports.h"

namespace kv::test {

// Counts the posts of kNotifySessionStartParametersChanged.
class ParametersChangedCounter {
 public:
  ParametersChangedCounter() {
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifySessionStartParametersChanged, nullptr,
        [this](const platform::Notification&) { ++count; });
  }
  int count = 0;

 private:
  platform::ObserverToken token_;
};

// A session module with a logged-in user in a framework over a fresh store, the settings
// cleared and a fresh start handler.
class ActivityTest : public SessionModuleTest {
 public:
  void SetUp() override {
    VXSettings::clearAll();
    VXRuleEngine::resetDefaultEngine();
    SessionModuleTest::SetUp();
    setLoggedIn(true);
    VXSessionStartHandler::resetSharedInstanceForTesting();
    handler = VXSessionStartHandler::sharedInstance();
  }
  void TearDown() override {
    if (module && module->sessionIsActive())
      module->deleteSession();
    runMain();
    // An alert a test raised (a failed ghost run is said) must not stand over the next test's
    // screens or counts.
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(dialog->cancelButtonIndex(), false);
    runMain();
    handler.reset();
    VXSessionStartHandler::resetSharedInstanceForTesting();
    SessionModuleTest::TearDown();
    VXRuleEngine::resetDefaultEngine();
    VXSettings::clearAll();
  }
  // A user with a server id is logged in; without one the app runs as a guest.
  void setLoggedIn(bool in) {
    user->setGlobalId(in ? 4711 : 0);
    ASSERT_TRUE(user->save());
  }
  static void runMain() { platform::RunLoop::main().runUntilIdle(); }
  // Runs the main loop until pred holds (work on a worker posts back to it).
  static bool runMainUntil(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, 20);
  }
  static std::int32_t hits(const char* event) {
    return VXRuleEngine::defaultEngine()->hitCountOfEvent(event);
  }

  std::shared_ptr<VXSessionStartHandler> handler;
  // The screens' first appearances reach the rule engine, as in the app.
  ScreenReportsToRuleEngine screenReports;
};

}  // namespace kv::test
