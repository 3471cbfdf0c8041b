#pragma once

#include <malloc.h>

#include <fstream>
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

}  // namespace kv::test
