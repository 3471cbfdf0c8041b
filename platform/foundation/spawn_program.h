#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (looked up on the PATH unless it names a path) with argv as its
// arguments, each passed as it stands: no shell reads them. False when it could
// not start. A worker waits for the program; done (optional) then gets its exit
// status on the main queue, -1 when a signal ended it.
bool spawnProgram(const std::vector<std::string>& argv, std::function<void(int status)> done = {});

// Whether a program of that name is on the PATH (or, for a path, executable).
bool programOnPath(const std::string& name);

}  // namespace platform
