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
#include "src/session/vx_session_user_source.h"
#include "tests/src/database/database_fixture.h"

namespace kv::test {

class FakeUserSource : public VXSessionUserSource {
 public:
  std::shared_ptr<VXDatabaseUser> currentUser() override { return user; }
  std::shared_ptr<VXDatabaseUser> user;
};

// Every session notification as a short line: the name without "kNotifySession", the state or
// countdown number in brackets.
class SessionEventRecorder {
 public:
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
  std::vector<std::string> take() { return std::exchange(events_, {}); }

 private:
  void record(std::string name, const platform::Notification& n) {
    name = name.substr(std::string("kNotifySession").size());
    const auto& object = notifications::userObject(n);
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
    users->user = user;
    std::filesystem::remove(statePath());
    startFramework();
  }
  void TearDown() override {
    shutdownFramework();
    DatabaseTest::TearDown();
  }

  void startFramework() {
    framework = VXFramework::create(statePath());
    module = std::make_shared<VXSessionModule>();
    module->setUserModule(users);
    module->setFramework(framework);
    extraModules(framework);
    framework->initializeFrameworkWithDelegate(nullptr, {}, modules());
  }
  // As the app's end: the modules go, their saved states stay.
  void shutdownFramework() {
    if (framework)
      framework->shutdown();
    framework.reset();
    module.reset();
  }
  virtual void extraModules(const std::shared_ptr<VXFramework>&) {}
  virtual VXFramework::ModuleList modules() { return {module}; }

  std::string statePath() const {
    return (std::filesystem::path(platform::documentsDirectory()) / "states.plist").string();
  }

  std::shared_ptr<VXSessionStartParameters> parameters(std::int32_t countdown = 0) {
    auto p = std::make_shared<VXSessionStartParameters>();
    p->setCountdownDuration(countdown);
    return p;
  }
  void start() { module->startSessionWithParameters(parameters()); }

  platform::ScopedVirtualClock clock{1700000000.0};
  std::shared_ptr<FakeUserSource> users = std::make_shared<FakeUserSource>();
  std::shared_ptr<VXDatabaseUser> user;
  std::shared_ptr<VXFramework> framework;
  std::shared_ptr<VXSessionModule> module;
};

}  // namespace kv::test
