/*
 * Writes a hand-entered activity straight into its session and keeps the dependent values in step.
 * A new duration or distance estimates the calories again until they are typed, and a new duration
 * moves the start until one is picked. The end is kept at start plus duration throughout.
 * keepShownValue() stores a value without the estimate, the flags or the callback, and problem()
 * tells whether the result can be accepted.
 */
#include "src/screens/history/vx_manual_activity_form.h"

#include <cmath>

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/metrics/calories/vx_calories_calculation.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/user/vx_user_module.h"

namespace {

// Cuts the fraction of a second: 12.9 s gives 12000 ms. The floor also rounds dates before 1970
// downwards.
std::int64_t wholeSecondMillis(platform::Date date) {
  return static_cast<std::int64_t>(std::floor(date.timeIntervalSince1970())) * 1000;
}

}  // namespace

// The session must not be null. Its duration is set before the estimate and the start, as both
// read it: with now at 10000.7 s, the start is 6400000 ms and the end 10000000 ms.
VXManualActivityForm::VXManualActivityForm(std::shared_ptr<VXDatabaseSession> session,
                                           std::int64_t sportType,
                                           platform::Date now)
    : session_(std::move(session)) {
  session_->setSportType(sportType);
  distanceIrrelevant_ = VXSportTypesHelper::isDistanceIrrelevantSportType(sportType);
  session_->setDistance(0);
  session_->setManuallyEntered(true);
  session_->setDuration(kInitialDuration);
  estimateCalories();
  setStartMillis(wholeSecondMillis(now) - kInitialDuration);
}

void VXManualActivityForm::changed(Tag tag) const {
  if (changed_)
    changed_(tag);
}

void VXManualActivityForm::setStartMillis(std::int64_t start) {
  session_->setStartUnixTimestamp(start);
  session_->setEndUnixTimestamp(start + session_->duration());
}

void VXManualActivityForm::setDuration(std::int32_t ms) {
  session_->setDuration(ms);
  estimateCalories();
  followDuration();
  // followDuration() does nothing once a start is picked, so the end is moved here: start 1000000
  // and duration 1800000 give 2800000.
  session_->setEndUnixTimestamp(session_->startUnixTimestamp() + session_->duration());
}

void VXManualActivityForm::setDistance(float metres) {
  session_->setDistance(metres);
  estimateCalories();
}

void VXManualActivityForm::setCalories(std::int32_t kcal) {
  session_->setCalories(kcal);
  // From now on estimateCalories() returns early, even if the typed value is 0.
  caloriesManuallyEntered_ = true;
}

void VXManualActivityForm::setStart(platform::Date date) {
  startTimeChanged_ = true;
  setStartMillis(wholeSecondMillis(date));
  changed(VXManualActivityValues::kTagStart);
}

// Numbers from the picker are cut to the session's types. The duration still moves the end, or the
// session would contradict itself.
void VXManualActivityForm::keepShownValue(Tag tag, double value) {
  switch (tag) {
    case VXManualActivityValues::kTagDuration:
      session_->setDuration(static_cast<std::int32_t>(value));
      session_->setEndUnixTimestamp(session_->startUnixTimestamp() + session_->duration());
      break;
    case VXManualActivityValues::kTagDistance:
      session_->setDistance(static_cast<float>(value));
      break;
    case VXManualActivityValues::kTagCalories:
      session_->setCalories(static_cast<std::int32_t>(value));
      break;
    case VXManualActivityValues::kTagStart:
      setStartMillis(wholeSecondMillis(platform::Date(value)));
      break;
    default:
      break;
  }
}

// The calories are not estimated again here; that takes a call to estimateCalories(). A distance
// set to 0 does not come back with a later sport type.
void VXManualActivityForm::setSportType(std::int64_t sportType) {
  session_->setSportType(sportType);
  distanceIrrelevant_ = VXSportTypesHelper::isDistanceIrrelevantSportType(sportType);
  if (distanceIrrelevant_)
    session_->setDistance(0);
}

void VXManualActivityForm::estimateCalories() {
  if (caloriesManuallyEntered_)
    return;
  if (session_->duration() == 0) {
    session_->setCalories(0);
  } else {
    const std::int32_t seconds = session_->duration() / 1000;
    // A duration under 1000 ms gives 0 whole seconds, and the check avoids dividing by it. For
    // 5000 m in 1800000 ms the speed is 5000 / 1800, about 2.78 m/s.
    const float speed = seconds > 0 ? session_->distance() / static_cast<float>(seconds) : 0.0f;
    // These defaults stand when there is no current user.
    float weight = 75.0f;
    bool male = true;
    auto users = VXUserModule::sharedModule();
    if (auto user = users ? users->currentUser() : nullptr) {
      weight = user->weightInKgOrDefault();
      male = user->genderIsMale();
    }
    const float kcal = VXCaloriesCalculation::caloriesForAvgSpeedInMeterPerSeconds(
        speed, static_cast<float>(seconds), weight, session_->sportType(), male);
    // Converting a NaN or infinite float to an integer is undefined, so such a result becomes 0.
    session_->setCalories(std::isfinite(kcal) ? static_cast<std::int32_t>(kcal) : 0);
  }
  changed(VXManualActivityValues::kTagCalories);
}

// Until a start is picked the activity ends now.
void VXManualActivityForm::followDuration() {
  if (startTimeChanged_)
    return;
  // The clock is read at each change: 30 minutes set at 12:00 start at 11:30.
  setStartMillis(wholeSecondMillis(platform::Date::now()) - session_->duration());
  changed(VXManualActivityValues::kTagStart);
}

std::optional<std::string> VXManualActivityForm::problem(std::int64_t nowMillis) const {
  if (session_->duration() == 0)
    return historyLocalized("Please enter a duration for your activity");
  // An activity entered by hand has happened: it cannot end after now (a start picked at the
  // latest moment, then a longer duration).
  if (session_->endUnixTimestamp() > nowMillis)
    return historyLocalized(
        "Your activity cannot end in the future. Please choose an earlier start time or a "
        "shorter duration.");
  return std::nullopt;
}

VXManualActivityValues::Entry VXManualActivityForm::entry() const {
  return {session_->duration(), static_cast<double>(session_->distance()), session_->calories(),
          session_->startUnixTimestamp()};
}
