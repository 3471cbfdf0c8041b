#pragma once

#include <malloc.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace kv::test {

// VmHWM of this process in kilobytes; the peak restarts at resetPeakResident().
inline long peakResidentKB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stol(line.substr(6));
  return -1;
}

// Freed heap goes back first, so the next peak is measured from what is really held.
inline void resetPeakResident() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// User and system CPU seconds so far from a /proc stat file: /proc/<pid>/stat for the
// process, /proc/<pid>/task/<tid>/stat for one of its threads.
inline double statCpuSeconds(const std::string& path) {
  std::ifstream stat(path);
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos)
    return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long user = 0, system = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14)
      user = std::stol(field);
    if (i == 15) {
      system = std::stol(field);
      break;
    }
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// User and system CPU seconds of a process so far.
inline double processCpuSeconds(pid_t pid) {
  return statCpuSeconds("/proc/" + std::to_string(pid) + "/stat");
}

// A line's number from /proc/<pid>/task/<pid>/status (the main thread) or /proc/<pid>/status.
inline long statusField(const std::string& path, const std::string& key) {
  std::ifstream status(path);
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0)
      return std::stol(line.substr(key.size()));
  return -1;
}

}  // namespace kv::test
