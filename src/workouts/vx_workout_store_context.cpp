/*
 * Runs the block through the thread's store context, or directly when there is none.
 */
#include "src/workouts/vx_workout_store_context.h"

#include "src/database/objects/vx_database_workout.h"

void VXPerformInWorkoutStoreContext(const std::function<void()>& work) {
  if (auto context = VXDatabaseWorkout::contextForCurrentThread())
    context->performBlockAndWait(work);
  else
    work();
}
