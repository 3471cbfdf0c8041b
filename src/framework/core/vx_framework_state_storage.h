#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

class VXFramework;
class VXFrameworkModule;

// The saved states of all modules, one dictionary per module class name, kept
// in one property list. The file is read once, when the storage is created; a storage at the
// default path reads again when the app home changed since (a process that starts the app in
// another home, as tests do), so it never writes one home's states into another.
class VXFrameworkStateStorage {
 public:
  static constexpr const char* kStatesFileName = "VXFrameworkStates.plist";

  // Documents/"VXFrameworkStates.plist".
  static std::string defaultStorageFilePath();

  // framework is the owning container (may be null); the storage never
  // outlives it.
  explicit VXFrameworkStateStorage(const VXFramework* framework = nullptr);
  VXFrameworkStateStorage(const VXFramework* framework, std::string storageFilePath);

  // Collects every loaded module's state and writes the file once. A value
  // without a property-list form is skipped (and logged) so the other states
  // still reach the disk.
  void saveModuleStates();
  // Restores the loaded modules from the dictionary read at creation.
  void loadModuleStates();
  // Forgets every state and writes the empty dictionary.
  void resetModuleStates();
  // Atomic write of stateDictionary to storageFilePath; nothing is written while the file
  // still holds the same states.
  platform::Status saveDictionaryToDisk();

  platform::Dictionary& stateDictionary() { return states_.mutableDictionary(); }
  const platform::Dictionary& stateDictionary() const { return states_.asDictionary(); }
  const std::string& storageFilePath() const { return storageFilePath_; }

 private:
  // Identifies the file as it was after the last write or read.
  struct FileStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static std::optional<FileStamp> stampOf(const std::string& path);
  // Reads the states the file holds; none when it is missing or unreadable.
  void readStates();
  // At the default path: reads the states of the current app home when it changed.
  void followAppHome();

  // What saveState added for a module that tells its revision, as of that revision.
  struct OwnEntries {
    std::uint64_t revision = 0;
    std::weak_ptr<VXFrameworkModule> module;
    platform::Dictionary entries;
  };
  void rememberOwnEntries(const std::shared_ptr<VXFrameworkModule>& module,
                          const std::string& moduleName,
                          std::uint64_t revision,
                          const platform::Dictionary& automatic,
                          const platform::Dictionary& entries);

  const VXFramework* framework_;
  bool atDefaultPath_ = false;
  platform::Value states_;
  std::string storageFilePath_;
  // The bytes the file held after the last write or read, and its stamp then.
  platform::Data fileBytes_;
  std::optional<FileStamp> fileStamp_;
  std::map<std::string, OwnEntries, std::less<>> ownEntries_;
};
