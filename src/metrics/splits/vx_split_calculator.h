#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/object.h"
#include "src/metrics/splits/vx_session_series.h"
#include "src/metrics/splits/vx_split_calculation.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/metrics/splits/vx_split_item.h"

class VXDatabaseSession;

inline constexpr const char* kSplitCalculatorCurrentSplitUpdated =
    "kSplitCalculatorCurrentSplitUpdated";

// Cuts a session into splits of one size, by distance (type 0, metres) or by session time
// (type 1, milliseconds), on a stored session all at once or live one location at a time.
// Where a boundary falls between two locations the split point is interpolated, so every split
// but the last has exactly the size. One thread at a time.
class VXSplitCalculator : public platform::Object {
 public:
  using Location = std::shared_ptr<VXSessionLocationProtocol>;

  VXSplitCalculator() : VXSplitCalculator(100.0f, VXSplitTypeDistance) {}
  VXSplitCalculator(float splitValue, unsigned splitType);

  // A new model of the type and value; session, current split and last locations cleared.
  void configureBasedOnSplitType();
  void reset() { configureBasedOnSplitType(); }

  bool enableNotifications() const { return enableNotifications_; }
  void setEnableNotifications(bool enable);
  // Kept in order; a kind whose dependencies were not added before it is dropped.
  void addCalculations(const std::vector<VXSplitCalculationClass>& classes);
  const std::vector<std::shared_ptr<VXSplitCalculationProtocol>>& calculations() const {
    return calculations_;
  }

  void setSessionForCalculation(const std::shared_ptr<VXDatabaseSession>& session);
  void calculateSplitsForSession(const std::shared_ptr<VXDatabaseSession>& session);
  // The completed splits of a running session: no final partial split, no finish call.
  void recoverSplitsForSession(const std::shared_ptr<VXDatabaseSession>& session) {
    recoverSplitsForSession(session, false);
  }
  void recoverSplitsForSession(const std::shared_ptr<VXDatabaseSession>& session,
                               bool notificationsEnabled);
  // Nothing when the type is the current one (the value is not taken either).
  void recalculateSplitsForSplitValue(float splitValue, unsigned splitType);

  void calculateSplitWithNewLocation(const Location& location,
                                     std::int64_t gpsTraceIndex,
                                     bool isLastLocation) {
    calculateSplitWithNewLocation(location, nullptr, gpsTraceIndex, isLastLocation);
  }
  void calculateSplitWithNewLocation(const Location& location,
                                     const VXSessionLocationProtocol* nextLocation,
                                     std::int64_t gpsTraceIndex,
                                     bool isLastLocation);

  Location generateInterpolatedLocationWithActualSplitDistance(
      const VXSessionLocationProtocol& location);
  Location generateInterpolatedLocationWithActualSplitDuration(
      const VXSessionLocationProtocol& location);
  std::shared_ptr<VXSplitItem> createNewSplitItemWithNewSplitLocation(const Location& location,
                                                                      std::int64_t gpsTraceIndex);
  void updateSplitItem(VXSplitItem& item, const Location& location, std::int64_t gpsTraceIndex);

  unsigned splitType() const { return splitType_; }
  void setSplitType(unsigned type) { splitType_ = type; }
  float splitValue() const { return splitValue_; }
  void setSplitValue(float value) { splitValue_ = value; }
  const std::shared_ptr<VXSplitCalculatorModel>& model() const { return model_; }
  const std::shared_ptr<VXSplitItem>& currentSplitItem() const { return currentSplitItem_; }
  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  const Location& lastSplitLocation() const { return lastSplitLocation_; }
  const std::shared_ptr<VXSplitItem>& lastSplitItem() const { return lastSplitItem_; }
  const Location& lastLocation() const { return lastLocation_; }

  // The session's series for the calculations; held for the length of a whole-session pass.
  VXLocationSeries locationSeries() const;
  VXHeartRateSeries heartRateSeries() const;

 private:
  void calculateSplits(const std::shared_ptr<VXDatabaseSession>& session, bool recovering);
  float remainingAmount(const VXSessionLocationProtocol& location) const;
  void cutSplit(const Location& splitPoint, std::int64_t gpsTraceIndex);
  void updateCurrentSplit(const Location& location, std::int64_t gpsTraceIndex);

  std::vector<std::shared_ptr<VXSplitCalculationProtocol>> calculations_;
  bool enableNotifications_ = false;
  float splitValue_;
  unsigned splitType_;
  std::shared_ptr<VXSplitCalculatorModel> model_;
  std::shared_ptr<VXSplitItem> currentSplitItem_;
  std::shared_ptr<VXDatabaseSession> session_;
  Location lastSplitLocation_;
  std::shared_ptr<VXSplitItem> lastSplitItem_;
  Location lastLocation_;
  std::optional<VXLocationSeries> heldLocations_;
  std::optional<VXHeartRateSeries> heldHeartRates_;
};
