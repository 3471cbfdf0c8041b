/*
 * Works out the app's root folder and derives the other paths from it. Lookups go through
 * appHome(), which takes the override under a mutex or else reads the environment afresh, so
 * setAppHome() affects later calls but not strings already handed out. directoryPath() appends the
 * relative folder and creates it on the way.
 */
#include "platform/foundation/app_home.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

std::mutex& homeMutex() {
  static std::mutex m;
  return m;
}

std::string& homeOverride() {
  static std::string path;
  return path;
}

// A variable set to an empty string counts as unset. KESTRAVON_HOME is used as it stands, the
// other two get a subfolder.
std::string envHome() {
  const char* explicitHome = std::getenv("KESTRAVON_HOME");
  if (explicitHome && *explicitHome)
    return explicitHome;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg)
    return std::string(xdg) + "/kestravon";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/kestravon";
}

// "/data//" becomes "/data", while "/" stays, since the root must not turn into an empty path.
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

const char* relativeFolder(SearchPathDirectory which) {
  switch (which) {
    case SearchPathDirectory::Document:
      return "Documents";
    case SearchPathDirectory::Library:
      return "Library";
    case SearchPathDirectory::ApplicationSupport:
      return "Library/Application Support";
    case SearchPathDirectory::Caches:
      return "Library/Caches";
    case SearchPathDirectory::Preferences:
      return "Library/Preferences";
    case SearchPathDirectory::Temporary:
      return "tmp";
  }
  return "";
}

}  // namespace

std::string appHome() {
  {
    std::lock_guard lock(homeMutex());
    if (!homeOverride().empty())
      return homeOverride();
  }
  return withoutTrailingSlash(envHome());
}

void setAppHome(std::string path) {
  std::lock_guard lock(homeMutex());
  homeOverride() = path.empty() ? std::string() : withoutTrailingSlash(std::move(path));
}

std::string directoryPath(SearchPathDirectory which) {
  std::string path = appHome() + "/" + relativeFolder(which);
  std::error_code ec;
  // A failure is swallowed and the path returned anyway; the caller notices when using it.
  std::filesystem::create_directories(path, ec);
  return path;
}

std::vector<std::string> searchPathForDirectories(SearchPathDirectory which) {
  return {directoryPath(which)};
}

std::string temporaryDirectory() {
  return directoryPath(SearchPathDirectory::Temporary) + "/";
}

void createAppFolders() {
  for (auto which : {SearchPathDirectory::Document, SearchPathDirectory::Library,
                     SearchPathDirectory::ApplicationSupport, SearchPathDirectory::Caches,
                     SearchPathDirectory::Preferences, SearchPathDirectory::Temporary}) {
    directoryPath(which);
  }
}

std::string expandTilde(const std::string& path) {
  if (path == "~")
    return appHome();
  // substr(1) keeps the slash, so "~/x" gives home plus "/x". "~bob" is left alone.
  if (path.rfind("~/", 0) == 0)
    return appHome() + path.substr(1);
  return path;
}

std::string abbreviateWithTilde(const std::string& path) {
  std::string home = appHome();
  if (path == home)
    return "~";
  // The slash test keeps "/data/app2" from passing as a path inside "/data/app".
  if (path.size() > home.size() && path.rfind(home, 0) == 0 && path[home.size()] == '/') {
    return "~" + path.substr(home.size());
  }
  return path;
}

}  // namespace platform
