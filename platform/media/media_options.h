#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"

namespace platform {

class MediaLibrary;

// Where the user's music comes from, as chosen on the command line.
struct MediaOptions {
  std::optional<std::filesystem::path> musicFolder;  // --music-folder DIR
};

// Picks --music-folder DIR out of the arguments (argv without the program name).
// An error names a missing value.
Result<MediaOptions> parseMediaOptions(const std::vector<std::string>& args);

// The desktop's music folder: XDG_MUSIC_DIR of $XDG_CONFIG_HOME/user-dirs.dirs
// (default ~/.config), else ~/Music.
std::filesystem::path xdgMusicFolder();

// Makes the chosen folder's library the default one and starts indexing it in the
// background. A folder that does not exist leaves an empty library (logged).
std::shared_ptr<MediaLibrary> installMediaLibrary(const MediaOptions& options);

}  // namespace platform
