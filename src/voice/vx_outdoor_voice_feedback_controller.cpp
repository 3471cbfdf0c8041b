/*
 * Turns session events and progress into sentences and posts each one as a notification. Starting
 * or resuming a session calls activateFeedback(), which sets the time, distance and beep marks to
 * the last whole step already passed and starts a repeating timer; pausing, stopping or resetting
 * ends it. Each tick runs checkFeedback(), which compares the marks with the session and calls
 * giveFeedback() when a step is complete. Settings are read afresh on each tick, so a changed step
 * needs no restart. The session summary uses neither timer nor marks.
 */
#include "src/voice/vx_outdoor_voice_feedback_controller.h"

#include <cmath>
#include <cstdio>

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/session/vx_session_pause.h"
#include "src/voice/vx_voice_feedback_controller_helper.h"
#include "src/voice/vx_voice_format.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"

namespace {

// Metres in a kilometre, despite the name.
constexpr float kMetre = 1000.0f;
// Steps and beeps count a mile as 1609 m, while the speed window uses 1609.344 m. Over ten miles
// the two differ by 3.44 m: 16090 against 16093.44.
constexpr float kMileForSteps = 1609.0f;
constexpr float kMileForSpeed = 1609.344f;

bool isMetric() {
  return VXSettings::settings()->get(settings::isMetric);
}

// Used for distance steps, beeps and the summary's pace; calculateSpeedForSession() picks its own
// mile length.
float unitLength() {
  return isMetric() ? kMetre : kMileForSteps;
}

}  // namespace

VXOutdoorVoiceFeedbackController::VXOutdoorVoiceFeedbackController() {
  initializeSettingsDefaults();
}

VXOutdoorVoiceFeedbackController::~VXOutdoorVoiceFeedbackController() {
  // The timer callback holds only a weak pointer, so this object can die while the timer is still
  // scheduled. Without this call the run loop would keep firing a repeating timer that has nothing
  // left to do.
  stopUpdateTimer();
}

// With these values feedback comes at every whole kilometre or mile and speaks distance, time and
// heart rate. The time step of -1 becomes 0 in timeStep(), which turns feedback by time off.
void VXOutdoorVoiceFeedbackController::initializeSettingsDefaults() {
  auto defaults = VXSettings::defaults();
  defaults->set(settings::vfbEnabled, true);
  defaults->set(settings::vfbShortFeedbackEnabled, false);
  defaults->set(settings::vfbSessionSummaryEnabled, true);
  defaults->set(settings::vfbTimeBetweenFeedback, -1.0f);
  defaults->set(settings::vfbDistanceBetweenFeedback, 1.0f);
  defaults->set(settings::vfbPlayBeepOnDistanceInterval, false);
  defaults->set(settings::vfbSayDistance, true);
  defaults->set(settings::vfbSayTime, true);
  defaults->set(settings::vfbSayPace, false);
  defaults->set(settings::vfbSaySpeed, false);
  defaults->set(settings::vfbSayKCal, false);
  defaults->set(settings::vfbSayHeartrate, true);
}

std::shared_ptr<VXSettings> VXOutdoorVoiceFeedbackController::settings() const {
  return VXSettings::settings();
}

void VXOutdoorVoiceFeedbackController::shutdownModule() {
  stopUpdateTimer();
}

// Session events.

void VXOutdoorVoiceFeedbackController::sessionDidStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStart(n);
  say("sessionStarted");
  activateFeedback();
}

void VXOutdoorVoiceFeedbackController::sessionDidResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResumeOld(n);
  say("sessionResumed");
  // A session taken up again may already have time and distance behind it. Setting the marks from
  // those keeps the first tick from announcing steps passed long ago.
  activateFeedback();
}

void VXOutdoorVoiceFeedbackController::sessionWillPause(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillPause(n);
  deactivateFeedback();
}

void VXOutdoorVoiceFeedbackController::sessionDidPause(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidPause(n);
  // Only trigger 1 is spoken as "sessionPaused". A notification without a VXSessionPause gives a
  // null pointer here and is announced as an automatic pause, like every other trigger.
  auto pause = std::dynamic_pointer_cast<VXSessionPause>(notifications::userObject(n).asObject());
  say(pause && pause->pauseTrigger() == 1 ? "sessionPaused" : "automaticallyPaused");
}

void VXOutdoorVoiceFeedbackController::sessionDidResume(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResume(n);
  say("sessionResumed");
  activateFeedback();
}

void VXOutdoorVoiceFeedbackController::sessionWillStop(const platform::Notification& n) {
  // Stopping the timer already at this point keeps a tick from putting feedback between the end of
  // the session and "sessionCompleted".
  deactivateFeedback();
  VXSessionAwareObject::sessionWillStop(n);
}

void VXOutdoorVoiceFeedbackController::sessionDidStop(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStop(n);
  say("sessionCompleted");
}

void VXOutdoorVoiceFeedbackController::sessionDidReset(const platform::Notification& n) {
  // A reset is silent. It may arrive with the timer already stopped, which stopUpdateTimer()
  // allows.
  deactivateFeedback();
  VXSessionAwareObject::sessionDidReset(n);
}

// Steps.

double VXOutdoorVoiceFeedbackController::timeStep() const {
  const float minutes = VXSettings::settings()->get(settings::vfbTimeBetweenFeedback);
  // -1 is "off"; 0 or other negative values would fire every second or divide by zero.
  if (!(minutes > 0))
    return 0;
  // Minutes become milliseconds, the unit of the session's duration: 5 gives 300000.
  return static_cast<double>(minutes) * 60.0 * 1000.0;
}

float VXOutdoorVoiceFeedbackController::distanceStep() const {
  float k = VXSettings::settings()->get(settings::vfbDistanceBetweenFeedback);
  // A stored 0 means half a unit, 500 m or 804.5 m. This has to come before the test below, which
  // would otherwise take 0 for "off".
  if (k == 0)
    k = 0.5f;
  // -1 is "off", and so is any other negative step.
  if (!(k > 0))
    return 0;
  return unitLength() * k;
}

void VXOutdoorVoiceFeedbackController::activateFeedback() {
  auto session = currentSession();
  // Without a session all marks become 0 and the timer starts anyway; checkFeedback() then returns
  // early until there is one.
  const std::int64_t d = session ? session->duration() : 0;
  const float s = session ? session->distance() : 0;
  if (d != 0) {
    const auto interval = static_cast<std::int64_t>(timeStep());
    // Integer division drops the started step: at 754000 ms with a 300000 ms step the mark is
    // 600000, so feedback is next due at 900000. The test for 0 avoids dividing by zero when
    // feedback by time is off. As a 32-bit count of milliseconds, the mark has room for about 24
    // days.
    lastTime_ = interval == 0 ? 0 : static_cast<std::int32_t>((d / interval) * interval);
  } else {
    lastTime_ = 0;
  }
  if (s == 0) {
    lastDistance_ = 0;
    lastBeepDistance_ = 0;
  } else {
    const float step = distanceStep();
    const float unit = unitLength();
    // Feedback and beep keep separate marks because their steps can differ. At 4700 m with a 500 m
    // step the feedback mark is 4500 and the beep mark 4000, so both are next due at 5000.
    lastDistance_ = step > 0 ? step * std::floor(s / step) : 0;
    lastBeepDistance_ = unit * std::floor(s / unit);
  }
  // In seconds. An announcement can therefore come about a second after its step was reached.
  updateTimerInterval_ = 1.0f;
  startUpdateTimer();
}

void VXOutdoorVoiceFeedbackController::deactivateFeedback() {
  stopUpdateTimer();
}

void VXOutdoorVoiceFeedbackController::startUpdateTimer() {
  // Two activations in a row would otherwise leave the earlier timer running with no pointer left
  // to stop it.
  stopUpdateTimer();
  // A strong pointer in the callback would close a circle from this object to its timer and back,
  // and the destructor would never run.
  std::weak_ptr<VXOutdoorVoiceFeedbackController> weak =
      sharedAs<VXOutdoorVoiceFeedbackController>();
  updateTimer_ =
      platform::RunLoop::main().scheduleTimer(updateTimerInterval_, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
          self->checkFeedback();
      });
}

void VXOutdoorVoiceFeedbackController::stopUpdateTimer() {
  if (updateTimer_)
    updateTimer_->invalidate();
  // isFeedbackActive() reads this pointer, so clearing it is what marks feedback as off.
  updateTimer_.reset();
}

void VXOutdoorVoiceFeedbackController::checkFeedback() {
  // The timer and the session run on the main thread, so one check never overlaps another.
  auto session = currentSession();
  if (!session)
    return;
  auto store = VXSettings::settings();
  if (store->get(settings::vfbPlayBeepOnDistanceInterval)) {
    const float unit = unitLength();
    if (lastBeepDistance_ + unit <= session->distance()) {
      playIntervalBeep();
      // The mark moves to the last whole unit, not just one unit on. If distance jumps from 900 to
      // 3100 m there is one beep and the mark becomes 3000, not a beep on each of the next ticks.
      lastBeepDistance_ = unit * std::floor(session->distance() / unit);
    }
  }
  if (const double step = timeStep(); step > 0) {
    if (static_cast<double>(lastTime_) + step <= static_cast<double>(session->duration())) {
      giveFeedback();
      // Rounding down to the grid keeps late ticks from adding up: with a 60000 ms step, a tick at
      // 60400 sets 60000, and the next feedback is due at 120000 rather than 120400.
      lastTime_ = static_cast<std::int32_t>(
          std::floor(static_cast<double>(session->duration()) / step) * step);
    }
  }
  if (const float step = distanceStep(); step > 0) {
    if (lastDistance_ + step <= session->distance()) {
      giveFeedback();
      lastDistance_ = step * std::floor(session->distance() / step);
    }
  }
}

void VXOutdoorVoiceFeedbackController::giveFeedback() {
  auto session = currentSession();
  if (!session)
    return;
  auto store = VXSettings::settings();
  // Short feedback drops the leading label and speaks the bare value.
  const bool brief = store->get(settings::vfbShortFeedbackEnabled);
  const bool metric = isMetric();
  if (store->get(settings::vfbSayDistance)) {
    const auto phrase =
        VXVoiceFeedbackControllerHelper::getDistanceText(session->distance(), metric);
    say(brief ? phrase : "distance " + phrase);
  }
  if (store->get(settings::vfbSayTime)) {
    const auto phrase =
        VXVoiceFeedbackControllerHelper::getDurationText(session->duration() / 1000);
    say(brief ? phrase : "duration " + phrase);
  }
  // Worked out once for both pace and speed. 0 means there is no usable speed, and both sentences
  // are then left out.
  const float v = calculateSpeedForSession(session);
  if (store->get(settings::vfbSayPace) && v != 0) {
    // Pace is time per unit, the inverse of speed: 2.5 m/s is 400 seconds per kilometre. The short
    // form still names the unit, since a bare duration would sound like the session time.
    const auto seconds = metric ? VXUnitConverter::meterPerSecondToSecondsPerKilometer(v)
                                : VXUnitConverter::meterPerSecondToSecondsPerMile(v);
    const auto phrase = VXVoiceFeedbackControllerHelper::getDurationText(seconds);
    say(brief ? phrase + " per " + (metric ? "kilometer" : "mile") : "pace " + phrase);
  }
  if (store->get(settings::vfbSaySpeed) && v != 0) {
    const float value = metric ? VXUnitConverter::mpsToKph(v) : VXUnitConverter::mpsToMph(v);
    say(vxVoiceFormat(metric ? "%s %.1f kph" : "%s %.1f mph", brief ? "" : "speed",
                      static_cast<double>(value)));
  }
  if (store->get(settings::vfbSayKCal))
    say(vxVoiceFormat("%d kCal %s", session->calories(), brief ? "" : "burned"));
  if (store->get(settings::vfbSayHeartrate)) {
    auto heartRate = heartrateModule.lock();
    // A missing module and a reading below 1 are treated alike: no heart rate is spoken.
    const std::int32_t bpm = heartRate ? heartRate->currentHeartrate() : 0;
    if (bpm >= 1)
      say(vxVoiceFormat("heartrate %d", bpm));
  }
}

float VXOutdoorVoiceFeedbackController::calculateSpeedForSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  auto store = VXSettings::settings();
  // Returns before touching the locations when neither pace nor speed is to be spoken, which
  // spares the search on each feedback.
  if (!session || (!store->get(settings::vfbSayPace) && !store->get(settings::vfbSaySpeed)))
    return 0;
  auto info = session->locationInfo();
  if (!info)
    return 0;
  const auto locations = info->locations();
  if (locations.empty())
    return 0;
  const auto& last = locations.back();
  // Sets only the length of the window looked back over; the result is in metres per second in
  // either system.
  const float unit = isMetric() ? kMetre : kMileForSpeed;
  // The speed over the last whole unit: from the newest point at least one unit back, or
  // from the first point while there is none.
  auto reference = locations.front();
  if (last->sessionDistance() > unit) {
    // Searching from the end finds the newest match first, which relies on the points being in
    // order of distance. With the last point at 3200 m and a 1000 m unit, the first one met at or
    // below 2200 m is taken, say 2150 m.
    for (auto it = locations.rbegin(); it != locations.rend(); ++it) {
      if ((*it)->sessionDistance() <= last->sessionDistance() - unit) {
        reference = *it;
        break;
      }
    }
  }
  const double millis = static_cast<double>(last->sessionDuration()) -
                        static_cast<double>(reference->sessionDuration());
  // A single point is both first and last, so the time between them is 0 and there is nothing to
  // divide by.
  if (millis == 0)
    return 0;
  // Metres per millisecond times 1000: 1050 m in 300000 ms gives 3.5 m/s.
  return static_cast<float>((last->sessionDistance() - reference->sessionDistance()) / millis *
                            1000.0);
}

void VXOutdoorVoiceFeedbackController::playIntervalBeep() {
  // The beep travels as a text through the same notification as the sentences, so it keeps its
  // place among them.
  say("beep");
}

void VXOutdoorVoiceFeedbackController::say(const std::string& sentence) {
  notifications::postNotificationName(kNotifyVoiceFeedbackTextWithObject,
                                      sharedAs<platform::Object>(), platform::Value(sentence));
}

void VXOutdoorVoiceFeedbackController::playSessionSummaryForSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  auto store = VXSettings::settings();
  if (!session || !store->get(settings::vfbSessionSummaryEnabled))
    return;
  const bool brief = store->get(settings::vfbShortFeedbackEnabled);
  const bool metric = isMetric();
  // The summary has its own on/off setting and ignores the vfbSay choices; only short feedback and
  // the unit system shape it.
  say("sumSummary");
  const auto distance =
      VXVoiceFeedbackControllerHelper::getDistanceText(session->distance(), metric);
  say(brief ? distance : "sumTotalDistance " + distance);
  const auto duration =
      VXVoiceFeedbackControllerHelper::getDurationText(session->duration() / 1000);
  say(brief ? duration : "sumTotalTime " + duration);
  auto speedInfo = session->speedInfo();
  const float avgSpeed = speedInfo ? speedInfo->avgSpeed() : 0;
  const float avgPace = speedInfo ? speedInfo->avgPace() : 0;
  // avgPace is multiplied by metres per unit, so it counts as seconds per metre: 0.4 gives 400
  // seconds per kilometre, or 643 per mile after the cast cuts 643.6.
  const auto pace = VXVoiceFeedbackControllerHelper::getDurationText(
      static_cast<std::int32_t>(unitLength() * avgPace));
  say(brief ? pace + " per " + (metric ? "kilometer" : "mile") : "sumAvgPace " + pace);
  if (avgSpeed != 0) {
    const float value =
        metric ? VXUnitConverter::mpsToKph(avgSpeed) : VXUnitConverter::mpsToMph(avgSpeed);
    say(vxVoiceFormat(metric ? "%s %.1f kph" : "%s %.1f mph", brief ? "" : "sumAvgSpeed",
                      static_cast<double>(value)));
  }
  say(vxVoiceFormat("%d kCal %s", session->calories(), brief ? "" : "burned"));
  auto heartRateInfo = session->heartRateInfo();
  const float avgHeartRate = heartRateInfo ? heartRateInfo->avgHeartRate() : 0;
  // Rounded to the nearest beat, so 142.6 is spoken as 143. Without heart rate data the average is
  // 0 and the sentence is dropped.
  if (avgHeartRate > 0)
    say(vxVoiceFormat("sumAvgHeartrate %d", static_cast<int>(std::lround(avgHeartRate))));
}
