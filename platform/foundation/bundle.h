#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/strings_table.h"
#include "platform/foundation/value.h"

namespace platform {

// A folder of resources, laid out as on the phone: Info.plist at the top,
// shared resources anywhere below it, per-language resources and string tables
// in "<language>.lproj" folders.
//
// The main bundle is the app's resources folder: KESTRAVON_RESOURCES when set,
// else "resources" beside the executable or in one of its parent folders.
class Bundle : public Object {
 public:
  static constexpr const char* kStringNotFound = "";

  static std::shared_ptr<Bundle> mainBundle();
  // The app's start-up or tests; nullptr goes back to the default lookup.
  static void setMainBundle(std::shared_ptr<Bundle> bundle);
  // nullptr when path is not a folder.
  static std::shared_ptr<Bundle> bundleWithPath(const std::string& path);
  // Where the main bundle is looked for (empty when no folder is found).
  static std::string defaultMainBundlePath();

  explicit Bundle(std::string path);

  const std::string& bundlePath() const { return path_; }
  const std::string& resourcePath() const { return path_; }
  // Info.plist as a dictionary (empty when missing or damaged).
  const Value& infoDictionary() const { return info_; }
  const Value& objectForInfoDictionaryKey(std::string_view key) const { return info_[key]; }
  // "CFBundleIdentifier"; empty when missing.
  std::string bundleIdentifier() const;
  // "CFBundleDevelopmentRegion", else "en".
  std::string developmentLocalization() const;

  // The path of resource name.type: first in subdirectory, then in the folders of
  // the preferred localizations. type may be empty when name has the extension.
  // Names that climb out of the bundle ("..") find nothing.
  std::optional<std::string> pathForResource(const std::string& name,
                                             const std::string& type,
                                             const std::string& subdirectory = {}) const;
  std::optional<std::string> pathForResource(const std::string& name,
                                             const std::string& type,
                                             const std::string& subdirectory,
                                             const std::string& localization) const;
  std::vector<std::string> pathsForResourcesOfType(const std::string& type,
                                                   const std::string& subdirectory = {}) const;
  // The bundle of resource name.bundle inside this one, or nullptr.
  std::shared_ptr<Bundle> bundleForResource(const std::string& name) const;

  // Languages of the "<language>.lproj" folders, sorted.
  std::vector<std::string> localizations() const;
  // The bundle's languages in the order of the user's preferred languages.
  std::vector<std::string> preferredLocalizations() const;

  // The text for key from table (empty: "Localizable") in the best language:
  // when no table has it, value, or key itself when value is empty.
  std::string localizedStringForKey(const std::string& key,
                                    const std::string& value = {},
                                    const std::string& table = {}) const;
  // Drops cached string tables (a table file replaced at run time).
  void clearStringTableCache();

 private:
  std::shared_ptr<const StringsTable> table(const std::string& language,
                                            const std::string& name) const;

  std::string path_;
  Value info_;
  mutable std::mutex mutex_;
  mutable std::optional<std::vector<std::string>> localizations_;
  mutable std::unordered_map<std::string, std::shared_ptr<const StringsTable>> tables_;
};

// The user's languages, most preferred first: the user default "AppleLanguages"
// when it holds a list, else the language of LC_ALL, LC_MESSAGES or LANG
// ("de_AT.UTF-8" gives "de-AT"), else "en".
std::vector<std::string> preferredLanguages();

// The entries of available that best match preferred, in preference order;
// "de-AT" matches "de-AT", then "de". Falls back to fallback (when available)
// or the first available one.
std::vector<std::string> preferredLocalizationsFromArray(const std::vector<std::string>& available,
                                                         const std::vector<std::string>& preferred,
                                                         const std::string& fallback = "en");

}  // namespace platform
