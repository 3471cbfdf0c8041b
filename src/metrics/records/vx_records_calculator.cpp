/*
 * Finds the fastest time for each record distance within a session. Two split calculators, one for
 * kilometre and one for mile records, cut the session into short splits, and a window of
 * consecutive splits as long as the record slides over them. Records that follow from the
 * session's totals alone are settled first and marked finished, so the windows leave them out.
 * Live splits and a full recalculation share calculateRecordsWithNewSplit, which depends on
 * counters, window sums and cached records being reset together and on splits arriving in order.
 */
#include "src/metrics/records/vx_records_calculator.h"

#include <algorithm>
#include <cmath>

#include "src/database/objects/vx_database_record.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/metrics/records/vx_records_trace_cleaner.h"

namespace {

constexpr std::int64_t kSportRunning = 1;
constexpr std::int64_t kSportCycling = 3;
constexpr std::int64_t kSportMountainBiking = 4;
constexpr std::int64_t kSportHiking = 7;
constexpr std::int64_t kSportWalking = 19;
constexpr std::int64_t kSportRoadBiking = 22;
constexpr std::int64_t kSportHandbiking = 36;

struct VXRecordTableRow {
  float distance;
  float splitDistance;
};
// The row index is the record type. Each distance must be a whole multiple of its split distance,
// because a window consists of whole splits: 1610 / 161 is 10 splits, 42200 / 100 is 422.
constexpr VXRecordTableRow kRecordTable[] = {
    {1000, 100},  {1610, 161},  {4830, 161},  {5000, 100},  {10000, 100},
    {20000, 100}, {21100, 100}, {42200, 100}, {50000, 100}, {100000, 100},
};

// 5000 m in 1,500,000 ms is 12 km/h. A duration of 0 gives speed 0, which isValidRecordSpeed
// rejects.
double recordSpeedKmh(double metres, double millis) {
  return millis != 0 ? metres / millis * 1000.0 * 3.6 : 0.0;
}

}  // namespace

VXRecordsCalculator::VXRecordsCalculator(std::shared_ptr<VXDatabaseSession> session)
    : kmSplitCalculator_(
          std::make_shared<VXSplitCalculator>(kRecordsSplitDistanceKm, VXSplitTypeDistance)),
      miSplitCalculator_(
          std::make_shared<VXSplitCalculator>(kRecordsSplitDistanceMi, VXSplitTypeDistance)),
      session_(std::move(session)) {
  // Both calculators need the session before splits can be calculated; the records that need no
  // splits are then settled right in the constructor.
  for (const auto& calculator : {kmSplitCalculator_, miSplitCalculator_}) {
    calculator->setEnableNotifications(true);
    calculator->setSessionForCalculation(session_);
  }
  checkAndSetCalculatableRecords();
}

float VXRecordsCalculator::distanceForRecordType(std::uint64_t type) {
  return type < 10 ? kRecordTable[type].distance : 0.0f;
}

float VXRecordsCalculator::splitDistanceForRecordType(std::uint64_t type) {
  return type < 10 ? kRecordTable[type].splitDistance : 0.0f;
}

std::int64_t VXRecordsCalculator::numberOfSplitsForRecordType(std::uint64_t type) {
  // An unknown type has split distance 0, and the check keeps that from becoming a division by
  // zero. The 5000 m record gives 50.
  const auto split = static_cast<std::int64_t>(splitDistanceForRecordType(type));
  return split ? static_cast<std::int64_t>(distanceForRecordType(type)) / split : 0;
}

std::vector<std::uint64_t> VXRecordsCalculator::typesFor(std::int64_t sportType,
                                                         float splitDistance) {
  std::vector<std::uint64_t> km;
  switch (sportType) {
    case kSportRunning:
      km = {0, 3, 4, 6, 7};
      break;
    case kSportCycling:
    case kSportMountainBiking:
    case kSportRoadBiking:
    case kSportHandbiking:
      km = {0, 3, 4, 5, 8, 9};
      break;
    case kSportHiking:
    case kSportWalking:
      km = {0, 3, 4};
      break;
    default:
      break;
  }
  // Exact float comparison works because callers pass the same constants. The mile types come back
  // whatever the sport, and isValidRecordSpeed later turns down a sport without a limit. A
  // distance of 0 asks for both lists, but only for sports that have kilometre records.
  if (splitDistance == kRecordsSplitDistanceKm)
    return km;
  if (splitDistance == kRecordsSplitDistanceMi)
    return {VXRecordTypeMi, VXRecordType3Mi};
  if (splitDistance == 0 && !km.empty()) {
    km.push_back(VXRecordTypeMi);
    km.push_back(VXRecordType3Mi);
    return km;
  }
  return {};
}

std::vector<std::uint64_t> VXRecordsCalculator::recordTypesForSportType(
    std::int64_t sportType,
    float splitDistance,
    bool includingFinishedRecordTypes) const {
  auto types = typesFor(sportType, splitDistance);
  // Leaving out finished types keeps a split window from overwriting a record already settled from
  // the session's totals.
  if (!includingFinishedRecordTypes)
    std::erase_if(types, [this](std::uint64_t t) {
      return std::find(finishedRecordTypes_.begin(), finishedRecordTypes_.end(), t) !=
             finishedRecordTypes_.end();
    });
  return types;
}

bool VXRecordsCalculator::isValidRecordSpeed(double speed,
                                             const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session)
    return false;
  double limit = 0;
  // Only sports that cover distance by moving have a plausible speed; strength training
  // (any distance there is GPS drift) has none, like every other sport without a limit.
  switch (session->sportType()) {
    case kSportRunning:
      limit = 24.6484;
      break;
    case kSportCycling:
      limit = 66.156;
      break;
    case kSportMountainBiking:
      limit = 56.492;
      break;
    case kSportHiking:
      limit = 7.2784;
      break;
    case kSportWalking:
      limit = 8.0976;
      break;
    case kSportRoadBiking:
      limit = 89.332;
      break;
    case kSportHandbiking:
      limit = 41.916;
      break;
    default:
      return false;
  }
  // A speed of 0 means no duration or no distance and is refused, and NaN fails both comparisons.
  // Running 5000 m in 600,000 ms is 30 km/h, above the limit of 24.6484, so it is no record.
  return speed > 0 && speed <= limit;
}

// Returns a pointer into the calculator's own model, not a copy, so it must not be kept across a
// reset. It is null for a distance other than the two split distances.
const std::vector<std::shared_ptr<VXSplitItem>>* VXRecordsCalculator::splitItemsForSplitDistance(
    float distance) const {
  if (distance == kRecordsSplitDistanceKm)
    return &kmSplitCalculator_->model()->splitItems;
  if (distance == kRecordsSplitDistanceMi)
    return &miSplitCalculator_->model()->splitItems;
  return nullptr;
}

std::vector<std::shared_ptr<VXSessionLocationProtocol>>
VXRecordsCalculator::filteredLocationsFromSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  return VXRecordsTraceCleaner::filteredLocationsFromSession(session);
}

std::shared_ptr<VXDatabaseRecord> VXRecordsCalculator::databaseRecordOfType(
    std::uint64_t type,
    const std::shared_ptr<VXDatabaseSession>& session) {
  auto info = session ? session->recordsInfo() : nullptr;
  if (!info)
    return nullptr;
  // hasType() is asked first because 0 is a real record type and cannot stand for a missing one.
  for (const auto& record : info->records())
    if (record && record->hasType() && record->type() == type)
      return record;
  return nullptr;
}

std::shared_ptr<VXDatabaseRecord> VXRecordsCalculator::fetchOrCreateDatabaseRecordForType(
    std::uint64_t type) {
  // Looks in the cache, then in the session's stored records, and creates a record only if both
  // have none. A null result is not cached, so a later call tries again.
  if (auto it = records_.find(type); it != records_.end())
    return it->second;
  auto record = databaseRecordOfType(type, session_);
  if (!record && session_) {
    auto info = session_->recordsInfo();
    record = info ? VXDatabaseRecord::createObject() : nullptr;
    if (record) {
      record->setType(type);
      // Duration 0 stands for no time yet; calculateRecordsWithNewSplit accepts any plausible
      // window over it.
      record->setDuration(0.0);
      record->setTimestamp(std::nullopt);
      info->addRecord(record);
      (void)session_->save();
    }
  }
  if (record)
    records_[type] = record;
  return record;
}

bool VXRecordsCalculator::isDistanceOfSessionSameAsDistanceOfRecordType(
    const std::shared_ptr<VXDatabaseSession>& session,
    std::uint64_t type) {
  if (!session)
    return false;
  const double distance = session->distance();
  const double record = distanceForRecordType(type);
  // Accepts sessions up to 1 % short: for 5000 m, more than 4950 m and at most 5000 m. A longer
  // session is left out because a part of it may be faster than the whole.
  return distance > 0.99 * record && distance <= record;
}

platform::Value VXRecordsCalculator::dictionaryWithDuration(const platform::Value& duration,
                                                            const platform::Value& timestamp) {
  return platform::Value::dictionary({{"duration", duration}, {"timestamp", timestamp}});
}

platform::Value VXRecordsCalculator::calculatedRecordForRecordType(std::uint64_t type) {
  if (!session_)
    return {};
  const double distance = session_->distance();
  const double duration = session_->duration();
  // Uses the distance really covered, not the record distance. A session with distance 0 or
  // duration 0 is invalid here, which also protects the division by distance further down.
  const bool valid = isValidRecordSpeed(recordSpeedKmh(distance, duration), session_);
  if (isDistanceOfSessionSameAsDistanceOfRecordType(session_, type)) {
    if (!valid)
      return {};
    // The whole duration counts unscaled, so 4960 m in 25 minutes is a 5000 m record of 25
    // minutes. The timestamp is 0 and not null, because saveRecordsFromDictionary refuses a null
    // one.
    return dictionaryWithDuration(platform::Value(static_cast<std::int64_t>(session_->duration())),
                                  platform::Value(static_cast<std::int64_t>(0)));
  }
  // A record needs the distance covered: a manual 5 km is no marathon.
  if (session_->manuallyEntered() && valid && distance >= distanceForRecordType(type)) {
    // The session's own pace carried over the record distance.
    const double scaled = duration * distanceForRecordType(type) / distance;
    // A manual 12,000 m in 3,600,000 ms gives 1,500,000 ms for 5000 m.
    return dictionaryWithDuration(platform::Value(scaled),
                                  platform::Value(static_cast<std::int64_t>(0)));
  }
  return {};
}

bool VXRecordsCalculator::saveRecordsFromDictionary(
    const platform::Value& dictionary,
    const std::shared_ptr<VXDatabaseRecord>& record) {
  // An empty value from calculatedRecordForRecordType ends here, so false means the type is still
  // open for the split windows. On true the record object is changed but not yet saved.
  if (!record || !dictionary.isDictionary())
    return false;
  const auto& duration = dictionary["duration"];
  const auto& timestamp = dictionary["timestamp"];
  if (duration.isNull() || timestamp.isNull())
    return false;
  record->setDuration(duration.doubleValue());
  record->setTimestamp(platform::Date::fromMillis(timestamp.longLongValue()));
  return true;
}

void VXRecordsCalculator::checkAndSetCalculatableRecords() {
  if (!session_)
    return;
  for (std::uint64_t type : recordTypesForSportType(session_->sportType())) {
    const auto calculated = calculatedRecordForRecordType(type);
    // Runs even when nothing could be calculated, so each type listed for the sport has its record
    // object before splits arrive.
    auto record = fetchOrCreateDatabaseRecordForType(type);
    // The search keeps the finished list free of duplicates when this method runs more than once.
    if (saveRecordsFromDictionary(calculated, record) &&
        std::find(finishedRecordTypes_.begin(), finishedRecordTypes_.end(), type) ==
            finishedRecordTypes_.end())
      finishedRecordTypes_.push_back(type);
  }
}

// Finds when a window begins: at the end of the split that has just dropped out of it. That point
// often lies between two fixes, and then an earlier fix supplies the time.
std::int64_t VXRecordsCalculator::windowStartMillis(const VXSplitItem& leaving,
                                                    const VXLocationSeries& locations) {
  if (locations.empty())
    return 0;
  const std::size_t last = locations.size() - 1;
  // The index is clamped to the series, so a negative or too large one cannot read outside it.
  const std::size_t end =
      std::min(static_cast<std::size_t>(std::max<std::int64_t>(leaving.endGpsTraceIndex, 0)), last);
  const VXSessionLocationProtocol* atEnd = locations.at(end);
  // The split ended exactly on this fix, so its time needs no search.
  if (leaving.overallDistance == atEnd->sessionDistance())
    return atEnd->unixTimestamp();
  // The last fix before the split point that moved on; a standstill counts from its start.
  for (std::size_t j = end; j-- > 0;) {
    // With distances 0, 60, 98, 104, 104, a split ending at 100 m and end at the last fix, the fix
    // before it is skipped as a standstill and the time at 98 m is returned.
    if (locations.at(j)->sessionDistance() != locations.at(j + 1)->sessionDistance())
      return locations.at(j)->unixTimestamp();
  }
  // Reached when no distance changes up to the end index, or when that index is 0.
  return locations.at(0)->unixTimestamp();
}

void VXRecordsCalculator::setRecord(const std::shared_ptr<VXDatabaseRecord>& record,
                                    std::int64_t duration,
                                    std::int64_t startMillis) {
  record->setDuration(static_cast<double>(duration));
  record->setTimestamp(platform::Date::fromMillis(startMillis));
  // Only marks the change; saveChangedRecords does the writing, so several records changed by one
  // split share one save.
  unsaved_ = true;
}

void VXRecordsCalculator::saveChangedRecords(bool inBackground) {
  if (!unsaved_ || !session_)
    return;
  unsaved_ = false;
  if (inBackground)
    session_->saveInBackground();
  else
    (void)session_->save();
}

void VXRecordsCalculator::calculateRecordsWithNewSplit(const VXSplitItem& split,
                                                       float recordSplitDistance) {
  // The counter goes up before the checks below can return, so it keeps matching the split's
  // position in splitItems. Each split must be passed once and in order.
  std::int64_t index;
  if (recordSplitDistance == kRecordsSplitDistanceKm)
    index = ++currentKmSplitItemIndex_;
  else if (recordSplitDistance == kRecordsSplitDistanceMi)
    index = ++currentMiSplitItemIndex_;
  else
    return;
  // A split shorter than the full split distance, such as the remainder at the end, would make a
  // window cover less than the record distance.
  if (split.splitDistance < recordSplitDistance || !session_)
    return;
  const auto* items = splitItemsForSplitDistance(recordSplitDistance);
  std::optional<VXLocationSeries> locations;  // read only when a record changes
  auto series = [&]() -> const VXLocationSeries& {
    if (!locations)
      locations = VXLocationSeriesOfSession(session_);
    return *locations;
  };
  for (std::uint64_t type :
       recordTypesForSportType(session_->sportType(), recordSplitDistance, false)) {
    auto record = fetchOrCreateDatabaseRecordForType(type);
    const std::int64_t count = numberOfSplitsForRecordType(type);
    const double distance = distanceForRecordType(type);
    if (!record || count <= 0)
      continue;
    // The window is full for the first time: with 50 splits for 5000 m this is index 49. Its
    // duration is summed from scratch, and later windows are derived from it.
    if (index == count - 1) {
      if (static_cast<std::size_t>(count) > items->size())
        continue;
      std::int64_t window = 0;
      for (std::int64_t i = 0; i < count; ++i)
        window += (*items)[static_cast<std::size_t>(i)]->splitDuration;
      if (isValidRecordSpeed(recordSpeedKmh(distance, static_cast<double>(window)), session_)) {
        const auto* first = series().at(0);
        // Replaces what the record held without comparing, so a time stored by an earlier pass
        // does not outlive a recalculation with a plausible first window.
        setRecord(record, window, first ? first->unixTimestamp() : 0);
      }
      // Kept even if the speed was implausible, because the next window is computed from this sum.
      currentDurations_[type] = window;
    } else if (index >= count) {
      // At index 50 with 50 splits, split 0 leaves the window.
      const auto leavingIndex = static_cast<std::size_t>(index - count);
      if (leavingIndex >= items->size())
        continue;
      const VXSplitItem& leaving = *(*items)[leavingIndex];
      const auto best = static_cast<std::int64_t>(record->duration().value_or(0));
      // Adds the new split and takes off the leaving one instead of summing again. Ten splits of
      // 30,000 ms make 300,000; if the eleventh takes 24,000, the new window is 294,000 and beats
      // it.
      const std::int64_t window =
          currentDurations_[type] + split.splitDuration - leaving.splitDuration;
      currentDurations_[type] = window;
      // An equal time does not replace the record, so the earliest of several equal windows stays.
      // Best is 0 when no window has been accepted so far, for example after an implausible first
      // one.
      if ((window < best || best == 0) &&
          isValidRecordSpeed(recordSpeedKmh(distance, static_cast<double>(window)), session_))
        setRecord(record, window, windowStartMillis(leaving, series()));
    }
  }
  // One save per split, off the main thread; a whole pass saves once at its end.
  if (!batching_)
    saveChangedRecords(true);
}

void VXRecordsCalculator::resetRecoveringSplits(bool recovering) {
  // Starts at -1 because the counter is raised before use, which makes the first split index 0.
  currentKmSplitItemIndex_ = -1;
  currentMiSplitItemIndex_ = -1;
  currentDurations_.clear();
  finishedRecordTypes_.clear();
  // Drops only the cached pointers; the records stay in the session and are looked up there again.
  records_.clear();
  for (const auto& calculator : {kmSplitCalculator_, miSplitCalculator_}) {
    calculator->reset();
    if (recovering)
      calculator->recoverSplitsForSession(session_, true);
    else
      calculator->calculateSplitsForSession(session_);
  }
  // Has to follow the clearing above, which would otherwise wipe the finished types it sets.
  checkAndSetCalculatableRecords();
}

void VXRecordsCalculator::calculateRecords() {
  reset();
  checkAndSetCalculatableRecords();
  // Holds back the background save after each split, so the replay ends in a single direct save.
  batching_ = true;
  for (float distance : {kRecordsSplitDistanceKm, kRecordsSplitDistanceMi}) {
    // A copy of the list, so the loop does not depend on the calculator's vector staying
    // unchanged.
    const auto items = *splitItemsForSplitDistance(distance);
    for (const auto& item : items)
      calculateRecordsWithNewSplit(*item, distance);
  }
  batching_ = false;
  saveChangedRecords(false);
}

void VXRecordsCalculator::calculateAndSaveRecords() {
  calculateRecords();
  // Needed besides the save in calculateRecords, which is skipped unless a split window changed a
  // record. Records settled from the session's totals do not set that flag.
  if (session_)
    (void)session_->save();
}
