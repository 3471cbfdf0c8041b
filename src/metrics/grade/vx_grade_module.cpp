/*
 * Works out how steep the way is and how fast the session climbs. A new GPS location leads to
 * calculateCurrentGradeWithNewLocation, a session duration update to calculateRateOfClimb. Both
 * work on the list that storedLocations brings up to date, find or interpolate a point in the past
 * and compare it with the present. The results go through the two setters, which store them and
 * post the change. The rate of climb keeps a cursor into the list between calls, which moves only
 * forward until reset sets it back to 0.
 */
#include "src/metrics/grade/vx_grade_module.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/dispatch_queue.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/session/vx_gps_notifications.h"

namespace {

// The marker -32768 is exact as a float, so comparing with != is reliable. NaN needs its own test
// because it differs from every number, the marker included.
bool hasElevation(float elevation) {
  return elevation != -32768.0f && !std::isnan(elevation);
}

// Posted later on the main queue with the value stored by then.
void postLater(const char* name, std::weak_ptr<VXGradeModule> weak, bool grade) {
  // The block holds the module weakly, so a queued post neither keeps it alive nor touches it
  // after its end.
  platform::DispatchQueue::main()->async([name, weak = std::move(weak), grade] {
    auto module = weak.lock();
    if (!module)
      return;
    notifications::postNotificationName(
        name, grade ? module->currentGradeNumber() : module->currentRateOfClimbNumber());
  });
}

}  // namespace

VXGradeLocation VXGradeLocation::from(const VXDatabaseLocation& location) {
  return {
      location.sessionDistance(), location.sessionDuration(),      location.elevation(),
      location.speed(),           location.sessionElevationGain(), location.sessionElevationLoss()};
}

VXGradeLocation VXGradeLocation::atStart() const {
  VXGradeLocation copy = *this;
  copy.sessionDistance = 0;
  copy.sessionDuration = 0;
  copy.sessionElevationGain = 0;
  copy.sessionElevationLoss = 0;
  return copy;
}

VXGradeModule::VXGradeModule() = default;

// The observers registered below capture this, so they must be gone before the object is.
VXGradeModule::~VXGradeModule() {
  notifications::removeObserver(this, kNotifyGpsDataValid);
  notifications::removeObserver(this, kNotifySessionDurationUpdate);
}

void VXGradeModule::registerNotifications() {
  notifications::addObserver(this, kNotifyGpsDataValid, [this](const platform::Notification& n) {
    notifiedNewValidGpsLocation(n);
  });
  notifications::addObserver(
      this, kNotifySessionDurationUpdate,
      [this](const platform::Notification& n) { notifiedSessionDurationUpdate(n); });
}

float VXGradeModule::currentGrade() const {
  return currentGradeNumber_.isNull() ? 0 : static_cast<float>(currentGradeNumber_.doubleValue());
}

float VXGradeModule::currentRateOfClimb() const {
  return currentRateOfClimbNumber_.isNull()
             ? 0
             : static_cast<float>(currentRateOfClimbNumber_.doubleValue());
}

// An unchanged number is dropped without a post. Null is let through even when the value is
// already null, so a reset posts each time.
void VXGradeModule::setCurrentGradeNumber(platform::Value number) {
  if (!number.isNull() && number == currentGradeNumber_)
    return;
  currentGradeNumber_ = std::move(number);
  postLater(kNotifyCurrentGradeChanged, sharedAs<VXGradeModule>(), true);
}

void VXGradeModule::setCurrentRateOfClimbNumber(platform::Value number) {
  if (!number.isNull() && number == currentRateOfClimbNumber_)
    return;
  currentRateOfClimbNumber_ = std::move(number);
  postLater(kNotifyCurrentRateOfClimbChanged, sharedAs<VXGradeModule>(), false);
}

// The cursor is an index into stored_, so the two are cleared together; a cursor left over from a
// longer list would skip the first rows of the next session.
void VXGradeModule::reset() {
  cursor_ = 0;
  stored_.clear();
  storedRows_ = 0;
  lastStored_.reset();
  setCurrentGradeNumber({});
  setCurrentRateOfClimbNumber({});
}

void VXGradeModule::sessionDidReset(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidReset(n);
  reset();
}

const std::vector<VXGradeLocation>& VXGradeModule::storedLocations() {
  auto session = currentSession();
  auto info = session ? session->locationInfo() : nullptr;
  if (!info) {
    stored_.clear();
    storedRows_ = 0;
    lastStored_.reset();
    return stored_;
  }
  // The list only grows while the session records: take the rows after the last one taken,
  // starting at that one to see that it is still in its place.
  auto rows = info->locationsFrom(storedRows_ == 0 ? 0 : storedRows_ - 1);
  auto begin = rows.begin();
  if (storedRows_ > 0) {
    // With 10 rows taken, the request starts at the tenth, which must be the object remembered in
    // lastStored_. If the row is missing or another one stands there, the whole list is converted
    // again; otherwise that row is skipped, being in stored_ already.
    if (rows.empty() || rows.front() != lastStored_.lock()) {
      stored_.clear();
      storedRows_ = 0;
      rows = info->locations();
      begin = rows.begin();
    } else {
      ++begin;
    }
  }
  for (auto it = begin; it != rows.end(); ++it) {
    if (*it)
      stored_.push_back(VXGradeLocation::from(**it));
    // Null rows are counted too, though they add no entry: storedRows_ is a position in the
    // session's list and may be larger than stored_.size().
    ++storedRows_;
  }
  if (!rows.empty())
    lastStored_ = rows.back();
  return stored_;
}

void VXGradeModule::sessionDidResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResumeOld(n);
  auto session = currentSession();
  const auto& stored = storedLocations();
  if (session && !stored.empty())
    calculateCurrentGradeWithNewLocation(stored.back(), stored, session->duration());
}

void VXGradeModule::notifiedNewValidGpsLocation(const platform::Notification& n) {
  auto location = notifications::userObject(n).asObjectOf<VXDatabaseLocation>();
  auto session = currentSession();
  if (!location || !session)
    return;
  calculateCurrentGradeWithNewLocation(VXGradeLocation::from(*location), storedLocations(),
                                       session->duration());
}

void VXGradeModule::notifiedSessionDurationUpdate(const platform::Notification&) {
  auto session = currentSession();
  if (!session)
    return;
  calculateRateOfClimb(storedLocations(), session->duration());
}

void VXGradeModule::calculateCurrentGradeWithNewLocation(const VXGradeLocation& location,
                                                         const std::vector<VXGradeLocation>& stored,
                                                         std::int32_t sessionDuration) {
  // A session of exactly 10 s still gets no grade.
  if (stored.empty() || sessionDuration <= kMinimumSessionDuration)
    return;
  // The look-back is a distance, the way covered in 20 s at the present speed: at 500 m and 5 m/s
  // the target is 400 m.
  const float target = location.sessionDistance - 20 * location.speed;
  const auto begin = generateLocationWithTargetSessionDistance(target, location, stored);
  // A walk that found nothing counts as the start of the session at height 0.
  const VXGradeLocation from = begin ? *begin : VXGradeLocation{0, 0, 0, 0, 0, 0};
  // Without a height at both ends there is no grade: the last one stays.
  if (!hasElevation(location.elevation) || !hasElevation(from.elevation))
    return;
  const float distance = location.sessionDistance - from.sessionDistance;
  // Standing still gives no distance to divide by, so the last grade stays. The negated test also
  // catches NaN.
  if (!(distance > 0))
    return;
  // The grade is an angle in degrees, not a percentage; the division by pi follows in the next
  // statement. A rise of 10 m over 100 m gives atan(0.1), about 5.7 degrees.
  const float angle = std::atan((location.elevation - from.elevation) / distance) * 180.0f;
  setCurrentGradeNumber(platform::Value(static_cast<double>(angle) / std::numbers::pi));
}

std::optional<VXGradeLocation> VXGradeModule::generateLocationWithTargetSessionDistance(
    float target,
    const VXGradeLocation& now,
    const std::vector<VXGradeLocation>& stored) {
  // Less than 20 s of travel lies behind. The start gets the present height, so the grade comes
  // out as 0.
  if (target <= 0)
    return now.atStart();
  const VXGradeLocation* later = nullptr;
  // The walk goes from the newest row back, since the target is normally close to the end. later
  // is the row visited just before, so the target lies between *it and *later once a row is below
  // it.
  for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
    if (it->sessionDistance == target)
      return *it;
    if (it->sessionDistance < target) {
      // Even the newest stored row is short of the target, so there is no second point to
      // interpolate with.
      if (!later)
        return std::nullopt;
      return interpolatedLocationBetween(*it, *later, target, true);
    }
    later = &*it;
  }
  if (stored.empty())
    return std::nullopt;
  // All rows lie beyond the target. The oldest one's height then stands for the start of the
  // session, at distance 0.
  return stored.front().atStart();
}

void VXGradeModule::calculateRateOfClimb(const std::vector<VXGradeLocation>& stored,
                                         std::int32_t sessionDuration) {
  if (stored.empty() || sessionDuration <= kMinimumSessionDuration)
    return;
  VXGradeLocation now = stored.back();
  // Gain and loss come from the newest stored row but the time is the session's own, so the window
  // moves on even when no new location arrives.
  now.sessionDuration = sessionDuration;
  bool ok = true;
  const auto past = generateLocationFromPast60SecondsAgo(ok, now, stored);
  if (!ok) {
    // The newest row is more than 60 s old, so nothing is known of the climb in the window and the
    // rate is set to 0.
    setCurrentRateOfClimbNumber(platform::Value(static_cast<std::int64_t>(0)));
    return;
  }
  const VXGradeLocation begin = past ? *past : VXGradeLocation{0, 0, 0, 0, 0, 0};
  const std::int32_t millis = now.sessionDuration - begin.sessionDuration;
  const float seconds = static_cast<float>(millis) / 1000.0f;
  if (!(seconds > 0))
    return;
  // The rate is net climb in metres per second: 10 m gained and 1 m lost in the window of 60 s
  // give 0.15.
  const float rate = ((now.sessionElevationGain - begin.sessionElevationGain) -
                      (now.sessionElevationLoss - begin.sessionElevationLoss)) /
                     seconds;
  setCurrentRateOfClimbNumber(platform::Value(rate));
}

std::optional<VXGradeLocation> VXGradeModule::generateLocationFromPast60SecondsAgo(
    bool& ok,
    const VXGradeLocation& now,
    const std::vector<VXGradeLocation>& stored) {
  const std::int32_t target = now.sessionDuration - 60000;
  // In the first minute ok stays true and the caller counts from the session's start: at 30 s the
  // rate is the mean of those 30 s.
  if (target < 0)
    return std::nullopt;
  // The search resumes where the last call stopped, which relies on the target not going back in
  // time. Rows already passed are not looked at again, and a cursor at the end picks up rows added
  // later.
  while (cursor_ >= 0 && static_cast<std::size_t>(cursor_) < stored.size()) {
    const VXGradeLocation& at = stored[static_cast<std::size_t>(cursor_)];
    if (at.sessionDuration == target)
      return at;
    if (at.sessionDuration > target) {
      // There is no row before the first one, so its gain and loss are taken as those of 60 s ago.
      if (cursor_ == 0) {
        VXGradeLocation copy = at;
        copy.sessionDuration = target;
        return copy;
      }
      // The row before the cursor was passed because its duration is below the target, so the two
      // rows enclose it.
      return interpolatedLocationBetween(stored[static_cast<std::size_t>(cursor_ - 1)], at,
                                         static_cast<float>(target), false);
    }
    ++cursor_;
  }
  ok = false;
  return std::nullopt;
}

VXGradeLocation VXGradeModule::interpolatedLocationBetween(const VXGradeLocation& a,
                                                           const VXGradeLocation& b,
                                                           float target,
                                                           bool targetValueIsDistanceBased) {
  // g is the time in seconds from a to the target and x the way in metres; speed converts one into
  // the other. With a at 100 m and 20 s, b at 160 m and 30 s and a target of 130 m, speed is 6, x
  // is 30 and g is 5, so the result lies at 25000 ms. Heights of 50 and 54 m give 52.
  const float dt = static_cast<float>(b.sessionDuration) / 1000.0f -
                   static_cast<float>(a.sessionDuration) / 1000.0f;
  const float dd = b.sessionDistance - a.sessionDistance;
  const float speed = dd / dt;
  float x = 0, g = 0;
  if (targetValueIsDistanceBased) {
    x = target - a.sessionDistance;
    g = x / speed;
  } else {
    g = (target - static_cast<float>(a.sessionDuration)) / 1000.0f;
    x = speed * g;
  }
  VXGradeLocation result = a;
  result.sessionDuration = a.sessionDuration + static_cast<std::int32_t>(g * 1000.0f);
  result.sessionDistance = a.sessionDistance + x;
  // A height missing at either end leaves the result without one.
  result.elevation = hasElevation(a.elevation) && hasElevation(b.elevation)
                         ? a.elevation + g * (b.elevation - a.elevation) / dt
                         : -32768.0f;
  result.sessionElevationGain =
      a.sessionElevationGain + g * (b.sessionElevationGain - a.sessionElevationGain) / dt;
  result.sessionElevationLoss =
      a.sessionElevationLoss + g * (b.sessionElevationLoss - a.sessionElevationLoss) / dt;
  return result;
}
