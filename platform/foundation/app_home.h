#pragma once

#include <string>
#include <vector>

namespace platform {

// The one folder that holds everything the app stores: KESTRAVON_HOME, else
// $XDG_DATA_HOME/kestravon, else ~/.local/share/kestravon; setAppHome() (the
// app's --home option, tests) overrides all of them.
std::string appHome();
// Empty path drops the override.
void setAppHome(std::string path);

// The phone's folders inside the app home. Each getter creates its folder when
// missing, so callers can write into it at once.
enum class SearchPathDirectory {
  Document,
  Library,
  ApplicationSupport,
  Caches,
  Preferences,
  Temporary,
};
std::string directoryPath(SearchPathDirectory which);
// The phone's search-path call: one path for the user domain.
std::vector<std::string> searchPathForDirectories(SearchPathDirectory which);

inline std::string documentsDirectory() {
  return directoryPath(SearchPathDirectory::Document);
}
inline std::string libraryDirectory() {
  return directoryPath(SearchPathDirectory::Library);
}
inline std::string applicationSupportDirectory() {
  return directoryPath(SearchPathDirectory::ApplicationSupport);
}
inline std::string cachesDirectory() {
  return directoryPath(SearchPathDirectory::Caches);
}
inline std::string preferencesDirectory() {
  return directoryPath(SearchPathDirectory::Preferences);
}
// With a trailing slash, as the phone's temporary-directory call returns it.
std::string temporaryDirectory();

// Creates every folder of the app home (start-up).
void createAppFolders();

// "~" and "~/x" resolve against the app home (the phone's home is the app's
// sandbox); other paths come back unchanged.
std::string expandTilde(const std::string& path);
// The reverse: a path inside the app home becomes "~/...".
std::string abbreviateWithTilde(const std::string& path);

}  // namespace platform
