/*
 * Turns the command line's choice of music folder, or the desktop's folder when none was given,
 * into the default library and starts its indexing.
 */
#include "platform/media/media_options.h"

#include "platform/foundation/log.h"
#include "platform/foundation/user_folders.h"
#include "platform/media/media_library.h"

namespace platform {

namespace fs = std::filesystem;

Result<MediaOptions> parseMediaOptions(const std::vector<std::string>& args) {
  MediaOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--music-folder")
      continue;
    if (i + 1 >= args.size() || args[i + 1].empty())
      return Error(kMediaErrorDomain, static_cast<std::int64_t>(MediaError::kNoMusicFolder),
                   "--music-folder needs a folder");
    // Stepping over the value keeps it from being read as an option itself. When the option is
    // repeated, the last folder wins.
    options.musicFolder = fs::path(args[++i]);
  }
  return options;
}

fs::path xdgMusicFolder() {
  // Indexing the whole home (a turned-off music folder) would be wrong and slow.
  return xdgUserFolder("MUSIC", "Music");
}

std::shared_ptr<MediaLibrary> installMediaLibrary(const MediaOptions& options) {
  const fs::path folder = options.musicFolder.value_or(xdgMusicFolder());
  auto library = MediaLibrary::libraryWithMusicFolder(folder);
  // Installed before the folder check, so a missing folder still leaves a folder library as the
  // default, holding its empty first snapshot.
  MediaLibrary::setDefaultMediaLibrary(library);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    logInfo("No music folder at " + folder.string() + ": the music library is empty");
    return library;
  }
  library->beginIndexing();
  return library;
}

}  // namespace platform
