/*
 * Finds the height at a position from elevation tiles, falling back to the GPS altitude when no
 * tile value is valid and the fix is accurate enough. For recorded locations the height is
 * smoothed, stored as a sample of the session and fed to a calculator for gain and loss. That
 * calculator is made when a session starts or resumes and dropped on reset. A second, lighter path
 * for plain fixes only sets the current height and its source.
 */
#include "src/metrics/elevation/vx_elevation_module.h"

#include "platform/foundation/clock.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_session_aware_object.h"

// The session notifications reach the module through this follower, so the module itself
// stays one framework module.
class VXElevationModule::SessionHooks : public VXSessionAwareObject {
 public:
  explicit SessionHooks(VXElevationModule& owner) : owner_(owner) {}
  void sessionWillStart(const platform::Notification&) override { owner_.sessionWillStart(); }
  void sessionDidResumeOld(const platform::Notification&) override { owner_.sessionDidResumeOld(); }
  void sessionDidReset(const platform::Notification& n) override {
    VXSessionAwareObject::sessionDidReset(n);
    owner_.sessionDidReset();
  }

 private:
  // A plain reference: the follower must not be used after the module that holds it in hooks_ is
  // gone.
  VXElevationModule& owner_;
};

VXElevationModule::VXElevationModule()
    : tileManager_(std::make_shared<VXElevationTileManager>()),
      hooks_(std::make_shared<SessionHooks>(*this)) {}

VXElevationModule::~VXElevationModule() = default;

std::shared_ptr<VXDatabaseSession> VXElevationModule::currentSession() const {
  return hooks_->currentSession();
}

bool VXElevationModule::isElevationAccuracyGood(double verticalAccuracy) const {
  const auto maximum = VXSettings::settings()->get(settings::maxValidGpsVerticalAccuracy);
  // Zero and negative accuracies are rejected; a value equal to the maximum still passes.
  return verticalAccuracy > 0 && verticalAccuracy <= maximum;
}

std::shared_ptr<VXElevationCalculatorProtocol> VXElevationModule::elevationCalculator() const {
  auto calculator = std::make_shared<VXStatefulElevationCalculator>();
  calculator->setThreshold(VXSettings::settings()->get(settings::elevationServiceCanyonThreshold));
  return calculator;
}

float VXElevationModule::tileElevation(double latitude, double longitude, int* tileSetId) {
  if (!tileManager_)
    return kUndefinedElevation;
  // The tiles around every position evaluated are fetched for the positions to come.
  tileManager_->ensureTilesAreAvailableForLatitude(latitude, longitude);
  auto set = tileManager_->bestElevationTileSetForLatitude(latitude, longitude);
  // Without a tile set the id is 0. With no tile manager the method returns earlier and leaves the
  // id unwritten, so callers initialise it themselves.
  if (tileSetId)
    *tileSetId = set ? set->tileSetId() : 0;
  return tileManager_->elevationForLatitude(latitude, longitude, set);
}

// Moving average over the latest valid heights: 100, 102 and 107 in the window give 103. An
// invalid height is not added, and the mean of the earlier ones is returned.
float VXElevationModule::averagedElevationForElevation(float elevation) {
  if (elevationValid(elevation))
    elevationArray_.push_back(elevation);
  if (elevationArray_.empty())
    return kUndefinedElevation;
  while (elevationArray_.size() > kSmoothingWindow)
    elevationArray_.pop_front();
  float sum = 0;
  for (float value : elevationArray_)
    sum += value;
  return sum / static_cast<float>(elevationArray_.size());
}

float VXElevationModule::calculateElevationForLocation(VXDatabaseLocation& location,
                                                       const platform::Location& fix) {
  int tileSetId = 0;
  const float tile = tileElevation(location.latitude(), location.longitude(), &tileSetId);
  const auto altitude = static_cast<float>(fix.altitude);
  // Leaves before any height, source or sample changes, so a later good fix still sees the tiles
  // as the previous source and can work out the offset.
  if (!elevationValid(tile) && !isElevationAccuracyGood(location.gpsVerticalAccuracy()))
    return kUndefinedElevation;
  // The tiles have just run out: continue from their last height.
  if (currentElevationSource_ == VXElevationSourceTypeTileService && !elevationValid(tile))
    gpsToElevationTileOffset_ = currentElevation_ - altitude;
  // Set only after the check above, which needs the source of the previous location.
  currentElevationSource_ =
      elevationValid(tile) ? VXElevationSourceTypeTileService : VXElevationSourceTypeGPS;
  float elevation = tile;
  // With a last height of 250 and a GPS altitude of 262 the offset is -12, so a later altitude of
  // 265 counts as 253. This avoids a jump when the source changes; with no valid offset the
  // altitude is used as it is.
  if (currentElevationSource_ == VXElevationSourceTypeGPS) {
    elevation =
        elevationValid(gpsToElevationTileOffset_) ? altitude + gpsToElevationTileOffset_ : altitude;
  }

  auto session = currentSession();
  auto info = session ? session->locationInfo() : nullptr;
  // Outside a session there is nowhere to keep a sample.
  auto sample = info ? VXDatabaseElevation::createObject() : nullptr;
  if (sample) {
    sample->setSessionDuration(session->traceDuration());
    sample->setSessionDistance(session->distance());
  }
  if (sample) {
    sample->setUnixTimestamp(platform::RecordingClock::nowMillis());
    sample->setSourceType(currentElevationSource_);
    if (currentElevationSource_ == VXElevationSourceTypeTileService)
      sample->setTileSetId(tileSetId);
  }
  // Smoothing runs outside sessions too, so heights from before a start can count in the first
  // averages. The sample and the calculator both get the smoothed height.
  currentElevation_ = averagedElevationForElevation(elevation);
  if (sample) {
    sample->setElevation(currentElevation_);
    if (info)
      info->addElevation(sample);
  }
  if (calculator_) {
    calculator_->addElevation(currentElevation_, currentElevationSource_);
    if (info) {
      // These are running totals that replace the stored ones, not increments.
      info->setElevationGain(calculator_->elevationGain());
      info->setElevationLoss(calculator_->elevationLoss());
    }
  }
  return currentElevation_;
}

// Takes the height unsmoothed and touches neither the window, the calculator nor the session. With
// no valid tile and poor accuracy the previous height and source stay.
void VXElevationModule::calculateElevationForCLLocation(const platform::Location& fix) {
  const float tile = tileElevation(fix.coordinate.latitude, fix.coordinate.longitude, nullptr);
  if (elevationValid(tile)) {
    currentElevation_ = tile;
    currentElevationSource_ = VXElevationSourceTypeTileService;
  } else if (isElevationAccuracyGood(fix.verticalAccuracy)) {
    currentElevation_ = static_cast<float>(fix.altitude);
    currentElevationSource_ = VXElevationSourceTypeGPS;
  }
}

void VXElevationModule::sessionWillStart() {
  calculator_ = elevationCalculator();
  // An offset measured in an earlier session must not shift this one's GPS heights.
  gpsToElevationTileOffset_ = kUndefinedElevation;
}

void VXElevationModule::sessionDidResumeOld() {
  calculator_ = elevationCalculator();
  auto session = currentSession();
  if (auto info = session ? session->locationInfo() : nullptr) {
    // The calculator continues from the stored totals; otherwise the next location would overwrite
    // them with those of a new calculator.
    calculator_->setElevationGain(info->elevationGain());
    calculator_->setElevationLoss(info->elevationLoss());
  }
}

void VXElevationModule::sessionDidReset() {
  calculator_.reset();
  // Emptied so that old heights do not pull on the next averages.
  elevationArray_.clear();
}
