/*
 * Leaves a started program's report to spawnProgram and posts a failed start to the main queue
 * instead of calling back inline.
 */
#include "platform/messageui/hand_off.h"

#include "platform/foundation/dispatch_queue.h"

namespace platform::messageui {

void runHandOff(std::vector<std::string> argv, std::function<void(int status)> done) {
  if (!spawnProgram(argv, done))
    DispatchQueue::main()->async([done] { done(-1); });
}

}  // namespace platform::messageui
