#pragma once

#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

class VXFramework;

// The saved states of all modules, one dictionary per module class name, kept
// in one property list. The file is read once, when the storage is created.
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
  // Atomic write of stateDictionary to storageFilePath.
  platform::Status saveDictionaryToDisk();

  platform::Dictionary& stateDictionary() { return stateDictionary_; }
  const platform::Dictionary& stateDictionary() const { return stateDictionary_; }
  const std::string& storageFilePath() const { return storageFilePath_; }

 private:
  const VXFramework* framework_;
  platform::Dictionary stateDictionary_;
  std::string storageFilePath_;
};
