/*
 * Declares a module that holds a speed filter, the accuracy limits a fix must meet, and the flags
 * that rule detection out for a device or a sport. The session handlers prepare the filter and
 * switch the raw fixes on and off, and each accepted fix then updates the pause state. The setting
 * observers can change the limits and the enabled flag at run time.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/location/location.h"
#include "src/framework/filters/auto_pause_filter.h"
#include "src/framework/filters/filter_chain.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_session_aware_object.h"

// Pauses the running session (trigger 3) when the raw GPS speed says the athlete stands still
// and resumes it when they move on; only for some sport types, and only while the setting
// autoPauseEnabled is on (the pause state is followed either way).
class VXAutoPauseModule : public VXSessionAwareObject {
  VX_MODULE(VXAutoPauseModule)

 public:
  VXAutoPauseModule();
  ~VXAutoPauseModule() override;

  static std::shared_ptr<VXAutoPauseModule> sharedVXAutoPauseModule() { return sharedModule(); }
  static bool isAutoPauseSupportedForCurrentDevice();
  static bool isAutoPauseSupportedForSportType(std::int64_t sportType);

  void frameworkDidFinishStartup() override;
  // Changes the flag in memory; the stored setting is not written.
  void setAutoPauseEnabled(bool enabled);
  bool isAutoPauseEnabled() const { return autoPauseEnabled_; }
  // The filter's verdict at the last accepted fix. With the setting off it can be true while the
  // session runs on.
  bool isAutoPauseActive() const { return autoPauseActive_; }
  // Ends an auto-pause by hand: detection comes back after 100 more metres.
  void onAutoPauseManuallyEnd();
  void onNewUnfilteredGPSLocation(const platform::Location& fix);

  // The filter is created in the constructor, so the pointer is set; the reference is good for the
  // module's lifetime.
  const VXAutoPauseFilter& autopauseFilter() const { return *autopauseFilter_; }
  bool disabledBecauseOfUnsupportedSportType() const {
    return disabledBecauseOfUnsupportedSportType_;
  }
  float minimumDistanceToActivateAutoPause() const { return minimumDistanceToActivateAutoPause_; }
  double minimumHorizontalGPSAccuracyToDetectAutopause() const {
    return minimumHorizontalGPSAccuracyToDetectAutopause_;
  }
  double minimumHorizontalGPSAccuracyToEndAutopause() const {
    return minimumHorizontalGPSAccuracyToEndAutopause_;
  }

  void sessionDidStart(const platform::Notification& n) override;
  void sessionDidResumeOld(const platform::Notification& n) override;
  void sessionDidResume(const platform::Notification& n) override;
  void sessionDidStop(const platform::Notification& n) override;
  void sessionDidReset(const platform::Notification& n) override;

 private:
  void setup();
  // newSession is false for a resume after a pause, which keeps the filter's first sample and so
  // its warm-up.
  void sessionBecomesActive(bool newSession);
  void sessionBecomesInactive();
  void observeRawFixes(bool observe);
  void followFilter();
  void changeSessionPause(bool pause);

  bool autoPauseEnabled_ = false;
  bool autoPauseActive_ = false;
  bool disabledBecauseOfUnsupportedSportType_ = false;
  bool disabledBecauseOfUnsupportedDevice_ = false;
  float minimumDistanceToActivateAutoPause_ = 0;
  // The 40 here and the 100 below are replaced in the constructor by the values from the settings.
  double minimumHorizontalGPSAccuracyToDetectAutopause_ = 40;
  // Starts at the largest double, so a finite vertical accuracy passes and NaN still fails.
  double minimumVerticalGPSAccuracyToDetectAutopause_;
  double minimumHorizontalGPSAccuracyToEndAutopause_ = 100;
  double minimumVerticalGPSAccuracyToEndAutopause_;
  std::shared_ptr<VXFilterChain> filterChain_;
  std::shared_ptr<VXAutoPauseFilter> autopauseFilter_;
  std::shared_ptr<VXFilterData> filterData_;
  std::vector<VXSettingsObserverToken> settingsTokens_;
  bool observingRawFixes_ = false;
};
