// The watch messaging kit with the fake back end: watches connecting and
// dropping, messages recorded with the app's UUID, completions (also withheld),
// and the watch's button reaching the update handlers.
#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/sensorkit/watch_messaging_fake.h"

namespace platform::test {
namespace {

class CentralRecorder : public WatchCentralDelegate {
 public:
  void watchCentralWatchDidConnect(WatchCentral&,
                                   const std::shared_ptr<Watch>& w,
                                   bool isNew) override {
    events.push_back("connect " + w->name() + (isNew ? " new" : " known"));
  }
  void watchCentralWatchDidDisconnect(WatchCentral&, const std::shared_ptr<Watch>& w) override {
    events.push_back("disconnect " + w->name());
  }
  std::vector<std::string> events;
};

// Puts a fake link behind a fresh central for each test. The members are built in the order they
// stand, so central_ must come before fake_, whose install() takes it.
class WatchMessaging : public ::testing::Test {
 protected:
  void SetUp() override {
    central_->setDelegate(recorder_);
    central_->setAppUUID(sportsApp_);
  }
  // Runs what is queued without moving the clock, as nothing in these tests waits for time to
  // pass.
  void settle() { RunLoop::main().runUntilIdle(); }
  ScopedVirtualClock clock_;
  std::shared_ptr<WatchCentral> central_ = WatchCentral::create();
  std::shared_ptr<FakeWatchLink> fake_ = FakeWatchLink::install(central_);
  std::shared_ptr<CentralRecorder> recorder_ = std::make_shared<CentralRecorder>();
  UUID sportsApp_ = *UUID::fromString("4DAB81A6-D2FC-458A-992C-7A1F3B96A970");
};

TEST_F(WatchMessaging, WatchesComeAndGoAndTheLastOneIsKept) {
  EXPECT_EQ(central_->lastConnectedWatch(), nullptr);
  auto watch = fake_->connectWatch("Pebble 1A2B");
  settle();
  // Checked after settle(), together with the recorder's lines. After the drop the central reports
  // no last watch, even though the watch object itself lives on.
  EXPECT_EQ(central_->lastConnectedWatch(), watch);
  fake_->dropWatch("Pebble 1A2B");
  settle();
  EXPECT_EQ(central_->lastConnectedWatch(), nullptr);
  EXPECT_FALSE(watch->isConnected());
  // The watch is recognised by its name and gets its old object back. Handlers and pointers an app
  // still holds therefore stay good, and the delegate is told "known" instead of "new".
  EXPECT_EQ(fake_->connectWatch("Pebble 1A2B"), watch);  // the same object again
  settle();
  EXPECT_EQ(recorder_->events,
            (std::vector<std::string>{"connect Pebble 1A2B new", "disconnect Pebble 1A2B",
                                      "connect Pebble 1A2B known"}));
}

TEST_F(WatchMessaging, MessagesCarryTheAppAndEndInTheirCompletion) {
  auto watch = fake_->connectWatch("Pebble");
  std::vector<std::string> done;
  // Makes a completion that notes its name and outcome. It keeps just the pointer to the name,
  // which is fine for the string literals passed here, and refers to done, which outlives the
  // settle() calls below.
  auto record = [&done](const char* what) {
    return [&done, what](const std::shared_ptr<Watch>&, const std::optional<Error>& e) {
      done.push_back(std::string(what) + (e ? " error" : " ok"));
    };
  };
  bool supported = false;
  watch->appMessagesGetIsSupported([&](const std::shared_ptr<Watch>&, bool s) { supported = s; });
  watch->sportsAppSetTitle("Kestravon", nullptr, record("title"));
  watch->sportsAppLaunch(record("launch"));
  watch->sportsAppSetMetric(true, record("metric"));
  watch->sportsAppSetActivityState(1, record("state"));
  watch->sportsAppUpdate(
      {{0, Value("1:05")}, {1, Value("0.25")}, {2, Value("5:30")}, {3, Value(1)}},
      record("update"));
  EXPECT_TRUE(done.empty());  // completions come from the loop, never inside the call
  settle();
  EXPECT_TRUE(supported);
  EXPECT_EQ(done, (std::vector<std::string>{"title ok", "launch ok", "metric ok", "state ok",
                                            "update ok"}));
  auto& sent = fake_->sent();
  // Six messages but five entries in done: the support query is sent as well, as sent[0], and
  // answers through its own callback. That shifts the others by one, so the title is sent[1] and
  // the update sent[5].
  ASSERT_EQ(sent.size(), 6u);
  for (auto& s : sent)
    EXPECT_EQ(s.message.appUUID, sportsApp_);
  EXPECT_EQ(sent[1].message.title, "Kestravon");
  EXPECT_TRUE(sent[3].message.metric);
  EXPECT_EQ(sent[4].message.activityState, 1u);
  EXPECT_EQ(sent[5].message.update.at(0).asString(), "1:05");

  // Withheld completions wait; a watch that is gone fails at once.
  fake_->setWithholdCompletions(true);
  watch->sportsAppKill(record("kill"));
  settle();
  // The kill has been sent but its completion is held back, so done still has its five entries.
  // This is how a watch that does not answer is played.
  EXPECT_EQ(fake_->withheld(), 1u);
  EXPECT_EQ(done.size(), 5u);
  fake_->releaseCompletions();
  settle();
  EXPECT_EQ(done.back(), "kill ok");
  fake_->dropWatch("Pebble");
  watch->closeSession(record("close"));
  settle();
  EXPECT_EQ(done.back(), "close error");
  // Six from before plus the kill make seven. The close got its error without a message being
  // recorded.
  EXPECT_EQ(fake_->sent().size(), 7u);  // nothing sent to a watch that is gone
}

TEST_F(WatchMessaging, ButtonStatesReachTheHandlersThatAreStillThere) {
  auto watch = fake_->connectWatch("Pebble");
  std::vector<std::string> seen;
  // Declared ahead of the first handler, which captures it by reference. It is filled once the
  // second handler is added, before a button is pressed.
  std::shared_ptr<Object> second;
  auto first = watch->sportsAppAddReceiveUpdateHandler(
      [&](const std::shared_ptr<Watch>&, std::uint32_t state) {
        seen.push_back("first " + std::to_string(state));
        // Removing a handler while the list is being walked must take effect at once: the second
        // one is next in line and may no longer be called.
        watch->appMessagesRemoveUpdateHandler(second);  // the other one, mid-walk
        return true;
      });
  second = watch->sportsAppAddReceiveUpdateHandler(
      [&](const std::shared_ptr<Watch>&, std::uint32_t state) {
        seen.push_back("second " + std::to_string(state));
        return true;
      });
  // There is no settle() in this test, so the handlers run inside pressButton() itself.
  fake_->pressButton("Pebble", 2);
  watch->appMessagesRemoveUpdateHandler(first);
  fake_->pressButton("Pebble", 1);
  // The second press finds both handlers removed, so the one line from the first press is all
  // there is.
  EXPECT_EQ(seen, std::vector<std::string>{"first 2"});
}

// No fake link is installed here, so this covers the back end a central gets by default. It has to
// answer with null and an empty list, so that callers need no special case.
TEST(WatchMessagingDefault, TheAppsBackEndHasNoWatch) {
  auto central = WatchCentral::create();
  EXPECT_EQ(central->lastConnectedWatch(), nullptr);
  EXPECT_TRUE(central->connectedWatches().empty());
}

}  // namespace
}  // namespace platform::test
