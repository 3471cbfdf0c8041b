#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/object.h"

namespace platform {
class Bundle;
}

// All user-visible text by key: first an override "Localization.bundle" in
// Documents (translations replaced without a new build), then the app's own
// string tables; a key no table holds comes back as the key. An override
// text whose format placeholders differ from the app's text for the key is
// ignored: formatting it with the app's arguments would crash.
class VXLocalization : public platform::Object {
 public:
  static constexpr const char* kLocalizationBundleName = "Localization.bundle";
  // An override text with this value counts as missing.
  static constexpr const char* kStringNotFound = "STR-NOT-FOUND";

  static std::shared_ptr<VXLocalization> sharedLocalization();

  // Override bundle in Documents; app texts from the main bundle.
  VXLocalization();
  // Override bundle at localizationBundlePath; app texts from appBundle
  // (nullptr: the main bundle at lookup time).
  VXLocalization(std::string localizationBundlePath, std::shared_ptr<platform::Bundle> appBundle);
  ~VXLocalization() override;

  // The comment documents the key for translators; it takes no part in the lookup.
  std::string localizedStringWithKey(const std::string& key, const std::string& comment) const;
  std::string localizedStringWithKey(const std::string& key,
                                     const std::string& comment,
                                     const std::string& table) const;
  // table empty: the default table. subBundle: "<name>.bundle" inside each
  // source. nullopt when the app has no such sub-bundle and the override did
  // not answer.
  std::optional<std::string> localizedStringWithKey(const std::string& key,
                                                    const std::string& comment,
                                                    const std::string& table,
                                                    const std::string& subBundle) const;

  // "CFBundleShortVersionString" of the override bundle; nullopt without one.
  std::optional<std::string> versionStringOfLocalizationBundle() const;
  bool localizationBundlePathExists() const;

  // Loaded on first use when bundleExists(); nullptr otherwise.
  std::shared_ptr<platform::Bundle> localizationBundle() const;
  void setLocalizationBundle(std::shared_ptr<platform::Bundle> bundle);
  std::string localizationBundlePath() const;
  // Drops the loaded override bundle; bundleExists() stays as it was.
  void setLocalizationBundlePath(std::string path);
  std::string defaultLocalizationTable() const;
  void setDefaultLocalizationTable(std::string table);
  // Fixed when the object is created: a bundle added later waits for the next start.
  bool bundleExists() const;
  void setBundleExists(bool exists);

 private:
  std::shared_ptr<platform::Bundle> appBundle() const;

  mutable std::mutex mutex_;
  mutable std::shared_ptr<platform::Bundle> localizationBundle_;
  std::string localizationBundlePath_;
  std::string defaultLocalizationTable_;
  bool bundleExists_ = false;
  std::shared_ptr<platform::Bundle> appBundle_;
};
