/*
 * Drives the manual entry form without its screen and checks the session it writes to. Each test
 * gets a form from open(), changes values through its setters or through keepShownValue, and
 * compares the session's fields with the expected ones. Tags the form reports for values it
 * derived itself are collected in a vector. The difference between a value set by hand and one
 * merely kept from a picker runs through the tests, since it decides whether later changes may
 * still overwrite that value.
 */
#include "src/screens/history/vx_manual_activity_form.h"

#include "src/metrics/calories/vx_calories_calculation.h"
#include "tests/src/screens/history/history_fixture.h"

namespace kv::test {
namespace {

using Tag = VXManualActivityValues::Tag;

// The form over a session of its own, no screen: what it writes, and which rows it says changed.
class ManualActivityFormTest : public HistoryTest {
 protected:
  // Weight and gender feed the calorie estimate and have to match the 80 kg and the male flag
  // written into estimate() below.
  void SetUp() override {
    HistoryTest::SetUp();
    user->setWeightInKg(80.0f);
    user->setGenderIsMale(true);
    ASSERT_TRUE(user->save());
  }
  // A further call replaces the form in place, so a reference from an earlier call then means the
  // new one. The callback is set after construction, which keeps the values derived for a fresh
  // entry out of the recorded tags.
  VXManualActivityForm& open(std::int64_t sportType = 1) {
    form.emplace(VXDatabaseSession::createObject(), sportType, platform::Date(kNow / 1000.0));
    form->setDerivedValueChanged([this](Tag tag) { changed.push_back(tag); });
    return *form;
  }
  // Takes the whole distance and time and passes on their quotient as the speed, so the seconds
  // must not be zero. Callers cut the result to a whole number, as the session stores its
  // calories.
  static float estimate(float metres, float seconds, std::int64_t sportType = 1) {
    return VXCaloriesCalculation::caloriesForAvgSpeedInMeterPerSeconds(metres / seconds, seconds,
                                                                       80.0f, sportType, true);
  }
  static constexpr std::int64_t kNow = 1700000000000;
  std::optional<VXManualActivityForm> form;
  std::vector<Tag> changed;
};

TEST_F(ManualActivityFormTest, ANewEntryIsAnHourEndingNowWithItsCaloriesEstimated) {
  auto& f = open();
  auto s = f.session();
  EXPECT_EQ(s->duration(), 3600000);
  EXPECT_EQ(s->startUnixTimestamp(), kNow - 3600000);
  EXPECT_EQ(s->endUnixTimestamp(), kNow);
  EXPECT_EQ(s->distance(), 0);
  EXPECT_TRUE(s->manuallyEntered());
  EXPECT_EQ(s->calories(), static_cast<std::int32_t>(estimate(0, 3600)));
  EXPECT_FALSE(f.distanceIrrelevant());
  EXPECT_TRUE(open(23).distanceIrrelevant());
}

// The estimate and the start follow the wheels until the user sets them; then they stay.
TEST_F(ManualActivityFormTest, EstimatesFollowTheWheelsUntilSetByHand) {
  auto& f = open();
  auto s = f.session();
  // A changed duration is reckoned back from the real clock and not from the fixed time given to
  // open(). The division and multiplication drop the milliseconds, as the form does.
  const std::int64_t now = platform::Date::now().millis() / 1000 * 1000;
  f.setDistance(6000);
  EXPECT_EQ(s->calories(), static_cast<std::int32_t>(estimate(6000, 3600)));
  f.setDuration(1800000);
  EXPECT_EQ(s->calories(), static_cast<std::int32_t>(estimate(6000, 1800)));
  EXPECT_EQ(s->startUnixTimestamp(), now - 1800000) << "it ends now";
  EXPECT_EQ(s->endUnixTimestamp(), now);
  // The distance brought the first calories report; the duration brought the second and moved the
  // start as well.
  EXPECT_EQ(changed, (std::vector<Tag>{Tag::kTagCalories, Tag::kTagCalories, Tag::kTagStart}));
  changed.clear();
  f.setCalories(420);
  f.setStart(platform::Date(1690000000.7));
  EXPECT_EQ(s->startUnixTimestamp(), 1690000000000) << "whole seconds";
  // With the start set by hand, a new duration moves the end: 1690000000000 + 600000. The calories
  // stay at 420 and are not reported again.
  f.setDuration(600000);
  f.setDistance(1000);
  EXPECT_EQ(s->calories(), 420);
  EXPECT_EQ(s->startUnixTimestamp(), 1690000000000);
  EXPECT_EQ(s->endUnixTimestamp(), 1690000000000 + 600000);
  EXPECT_EQ(changed, (std::vector<Tag>{Tag::kTagStart}));
  EXPECT_TRUE(f.caloriesManuallyEntered());
  EXPECT_TRUE(f.startTimeChanged());
}

// What a closing picker shows is kept as it is, and sets nothing by hand.
TEST_F(ManualActivityFormTest, AClosingPickersValueIsKeptAsItStands) {
  auto& f = open();
  auto s = f.session();
  f.keepShownValue(Tag::kTagCalories, 250);
  f.keepShownValue(Tag::kTagStart, 1690000000.9);
  // The end follows from the kept start and this duration, 20 minutes later, although neither was
  // set by hand.
  f.keepShownValue(Tag::kTagDuration, 1200000);
  EXPECT_EQ(s->calories(), 250);
  EXPECT_EQ(s->startUnixTimestamp(), 1690000000000);
  EXPECT_EQ(s->endUnixTimestamp(), 1690000000000 + 1200000);
  EXPECT_TRUE(changed.empty());
  EXPECT_FALSE(f.caloriesManuallyEntered());
  EXPECT_FALSE(f.startTimeChanged());
}

// Changing to sport 2 leaves the 5000 alone, while sport 23 has no distance and sets it to zero.
TEST_F(ManualActivityFormTest, ASportWithoutDistanceDropsTheDistance) {
  auto& f = open();
  f.setDistance(5000);
  f.setSportType(2);
  EXPECT_EQ(f.session()->distance(), 5000);
  f.setSportType(23);
  EXPECT_TRUE(f.distanceIrrelevant());
  EXPECT_EQ(f.session()->distance(), 0);
  EXPECT_EQ(f.session()->sportType(), 23);
}

// An end exactly at the given time passes, and one second later fails: kNow - 3599000 + 3600000 is
// kNow + 1000. The missing duration is looked at first, so its message wins even where the start
// itself lies in the future.
TEST_F(ManualActivityFormTest, OnlyAnEntryWithADurationEndingByNowMayGoOn) {
  struct Case {
    const char* name;
    std::int32_t duration;
    std::int64_t start;
    std::optional<std::string> problem;
  } cases[] = {
      {"ends now", 3600000, kNow - 3600000, std::nullopt},
      {"no duration", 0, kNow - 3600000, "Please enter a duration for your activity"},
      {"no duration, late start", 0, kNow + 1000, "Please enter a duration for your activity"},
      {"ends a second from now", 3600000, kNow - 3599000,
       "Your activity cannot end in the future. Please choose an earlier start time or a "
       "shorter duration."},
  };
  for (const auto& c : cases) {
    auto& f = open();
    f.setStart(platform::Date(c.start / 1000.0));
    // Keeping the duration leaves the start where the case put it, and a zero gets through to the
    // check.
    f.keepShownValue(Tag::kTagDuration, c.duration);
    EXPECT_EQ(f.problem(kNow), c.problem) << c.name;
  }
}

}  // namespace
}  // namespace kv::test
