#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform::messageui {

// Runs argv (found on the PATH, no shell) on a worker thread and hands its exit
// status to done on the main queue (-1 when it could not start).
void runHandOff(std::vector<std::string> argv, std::function<void(int status)> done);

// Whether a program is on the PATH.
bool programOnPath(const std::string& name);

}  // namespace platform::messageui
