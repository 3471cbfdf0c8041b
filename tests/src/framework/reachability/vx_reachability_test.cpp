#include "src/framework/reachability/vx_internet_reachability_module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/reachability.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"

namespace {

using namespace platform;

TEST(VXReachabilityTest, FlagsMapToStatus) {
  struct Case {
    std::uint32_t flags;
    VXNetworkStatus status;
  };
  const std::vector<Case> cases = {
      {0, VXNetworkStatusNone},
      {kReachabilityConnectionRequired | kReachabilityIsWWAN, VXNetworkStatusNone},
      {kReachabilityReachable, VXNetworkStatusWiFi},
      {kReachabilityReachable | kReachabilityConnectionRequired, VXNetworkStatusNone},
      {kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnTraffic,
       VXNetworkStatusWiFi},
      {kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnDemand |
           kReachabilityInterventionRequired,
       VXNetworkStatusNone},
      {kReachabilityReachable | kReachabilityIsWWAN | kReachabilityConnectionRequired,
       VXNetworkStatusMobile},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXReachability::networkStatusForFlags(c.flags), c.status) << c.flags;
  EXPECT_EQ(VXReachability::localWiFiStatusForFlags(kReachabilityReachable), VXNetworkStatusNone);
  EXPECT_EQ(VXReachability::localWiFiStatusForFlags(kReachabilityReachable | kReachabilityIsDirect),
            VXNetworkStatusWiFi);
}

class VXInternetReachabilityTest : public testing::Test {
 protected:
  void SetUp() override {
    NetworkReachability::setFlagsProviderForTesting(
        [this](const NetworkReachability::Target& target) -> std::optional<std::uint32_t> {
          if (target.ipv4 == 0xA9FE0000u)
            return localFlags_.load();
          if (unreadable_)
            return std::nullopt;
          return flags_.load();
        });
    token_ = NotificationCenter::defaultCenter().addObserver(
        kNotifyInternetReachabilityChanged, nullptr, [this](const Notification& n) {
          posted_.push_back(notifications::userObject(n).boolValue());
        });
  }
  void TearDown() override {
    NetworkReachability::setFlagsProviderForTesting(nullptr);
    RunLoop::main().runUntilIdle();
  }
  void change(std::uint32_t flags) {
    flags_ = flags;
    NetworkReachability::notifyNetworkChanged();
    RunLoop::main().runUntilIdle();
  }

  std::atomic<std::uint32_t> flags_{0};
  std::atomic<std::uint32_t> localFlags_{0};
  std::atomic<bool> unreadable_{false};
  ObserverToken token_;
  std::vector<bool> posted_;
};

TEST_F(VXInternetReachabilityTest, StartUpWithNetworkPostsYesOnce) {
  flags_ = kReachabilityReachable;
  auto module = std::make_shared<VXInternetReachabilityModule>();
  EXPECT_TRUE(module->isInternetReachable());
  EXPECT_EQ(posted_, std::vector<bool>{true});
}

TEST_F(VXInternetReachabilityTest, ChangesPostOnceAndRepeatsNothing) {
  auto module = std::make_shared<VXInternetReachabilityModule>();
  EXPECT_FALSE(module->isInternetReachable());
  EXPECT_TRUE(posted_.empty());

  change(kReachabilityReachable | kReachabilityIsWWAN);
  change(kReachabilityReachable);  // other flags, same answer
  EXPECT_EQ(posted_, std::vector<bool>{true});
  change(kReachabilityReachable | kReachabilityConnectionRequired);
  EXPECT_EQ(posted_, (std::vector<bool>{true, false}));
  EXPECT_FALSE(module->isInternetReachable());

  flags_ = kReachabilityReachable;
  module->testInternetReachability();
  EXPECT_EQ(posted_.size(), 3u);

  module->setIsInternetReachable(false);
  unreadable_ = true;
  module->testInternetReachability();  // unreadable flags count as no route
  EXPECT_EQ(posted_.size(), 3u);
}

TEST_F(VXInternetReachabilityTest, OtherSendersChangeNothing) {
  auto module = std::make_shared<VXInternetReachabilityModule>();
  auto other = VXReachability::reachabilityForInternetConnection();
  flags_ = kReachabilityReachable;
  NotificationCenter::defaultCenter().post(kNetworkReachabilityChangedNotification, other);
  NotificationCenter::defaultCenter().post(kNetworkReachabilityChangedNotification,
                                           std::make_shared<platform::Object>());
  EXPECT_TRUE(posted_.empty());
  EXPECT_FALSE(module->isInternetReachable());
}

TEST_F(VXInternetReachabilityTest, LocalWiFiWatcherAndConnectionRequired) {
  auto wifi = VXReachability::reachabilityForLocalWiFi();
  ASSERT_TRUE(wifi);
  EXPECT_TRUE(wifi->localWiFiRef());
  localFlags_ = kReachabilityReachable | kReachabilityIsDirect;
  EXPECT_EQ(wifi->currentReachabilityStatus(), VXNetworkStatusWiFi);
  auto internet = VXReachability::reachabilityForInternetConnection();
  flags_ = kReachabilityReachable | kReachabilityConnectionRequired;
  EXPECT_TRUE(internet->connectionRequired());
  EXPECT_EQ(VXReachability::reachabilityWithHostName(""), nullptr);
}

TEST_F(VXInternetReachabilityTest, ContainerRegistersTheSharedModule) {
  auto module = std::make_shared<VXInternetReachabilityModule>();
  EXPECT_TRUE(module->setSharedModule(module));
  EXPECT_EQ(VXInternetReachabilityModule::sharedModule(), module);
  module->setSharedInstance(nullptr);
  EXPECT_EQ(VXInternetReachabilityModule::sharedModule(), nullptr);
}

}  // namespace
