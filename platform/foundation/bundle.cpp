/*
 * Finds files, string tables and localized texts inside a resource folder, and holds the main
 * bundle shared by the process. A lookup turns the user's languages and the bundle's
 * "<language>.lproj" folders into an ordered list, then takes the first folder that has the file
 * or the key. The folder list and the loaded tables are cached per bundle under mutex_, which is
 * released while the disk is read. A separate mutex guards the main bundle's slot, which is filled
 * on first use unless setMainBundle() got there first.
 */
#include "platform/foundation/bundle.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/foundation/property_list.h"
#include "platform/foundation/user_defaults.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// A function-local static is built on the first call, so the mutex and the slot below also work
// when another file's static initializer asks for the main bundle.
std::mutex& mainMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<Bundle>& mainSlot() {
  static std::shared_ptr<Bundle> bundle;
  return bundle;
}

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool isRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// A relative name that stays inside its folder.
bool isSafeRelative(const std::string& name) {
  // Empty counts as inside because an empty subdirectory means the bundle's top folder; callers
  // that need a real name test for empty themselves.
  if (name.empty())
    return true;
  fs::path p(name);
  if (p.is_absolute())
    return false;
  // Whole path components are compared, so "..icon" passes while "a/../b" is refused even though
  // it would end up inside.
  for (const auto& part : p) {
    if (part == "..")
      return false;
  }
  return true;
}

// Gives tags one spelling for comparison only: "de_AT" and "de-AT" both become "de-at". Folder
// names keep their own spelling, since paths are built from them.
std::string normalizeLanguage(std::string tag) {
  std::replace(tag.begin(), tag.end(), '_', '-');
  std::string out;
  // The cast matters because tolower() is undefined for negative char values other than EOF.
  for (char c : tag)
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

// Without a '-' find() returns npos and substr() yields the whole tag: "de-at" gives "de", "de"
// stays "de".
std::string languagePart(const std::string& normalized) {
  return normalized.substr(0, normalized.find('-'));
}

// Reads the kernel's link to the running program, so the result depends neither on the current
// directory nor on argv[0]. It is empty when the link can't be read.
std::string executableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

// Accepts the type with or without its dot: "logo" with "png" or ".png" gives "logo.png".
std::string fileName(const std::string& name, const std::string& type) {
  if (type.empty())
    return name;
  std::string ext = type[0] == '.' ? type.substr(1) : type;
  return name + "." + ext;
}

}  // namespace

std::string Bundle::defaultMainBundlePath() {
  // The variable wins without a check that the folder exists; set but empty counts as not set.
  if (const char* env = std::getenv("KESTRAVON_RESOURCES"); env && *env)
    return env;
  std::string folder = executableFolder();
  // Walks upwards from the program: for /opt/app/bin it tries /opt/app/bin/resources,
  // /opt/app/resources, /opt/resources and /resources. An empty folder skips the loop.
  for (fs::path dir = folder; !dir.empty(); dir = dir.parent_path()) {
    if (isRegularFile(dir / "resources" / "Info.plist"))
      return (dir / "resources").string();
    // The root is its own parent, so without this test the walk would never end there.
    if (dir == dir.parent_path())
      break;
  }
  return {};
}

std::shared_ptr<Bundle> Bundle::mainBundle() {
  std::lock_guard lock(mainMutex());
  if (!mainSlot()) {
    std::string path = defaultMainBundlePath();
    // Without resources the app still runs: every lookup misses.
    mainSlot() = std::make_shared<Bundle>(path.empty() ? executableFolder() + "/resources" : path);
  }
  return mainSlot();
}

void Bundle::setMainBundle(std::shared_ptr<Bundle> bundle) {
  {
    // The lock ends before the defaults are reset: the mutex is not recursive, so a mainBundle()
    // call made from inside the reset would block on it.
    std::lock_guard lock(mainMutex());
    mainSlot() = std::move(bundle);
  }
  // The standard defaults' file is named after the main bundle: the next
  // access opens the new bundle's file instead of writing on under the old name.
  UserDefaults::resetStandardUserDefaults();
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path) {
  std::error_code ec;
  if (!fs::is_directory(path, ec))
    return nullptr;
  return std::make_shared<Bundle>(path);
}

Bundle::Bundle(std::string path) : path_(std::move(path)) {
  // Trailing slashes go, but a lone "/" stays, since stripping it would turn the root into an
  // empty path.
  while (path_.size() > 1 && path_.back() == '/')
    path_.pop_back();
  fs::path infoPath = fs::path(path_) / "Info.plist";
  if (isRegularFile(infoPath)) {
    auto info = PropertyListSerialization::propertyListWithContentsOfFile(infoPath.string());
    if (info.ok() && info->isDictionary())
      info_ = std::move(*info);
  }
  // Keeps info_ a dictionary whatever the file held, so the key lookups in the methods below need
  // no check of their own.
  if (!info_.isDictionary())
    info_ = Value(Dictionary());
}

std::string Bundle::bundleIdentifier() const {
  return info_["CFBundleIdentifier"].asString();
}

std::string Bundle::developmentLocalization() const {
  const Value& region = info_["CFBundleDevelopmentRegion"];
  return region.isString() && !region.asString().empty() ? region.asString() : "en";
}

// An unlocalized file wins over translated ones; only when it is missing are the language folders
// tried in preference order.
std::optional<std::string> Bundle::pathForResource(const std::string& name,
                                                   const std::string& type,
                                                   const std::string& subdirectory) const {
  if (!isSafeRelative(name) || !isSafeRelative(subdirectory) || name.empty())
    return std::nullopt;
  std::string file = fileName(name, type);
  fs::path direct = fs::path(path_) / subdirectory / file;
  // Folders count as resources too, which is how bundleForResource() finds a "name.bundle" folder.
  if (isRegularFile(direct) || fs::is_directory(direct))
    return direct.string();
  auto languages = preferredLocalizations();
  // localizations() leaves "Base" out, so it is added here as the last resort.
  languages.push_back("Base");
  for (const auto& language : languages) {
    fs::path p = fs::path(path_) / (language + ".lproj") / subdirectory / file;
    std::error_code ec;
    if (fs::exists(p, ec))
      return p.string();
  }
  return std::nullopt;
}

// With a localization given, only that language's folder is searched: there is no fall back to
// other languages, "Base" or the unlocalized file.
std::optional<std::string> Bundle::pathForResource(const std::string& name,
                                                   const std::string& type,
                                                   const std::string& subdirectory,
                                                   const std::string& localization) const {
  if (localization.empty())
    return pathForResource(name, type, subdirectory);
  if (!isSafeRelative(name) || !isSafeRelative(subdirectory) || !isSafeRelative(localization) ||
      name.empty()) {
    return std::nullopt;
  }
  fs::path p = fs::path(path_) / (localization + ".lproj") / subdirectory / fileName(name, type);
  std::error_code ec;
  if (fs::exists(p, ec))
    return p.string();
  return std::nullopt;
}

// Lists one folder without descending into subfolders or language folders. An empty type matches
// each entry, and a folder that can't be opened gives an empty list.
std::vector<std::string> Bundle::pathsForResourcesOfType(const std::string& type,
                                                         const std::string& subdirectory) const {
  std::vector<std::string> paths;
  if (!isSafeRelative(subdirectory))
    return paths;
  // path::extension() includes the dot, so "strings" has to become ".strings" before the
  // comparison.
  std::string ext = type.empty() || type[0] == '.' ? type : "." + type;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(path_) / subdirectory, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (ext.empty() || it->path().extension() == ext)
      paths.push_back(it->path().string());
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::shared_ptr<Bundle> Bundle::bundleForResource(const std::string& name) const {
  auto path = pathForResource(name, "bundle");
  return path ? bundleWithPath(*path) : nullptr;
}

std::vector<std::string> Bundle::localizations() const {
  // A bundle's folders do not change while it is open; listing them on every
  // string lookup made each localized text cost a directory scan.
  {
    std::lock_guard lock(mutex_);
    if (localizations_) return *localizations_;
  }
  // The scan runs unlocked, so two threads may both do it on first use; each then stores its own
  // result.
  std::vector<std::string> result;
  std::error_code ec;
  for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".lproj" && it->is_directory(ec)) {
      std::string language = it->path().stem().string();
      if (language != "Base")
        result.push_back(language);
    }
  }
  std::sort(result.begin(), result.end());
  std::lock_guard lock(mutex_);
  localizations_ = result;
  return result;
}

// The user's languages are read anew on each call, so a changed preference takes effect without
// clearing a cache.
std::vector<std::string> Bundle::preferredLocalizations() const {
  return preferredLocalizationsFromArray(localizations(), preferredLanguages(),
                                         developmentLocalization());
}

// Returns null when the language has no such table. Loading happens outside the lock, so two
// threads may read the same file at once.
std::shared_ptr<const StringsTable> Bundle::table(const std::string& language,
                                                  const std::string& name) const {
  std::string cacheKey = language + "/" + name;
  {
    std::lock_guard lock(mutex_);
    auto it = tables_.find(cacheKey);
    if (it != tables_.end())
      return it->second;
  }
  std::shared_ptr<const StringsTable> loaded;
  if (isSafeRelative(name)) {
    fs::path p = fs::path(path_) / (language + ".lproj") / (name + ".strings");
    if (isRegularFile(p)) {
      // A damaged table reads as empty: lookups fall back as for a missing key.
      auto t = StringsTable::load(p.string());
      loaded = std::make_shared<const StringsTable>(t.ok() ? std::move(*t) : StringsTable());
    }
  }
  std::lock_guard lock(mutex_);
  // A null result is cached as well, which spares later lookups the file check. If another thread
  // stored the table first, emplace() keeps that one and both callers share it.
  return tables_.emplace(cacheKey, loaded).first->second;
}

std::string Bundle::localizedStringForKey(const std::string& key,
                                          const std::string& value,
                                          const std::string& tableName) const {
  std::string name = tableName.empty() ? "Localizable" : tableName;
  auto languages = preferredLocalizations();
  std::string development = developmentLocalization();
  // The development language follows the user's own, so a key not yet translated shows its
  // original text. With preferred "de" and development "en" the search order is "de", "en",
  // "Base".
  if (std::find(languages.begin(), languages.end(), development) == languages.end()) {
    languages.push_back(development);
  }
  languages.push_back("Base");
  for (const auto& language : languages) {
    auto t = table(language, name);
    if (!t)
      continue;
    if (const std::string* text = t->lookup(key))
      return *text;
  }
  return value.empty() ? key : value;
}

// Tables already handed out stay alive through their shared_ptr. The cached list of language
// folders is kept.
void Bundle::clearStringTableCache() {
  std::lock_guard lock(mutex_);
  tables_.clear();
}

std::vector<std::string> preferredLanguages() {
  std::vector<std::string> languages;
  Value list = UserDefaults::standardUserDefaults()->objectForKey("AppleLanguages");
  // Entries that are empty or not strings are skipped; if none remain, the environment decides.
  for (const auto& item : list.asArray()) {
    if (item.isString() && !item.asString().empty())
      languages.push_back(item.asString());
  }
  if (!languages.empty())
    return languages;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* env = std::getenv(name);
    if (!env || !*env)
      continue;
    std::string locale = env;
    // Cuts the encoding and the modifier: "sr_RS@latin" becomes "sr_RS", and later "sr-RS".
    locale = locale.substr(0, locale.find_first_of(".@"));
    // The first variable that is set decides: with LC_ALL=C the search stops and the answer is
    // "en", even if LANG names German.
    if (locale == "C" || locale == "POSIX" || locale.empty())
      break;
    std::replace(locale.begin(), locale.end(), '_', '-');
    return {locale};
  }
  return {"en"};
}

std::vector<std::string> preferredLocalizationsFromArray(const std::vector<std::string>& available,
                                                         const std::vector<std::string>& preferred,
                                                         const std::string& fallback) {
  std::vector<std::string> result;
  // Several preferred tags can lead to the same folder; the first hit fixes its place.
  auto add = [&](const std::string& language) {
    if (std::find(result.begin(), result.end(), language) == result.end()) {
      result.push_back(language);
    }
  };
  for (const auto& wanted : preferred) {
    std::string w = normalizeLanguage(wanted);
    bool found = false;
    for (const auto& a : available) {
      if (normalizeLanguage(a) == w) {
        add(a);
        found = true;
      }
    }
    // An exact match rules out the plain language for this tag: with "de" and "de-AT" available, a
    // wish for "de-AT" adds only "de-AT".
    if (found)
      continue;
    for (const auto& a : available) {
      if (normalizeLanguage(a) == languagePart(w))
        add(a);
    }
  }
  // Reached when no wish matched, so the result is empty only if nothing is available.
  if (result.empty() && !available.empty()) {
    auto it = std::find(available.begin(), available.end(), fallback);
    add(it != available.end() ? *it : available.front());
  }
  return result;
}

}  // namespace platform
