#pragma once

#include <memory>

class VXDatabaseSession;
class VXDatabaseWorkout;

// Posted by the workout screens with the chosen workout's object id as user object (null for a
// basic session, kLoadingGhostRunWorkout while a ghost run is being built).
inline constexpr const char* kNotifySessionStartParameterWorkoutSelected =
    "kNotifySessionStartParameterWorkoutSelected";
inline constexpr const char* kLoadingGhostRunWorkout = "kLoadingGhostRunWorkout";

// What the workout screens ask of the session start handler. The handler registers itself;
// until one does, sharedInstance() is null and the screens show no selected workout.
class VXSessionStartHandlerInterface {
 public:
  virtual ~VXSessionStartHandlerInterface() = default;

  static std::shared_ptr<VXSessionStartHandlerInterface> sharedInstance() { return slot(); }
  static void setSharedInstance(std::shared_ptr<VXSessionStartHandlerInterface> handler) {
    slot() = std::move(handler);
  }

  // The workout chosen for the next session, or null.
  virtual std::shared_ptr<VXDatabaseWorkout> selectedWorkout() const = 0;
  // Builds the ghost-run workout of the session and selects it (posting the notification above).
  virtual void createAndSelectGhostRunWorkoutBasedOnSession(
      const std::shared_ptr<VXDatabaseSession>& session) = 0;

 private:
  static std::shared_ptr<VXSessionStartHandlerInterface>& slot() {
    static std::shared_ptr<VXSessionStartHandlerInterface> handler;
    return handler;
  }
};
