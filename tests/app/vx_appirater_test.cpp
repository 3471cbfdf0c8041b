/*
 * Drives the rating prompt through counted events, button answers and app updates, and checks what
 * it stores. State lives in the standard user defaults: counts and answers are kept under the
 * prompt's identifier, while the moment of rating and the thank-you are shared by all identifiers.
 * A virtual clock supplies the dates, and SetUp clears the stored keys before a test starts. Most
 * answers are fed straight to the delegate method, so no dialog has to be shown for them.
 */
#include "app/core/rating/vx_appirater.h"

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"

namespace {

platform::Value infoWithVersion(const std::string& version) {
  platform::Dictionary d;
  d["CFBundleShortVersionString"] = platform::Value(version);
  return platform::Value(std::move(d));
}

class AppiraterTest : public ::testing::Test {
 protected:
  // The standard defaults outlive a test: start from none of the prompt's keys.
  void SetUp() override {
    for (const char* id : {"runs", "rides"})
      make(id)->reset();
    for (const char* key : {kVXAppiraterUserClickedRate, kVXAppiraterDateUserClickedRateKey,
                            kVXAppiraterPresentedThankYouForRatingView})
      defaults().removeObjectForKey(key);
    // The resets above went through make(), which stored a presenter for both identifiers;
    // dropping them leaves the list to the test's own prompts.
    presenters.clear();
  }
  // Calling this twice with one identifier gives two objects over the same stored state, which is
  // how a test imitates an app restart or an update.
  std::shared_ptr<VXAppirater> make(const std::string& id,
                                    const std::string& version = "1.0",
                                    bool remind = true) {
    auto presenter = VXRateViewPresenter::create(
        "Rate", "Please", "No", remind ? std::optional<std::string>("Later") : std::nullopt,
        "Rate now");
    presenters.push_back(presenter);
    auto made = VXAppirater::appiraterWithIdentifier(id, presenter, infoWithVersion(version));
    // A fatal assertion cannot be used in a function that returns a value, so a refused prompt is
    // reported here and the caller gets null.
    EXPECT_TRUE(made);
    return made ? *made : nullptr;
  }
  platform::UserDefaults& defaults() { return *platform::UserDefaults::standardUserDefaults(); }

  // Stored dates are compared with clock->now() by equality, which needs a time that moves only
  // when advance() is called.
  platform::ScopedVirtualClock clock{1700000000.0};
  std::vector<std::shared_ptr<VXRateViewPresenter>> presenters;
};

TEST_F(AppiraterTest, AnEmptyIdentifierIsRefused) {
  auto presenter = VXRateViewPresenter::create("t", "m", "c", std::nullopt, "r");
  EXPECT_FALSE(VXAppirater::appiraterWithIdentifier("", presenter, infoWithVersion("1")));
}

TEST_F(AppiraterTest, IdentifiersCountAndAnswerSeparatelyAndRateIsGlobal) {
  auto runs = make("runs"), rides = make("rides");
  runs->eventHappended();
  runs->eventHappended();
  rides->eventHappended();
  EXPECT_EQ(runs->eventsCount(), 2);
  EXPECT_EQ(rides->eventsCount(), 1);
  // The count's key is a fixed prefix followed by the identifier. The literal pins that spelling,
  // since a changed key would lose the counts already stored on devices.
  EXPECT_EQ(defaults().integerForKey("kVXAppiraterNumberOfEventsruns"), 2);
  EXPECT_FALSE(runs->didVersionChange());  // the first event stores the version

  rides->rateViewPresenterDidDismissWithButton(*rides->rateViewPresenter(), VXRateViewButtonRate);
  // The rating goes to two places: the flag of the prompt that was answered and a key without an
  // identifier. So "runs" still reads as not rated although the shared key is true.
  EXPECT_TRUE(rides->userClickedRate());
  EXPECT_FALSE(runs->userClickedRate());
  EXPECT_TRUE(defaults().boolForKey("kVXAppiraterUserClickedRate"));
  runs->rateViewPresenterDidDismissWithButton(*runs->rateViewPresenter(), VXRateViewButtonCancel);
  EXPECT_TRUE(runs->userClickedCancel());
  EXPECT_FALSE(rides->userClickedCancel());
}

TEST_F(AppiraterTest, AnUpdateRestartsTheCountAndKeepsTheAnswers) {
  auto old = make("runs", "1.0");
  old->eventHappended();
  old->eventHappended();
  old->rateViewPresenterDidDismissWithButton(*old->rateViewPresenter(),
                                             VXRateViewButtonRemindMeLater);
  clock.advance(86400);
  // Same identifier, newer version: two events under 1.0 and one under 2.0 give a count of 1, not
  // 3. The remind-me-later answer and the date of the very first event survive, so that date lies
  // 86400 seconds before the first event of 2.0.
  auto updated = make("runs", "2.0");
  updated->eventHappended();
  EXPECT_EQ(updated->eventsCount(), 1);
  EXPECT_TRUE(updated->userClickedRemindMeLater());
  EXPECT_EQ(updated->lastVersionNumber(), "2.0");
  EXPECT_EQ(updated->currentVersionFirstEventHappendedDate(), clock->now());
  EXPECT_EQ(updated->firstEventHappendedDate(), clock->now() - 86400);
}

TEST_F(AppiraterTest, TheConditionDecidesAndGetsTheStoredState) {
  auto a = make("runs");
  int asked = 0;
  // The block runs on each event with the count already raised, so it sees 1, 2 and 3. It refuses
  // the first two, which leaves the last reminder date empty, and its true on the third sets that
  // date and shows the alert.
  a->setConditionCheckBlock([&](auto first, auto current, auto last, bool cancelled, bool later,
                                bool rated, std::int64_t count) {
    ++asked;
    EXPECT_TRUE(first && current);
    EXPECT_FALSE(cancelled || later || rated);
    if (count < 3) {
      EXPECT_FALSE(last);
    }
    return count == 3;
  });
  for (int i = 0; i < 3; ++i)
    a->eventHappended();
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(a->lastReminderDate(), clock->now());
  EXPECT_TRUE(a->rateViewPresenter()->alertView()->isVisible());
  // Closes the alert so that it does not stay visible for later tests.
  a->rateViewPresenter()->alertView()->dismissWithClickedButtonIndex(0, false);
}

TEST_F(AppiraterTest, ButtonIndexesMapToCodes) {
  struct Case {
    bool remind;
    int index;
    std::int32_t code;
  };
  // Without the remind button the rate button moves up one place: index 1 then has to report code
  // 2, the same code that index 2 reports when all three buttons are there. Passing the raw index
  // on would report a rating as "later".
  for (const Case& c : {Case{true, 0, 0}, Case{true, 1, 1}, Case{true, 2, 2},
                        Case{false, 0, 0}, Case{false, 1, 2}}) {
    auto presenter = VXRateViewPresenter::create(
        "t", "m", "c", c.remind ? std::optional<std::string>("l") : std::nullopt, "r");
    struct Recorder : VXRateViewPresenterDelegate {
      std::vector<std::int32_t> codes;
      void rateViewPresenterDidDismissWithButton(VXRateViewPresenter&, std::int32_t b) override {
        codes.push_back(b);
      }
    };
    auto recorder = std::make_shared<Recorder>();
    presenter->addRateViewPresenterDelegate(recorder);
    // A null delegate has to be tolerated: the tap below must still reach the recorder, and
    // exactly once.
    presenter->addRateViewPresenterDelegate(nullptr);
    EXPECT_EQ(presenter->alertView()->numberOfButtons(), c.remind ? 3 : 2);
    presenter->presentRateView();
    presenter->alertView()->tapButtonAtIndex(c.index);
    EXPECT_EQ(recorder->codes, std::vector<std::int32_t>{c.code}) << c.remind << c.index;
  }
}

// The rating is given at second 0 and the clock moves to 61. A timeout of 60 has run out, one of
// 120 has not, and a second call with 120 is refused because the thanks were already shown. The
// refused call with 60 must not use up the thanks.
TEST_F(AppiraterTest, ThanksOnceAndOnlyWithinTheTimeout) {
  auto a = make("runs");
  EXPECT_FALSE(VXAppirater::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(60));
  a->rateViewPresenterDidDismissWithButton(*a->rateViewPresenter(), VXRateViewButtonRate);
  clock.advance(61);
  EXPECT_FALSE(VXAppirater::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(60));
  EXPECT_TRUE(VXAppirater::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(120));
  EXPECT_FALSE(VXAppirater::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(120));
  for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
    dialog->dismissWithClickedButtonIndex(0, false);
}

}  // namespace
