/*
 * Wraps the trigger value of a pause or resume in a platform object, with 0 as the trigger when
 * the creator names none.
 */
#pragma once

#include "platform/foundation/object.h"
#include "src/session/vx_session_constants.h"

// The user object of the pause and resume notifications.
class VXSessionPause : public platform::Object {
 public:
  explicit VXSessionPause(VXSessionPauseTrigger trigger = 0) : pauseTrigger_(trigger) {}
  VXSessionPauseTrigger pauseTrigger() const { return pauseTrigger_; }
  void setPauseTrigger(VXSessionPauseTrigger trigger) { pauseTrigger_ = trigger; }

 private:
  VXSessionPauseTrigger pauseTrigger_;
};
