#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/object.h"

class VXDatabaseSession;
class VXDatabaseWorkout;
class VXDatabaseWorkoutItem;

// Race comments of a ghost run: lead changes, the opponent's pace, half way and three quarters,
// almost won, the opponent closing in and finishing. Main thread.
class VXGhostRunVoiceFeedback : public platform::Object {
 public:
  // Draws the recording number of a "%d" token; the app uses rand().
  using RandomSource = std::function<int()>;

  VXGhostRunVoiceFeedback(std::shared_ptr<VXDatabaseWorkout> workout,
                          std::shared_ptr<VXDatabaseSession> session,
                          float totalDistance);

  void setRandomSource(RandomSource source) { random_ = std::move(source); }

  // The ghost's current distance in metres.
  void giveVoiceFeedback(float ghostDistance);
  void notifyVoiceFeedbackWithText(const std::string& text);

  void checkTakeOver();
  void checkOpponentGotFasterOrSlower();
  void checkCompGoalProgress();
  void checkOpponentCatchesUp();
  void checkOpponentFinished();

  const std::shared_ptr<VXDatabaseWorkout>& workout() const { return workout_; }
  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  float currentGhostDistance = 0;
  float lastDistanceDelta = 0;
  float lastOpponentGotFasterDistanceDelta = 0;
  std::int32_t lastOpponentGotFasterCheckDuration = 0;
  bool wasHalfGoalFeedbackGiven = false;
  bool wasOneQuarterLeftFeedbackGiven = false;
  bool wasAlmostWonFeedbackGiven = false;
  bool opponentCatchesUpNearEnabled = false;
  bool opponentCatchesUpFarEnabled = false;
  bool opponentFinishedSaid = false;
  float totalDistance = 0;
  float totalDistanceThreeQuarters = 0;
  float totalDistanceHalf = 0;

 private:
  float userDistance() const;
  float lead() const { return userDistance() - currentGhostDistance; }
  // Replaces each "%d" in turn by a number drawn modulo the next of the counts.
  std::string sentence(const std::string& pattern, std::initializer_list<int> counts);

  std::shared_ptr<VXDatabaseWorkout> workout_;
  std::shared_ptr<VXDatabaseSession> session_;
  RandomSource random_;
};
