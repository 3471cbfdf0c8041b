#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "src/workouts/vx_workout_event_item.h"

class VXAudioSessionModule;
class VXDatabaseWorkout;
class VXDatabaseWorkoutItem;
class VXWorkoutProgressController;

// The workout's own cues: the new item's sentence, quarters, countdowns, done and success.
// Builds the current item's event list and fires the first due event on a tick. Main thread.
class VXWorkoutVoiceFeedbackController : public platform::Object {
 public:
  using EventList = std::vector<std::shared_ptr<VXWorkoutEventItem>>;

  explicit VXWorkoutVoiceFeedbackController(std::weak_ptr<VXWorkoutProgressController> c);
  ~VXWorkoutVoiceFeedbackController() override;

  std::shared_ptr<VXDatabaseWorkoutItem> currentWorkoutItem() const;
  std::shared_ptr<VXDatabaseWorkout> choosenWorkout() const;
  // The end of the current item in session units.
  float nextIntervalAtTargetValue() const;

  void giveVFBForNewWorkoutItem(const std::shared_ptr<VXDatabaseWorkoutItem>& item);
  void giveVFBForWorkoutDone();
  void giveVFBForWorkoutSuccess(bool success);
  void sayVFB(const std::string& text);
  void sayHighPriorityVFB(const std::string& text);

  // Fires the first event of the list when it is due (one per tick).
  void checkWorkoutEventsForAction();
  void clearWorkoutEventArrays();
  // Discards the pending events (balancing their audio-session and queue-lock effects) and
  // builds the list for the current item.
  void createWorkoutEventArrays();
  // The 3 s follow-ups of fired events (deactivation, unlock) that have not run yet.
  void cancelDelayedActions();

  void createWorkoutEventsForDistanceAndTime();
  void createWorkoutEventsForIntervalWorkout();
  void createQuarterWorkoutEventsForDistanceItem(const VXDatabaseWorkoutItem* item,
                                                 float end,
                                                 const std::string& preSuffix);
  void createQuarterWorkoutEventsForDurationItem(const VXDatabaseWorkoutItem* item,
                                                 float end,
                                                 const std::string& preSuffix);
  void createCountdownWorkoutEventsForNextIntervalAtDuration(float end);
  void createExtendedCountdownWorkoutEvents(const VXDatabaseWorkoutItem& item,
                                            float end,
                                            const std::vector<int>& seconds,
                                            const std::string& preSuffix);

  const std::optional<EventList>& workoutEventsArray() const { return events_; }
  std::weak_ptr<VXAudioSessionModule> audioSessionModule;

 private:
  void executeEvent(const VXWorkoutEventItem& event);
  void createWorkoutEventsForShortInterval(const VXDatabaseWorkoutItem& item, float end);
  void createWorkoutEventsForLongInterval(const VXDatabaseWorkoutItem& item, float end);
  void add(std::shared_ptr<VXWorkoutEventItem> event);

  std::weak_ptr<VXWorkoutProgressController> progressController_;
  std::optional<EventList> events_;
  std::vector<std::uint64_t> delayed_;
};
