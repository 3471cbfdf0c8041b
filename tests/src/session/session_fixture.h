/*
 * Runs a session module against a real framework, a test database and a virtual clock, and turns
 * its notifications into text that tests can compare. Setup saves a user, deletes any old state
 * file and starts the framework; teardown undoes this in reverse. A test can also shut the
 * framework down and start it again in between to check what survives in the state file. Derived
 * fixtures add modules through two hooks that the start calls in a fixed order.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/core/vx_framework.h"
#include "src/session/vx_session_module.h"
#include "src/user/vx_user_module.h"
#include "tests/src/database/database_fixture.h"
#include "tests/support/notification_names.h"

namespace kv::test {

// Every session notification as a short line: the name without "kNotifySession", the state or
// countdown number in brackets.
class SessionEventRecorder {
 public:
  // The callbacks capture this, so the recorder has to stay at one address: a copy would leave the
  // observers writing into the original.
  SessionEventRecorder() {
    for (const char* name :
         {kNotifySessionCountdownDidStart, kNotifySessionCountdownDurationChanged,
          kNotifySessionCountdownDidStop, kNotifySessionWillStart, kNotifySessionDidStart,
          kNotifySessionDurationUpdate, kNotifySessionWillPause, kNotifySessionDidPause,
          kNotifySessionWillResume, kNotifySessionDidResume, kNotifySessionWillStop,
          kNotifySessionDidStop, kNotifySessionWillDelete, kNotifySessionDidDelete,
          kNotifySessionWillReset, kNotifySessionDidReset, kNotifySessionWillResumeOld,
          kNotifySessionDidResumeOld, kNotifySessionModuleStateChanged}) {
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const platform::Notification& n) { record(name, n); }));
    }
  }
  // Hands over the events and leaves the list empty, so the next call returns only what came after
  // this one.
  std::vector<std::string> take() { return std::exchange(events_, {}); }

 private:
  void record(std::string name, const platform::Notification& n) {
    name = name.substr(std::string("kNotifySession").size());
    const auto& object = notifications::userObject(n);
    // The comparison works on the shortened name, so it must come after the prefix is cut. A state
    // of 2 is recorded as "ModuleStateChanged(2)".
    if (name == "ModuleStateChanged" || name == "CountdownDurationChanged")
      name += "(" + std::to_string(object.integerValue()) + ")";
    events_.push_back(name);
  }
  std::vector<std::string> events_;
  std::vector<platform::ObserverToken> tokens_;
};

// A session module in a framework whose states live in a file of the test's app home, a
// logged-in user and the virtual clock.
class SessionModuleTest : public DatabaseTest {
 public:
  void SetUp() override {
    DatabaseTest::SetUp();
    user = VXDatabaseUser::createObject();
    ASSERT_TRUE(user);
    ASSERT_TRUE(user->save());
    // Each test begins without saved states. Only the setup deletes the file, so a second
    // startFramework() within a test finds what the first run left.
    std::filesystem::remove(statePath());
    startFramework();
  }
  void TearDown() override {
    shutdownFramework();
    DatabaseTest::TearDown();
  }

  // The current user is set before the session module exists, and extraModules() runs before
  // modules(), because an override of modules() may list objects that extraModules() has just
  // created. Initialisation comes last, when each module has its framework.
  void startFramework() {
    framework = VXFramework::create(statePath());
    users = std::make_shared<VXUserModule>();
    users->setFramework(framework);
    // Read at every start, so a test that wants no user must clear loggedIn before the framework
    // starts.
    users->changeCurrentUserTo(loggedIn ? user : nullptr);
    module = std::make_shared<VXSessionModule>();
    module->userModule = users;
    module->setFramework(framework);
    extraModules(framework);
    framework->initializeFrameworkWithDelegate(nullptr, {}, modules());
  }
  // As the app's end: the modules go, their saved states stay.
  void shutdownFramework() {
    // The framework is still null when an assertion ended SetUp early or when a test has already
    // shut it down.
    if (framework)
      framework->shutdown();
    framework.reset();
    module.reset();
    users.reset();
  }
  // Hook for derived fixtures to create further modules and give them the framework; those modules
  // must also be added in modules().
  virtual void extraModules(const std::shared_ptr<VXFramework>&) {}
  virtual VXFramework::ModuleList modules() { return {users, module}; }
  // The notifications of these names as they come, by name.
  std::vector<platform::ObserverToken> record(std::vector<std::string>& into,
                                              std::initializer_list<const char*> names) {
    return kv::test::recordNotificationNames(into, names);
  }

  std::string statePath() const {
    return (std::filesystem::path(platform::documentsDirectory()) / "states.plist").string();
  }

  std::shared_ptr<VXSessionStartParameters> parameters(std::int32_t countdown = 0) {
    auto p = std::make_shared<VXSessionStartParameters>();
    p->setCountdownDuration(countdown);
    return p;
  }
  void start() { module->startSessionWithParameters(parameters()); }

  // Seconds since 1970. As a member it is in place before SetUp runs, so the framework starts on
  // virtual time.
  platform::ScopedVirtualClock clock{1700000000.0};
  std::shared_ptr<VXUserModule> users;
  bool loggedIn = true;
  std::shared_ptr<VXDatabaseUser> user;
  std::shared_ptr<VXFramework> framework;
  std::shared_ptr<VXSessionModule> module;
};

}  // namespace kv::test
