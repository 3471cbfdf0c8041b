/*
 * Puts the shell's process-wide state into a known condition before each test and takes it down
 * afterwards. SetUp works upwards from settings and secret store to the database, a saved user,
 * the framework with its user module, and the login factory. TearDown lets go of the root
 * controller first and resets the database only after the objects that use it are released. Tests
 * build the controller with makeMaster; its services all share one record, from which a test reads
 * the controller's requests and in which it sets the answers.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/nib_registry.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/core/vx_framework.h"
#include "src/framework/settings/vx_settings.h"
#include "src/shell/vx_magic_link_helper.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/shell/vx_shell_screens.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/user/login/vx_login_screens.h"
#include "src/user/vx_user_module.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/fake_login_screens.h"
#include "tests/support/recording_secret_store.h"

namespace kv::test {

inline constexpr const char* kShellTestScheme = "com.kestravon.ios.pro";

// What the root controller asked of the other modules.
struct RecordedShellCalls {
  std::vector<std::string> ruleEvents;
  int meRequests = 0;
  int tarvoChecks = 0;
  std::vector<double> syncDelays;
  int gpsEnables = 0;
  int cancels = 0;
  // One entry per event, in the order category, action, label. A missing label is stored as an
  // empty string, so the two cases look alike here.
  std::vector<std::vector<std::string>> trackedEvents;
  int dimensionUpdates = 0;
  // Kept so that a test can call it and play the failed authentication itself.
  std::function<void()> authenticationFailedBlock;
  // From here on the fields are answers rather than records. The services read them at the moment
  // of the call, so a change in the middle of a test counts from the next request.
  std::optional<platform::Location> location;
  bool featuresDue = false;
  double screenWidth = 375;
};

// A real store and user module in the test's app home, the app's style sheet, the virtual clock,
// a fresh magic-link helper and a root controller whose calls into other modules are recorded.
class ShellTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    VXSettings::clearAll();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        kTourAlreadyShownDefaultsKey);
    // Installed before the database and the user module are built, so lookups through the shared
    // store during their setup already reach the recording one.
    platform::secrets::SecretStore::setShared(secrets);
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
    user = VXDatabaseUser::createObject();
    ASSERT_TRUE(user);
    user->setFirstName("Anna");
    user->setGenderIsMale(false);
    user->setGlobalId(12345);
    user->setLoginType(1);
    ASSERT_TRUE(user->save());
    // Each test starts without the module states of the one before.
    std::filesystem::remove(statePath());
    framework = VXFramework::create(statePath());
    users = std::make_shared<VXUserModule>();
    users->setFramework(framework);
    framework->initializeFrameworkWithDelegate(nullptr, {}, {users});
    // The user's row is saved in both cases; a logged-out test only has no current user.
    users->changeCurrentUserTo(loggedIn ? user : nullptr);
    helper = std::make_shared<VXMagicLinkHelper>();
    helper->setScheme(std::string(kShellTestScheme));
    VXMagicLinkHelper::setSharedInstance(helper);
    // The root controller's tests look at the tour the coordinator asked for, not at the
    // real container (its own tests do).
    VXLoginScreenFactory::setSharedFactory(screens);
  }

  void TearDown() override {
    // Dialogs a test left open go first, while the controller and the modules they may call back
    // into still exist.
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    master.reset();
    UikitTest::TearDown();
    VXLoginScreenFactory::setSharedFactory(nullptr);
    VXMagicLinkHelper::setSharedInstance(nullptr);
    VXShellScreens::unregisterAll();
    platform::ui::NibRegistry::shared().unregisterAll();
    // Null when a fatal assertion ended SetUp early, since gtest runs TearDown even then.
    if (framework)
      framework->shutdown();
    framework.reset();
    users.reset();
    user.reset();
    settle();
    // Comes after the fixture has dropped its framework, module and user, which work on this
    // store.
    VXDatabase::reset();
    platform::secrets::SecretStore::setShared(nullptr);
    VXSettings::clearAll();
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(
        std::filesystem::path(platform::applicationSupportDirectory()) / "Kestravon", ec);
    std::filesystem::remove(statePath(), ec);
  }

  static std::string statePath() {
    return (std::filesystem::path(platform::documentsDirectory()) / "shell-states.plist").string();
  }

  VXMasterServices recordingServices() {
    VXMasterServices s;
    // The lambdas share ownership of the record and do not capture the fixture, so a service
    // called late still writes to live memory.
    auto c = calls;
    s.reportRuleEvent = [c](const std::string& e) { c->ruleEvents.push_back(e); };
    s.requestMe = [c] { ++c->meRequests; };
    s.checkAndConnectTarvo = [c] { ++c->tarvoChecks; };
    s.startSyncAfterDelay = [c](double d) { c->syncDelays.push_back(d); };
    s.enableGPS = [c] { ++c->gpsEnables; };
    s.mostRecentLocation = [c] { return c->location; };
    s.cancelAllRequests = [c] { ++c->cancels; };
    s.setUserAuthenticationFailedBlock = [c](std::function<void()> b) {
      c->authenticationFailedBlock = std::move(b);
    };
    s.trackEvent = [c](const std::string& category, const std::string& action,
                       const std::optional<std::string>& label) {
      c->trackedEvents.push_back({category, action, label.value_or("")});
    };
    s.updateCustomDimensions = [c] { ++c->dimensionUpdates; };
    s.shouldDisplayFeatures = [c] { return c->featuresDue; };
    s.screenWidth = [c] { return c->screenWidth; };
    return s;
  }

  // The root controller with its drawer as the shown window's root.
  void makeMaster() {
    master = VXMasterViewController::create(recordingServices());
    show(master->drawer());
    settle(1);
  }

  std::shared_ptr<VXDatabaseSession> addSession(double distance, std::int64_t start) {
    auto session = VXDatabaseSession::createObject();
    session->setStartUnixTimestamp(start);
    session->setEndUnixTimestamp(start + 3600000);
    session->setDistance(distance);
    session->setSportType(1);
    user->sessionInfo()->addSession(*session);
    // gtest's fatal assertions need a function returning void, so a failed save is only reported
    // and the session is returned all the same.
    EXPECT_TRUE(session->save());
    return session;
  }

  // Runs the main loop until the header's totals fetches reach the count.
  bool waitForTotals(VXDrawerUserView& header, size_t count) {
    // The count is the header's running total, not the number of further fetches: with two updates
    // already finished, waiting for 2 is met at once and waiting for the next one takes 3.
    return platform::RunLoop::main().runUntil(
        [&] { return header.finishedSessionStatsUpdates() >= count; }, 30.0);
  }

  // Created with the fixture object, as SetUp already hands it out as the shared store; the same
  // holds for the login screens below.
  std::shared_ptr<RecordingSecretStore> secrets = std::make_shared<RecordingSecretStore>();
  std::shared_ptr<VXFramework> framework;
  std::shared_ptr<VXUserModule> users;
  std::shared_ptr<VXDatabaseUser> user;
  // Read once, in SetUp. A derived fixture has to change it before it calls this SetUp; in a
  // test's body it is too late.
  bool loggedIn = true;
  std::shared_ptr<VXMagicLinkHelper> helper;
  std::shared_ptr<FakeLoginScreenFactory> screens = std::make_shared<FakeLoginScreenFactory>();
  std::shared_ptr<RecordedShellCalls> calls = std::make_shared<RecordedShellCalls>();
  std::shared_ptr<VXMasterViewController> master;
};

}  // namespace kv::test
