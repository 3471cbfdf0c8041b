/*
 * Looks a key up in both an override bundle and the app's bundle, and lets the override win only
 * if its placeholders fit the app's text. The override bundle, its path, the default table and the
 * existence flag share one mutex, while the app bundle is fixed at construction and read without
 * it. The mutex is not recursive, so methods that hold it must not call the locking accessors.
 */
#include "src/framework/localization/vx_localization.h"

#include <filesystem>
#include <utility>

#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "src/framework/localization/vx_format_placeholders.h"

using platform::Bundle;

// The heap-held pointer is never deleted, so static destruction at exit does not end this object.
std::shared_ptr<VXLocalization> VXLocalization::sharedLocalization() {
  static std::once_flag once;
  static std::shared_ptr<VXLocalization>* shared = nullptr;
  std::call_once(once, [] { shared = new std::shared_ptr<VXLocalization>(new VXLocalization()); });
  return *shared;
}

VXLocalization::VXLocalization()
    : VXLocalization(
          (std::filesystem::path(platform::documentsDirectory()) / kLocalizationBundleName)
              .string(),
          nullptr) {}

VXLocalization::VXLocalization(std::string localizationBundlePath,
                               std::shared_ptr<Bundle> appBundle)
    : appBundle_(std::move(appBundle)) {
  // The path must be stored first, because the existence check on the next line reads it back.
  setLocalizationBundlePath(std::move(localizationBundlePath));
  bundleExists_ = localizationBundlePathExists();
}

VXLocalization::~VXLocalization() = default;

std::string VXLocalization::localizedStringWithKey(const std::string& key,
                                                   const std::string& comment) const {
  return localizedStringWithKey(key, comment, defaultLocalizationTable());
}

std::string VXLocalization::localizedStringWithKey(const std::string& key,
                                                   const std::string& comment,
                                                   const std::string& table) const {
  // The empty sub-bundle selects the overload that returns an optional. That is nullopt only when
  // there is no app bundle to ask, and the key then stands in.
  return localizedStringWithKey(key, comment, table, std::string()).value_or(key);
}

std::optional<std::string> VXLocalization::localizedStringWithKey(
    const std::string& key,
    const std::string& comment,
    const std::string& table,
    const std::string& subBundle) const {
  std::shared_ptr<Bundle> override = localizationBundle();
  // An override without this sub-bundle leaves a null pointer here, and the lookup falls through
  // to the app's text.
  if (override && !subBundle.empty())
    override = override->bundleForResource(subBundle);
  std::optional<std::string> overrideText;
  if (override) {
    // The marker as fallback tells a missing key from a real text, even from a translation that
    // equals its key.
    std::string text = override->localizedStringForKey(key, kStringNotFound, table);
    if (text != kStringNotFound)
      overrideText = std::move(text);
  }

  std::shared_ptr<Bundle> app = appBundle();
  if (app && !subBundle.empty())
    app = app->bundleForResource(subBundle);
  std::optional<std::string> appText;
  if (app)
    appText = app->localizedStringForKey(key, "", table);

  // With "%d files" in the app, an override "%@ files" is dropped and the app's text returned,
  // while an override "Files: %d" is used.
  if (overrideText) {
    // The app's text (or the key, which is the English text) sets the
    // arguments callers pass.
    if (formatPlaceholdersMatch(*overrideText, appText ? *appText : key))
      return overrideText;
  }
  return appText;
}

std::optional<std::string> VXLocalization::versionStringOfLocalizationBundle() const {
  auto bundle = localizationBundle();
  if (!bundle)
    return std::nullopt;
  const auto& version = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString");
  // A version stored as another type counts as none and is not converted.
  if (!version.isString())
    return std::nullopt;
  return version.asString();
}

// Asks the disk on each call, unlike bundleExists(), which returns the stored flag.
bool VXLocalization::localizationBundlePathExists() const {
  return platform::FileManager::defaultManager().fileExistsAtPath(localizationBundlePath());
}

// The lock is held while loading, so two threads cannot both load the bundle. A load that yields
// nullptr is not remembered and is tried again on the next call.
std::shared_ptr<Bundle> VXLocalization::localizationBundle() const {
  std::lock_guard lock(mutex_);
  if (!localizationBundle_ && bundleExists_)
    localizationBundle_ = Bundle::bundleWithPath(localizationBundlePath_);
  return localizationBundle_;
}

// A bundle set here is used even when bundleExists() is false, as that flag only guards loading.
// Setting nullptr makes the next lookup load from the path again if the flag allows it.
void VXLocalization::setLocalizationBundle(std::shared_ptr<Bundle> bundle) {
  std::lock_guard lock(mutex_);
  localizationBundle_ = std::move(bundle);
}

std::string VXLocalization::localizationBundlePath() const {
  std::lock_guard lock(mutex_);
  return localizationBundlePath_;
}

void VXLocalization::setLocalizationBundlePath(std::string path) {
  std::lock_guard lock(mutex_);
  localizationBundlePath_ = std::move(path);
  // Reset under the same lock as the path change, so no reader can pair the new path with the old
  // bundle.
  localizationBundle_.reset();
}

std::string VXLocalization::defaultLocalizationTable() const {
  std::lock_guard lock(mutex_);
  return defaultLocalizationTable_;
}

void VXLocalization::setDefaultLocalizationTable(std::string table) {
  std::lock_guard lock(mutex_);
  defaultLocalizationTable_ = std::move(table);
}

bool VXLocalization::bundleExists() const {
  std::lock_guard lock(mutex_);
  return bundleExists_;
}

void VXLocalization::setBundleExists(bool exists) {
  std::lock_guard lock(mutex_);
  bundleExists_ = exists;
}

std::shared_ptr<Bundle> VXLocalization::appBundle() const {
  return appBundle_ ? appBundle_ : Bundle::mainBundle();
}
