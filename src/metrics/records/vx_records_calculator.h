#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/metrics/splits/vx_split_calculator.h"

class VXDatabaseRecord;
class VXDatabaseSession;

inline constexpr float kRecordsSplitDistanceKm = 100.0f;
inline constexpr float kRecordsSplitDistanceMi = 161.0f;

// Record types: the fastest km, mile, 3 miles, 5 km, 10 km, 20 km, half marathon, marathon,
// 50 km and 100 km.
enum : std::uint64_t {
  VXRecordTypeKm = 0,
  VXRecordTypeMi = 1,
  VXRecordType3Mi = 2,
  VXRecordType5k = 3,
  VXRecordType10k = 4,
  VXRecordType20k = 5,
  VXRecordTypeHalfMarathon = 6,
  VXRecordTypeMarathon = 7,
  VXRecordType50k = 8,
  VXRecordType100k = 9,
};

// A session's best times over the record distances: two split calculators (100 m and 161 m
// splits) and a window of a record's number of splits slid over them; a window that passes the
// sport's speed limit and beats the record becomes it. Sessions whose whole distance is a
// record distance, and manually entered ones, get records from their totals. Main thread.
class VXRecordsCalculator : public platform::Object {
 public:
  explicit VXRecordsCalculator(std::shared_ptr<VXDatabaseSession> session);

  void calculateRecordsWithNewSplit(const VXSplitItem& split, float recordSplitDistance);
  void checkAndSetCalculatableRecords();
  void reset() { resetRecoveringSplits(false); }
  void resetRecoveringSplits(bool recovering);
  void calculateRecords();
  void calculateAndSaveRecords();

  // {"duration", "timestamp"} from the session totals; null when the totals give none.
  platform::Value calculatedRecordForRecordType(std::uint64_t type);
  static bool saveRecordsFromDictionary(const platform::Value& dictionary,
                                        const std::shared_ptr<VXDatabaseRecord>& record);
  static platform::Value dictionaryWithDuration(const platform::Value& duration,
                                                const platform::Value& timestamp);
  // The session's record of the type, made (duration 0, no timestamp) when missing.
  std::shared_ptr<VXDatabaseRecord> fetchOrCreateDatabaseRecordForType(std::uint64_t type);
  static std::shared_ptr<VXDatabaseRecord> databaseRecordOfType(
      std::uint64_t type,
      const std::shared_ptr<VXDatabaseSession>& session);
  static bool isDistanceOfSessionSameAsDistanceOfRecordType(
      const std::shared_ptr<VXDatabaseSession>& session,
      std::uint64_t type);
  // nullptr for a split distance other than 100 and 161.
  const std::vector<std::shared_ptr<VXSplitItem>>* splitItemsForSplitDistance(float distance) const;
  static std::vector<std::shared_ptr<VXSessionLocationProtocol>> filteredLocationsFromSession(
      const std::shared_ptr<VXDatabaseSession>& session);

  static float distanceForRecordType(std::uint64_t type);
  static float splitDistanceForRecordType(std::uint64_t type);
  static std::int64_t numberOfSplitsForRecordType(std::uint64_t type);
  static std::vector<std::uint64_t> recordTypesForSportType(std::int64_t sportType) {
    return typesFor(sportType, 0);
  }
  static std::vector<std::uint64_t> recordTypesForSportType(std::int64_t sportType,
                                                            float splitDistance) {
    return typesFor(sportType, splitDistance);
  }
  std::vector<std::uint64_t> recordTypesForSportType(std::int64_t sportType,
                                                     float splitDistance,
                                                     bool includingFinishedRecordTypes) const;
  // Speed in km/h within the sport's plausible range.
  static bool isValidRecordSpeed(double speed, const std::shared_ptr<VXDatabaseSession>& session);

  const std::shared_ptr<VXSplitCalculator>& kmSplitCalculator() const { return kmSplitCalculator_; }
  const std::shared_ptr<VXSplitCalculator>& miSplitCalculator() const { return miSplitCalculator_; }
  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  std::int64_t currentKmSplitItemIndex() const { return currentKmSplitItemIndex_; }
  std::int64_t currentMiSplitItemIndex() const { return currentMiSplitItemIndex_; }
  const std::map<std::uint64_t, std::int64_t>& currentDurations() const {
    return currentDurations_;
  }
  const std::vector<std::uint64_t>& finishedRecordTypes() const { return finishedRecordTypes_; }

 private:
  static std::vector<std::uint64_t> typesFor(std::int64_t sportType, float splitDistance);
  // The start of the window after split `leaving`, in ms since 1970.
  static std::int64_t windowStartMillis(const VXSplitItem& leaving,
                                        const VXLocationSeries& locations);
  void setRecord(const std::shared_ptr<VXDatabaseRecord>& record,
                 std::int64_t duration,
                 std::int64_t startMillis);
  void saveChangedRecords(bool inBackground);

  std::shared_ptr<VXSplitCalculator> kmSplitCalculator_;
  std::shared_ptr<VXSplitCalculator> miSplitCalculator_;
  std::shared_ptr<VXDatabaseSession> session_;
  std::int64_t currentKmSplitItemIndex_ = -1;
  std::int64_t currentMiSplitItemIndex_ = -1;
  std::map<std::uint64_t, std::int64_t> currentDurations_;
  std::vector<std::uint64_t> finishedRecordTypes_;
  // Rows already looked up; a record row is never replaced while a calculator runs.
  std::map<std::uint64_t, std::shared_ptr<VXDatabaseRecord>> records_;
  bool batching_ = false;
  bool unsaved_ = false;
};
