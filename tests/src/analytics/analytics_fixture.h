#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/analytics/analytics_clients.h"
#include "platform/analytics/analytics_fake.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "src/framework/settings/vx_settings.h"

namespace kv::test {

// The analytics clients replaced by the recording fakes; settings and user
// defaults fresh for each test.
class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VXSettings::clearAll();
    fake.install();
  }
  void TearDown() override {
    platform::RunLoop::main().runUntilIdle();
    platform::analytics::Services::reset();
  }

  static void post(const std::string& name, platform::Value userInfo = {}) {
    platform::NotificationCenter::defaultCenter().post(
        platform::Notification{name, nullptr, nullptr, std::move(userInfo)});
  }
  static platform::Value withUserObject(platform::Value object) {
    return platform::Value::dictionary({{"userObject", std::move(object)}});
  }

  std::vector<std::string> session() const { return fake.summary("session"); }
  // The session events of the journal as name plus attributes.
  std::vector<platform::Value> events() const {
    std::vector<platform::Value> list;
    for (const auto& call : fake.calls())
      if (call.client == "session" && call.call == "event")
        list.push_back(call.fields);
    return list;
  }

  platform::analytics::FakeAnalytics fake;
};

}  // namespace kv::test
