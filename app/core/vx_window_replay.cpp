#include "app/core/vx_window_replay.h"

#include <algorithm>

#include "platform/foundation/clock.h"
#include "platform/location/location_gpx.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/session/vx_session_constants.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_session_pause.h"

VXWindowReplay::VXWindowReplay(std::shared_ptr<platform::GpxLocationSource> source,
                               std::shared_ptr<platform::ScaledClock> clock,
                               bool datedByTrack)
    : source_(std::move(source)), clock_(std::move(clock)), datedByTrack_(datedByTrack) {
  source_->setHeld(true);
  source_->setFinishHandler([this] { trackEnded(); });
  auto& center = platform::NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const platform::Notification&)> f) {
    observers_.push_back(center.addObserver(name, nullptr, std::move(f)));
  };
  on(kNotifySessionWillStart, [this](const platform::Notification&) { sessionWillStart(); });
  on(kNotifySessionDidStart, [this](const platform::Notification&) { sessionDidStart(); });
  on(kNotifySessionDidResumeOld,
     [this](const platform::Notification&) { source_->setHeld(false); });
  on(kNotifySessionDidPause, [this](const platform::Notification& n) {
    auto pause = notifications::userObject(n).asObjectOf<VXSessionPause>();
    // Only the user's pause: auto pauses end by the fixes that keep coming.
    if (pause && pause->pauseTrigger() == VXSessionPauseTriggerUser)
      source_->setHeld(true);
  });
  on(kNotifySessionDidResume, [this](const platform::Notification&) { source_->setHeld(false); });
  auto hold = [this](const platform::Notification&) { source_->setHeld(true); };
  on(kNotifySessionDidStop, hold);
  on(kNotifySessionDidReset, hold);
}

VXWindowReplay::~VXWindowReplay() {
  source_->setFinishHandler({});
}

void VXWindowReplay::sessionWillStart() {
  // The first session from the track carries its dates; later ones go on from there.
  if (clock_ && source_->deliveredCount() == 0 && source_->playedSeconds() == 0) {
    const double realNow = platform::SystemClock().now();
    clock_->setWallTime(
        platform::replayStartDate(datedByTrack_ ? source_->trackStart() : std::nullopt,
                                  source_->trackDuration(), clock_->rate(), realNow));
  }
}

void VXWindowReplay::sessionDidStart() {
  // The track plays from the session's start (its whole second), as the headless recording
  // plays it: each fix comes at the same moment of the session.
  auto sessions = VXSessionModule::sharedModule();
  auto session = sessions ? sessions->currentSession() : nullptr;
  const double ago = session ? platform::Clock::current().now() -
                                   static_cast<double>(session->startUnixTimestamp()) / 1000.0
                             : 0.0;
  source_->release(std::min(ago, 1.0));
}

void VXWindowReplay::trackEnded() {
  auto sessions = VXSessionModule::sharedModule();
  if (sessions && sessions->sessionIsRunning())
    sessions->pauseSessionByTrigger(VXSessionPauseTriggerUser);
}
