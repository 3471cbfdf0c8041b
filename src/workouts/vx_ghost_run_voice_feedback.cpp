/*
 * Turns the gap between runner and ghost into spoken race comments. Each distance update stores
 * the ghost's position and then runs the checks in turn; a check compares the gap or the runner's
 * distance with remembered state and, when there is something to say, builds a token sentence and
 * posts it as a notification. The remembered flags and gaps keep a comment from being repeated on
 * every update.
 */
#include "src/workouts/vx_ghost_run_voice_feedback.h"

#include <cmath>
#include <cstdlib>

#include "platform/foundation/notification_center.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/voice/vx_voice_notifications.h"

VXGhostRunVoiceFeedback::VXGhostRunVoiceFeedback(std::shared_ptr<VXDatabaseWorkout> workout,
                                                 std::shared_ptr<VXDatabaseSession> session,
                                                 float total)
    : totalDistance(total),
      totalDistanceThreeQuarters(total * 0.25f * 3),
      totalDistanceHalf(total * 0.5f),
      workout_(std::move(workout)),
      session_(std::move(session)),
      random_([] { return std::rand(); }) {}

// Without a session the runner counts as standing at 0, so lead() becomes minus the ghost's
// distance.
float VXGhostRunVoiceFeedback::userDistance() const {
  return session_ ? session_->distance() : 0;
}

// The double modulo keeps negative draws in range: with count 4, a draw of -3 stays -3 after the
// first step and ends as 1. Once the counts run out, a further "%d" is copied as it stands. A
// count must not be zero.
std::string VXGhostRunVoiceFeedback::sentence(const std::string& pattern,
                                              std::initializer_list<int> counts) {
  std::string out;
  auto count = counts.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd' &&
        count != counts.end()) {
      const int drawn = random_ ? random_() : 0;
      out += std::to_string(((drawn % *count) + *count) % *count);
      ++count;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

void VXGhostRunVoiceFeedback::notifyVoiceFeedbackWithText(const std::string& text) {
  platform::NotificationCenter::defaultCenter().post(
      kNotifyVoiceFeedbackTextWithObject, static_cast<const void*>(this),
      notifications::userInfoForUserObject(platform::Value(text)));
}

void VXGhostRunVoiceFeedback::giveVoiceFeedback(float ghostDistance) {
  if (!VXSettings::settings()->get(settings::vfbEnabled))
    return;
  // Stored before the checks run, because lead() subtracts it.
  currentGhostDistance = ghostDistance;
  checkTakeOver();
  checkCompGoalProgress();
  if (totalDistance > ghostDistance) {
    checkOpponentCatchesUp();
    checkOpponentGotFasterOrSlower();
  } else {
    checkOpponentFinished();
  }
}

// Remembers the last lead of at least 20 m, so jitter around level running is ignored: leads of
// 25, 10 and -22 announce one overtaking, at -22. The initial 0 has no sign, so the first clear
// lead is recorded silently.
void VXGhostRunVoiceFeedback::checkTakeOver() {
  const float d = lead();
  if (std::fabs(d) < 20)
    return;
  if (d > 0 && lastDistanceDelta < 0)
    notifyVoiceFeedbackWithText(sentence("compTakeover welldone%d", {9}));
  else if (d < 0 && lastDistanceDelta > 0)
    notifyVoiceFeedbackWithText(sentence("compOvertaken push%d", {4}));
  lastDistanceDelta = d;
}

void VXGhostRunVoiceFeedback::checkCompGoalProgress() {
  const float distance = userDistance();
  // Three quarters is tested first and sets both flags; otherwise a jump from 400 to 800 of 1000 m
  // would announce half way on the next update.
  if (!wasOneQuarterLeftFeedbackGiven && distance > totalDistanceThreeQuarters) {
    notifyVoiceFeedbackWithText(sentence("compGoalQuarterLeft welldone%d", {4}));
    wasOneQuarterLeftFeedbackGiven = true;
    wasHalfGoalFeedbackGiven = true;
  } else if (!wasHalfGoalFeedbackGiven && distance > totalDistanceHalf) {
    notifyVoiceFeedbackWithText(sentence("compGoalHalf welldone%d", {4}));
    wasHalfGoalFeedbackGiven = true;
  }
  if (!wasAlmostWonFeedbackGiven && distance > totalDistance - 250 && lead() > 100) {
    notifyVoiceFeedbackWithText(sentence("compAlmostWon welldone%d", {9}));
    wasAlmostWonFeedbackGiven = true;
  }
}

// Both warnings start disarmed. Leads of 520, 450, 190 and 45 in turn arm the far one, arm the
// near one, speak the far one and speak the near one.
void VXGhostRunVoiceFeedback::checkOpponentCatchesUp() {
  const float d = lead();
  if (opponentCatchesUpNearEnabled && d < 50) {
    notifyVoiceFeedbackWithText(
        sentence("attention%d compOpponentNearDistanceNear push%d", {3, 4}));
    opponentCatchesUpNearEnabled = false;
  } else if (opponentCatchesUpFarEnabled && d < 200) {
    notifyVoiceFeedbackWithText(sentence("attention%d compOpponentNearDistanceFar push%d", {3, 4}));
    opponentCatchesUpFarEnabled = false;
  }
  if (d > 500)
    opponentCatchesUpFarEnabled = true;
  else if (d > 200)
    opponentCatchesUpNearEnabled = true;
}

void VXGhostRunVoiceFeedback::checkOpponentGotFasterOrSlower() {
  const std::int32_t duration = session_ ? session_->traceDuration() : 0;
  if (duration - lastOpponentGotFasterCheckDuration < 60001)
    return;
  const float d = lead();
  const float p = lastOpponentGotFasterDistanceDelta;
  // The reference lead moves only after a change above 50, so slow drift adds up over several
  // checks. From 120 to 60 the opponent is faster; from -90 to -30 the runner is catching up.
  if (std::fabs(p - d) > 50) {
    if (d > 0 && p > d)
      notifyVoiceFeedbackWithText(sentence("attention%d compOpponentFaster push%d", {3, 4}));
    else if (d > 0)
      notifyVoiceFeedbackWithText(sentence("compOpponentSlower welldone%d", {9}));
    else if (p > d)
      notifyVoiceFeedbackWithText(sentence("attention%d compFallsBehind push%d", {3, 4}));
    else
      notifyVoiceFeedbackWithText(sentence("compCatchingUp welldone%d", {9}));
    lastOpponentGotFasterDistanceDelta = d;
  }
  lastOpponentGotFasterCheckDuration = duration;
}

void VXGhostRunVoiceFeedback::checkOpponentFinished() {
  // Stays silent while the runner is ahead of the ghost.
  if (!opponentFinishedSaid && currentGhostDistance >= userDistance()) {
    notifyVoiceFeedbackWithText("compOpponentFinished");
    opponentFinishedSaid = true;
  }
}
