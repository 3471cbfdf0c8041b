/*
 * Raw GPS fixes posted as kNotifyGpsUnfiltered pass the device, session, sport and accuracy gates,
 * enter a filter chain as speed samples, and a changed verdict of the filter pauses or resumes the
 * session with the auto-pause trigger. autoPauseActive_ keeps the last verdict seen, so repeated
 * verdicts do nothing. Session notifications frame this: a start or resume resets the filter and
 * looks up the sport, a start also begins observing fixes, and a reset ends that.
 */
#include "src/session/vx_auto_pause_module.h"

#include <cmath>
#include <limits>

#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/device_hardware.h"
#include "src/session/vx_gps_notifications.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_session_settings.h"

namespace {
// Bit n - 1 for sport type n: running, cycling, mountain biking, inline skating, cross-country
// skiing, motorbiking, driving, road biking, handbiking.
constexpr std::uint64_t kSupportedSportTypes = 34361838765ull;
constexpr double kManualEndDistance = 100;
}  // namespace

VXAutoPauseModule::VXAutoPauseModule()
    : minimumVerticalGPSAccuracyToDetectAutopause_(std::numeric_limits<double>::max()),
      minimumVerticalGPSAccuracyToEndAutopause_(std::numeric_limits<double>::max()) {
  // The defaults go in before the two accuracy settings are read further down, so those reads have
  // 40 and 100 to fall back on.
  const auto defaults = VXSettings::defaults();
  defaults->set(settings::minGpsAccuracyEnter, 40);
  defaults->set(settings::minGpsAccuracyExit, 100);
  disabledBecauseOfUnsupportedDevice_ = !isAutoPauseSupportedForCurrentDevice();
  const auto current = VXSettings::settings();
  minimumHorizontalGPSAccuracyToEndAutopause_ = current->get(settings::minGpsAccuracyExit);
  minimumHorizontalGPSAccuracyToDetectAutopause_ = current->get(settings::minGpsAccuracyEnter);
  setup();
  // The three callbacks capture a bare this, so their tokens are kept in a member of the module.
  settingsTokens_.push_back(current->addObserverForSetting(
      settings::autoPauseEnabled,
      std::function<void(bool)>([this](bool e) { setAutoPauseEnabled(e); })));
  settingsTokens_.push_back(current->addObserverForSetting(
      settings::minGpsAccuracyEnter, std::function<void(std::int32_t)>([this](std::int32_t v) {
        minimumHorizontalGPSAccuracyToDetectAutopause_ = v;
      })));
  settingsTokens_.push_back(current->addObserverForSetting(
      settings::minGpsAccuracyExit, std::function<void(std::int32_t)>([this](std::int32_t v) {
        minimumHorizontalGPSAccuracyToEndAutopause_ = v;
      })));
}

VXAutoPauseModule::~VXAutoPauseModule() {
  // The observer captures a bare this and must be gone before the object is.
  observeRawFixes(false);
}

void VXAutoPauseModule::setup() {
  autopauseFilter_ = std::make_shared<VXAutoPauseFilter>();
  autopauseFilter_->setWarmupTimeInSeconds(10.0);
  // 2 km/h in metres per second: 2 / 3.6 = 0.5556.
  autopauseFilter_->setSpeedThresholdInMPS(0.5555555820465088);
  autopauseFilter_->setGuardIntervalInSeconds(4.0);
  autopauseFilter_->setAutoPauseActivationEnabled(true);
  autopauseFilter_->setMinimumTimeIntervalBetweenFilterDatasInSeconds(3.0);
  autopauseFilter_->setFilterDataCountLevel(2.0);
  filterChain_ = std::make_shared<VXFilterChain>();
  // The chain and the member share one filter: samples enter through the chain, and the verdict is
  // read through the member.
  filterChain_->addFilter(autopauseFilter_);
  autopauseFilter_->setFilterMemory(VXFilterMemoryNone);
}

bool VXAutoPauseModule::isAutoPauseSupportedForCurrentDevice() {
  const unsigned platform = platformType();
  if (platform == 5 || platform == 6 || platform == 7)
    return false;
  const auto family = deviceFamily();
  return family == VXDeviceFamilyiPhone || family == 4;
}

bool VXAutoPauseModule::isAutoPauseSupportedForSportType(std::int64_t sportType) {
  // Keeps the shift below within 0 to 35. Type 0, which sessionBecomesActive passes when there is
  // no session, counts as unsupported.
  if (sportType < 1 || sportType > 36)
    return false;
  // Type 3 tests bit 2, which is set; type 2 tests bit 1, which is clear.
  return (kSupportedSportTypes >> (sportType - 1)) & 1u;
}

void VXAutoPauseModule::frameworkDidFinishStartup() {
  // Written straight to the field, not through setAutoPauseEnabled, so loading the setting cannot
  // pause or resume a session.
  autoPauseEnabled_ = VXSettings::settings()->get(settings::autoPauseEnabled);
}

void VXAutoPauseModule::changeSessionPause(bool pause) {
  auto module = sessionModule();
  if (!module)
    return;
  if (pause)
    module->pauseSessionByTrigger(VXSessionPauseTriggerAutoPause);
  else
    module->resumeSessionByTrigger(VXSessionPauseTriggerAutoPause);
}

void VXAutoPauseModule::setAutoPauseEnabled(bool enabled) {
  if (enabled == autoPauseEnabled_)
    return;
  autoPauseEnabled_ = enabled;
  if (autoPauseActive_ != autopauseFilter_->isAutopause())
    changeSessionPause(enabled);
}

void VXAutoPauseModule::onAutoPauseManuallyEnd() {
  // followFilter is not called here, so autoPauseActive_ keeps its old value until the next
  // accepted fix.
  autopauseFilter_->reset();
  autopauseFilter_->setAutoPauseActivationEnabled(false);
  auto session = currentSession();
  // At 2500 m the threshold becomes 2600 m, and onNewUnfilteredGPSLocation needs strictly more
  // than that. Without a session it is 100 m.
  minimumDistanceToActivateAutoPause_ =
      static_cast<float>((session ? session->distance() : 0.0f) + kManualEndDistance);
}

void VXAutoPauseModule::onNewUnfilteredGPSLocation(const platform::Location& fix) {
  if (disabledBecauseOfUnsupportedDevice_ || !sessionIsActive() ||
      disabledBecauseOfUnsupportedSportType_)
    return;
  // The limits depend on the current verdict: with the defaults, a fix of 60 m accuracy is ignored
  // while moving but accepted while paused.
  const bool paused = autopauseFilter_->isAutopause();
  const double verticalLimit = paused ? minimumVerticalGPSAccuracyToEndAutopause_
                                      : minimumVerticalGPSAccuracyToDetectAutopause_;
  const double horizontalLimit = paused ? minimumHorizontalGPSAccuracyToEndAutopause_
                                        : minimumHorizontalGPSAccuracyToDetectAutopause_;
  // A fix whose accuracy is not a number says nothing about standing still.
  if (!(fix.verticalAccuracy <= verticalLimit) || !(fix.horizontalAccuracy <= horizontalLimit))
    return;
  // Checked before the fix enters the chain, so the fix that crosses the distance is already
  // judged with activation on.
  if (!autopauseFilter_->isAutoPauseActivationEnabled()) {
    auto session = currentSession();
    if (session && session->distance() > minimumDistanceToActivateAutoPause_)
      autopauseFilter_->setAutoPauseActivationEnabled(true);
  }
  if (!filterData_)
    filterData_ = VXFilterData::filterData();
  // VXGPSModule also marks an unknown speed with -1, so the filter meets one value for it.
  filterData_->value = std::isfinite(fix.speed) ? fix.speed : -1.0;
  filterData_->timestamp = fix.timestamp;
  filterChain_->processFilterData(filterData_);
  followFilter();
}

void VXAutoPauseModule::followFilter() {
  const bool paused = autopauseFilter_->isAutopause();
  if (paused == autoPauseActive_)
    return;
  autoPauseActive_ = paused;
  if (autoPauseEnabled_)
    changeSessionPause(paused);
}

void VXAutoPauseModule::observeRawFixes(bool observe) {
  // A repeated call with the same value does nothing, so a second start cannot register a second
  // observer.
  if (observe == observingRawFixes_)
    return;
  observingRawFixes_ = observe;
  if (!observe) {
    notifications::removeObserver(this, kNotifyGpsUnfiltered);
    return;
  }
  notifications::addObserver(this, kNotifyGpsUnfiltered, [this](const platform::Notification& n) {
    if (auto fix = platform::locationFromValue(notifications::userObject(n)))
      onNewUnfilteredGPSLocation(*fix);
  });
}

void VXAutoPauseModule::sessionBecomesActive(bool newSession) {
  autopauseFilter_->reset();
  // The warm-up belongs to each session, not only to the first after launch.
  if (newSession)
    autopauseFilter_->setFirstFilterData(nullptr);
  auto session = currentSession();
  disabledBecauseOfUnsupportedSportType_ =
      !isAutoPauseSupportedForSportType(session ? session->sportType() : 0);
}

void VXAutoPauseModule::sessionBecomesInactive() {
  autopauseFilter_->reset();
  // If a manual end left activation off, a threshold of 0 lets it return once the next session has
  // covered some distance.
  minimumDistanceToActivateAutoPause_ = 0;
}

void VXAutoPauseModule::sessionDidStart(const platform::Notification& n) {
  // The base class takes the notification first, because the session queries used afterwards are
  // inherited from it.
  VXSessionAwareObject::sessionDidStart(n);
  sessionBecomesActive(true);
  observeRawFixes(true);
}

void VXAutoPauseModule::sessionDidResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResumeOld(n);
  sessionBecomesActive(true);
  observeRawFixes(true);
}

void VXAutoPauseModule::sessionDidResume(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResume(n);
  // The observer set at the start stays on through pauses, since an auto-pause needs further fixes
  // to end, so nothing is registered here.
  sessionBecomesActive(false);
}

void VXAutoPauseModule::sessionDidStop(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStop(n);
  sessionBecomesInactive();
}

void VXAutoPauseModule::sessionDidReset(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidReset(n);
  sessionBecomesInactive();
  observeRawFixes(false);
}
