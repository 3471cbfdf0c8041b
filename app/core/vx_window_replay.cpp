#include "app/core/vx_window_replay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/location/location_gpx.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/session/vx_session_constants.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_session_pause.h"

namespace {

// A stored location lies this close to the track's fix it was made of: its coordinates are
// kept as floats, which hold a degree of latitude to about half a metre.
constexpr double kSamePlaceMetres = 2.0;

VXStoredSessionEnd storedEndOf(const VXSessionModule& module) {
  VXStoredSessionEnd end;
  const auto& session = module.currentSession();
  if (!session)
    return end;
  end.startMs = session->startUnixTimestamp();
  end.durationMs = session->duration();
  end.lastSaved = module.lastSessionSavedUnixTimeStampInSeconds();
  if (auto info = session->locationInfo(); info && info->locationsCount() > 0) {
    if (auto last = info->lastLocation())
      end.lastFix =
          VXStoredSessionEnd::Fix{last->latitude(), last->longitude(), last->unixTimestamp(),
                                  last->sessionDuration(), last->sessionDistance()};
  }
  return end;
}

}  // namespace

VXReplayResumePoint VXReplayResumePointFor(const VXStoredSessionEnd& end,
                                           const std::vector<platform::TimedFix>& track) {
  VXReplayResumePoint point;
  point.date = std::max(end.lastSaved, static_cast<double>(end.startMs + end.durationMs) / 1000.0);
  if (!end.lastFix || track.empty())
    return point;
  const double fixDate = static_cast<double>(end.lastFix->unixMs) / 1000.0;
  // The duration may have been stored after the last save (with the fix's rows): it ran on from
  // the fix for as long as it grew since.
  const double runAfterFix =
      std::max(0.0, static_cast<double>(end.durationMs - end.lastFix->sessionDurationMs) / 1000.0);
  point.date = std::max(point.date, fixDate + runAfterFix);

  // The stored fix is the track's fix at its place. A track that passes there more than once
  // (laps) has a run of nearby fixes per pass: the pass whose way from the start comes nearest
  // the session's distance then, and in it the nearest fix.
  const platform::Location stored(end.lastFix->latitude, end.lastFix->longitude);
  double along = 0;
  double bestGap = std::numeric_limits<double>::infinity();
  std::optional<std::size_t> best;
  std::optional<std::size_t> passBest;
  double passGap = std::numeric_limits<double>::infinity();
  double passPlace = std::numeric_limits<double>::infinity();
  auto closePass = [&] {
    if (passBest && passGap < bestGap) {
      bestGap = passGap;
      best = passBest;
    }
    passBest.reset();
    passGap = passPlace = std::numeric_limits<double>::infinity();
  };
  for (std::size_t i = 0; i < track.size(); ++i) {
    if (i > 0) {
      const double step = track[i - 1].location.distanceFromLocation(track[i].location);
      along += std::isfinite(step) ? step : 0;
    }
    const double place = stored.distanceFromLocation(track[i].location);
    if (!(place <= kSamePlaceMetres)) {
      closePass();
      continue;
    }
    passGap = std::min(passGap, std::abs(along - end.lastFix->sessionDistance));
    if (place < passPlace) {
      passPlace = place;
      passBest = i;
    }
  }
  closePass();
  if (!best)
    return point;  // another track: it plays from its beginning
  point.fix = *best;
  // The replay ran on past the fix until the save; it goes on from there.
  point.into = std::clamp(point.date - fixDate, 0.0, track.back().offset - track[*best].offset);
  return point;
}

VXWindowReplay::VXWindowReplay(std::shared_ptr<platform::GpxLocationSource> source,
                               bool datedByTrack)
    : source_(std::move(source)), datedByTrack_(datedByTrack) {
  source_->setHeld(true);
  source_->setFinishHandler([this] { trackEnded(); });
  auto& center = platform::NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const platform::Notification&)> f) {
    observers_.push_back(center.addObserver(name, nullptr, std::move(f)));
  };
  on(kNotifySessionWillStart, [this](const platform::Notification&) { sessionWillStart(); });
  on(kNotifySessionDidStart, [this](const platform::Notification&) { sessionDidStart(); });
  on(kNotifySessionModuleStateChanged, [this](const platform::Notification& n) {
    if (notifications::userObject(n).integerValue() == VXSessionModuleStateOldSessionStillActive)
      oldSessionLoaded();
  });
  on(kNotifySessionDidResumeOld, [this](const platform::Notification&) { oldSessionResumed(); });
  on(kNotifySessionDidPause, [this](const platform::Notification& n) {
    auto pause = notifications::userObject(n).asObjectOf<VXSessionPause>();
    // Only the user's pause: auto pauses end by the fixes that keep coming.
    if (pause && pause->pauseTrigger() == VXSessionPauseTriggerUser)
      source_->setHeld(true);
  });
  on(kNotifySessionDidResume, [this](const platform::Notification& n) { sessionDidResume(n); });
  on(kNotifySessionDidStop, [this](const platform::Notification&) { source_->setHeld(true); });
  on(kNotifySessionDidReset, [this](const platform::Notification&) { sessionDidReset(); });
}

VXWindowReplay::~VXWindowReplay() {
  source_->setFinishHandler({});
}

void VXWindowReplay::sessionWillStart() {
  // The first session from the track carries its dates; later ones go on from there.
  if (source_->deliveredCount() == 0 && source_->playedSeconds() == 0) {
    const auto& clock = platform::Clock::current();
    platform::RecordingClock::setDate(
        platform::replayStartDate(datedByTrack_ ? source_->trackStart() : std::nullopt,
                                  source_->trackDuration(), clock.rate(), clock.now()));
  }
}

void VXWindowReplay::sessionDidStart() {
  // The track plays from the session's start (its whole second), as the headless recording
  // plays it: each fix comes at the same moment of the session.
  auto sessions = VXSessionModule::sharedModule();
  auto session = sessions ? sessions->currentSession() : nullptr;
  const double ago = session ? platform::RecordingClock::now() -
                                   static_cast<double>(session->startUnixTimestamp()) / 1000.0
                             : 0.0;
  source_->release(std::min(ago, 1.0));
}

void VXWindowReplay::sessionDidResume(const platform::Notification& n) {
  auto pause = notifications::userObject(n).asObjectOf<VXSessionPause>();
  if (pause && pause->pauseTrigger() == VXSessionPauseTriggerUser) {
    // After the user's pause the session measures its way afresh from the first fix it takes. A
    // receiver finds the athlete where they stopped at once, and so does the replay, which stood
    // between two fixes: its place goes first, once every part of the app has resumed, so the
    // way from there to the next fix counts.
    std::weak_ptr<platform::GpxLocationSource> weak = source_;
    platform::RunLoop::main().post([weak] {
      if (auto source = weak.lock())
        source->tellPosition();
    });
  }
  source_->setHeld(false);
}

void VXWindowReplay::oldSessionLoaded() {
  auto sessions = VXSessionModule::sharedModule();
  if (!sessions || !sessions->currentSession())
    return;
  // The session goes on where its records end: its date stands there until the resume, and the
  // replay stands at its last stored fix.
  const auto point = VXReplayResumePointFor(storedEndOf(*sessions), source_->script());
  platform::RecordingClock::holdDate(point.date);
  source_->standAt(point.fix);
  waitingOldSession_ = point.into;
}

void VXWindowReplay::oldSessionResumed() {
  double into = 0;
  if (waitingOldSession_) {
    into = *waitingOldSession_;
    waitingOldSession_.reset();
    platform::RecordingClock::setDate(platform::RecordingClock::now());
  }
  source_->release(into);
}

void VXWindowReplay::sessionDidReset() {
  source_->setHeld(true);
  if (!waitingOldSession_)
    return;
  // The session left open was stopped or deleted without going on: the next one records the
  // track from its start, dated as a first one.
  waitingOldSession_.reset();
  platform::RecordingClock::reset();
  source_->standAt(0);
}

void VXWindowReplay::trackEnded() {
  auto sessions = VXSessionModule::sharedModule();
  if (sessions && sessions->sessionIsRunning())
    sessions->pauseSessionByTrigger(VXSessionPauseTriggerUser);
}
