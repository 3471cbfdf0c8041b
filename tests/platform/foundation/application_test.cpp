/*
 * Checks that an Application passes its life cycle to its delegate and to the notification center
 * in a fixed order on the main thread, that URLs find their handlers, and that a Device reports
 * its facts and battery as configured. Delegate and notification observer write into one log, so a
 * single comparison covers both the events and how they interleave. Life cycle calls only queue
 * their work: take() runs the main loop until it is idle, then returns the log and empties it. An
 * expectation therefore covers what happened since the take before it.
 */
#include "platform/foundation/application.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/device.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace platform {
namespace {

// Its entries begin with "delegate:", which sets them apart from notifications in the same log.
// The log is borrowed and has to outlive the delegate.
class RecordingDelegate : public ApplicationDelegate {
 public:
  std::vector<std::string>* log;
  explicit RecordingDelegate(std::vector<std::string>* l) : log(l) {}
  bool applicationDidFinishLaunchingWithOptions(Application&, const Value& options) override {
    log->push_back("delegate:launch:" + options["UIApplicationLaunchOptionsURLKey"].asString());
    return true;
  }
  void applicationDidBecomeActive(Application&) override { log->push_back("delegate:active"); }
  void applicationWillResignActive(Application&) override { log->push_back("delegate:resign"); }
  void applicationDidEnterBackground(Application&) override {
    log->push_back("delegate:background");
  }
  void applicationWillEnterForeground(Application&) override {
    log->push_back("delegate:foreground");
  }
  void applicationWillTerminate(Application&) override { log->push_back("delegate:terminate"); }
  bool applicationOpenURL(Application&,
                          const std::string& url,
                          const std::string& source,
                          const Value&) override {
    log->push_back("delegate:open:" + url + ":" + source);
    // Accepts the kestravon scheme only. The answer travels back to the completion given to
    // handleOpenURL.
    return url.rfind("kestravon:", 0) == 0;
  }
};

class ApplicationTest : public testing::Test {
 protected:
  void SetUp() override {
    // The app does not keep its delegate alive, so the fixture holds it in delegate_.
    app_->setDelegate(delegate_);
    // The empty name stands for every notification this app posts, so an unexpected one would show
    // up in the log too.
    token_ = NotificationCenter::defaultCenter().addObserver(
        "", app_.get(), [this](const Notification& n) {
          EXPECT_TRUE(isMainThread());
          // The number is the state at the moment of posting: 0 active, 1 inactive, 2 background.
          // It shows whether a notification comes before or after the change of state.
          log_.push_back(n.name + ":" + std::to_string(static_cast<int>(app_->applicationState())));
        });
  }
  std::vector<std::string> take() {
    RunLoop::main().runUntilIdle();
    return std::exchange(log_, {});
  }

  // An instance of its own for each test, not the shared application, so state and handlers do not
  // carry over.
  std::shared_ptr<Application> app_ = std::make_shared<Application>();
  std::vector<std::string> log_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>(&log_);
  ObserverToken token_;
};

TEST_F(ApplicationTest, LifeCycleRunsOnTheMainQueueInThePhonesOrder) {
  EXPECT_EQ(app_->applicationState(), ApplicationState::Inactive);
  // Called from another thread on purpose. After the join the log is still empty, which shows that
  // the work was queued for the main loop and not run in place.
  std::thread([&] {
    app_->finishLaunching(
        Value::dictionary({{kUIApplicationLaunchOptionsURLKey, "kestravon://x"}}));
  }).join();
  EXPECT_TRUE(log_.empty()) << "nothing runs before the main loop does";
  EXPECT_EQ(take(), (std::vector<std::string>{
                        "delegate:launch:kestravon://x",
                        "UIApplicationDidFinishLaunchingNotification:1",
                        "delegate:active",
                        "UIApplicationDidBecomeActiveNotification:0",
                    }));

  // An active app resigns first. The resign notification still carries 0, and the background one
  // already carries 2.
  app_->enterBackground();
  EXPECT_EQ(take(), (std::vector<std::string>{
                        "delegate:resign",
                        "UIApplicationWillResignActiveNotification:0",
                        "delegate:background",
                        "UIApplicationDidEnterBackgroundNotification:2",
                    }));
  EXPECT_EQ(app_->applicationState(), ApplicationState::Background);

  app_->enterBackground();  // already there: nothing
  EXPECT_TRUE(take().empty());

  // The foreground notification still carries 2: the state changes only on becoming active.
  app_->enterForeground();
  EXPECT_EQ(take(), (std::vector<std::string>{
                        "delegate:foreground",
                        "UIApplicationWillEnterForegroundNotification:2",
                        "delegate:active",
                        "UIApplicationDidBecomeActiveNotification:0",
                    }));

  // Both calls are queued before the loop runs, and neither cancels the other.
  app_->resignActive();
  app_->becomeActive();
  EXPECT_EQ(take(), (std::vector<std::string>{
                        "delegate:resign",
                        "UIApplicationWillResignActiveNotification:0",
                        "delegate:active",
                        "UIApplicationDidBecomeActiveNotification:0",
                    }));

  app_->terminate();
  // The second call adds nothing: delegate and observers hear of the end once.
  app_->terminate();
  EXPECT_EQ(take(), (std::vector<std::string>{"delegate:terminate",
                                              "UIApplicationWillTerminateNotification:0"}));
}

TEST_F(ApplicationTest, DelegateIsNotKeptAlive) {
  // Drops the only strong reference. The launch then goes on without a delegate, and the
  // notifications are posted as usual.
  delegate_.reset();
  app_->finishLaunching();
  EXPECT_EQ(take(), (std::vector<std::string>{"UIApplicationDidFinishLaunchingNotification:1",
                                              "UIApplicationDidBecomeActiveNotification:0"}));
}

TEST_F(ApplicationTest, OpenURLGoesThroughTheHandlerOfItsScheme) {
  EXPECT_FALSE(app_->canOpenURL("com.kestravon.iphone.lumeo.lite://connect"));
  EXPECT_FALSE(app_->openURL("com.kestravon.iphone.lumeo.lite://connect"));
  std::vector<std::string> opened;
  app_->registerURLHandler("com.kestravon.iphone.lumeo.lite", [&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  // Registered in capitals and found below for "https", so the case of a scheme does not matter.
  app_->registerURLHandler("HTTPS", [](const std::string&) { return false; });
  EXPECT_TRUE(app_->canOpenURL("com.kestravon.iphone.lumeo.lite://connect"));
  EXPECT_TRUE(app_->openURL("com.kestravon.iphone.lumeo.lite://connect"));
  // canOpenURL asks only whether the scheme has a handler, while openURL returns what the handler
  // says. The two can differ, as they do here.
  EXPECT_TRUE(app_->canOpenURL("https://example.org"));
  EXPECT_FALSE(app_->openURL("https://example.org")) << "the handler declined";
  EXPECT_FALSE(app_->canOpenURL("no scheme"));
  EXPECT_EQ(opened, (std::vector<std::string>{"com.kestravon.iphone.lumeo.lite://connect"}));
  // Counts each openURL call whatever came of it: one without a handler, one opened, one declined.
  // The canOpenURL calls are not counted.
  EXPECT_EQ(app_->openedURLs().size(), 3u);
  app_->unregisterURLHandler("com.kestravon.iphone.lumeo.lite");
  EXPECT_FALSE(app_->canOpenURL("com.kestravon.iphone.lumeo.lite://connect"));

  bool handled = false;
  // An incoming URL goes to the delegate and not to the registered handlers. The completion runs
  // when take() pumps the loop, while handled is still in scope.
  app_->handleOpenURL("kestravon://magic", "com.apple.mobilesafari", {},
                      [&](bool result) { handled = result; });
  EXPECT_EQ(take(),
            (std::vector<std::string>{"delegate:open:kestravon://magic:com.apple.mobilesafari"}));
  EXPECT_TRUE(handled);
}

TEST_F(ApplicationTest, SmallStateAndBackgroundTasks) {
  // The calls nest: after two begins and one end, events are still ignored.
  app_->beginIgnoringInteractionEvents();
  app_->beginIgnoringInteractionEvents();
  app_->endIgnoringInteractionEvents();
  EXPECT_TRUE(app_->isIgnoringInteractionEvents());
  app_->endIgnoringInteractionEvents();
  // One end more than there were begins; it does no harm, and events are let through.
  app_->endIgnoringInteractionEvents();
  EXPECT_FALSE(app_->isIgnoringInteractionEvents());

  app_->setIdleTimerDisabled(true);
  app_->setApplicationIconBadgeNumber(3);
  EXPECT_TRUE(app_->isIdleTimerDisabled());
  EXPECT_EQ(app_->applicationIconBadgeNumber(), 3);

  auto a = app_->beginBackgroundTask({});
  auto b = app_->beginBackgroundTask({});
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  app_->endBackgroundTask(a);
  // Of the two tasks begun, only b is left.
  EXPECT_EQ(app_->backgroundTaskCount(), 1u);
}

TEST(Device, FactsAreConfigurableAndBatteryNotifiesWhileMonitored) {
  auto device = std::make_shared<Device>();
  EXPECT_FALSE(device->modelIdentifier().empty()) << "the machine's architecture by default";
  DeviceInfo info;
  info.modelIdentifier = "iPhone7,2";
  info.systemVersion = "8.1";
  info.screenWidth = 375;
  info.screenHeight = 667;
  device->setInfo(info);
  EXPECT_EQ(device->modelIdentifier(), "iPhone7,2");
  // The name was not set above, so it comes from the defaults of DeviceInfo.
  EXPECT_EQ(device->systemName(), "iOS");
  EXPECT_EQ(device->systemVersion(), "8.1");
  EXPECT_EQ(device->userInterfaceIdiom(), UserInterfaceIdiom::Phone);
  EXPECT_DOUBLE_EQ(device->screenScale(), 2.0);

  int levelChanges = 0, stateChanges = 0;
  auto t1 = NotificationCenter::defaultCenter().addObserver(
      Device::kBatteryLevelDidChangeNotification, device.get(),
      [&](const Notification&) { ++levelChanges; });
  auto t2 = NotificationCenter::defaultCenter().addObserver(
      Device::kBatteryStateDidChangeNotification, device.get(),
      [&](const Notification&) { ++stateChanges; });
  // The values are stored although monitoring is off: nobody is notified and the getters say
  // unknown, but the 0.5 appears below as soon as monitoring is on.
  device->updateBattery(0.5f, BatteryState::Unplugged);
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(levelChanges, 0);
  EXPECT_FLOAT_EQ(device->batteryLevel(), -1.0f) << "unknown while not monitored";
  EXPECT_EQ(device->batteryState(), BatteryState::Unknown);

  device->setBatteryMonitoringEnabled(true);
  EXPECT_FLOAT_EQ(device->batteryLevel(), 0.5f);
  device->updateBattery(0.4f, BatteryState::Unplugged);
  device->updateBattery(0.4f, BatteryState::Charging);
  RunLoop::main().runUntilIdle();
  // The first update changed only the level, from 0.5 to 0.4, and the second only the state. One
  // notification each also shows that switching monitoring on posted none.
  EXPECT_EQ(levelChanges, 1);
  EXPECT_EQ(stateChanges, 1);
  EXPECT_EQ(device->batteryState(), BatteryState::Charging);
}

}  // namespace
}  // namespace platform
