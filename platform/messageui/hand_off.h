#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/spawn_program.h"

namespace platform::messageui {

// Runs argv (found on the PATH, no shell) and hands its exit status to done on
// the main queue (-1 when it could not start).
void runHandOff(std::vector<std::string> argv, std::function<void(int status)> done);

}  // namespace platform::messageui
