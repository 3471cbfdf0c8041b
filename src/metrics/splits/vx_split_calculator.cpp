/*
 * Walks through a session's locations, measures how far each lies past the last split point, and
 * cuts a split whenever that reaches the split size. A stored session goes through
 * calculateSplits, which feeds every location to calculateSplitWithNewLocation; live callers use
 * that method directly. From there a location either refreshes the running split or leads to
 * cutSplit, with the split point interpolated if the boundary was overshot. The last location,
 * last split point and last split item carry the state between calls, so locations must arrive in
 * order and a reset must come before another session.
 */
#include "src/metrics/splits/vx_split_calculator.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/common/vx_notification_helpers.h"

namespace {

// Null counts as 0, so the first split, which has no split point before it, is measured from the
// session's start.
float splitDistanceOf(const VXSessionLocationProtocol* location) {
  return location ? location->sessionDistance() : 0.0f;
}

std::int32_t splitDurationOf(const VXSessionLocationProtocol* location) {
  return location ? location->sessionDuration() : 0;
}

// Interpolated values that come out as NaN or infinity (two locations at the same time or the
// same distance) leave the location's own value in place.
template <typename T, typename F>
void setIfFinite(double value, F&& set) {
  if (!std::isfinite(value))
    return;
  // Casting a double that is out of the integer's range is undefined behaviour, so such a value is
  // dropped like a NaN.
  if constexpr (std::is_integral_v<T>) {
    if (value < static_cast<double>(std::numeric_limits<T>::min()) ||
        value > static_cast<double>(std::numeric_limits<T>::max()))
      return;
  }
  set(static_cast<T>(value));
}

}  // namespace

VXSplitCalculator::VXSplitCalculator(float splitValue, unsigned splitType)
    : splitValue_(splitValue), splitType_(splitType) {
  calculations_.reserve(5);
  configureBasedOnSplitType();
}

// Starts afresh with a new model, so a model obtained earlier keeps its old splits. The added
// calculations and the notification setting survive.
void VXSplitCalculator::configureBasedOnSplitType() {
  model_ = std::make_shared<VXSplitCalculatorModel>(splitType_, splitValue_);
  model_->enableNotifications = enableNotifications_;
  session_.reset();
  currentSplitItem_.reset();
  lastSplitLocation_.reset();
  lastSplitItem_.reset();
  lastLocation_.reset();
}

// The setting is held here and in the model; both change together, and the copy here is what a new
// model receives after a reset.
void VXSplitCalculator::setEnableNotifications(bool enable) {
  enableNotifications_ = enable;
  if (model_)
    model_->enableNotifications = enable;
}

void VXSplitCalculator::addCalculations(const std::vector<VXSplitCalculationClass>& classes) {
  for (const auto& cls : classes) {
    auto calculation = cls.create ? cls.create() : nullptr;
    if (!calculation)
      continue;
    // Order matters because calculations run in the order held. Grade needs elevation: with
    // elevation held the count is 1 of 1 and grade is kept; added first, it finds 0 of 1 and is
    // skipped.
    if (auto dependencies = calculation->dependencyClasses()) {
      std::size_t satisfied = 0;
      for (const auto& held : calculations_) {
        for (const auto& dependency : *dependencies) {
          if (dependency.isKindOf && dependency.isKindOf(*held)) {
            ++satisfied;
            // One held calculation counts once, even if it matches several dependencies.
            break;
          }
        }
      }
      if (satisfied != dependencies->size())
        continue;
    }
    calculations_.push_back(std::move(calculation));
  }
}

void VXSplitCalculator::setSessionForCalculation(
    const std::shared_ptr<VXDatabaseSession>& session) {
  auto kept = session;  // may be our own session_, which reset() clears
  reset();
  // Set after reset(), which clears session_. A null session just leaves the calculator cleared.
  session_ = std::move(kept);
}

void VXSplitCalculator::calculateSplitsForSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  calculateSplits(session, false);
}

void VXSplitCalculator::recoverSplitsForSession(const std::shared_ptr<VXDatabaseSession>& session,
                                                bool notificationsEnabled) {
  const bool remembered = enableNotifications_;
  // Must be set before calculateSplits, whose reset copies the setting into the new model. The
  // remembered value is put back afterwards, in that model too.
  setEnableNotifications(notificationsEnabled);
  calculateSplits(session, true);
  setEnableNotifications(remembered);
}

void VXSplitCalculator::recalculateSplitsForSplitValue(float splitValue, unsigned splitType) {
  if (splitType == splitType_)
    return;
  // Both are stored before the recalculation, because its reset builds the new model from them.
  // Without a session they are only stored, and the present model stays until the next reset.
  splitType_ = splitType;
  splitValue_ = splitValue;
  if (auto session = session_)
    calculateSplitsForSession(session);
}

VXLocationSeries VXSplitCalculator::locationSeries() const {
  // During a whole-session pass the held series is returned; at other times it is built from the
  // session on each call, so live calculations see what the session holds by then.
  return heldLocations_ ? *heldLocations_ : VXLocationSeriesOfSession(session_);
}

VXHeartRateSeries VXSplitCalculator::heartRateSeries() const {
  return heldHeartRates_ ? *heldHeartRates_ : VXHeartRateSeriesOfSession(session_);
}

void VXSplitCalculator::calculateSplits(const std::shared_ptr<VXDatabaseSession>& session,
                                        bool recovering) {
  if (!session)
    return;
  // Comes before the series are taken, as they are read from session_, which this call sets.
  setSessionForCalculation(session);
  heldLocations_ = VXLocationSeriesOfSession(session_);
  heldHeartRates_ = VXHeartRateSeriesOfSession(session_);
  const VXLocationSeries& locations = *heldLocations_;
  const std::size_t count = locations.size();
  for (std::size_t k = 0; k < count; ++k) {
    // The last location closes the final partial split, except in recovery, where the session is
    // still running and that split must stay open.
    calculateSplitWithNewLocation(locations.pointer(k), locations.at(k + 1),
                                  static_cast<std::int64_t>(k), !recovering && k + 1 == count);
  }
  if (!recovering) {
    // Copies, so a calculation that changes the calculator's own lists cannot invalidate this
    // loop.
    const auto items = model_->splitItems;
    const auto calculations = calculations_;
    for (const auto& calculation : calculations)
      calculation->splitCalculatorDidFinishCalculationWithSplitItems(*this, items);
  }
  // Dropped after the finish calls, which may still read the series; from here on they come from
  // the session again.
  heldLocations_.reset();
  heldHeartRates_.reset();
}

// The amount since the last split point, in metres or milliseconds to match splitValue_.
float VXSplitCalculator::remainingAmount(const VXSessionLocationProtocol& location) const {
  if (splitType_ == VXSplitTypeDistance)
    return location.sessionDistance() - splitDistanceOf(lastSplitLocation_.get());
  return static_cast<float>(location.sessionDuration() - splitDurationOf(lastSplitLocation_.get()));
}

// Handles one location, which may cut no split, one or several. With 1000 m splits, a last split
// point at 1000 m and a location at 3250 m, it cuts at 2000 and 3000 m and has 250 m left. If this
// is the last location, one more turn of the loop cuts those 250 m as the final split.
void VXSplitCalculator::calculateSplitWithNewLocation(const Location& location,
                                                      const VXSessionLocationProtocol* next,
                                                      std::int64_t gpsTraceIndex,
                                                      bool isLastLocation) {
  if (!location || gpsTraceIndex < 0)
    return;
  // The first location is only a starting point for interpolation; it neither cuts nor updates a
  // split.
  if (!lastLocation_) {
    lastLocation_ = location;
    return;
  }
  // A location at the same session time adds no progress and is skipped, but the last one must
  // still get through to close the final split.
  if (!isLastLocation && location->sessionDuration() == lastLocation_->sessionDuration())
    return;
  if (splitType_ != VXSplitTypeDistance && splitType_ != VXSplitTypeDuration)
    return;
  // A size of 0 or less would cut splits for ever.
  const float value = splitValue_;
  if (!(value > 0) || !std::isfinite(value))
    return;

  bool last = isLastLocation;
  float remaining = remainingAmount(*location);
  // A NaN fails both comparisons in the loop and would end up in the branch for an overshot
  // boundary.
  if (!std::isfinite(remaining))
    return;
  for (;;) {
    // When the next location has the same distance, the cut is left to it, so time spent standing
    // at the boundary falls into the split that ends there. Splits by duration never wait.
    const bool wait = splitType_ == VXSplitTypeDistance && next &&
                      next->sessionDistance() == location->sessionDistance();
    Location splitPoint;
    if (remaining < value) {
      if (!last) {
        updateCurrentSplit(location, gpsTraceIndex);
        return;
      }
      splitPoint = location;
      last = false;  // the final partial split is cut once
    } else if (remaining == value) {
      if (wait)
        return;  // the next location, at the same distance, cuts it
      splitPoint = location;
    } else {
      // Returning here leaves lastLocation_ as it was, so the next location is still interpolated
      // from the same earlier point.
      if (wait)
        return;
      splitPoint = splitType_ == VXSplitTypeDistance
                       ? generateInterpolatedLocationWithActualSplitDistance(*location)
                       : generateInterpolatedLocationWithActualSplitDuration(*location);
    }
    // The index is that of the real location, even for an interpolated point, so all splits cut by
    // one location share the same end index.
    cutSplit(splitPoint, gpsTraceIndex);

    const float before = remaining;
    remaining = remainingAmount(*location);
    // A full split or more is still left: another boundary lies before this location.
    if (remaining >= value) {
      // Float precision could keep the split point from moving on.
      if (!(remaining < before))
        return;
      // The next boundary lies between this split point and the location, so interpolation has to
      // start from the split point.
      lastLocation_ = splitPoint;
      continue;
    }
    if (remaining <= 0)
      return;
    // What is left is less than one split. It stays for later locations, unless this is the last
    // one and the loop cuts it.
    lastLocation_ = location;
    if (!last)
      return;
  }
}

// The order matters: item and calculations are worked out against the previous split, so
// lastSplitLocation_ and lastSplitItem_ move on at the end. The model receives the item after its
// values are filled in. splitPoint must not be null.
void VXSplitCalculator::cutSplit(const Location& splitPoint, std::int64_t gpsTraceIndex) {
  currentSplitItem_.reset();
  auto item = createNewSplitItemWithNewSplitLocation(splitPoint, gpsTraceIndex);
  const auto calculations = calculations_;
  for (const auto& calculation : calculations)
    calculation->splitCalculatorCalculateSplitItemValuesWithLastLocation(
        *this, lastSplitLocation_.get(), *splitPoint, *item);
  model_->addSplitItem(item);
  lastSplitLocation_ = splitPoint;
  lastSplitItem_ = std::move(item);
}

void VXSplitCalculator::updateCurrentSplit(const Location& location, std::int64_t gpsTraceIndex) {
  // Created without a location, so its distances and durations mean nothing until updateSplitItem
  // fills them in just below. The same item is then reused until the next cut, and whoever holds
  // it sees it change.
  if (!currentSplitItem_)
    currentSplitItem_ = createNewSplitItemWithNewSplitLocation(nullptr, gpsTraceIndex);
  // A local owner keeps the item alive even if a calculation causes currentSplitItem_ to be
  // cleared.
  auto current = currentSplitItem_;
  updateSplitItem(*current, location, gpsTraceIndex);
  const auto calculations = calculations_;
  for (const auto& calculation : calculations)
    calculation->splitCalculatorUpdateSplitItemValuesWithLastLocation(
        *this, lastSplitLocation_.get(), *location, *current);
  lastLocation_ = location;
  if (enableNotifications_)
    notifications::postNotificationName(kSplitCalculatorCurrentSplitUpdated,
                                        sharedAs<VXSplitCalculator>(), platform::Value(current));
}

std::shared_ptr<VXSplitItem> VXSplitCalculator::createNewSplitItemWithNewSplitLocation(
    const Location& location,
    std::int64_t gpsTraceIndex) {
  auto item = std::make_shared<VXSplitItem>();
  updateSplitItem(*item, location, gpsTraceIndex);
  return item;
}

void VXSplitCalculator::updateSplitItem(VXSplitItem& item,
                                        const Location& location,
                                        std::int64_t gpsTraceIndex) {
  // Split values are differences from the last split point, overall values are session totals.
  // With the last point at 2000 m and the location at 2600 m, splitDistance is 600 and
  // overallDistance 2600.
  const auto* from = lastSplitLocation_.get();
  item.splitDistance = splitDistanceOf(location.get()) - splitDistanceOf(from);
  item.splitDuration = splitDurationOf(location.get()) - splitDurationOf(from);
  item.overallDistance = splitDistanceOf(location.get());
  item.overallDuration = splitDurationOf(location.get());
  item.referenceLocation = location;
  // Starts at the index where the previous split ended, so neighbouring splits share that
  // location.
  item.startGpsTraceIndex = lastSplitItem_ ? lastSplitItem_->endGpsTraceIndex : 0;
  item.endGpsTraceIndex = gpsTraceIndex;
}

// Finds the boundary on the line from lastLocation_ to location, assuming constant speed. From 950
// m at 300 s to 1050 m at 320 s with the boundary at 1000 m: speed is 5 m/s, 50 m remain, so the
// point lies 10 s later, at 310000 ms.
VXSplitCalculator::Location VXSplitCalculator::generateInterpolatedLocationWithActualSplitDistance(
    const VXSessionLocationProtocol& location) {
  auto point = VXTransientLocationCopy(location);
  if (!lastLocation_)
    return point;
  const VXSessionLocationProtocol& from = *lastLocation_;
  // Counted from the previous split's end rather than from a location, so boundaries stay on
  // multiples of the split size.
  const float target = (lastSplitItem_ ? lastSplitItem_->overallDistance : 0.0f) + splitValue_;
  const float t0 = static_cast<float>(from.sessionDuration()) / 1000.0f;
  const float dt = static_cast<float>(location.sessionDuration()) / 1000.0f - t0;
  const float dd = location.sessionDistance() - from.sessionDistance();
  const float rem = target - from.sessionDistance();
  const float speed = dd / dt;
  const float offset = rem / speed;  // seconds after the last location
  point->setSessionDistance(target);
  setIfFinite<std::int32_t>(std::round((t0 + offset) * 1000.0f),
                            [&](std::int32_t v) { point->setSessionDuration(v); });
  const double offsetMs = static_cast<double>(offset) * 1000.0;
  // Converting a NaN or infinity to an integer is undefined, so the timestamps then keep the
  // location's own values.
  if (std::isfinite(offsetMs)) {
    const auto millis = static_cast<std::int64_t>(offsetMs);
    point->setGpsUnixTimestamp(from.gpsUnixTimestamp() + millis);
    point->setUnixTimestamp(from.unixTimestamp() + millis);
  }
  // This is metres past the last location, not a fraction; the division by dd below turns each
  // difference into an amount per metre.
  const double share = static_cast<double>(rem);
  setIfFinite<float>(from.longitude() + share * ((location.longitude() - from.longitude()) / dd),
                     [&](float v) { point->setLongitude(v); });
  setIfFinite<float>(from.latitude() + share * ((location.latitude() - from.latitude()) / dd),
                     [&](float v) { point->setLatitude(v); });
  setIfFinite<float>(
      from.sessionElevationGain() +
          rem * ((location.sessionElevationGain() - from.sessionElevationGain()) / dd),
      [&](float v) { point->setSessionElevationGain(v); });
  setIfFinite<float>(
      from.sessionElevationLoss() +
          rem * ((location.sessionElevationLoss() - from.sessionElevationLoss()) / dd),
      [&](float v) { point->setSessionElevationLoss(v); });
  return point;
}

// The same idea along time. From 55000 ms at 200 m to 65000 ms at 240 m with the boundary at 60000
// ms, remMs is 5000 and share 0.5, so the point lies at 220 m.
VXSplitCalculator::Location VXSplitCalculator::generateInterpolatedLocationWithActualSplitDuration(
    const VXSessionLocationProtocol& location) {
  auto point = VXTransientLocationCopy(location);
  if (!lastLocation_)
    return point;
  const VXSessionLocationProtocol& from = *lastLocation_;
  const float target =
      static_cast<float>(lastSplitItem_ ? lastSplitItem_->overallDuration : 0) + splitValue_;
  const float dtMs = static_cast<float>(location.sessionDuration() - from.sessionDuration());
  const float dd = location.sessionDistance() - from.sessionDistance();
  const float remMs = target - static_cast<float>(from.sessionDuration());
  // Unlike in the distance version this is a true fraction, 0 at the last location and 1 at the
  // new one.
  const float share = remMs / dtMs;
  // Session time is whole milliseconds, so a fractional split size is cut off: a target of 1500.5
  // is stored as 1500.
  setIfFinite<std::int32_t>(std::trunc(target),
                            [&](std::int32_t v) { point->setSessionDuration(v); });
  setIfFinite<float>(from.sessionDistance() + remMs * (dd / dtMs),
                     [&](float v) { point->setSessionDistance(v); });
  if (std::isfinite(remMs)) {
    const auto millis = static_cast<std::int64_t>(remMs);
    point->setGpsUnixTimestamp(from.gpsUnixTimestamp() + millis);
    point->setUnixTimestamp(from.unixTimestamp() + millis);
  }
  setIfFinite<float>(
      from.longitude() + static_cast<double>(share) * (location.longitude() - from.longitude()),
      [&](float v) { point->setLongitude(v); });
  setIfFinite<float>(
      from.latitude() + static_cast<double>(share) * (location.latitude() - from.latitude()),
      [&](float v) { point->setLatitude(v); });
  setIfFinite<float>(
      from.sessionElevationGain() +
          remMs * ((location.sessionElevationGain() - from.sessionElevationGain()) / dtMs),
      [&](float v) { point->setSessionElevationGain(v); });
  setIfFinite<float>(
      from.sessionElevationLoss() +
          remMs * ((location.sessionElevationLoss() - from.sessionElevationLoss()) / dtMs),
      [&](float v) { point->setSessionElevationLoss(v); });
  return point;
}
