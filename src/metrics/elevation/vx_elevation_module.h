#pragma once

#include <deque>
#include <memory>

#include "src/metrics/elevation/vx_elevation_tile_manager.h"
#include "src/metrics/elevation/vx_stateful_elevation_calculator.h"
#include "src/session/vx_elevation_module_interface.h"

class VXDatabaseSession;

// Gives every position an elevation: the terrain height of the cached tiles, else the
// location service's altitude shifted to continue where the tiles stopped. Stored session
// locations are smoothed over five values, get an elevation sample and drive the session's
// gain and loss. Main thread.
class VXElevationModule : public VXElevationModuleInterface {
  VX_MODULE(VXElevationModule)

 public:
  static constexpr std::size_t kSmoothingWindow = 5;

  VXElevationModule();
  ~VXElevationModule() override;

  static std::shared_ptr<VXElevationModule> sharedVXElevationModule() { return sharedModule(); }
  static bool elevationValid(float elevation) { return elevation != kUndefinedElevation; }

  void calculateElevationForCLLocation(const platform::Location& fix) override;
  float calculateElevationForLocation(VXDatabaseLocation& location,
                                      const platform::Location& fix) override;
  float currentElevation() const override { return currentElevation_; }
  void setCurrentElevation(float metres) { currentElevation_ = metres; }

  float averagedElevationForElevation(float elevation);
  bool isElevationAccuracyGood(double verticalAccuracy) const;

  float gpsToElevationTileOffset() const { return gpsToElevationTileOffset_; }
  void setGpsToElevationTileOffset(float metres) { gpsToElevationTileOffset_ = metres; }
  std::int64_t currentElevationSource() const { return currentElevationSource_; }
  void setCurrentElevationSource(std::int64_t source) { currentElevationSource_ = source; }
  const std::shared_ptr<VXElevationTileManager>& tileManager() const { return tileManager_; }
  void setTileManager(std::shared_ptr<VXElevationTileManager> manager) {
    tileManager_ = std::move(manager);
  }
  // A new calculator with the current canyon threshold (the module keeps the one it uses).
  std::shared_ptr<VXElevationCalculatorProtocol> elevationCalculator() const;
  const std::shared_ptr<VXElevationCalculatorProtocol>& currentElevationCalculator() const {
    return calculator_;
  }
  void setElevationCalculator(std::shared_ptr<VXElevationCalculatorProtocol> calculator) {
    calculator_ = std::move(calculator);
  }
  const std::deque<float>& elevationArray() const { return elevationArray_; }

  // Session hooks.
  void sessionWillStart();
  void sessionDidResumeOld();
  void sessionDidReset();

 private:
  class SessionHooks;

  // Tile height at a position (after asking for its tiles), kUndefinedElevation when none.
  float tileElevation(double latitude, double longitude, int* tileSetId);
  std::shared_ptr<VXDatabaseSession> currentSession() const;

  float currentElevation_ = kUndefinedElevation;
  float gpsToElevationTileOffset_ = kUndefinedElevation;
  std::int64_t currentElevationSource_ = VXElevationSourceTypeNone;
  std::shared_ptr<VXElevationTileManager> tileManager_;
  std::shared_ptr<VXElevationCalculatorProtocol> calculator_;
  std::deque<float> elevationArray_;
  std::shared_ptr<SessionHooks> hooks_;
};
