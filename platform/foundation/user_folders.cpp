#include "platform/foundation/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace platform {

namespace {

namespace fs = std::filesystem;

fs::path userHomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? fs::path(home) : fs::path("/");
}

// The value of XDG_<NAME>_DIR="..." in a user-dirs.dirs file ("$HOME/..." or an absolute path,
// as xdg-user-dirs writes it); none when absent.
std::optional<fs::path> userDirsEntry(const fs::path& file, std::string_view name) {
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0)
      continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0)
      return userHomeFolder() / fs::path(value.substr(5)).relative_path();
    if (fs::path(value).is_absolute())
      return fs::path(value);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

fs::path xdgUserFolder(std::string_view name, std::string_view fallback) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const fs::path configHome = config && *config ? fs::path(config) : userHomeFolder() / ".config";
  // "$HOME/" is how xdg-user-dirs marks a folder the user turned off.
  if (auto folder = userDirsEntry(configHome / "user-dirs.dirs", name);
      folder && folder->lexically_normal() != (userHomeFolder() / "").lexically_normal())
    return *folder;
  return userHomeFolder() / fs::path(fallback);
}

}  // namespace platform
