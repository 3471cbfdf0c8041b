#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/object.h"

class VXDatabaseSession;

// One scheduled workout cue, due at a session distance (base type 0) or duration (base type 1).
class VXWorkoutEventItem : public platform::Object {
 public:
  static std::shared_ptr<VXWorkoutEventItem> durationWorkoutEventItem();
  static std::shared_ptr<VXWorkoutEventItem> distanceWorkoutEventItem();

  bool isEventReached(const VXDatabaseSession* session) const;
  std::string description() const;

  std::uint64_t baseType = 1;
  std::int32_t duration = 0;  // ms
  float distance = 0;         // m
  float calories = 0;
  std::string vfbString;
  bool shouldActivateAudioSession = false;
  bool shouldDeactivateAudioSession = false;
  bool shouldLockVFBQueueForHighPriorityVFB = false;
  bool shouldUnlockVFBQueueForHighPriorityVFB = false;
};
