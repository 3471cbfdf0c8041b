#include "platform/audio/sound_trace.h"

#include <cstdlib>
#include <fstream>

namespace platform {

void traceSoundPlayed(const std::string& path) {
  const char* trace = std::getenv("KV_SOUND_TRACE");
  if (!trace || !*trace)
    return;
  std::ofstream(trace, std::ios::app) << path << '\n' << std::flush;
}

}  // namespace platform
