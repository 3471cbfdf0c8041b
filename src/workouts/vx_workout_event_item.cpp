/*
 * Describes a point in a workout, given as a duration or a distance, and tests whether a session
 * has got there. The factories choose the kind through baseType, and the caller then sets the
 * matching threshold, which isEventReached compares with the session.
 */
#include "src/workouts/vx_workout_event_item.h"

#include <cstdio>

#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/units/vx_unit_converter.h"

std::shared_ptr<VXWorkoutEventItem> VXWorkoutEventItem::durationWorkoutEventItem() {
  auto event = std::make_shared<VXWorkoutEventItem>();
  event->baseType = 1;
  return event;
}

std::shared_ptr<VXWorkoutEventItem> VXWorkoutEventItem::distanceWorkoutEventItem() {
  auto event = std::make_shared<VXWorkoutEventItem>();
  event->baseType = 0;
  return event;
}

// Reaching the threshold exactly counts. Without a session, or with a baseType other than 0 and 1,
// the event is never reached.
bool VXWorkoutEventItem::isEventReached(const VXDatabaseSession* session) const {
  if (!session)
    return false;
  switch (baseType) {
    case 1:
      return session->duration() >= duration;
    case 0:
      return session->distance() >= distance;
    default:
      return false;
  }
}

std::string VXWorkoutEventItem::description() const {
  char buffer[256];
  // Every baseType other than 1 is printed as a distance, with 1500 shown as 1.50 km. snprintf
  // cuts text that does not fit the buffer and still terminates it.
  if (baseType == 1) {
    std::snprintf(buffer, sizeof buffer,
                  "WK > VXWorkoutEventItem ((%d, %d, %d, %d) duration = %s, vfbString = %s)",
                  shouldActivateAudioSession, shouldDeactivateAudioSession,
                  shouldLockVFBQueueForHighPriorityVFB, shouldUnlockVFBQueueForHighPriorityVFB,
                  VXUnitConverter::mmssStringFromDuration(duration).c_str(), vfbString.c_str());
  } else {
    std::snprintf(buffer, sizeof buffer,
                  "WK > VXWorkoutEventItem ((%d, %d, %d, %d) distance = %.02f km, vfbString = %s)",
                  shouldActivateAudioSession, shouldDeactivateAudioSession,
                  shouldLockVFBQueueForHighPriorityVFB, shouldUnlockVFBQueueForHighPriorityVFB,
                  distance / 1000.0, vfbString.c_str());
  }
  return buffer;
}
