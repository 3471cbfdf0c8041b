#include "platform/media/media_options.h"

#include <cstdlib>
#include <fstream>

#include "platform/foundation/log.h"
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
    options.musicFolder = fs::path(args[++i]);
  }
  return options;
}

namespace {

fs::path homeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? fs::path(home) : fs::path("/");
}

// The value of XDG_MUSIC_DIR="..." in a user-dirs.dirs file ("$HOME/..." or an
// absolute path, as xdg-user-dirs writes it); none when absent.
std::optional<fs::path> userDirsMusic(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_MUSIC_DIR=";
    if (line.rfind(key, 0) != 0)
      continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0)
      return homeFolder() / fs::path(value.substr(5)).relative_path();
    if (fs::path(value).is_absolute())
      return fs::path(value);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

fs::path xdgMusicFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const fs::path configHome = config && *config ? fs::path(config) : homeFolder() / ".config";
  // "$HOME/" is how xdg-user-dirs marks a folder the user turned off; indexing the
  // whole home instead would be wrong and slow.
  if (auto music = userDirsMusic(configHome / "user-dirs.dirs");
      music && music->lexically_normal() != (homeFolder() / "").lexically_normal())
    return *music;
  return homeFolder() / "Music";
}

std::shared_ptr<MediaLibrary> installMediaLibrary(const MediaOptions& options) {
  const fs::path folder = options.musicFolder.value_or(xdgMusicFolder());
  auto library = MediaLibrary::libraryWithMusicFolder(folder);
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
