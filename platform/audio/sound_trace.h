#pragma once

#include <string>

namespace platform {

// When the environment variable KV_SOUND_TRACE names a file, appends the path of a sound file
// that an audio player has played to its end, one line each. Window tests of the built app
// check by it what the app said; off (and free) otherwise.
void traceSoundPlayed(const std::string& path);

}  // namespace platform
