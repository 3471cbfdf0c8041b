#include "src/framework/core/vx_framework_state_storage.h"

#include <filesystem>
#include <iostream>
#include <utility>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "src/framework/core/vx_framework.h"

namespace {

using platform::Dictionary;
using platform::PropertyListSerialization;
using platform::Value;

// Skipped keys are a programming error of the module; say so without losing
// the other modules' states.
void logSkippedKey(const std::string& moduleName, const std::string& key) {
  std::cerr << "VXFrameworkStateStorage: state \"" << key << "\" of " << moduleName
            << " has no property-list form and is not saved\n";
}

}  // namespace

std::string VXFrameworkStateStorage::defaultStorageFilePath() {
  return (std::filesystem::path(platform::documentsDirectory()) / kStatesFileName).string();
}

VXFrameworkStateStorage::VXFrameworkStateStorage(const VXFramework* framework)
    : VXFrameworkStateStorage(framework, defaultStorageFilePath()) {}

VXFrameworkStateStorage::VXFrameworkStateStorage(const VXFramework* framework,
                                                 std::string storageFilePath)
    : framework_(framework), storageFilePath_(std::move(storageFilePath)) {
  // A missing or unreadable file starts with no state.
  auto read = PropertyListSerialization::propertyListWithContentsOfFile(storageFilePath_);
  if (read.ok() && read->isDictionary())
    stateDictionary_ = read->asDictionary();
}

void VXFrameworkStateStorage::saveModuleStates() {
  if (framework_) {
    const VXFramework::ModuleList modules = framework_->loadedModules();
    for (const auto& module : modules) {
      const std::string moduleName = module->className();
      Value state{Dictionary()};
      Dictionary& entries = state.mutableDictionary();
      for (const std::string& keyPath : module->propertyNamesForAutoSaving()) {
        Value value = module->valueForKeyPath(keyPath);
        if (!value.isNull())
          entries[keyPath] = std::move(value);
      }
      module->saveState(entries);
      for (auto it = entries.begin(); it != entries.end();) {
        if (PropertyListSerialization::propertyListIsValid(it->second)) {
          ++it;
        } else {
          logSkippedKey(moduleName, it->first);
          it = entries.erase(it);
        }
      }
      if (entries.empty())
        stateDictionary_.erase(moduleName);
      else
        stateDictionary_[moduleName] = std::move(state);
    }
  }
  saveDictionaryToDisk();
}

void VXFrameworkStateStorage::loadModuleStates() {
  if (!framework_)
    return;
  const VXFramework::ModuleList modules = framework_->loadedModules();
  for (const auto& module : modules) {
    auto it = stateDictionary_.find(module->className());
    if (it == stateDictionary_.end() || !it->second.isDictionary())
      continue;
    // A copy: loadState may ask for a save, which rewrites the dictionary.
    const Dictionary entries = it->second.asDictionary();
    if (entries.empty())
      continue;
    for (const std::string& keyPath : module->propertyNamesForAutoSaving()) {
      auto entry = entries.find(keyPath);
      if (entry != entries.end())
        module->setValueForKeyPath(keyPath, entry->second);
    }
    module->loadState(entries);
  }
}

void VXFrameworkStateStorage::resetModuleStates() {
  stateDictionary_.clear();
  saveDictionaryToDisk();
}

platform::Status VXFrameworkStateStorage::saveDictionaryToDisk() {
  // Replaced by rename, so a crash of the app leaves the old or the new states, never a mix.
  // Not flushed: a recording saves every 5 s and the flushes were most of each save's time.
  // After a power cut the file may hold older states, which a start handles as any state
  // that is behind the store.
  auto data = PropertyListSerialization::dataWithPropertyList(Value(stateDictionary_));
  platform::Status status = data.ok() ? platform::writeFileAtomically(
                                            storageFilePath_, *data,
                                            platform::WriteDurability::CrashSafe)
                                      : platform::Status(data.error());
  if (!status.ok()) {
    std::cerr << "VXFrameworkStateStorage: could not write " << storageFilePath_ << ": "
              << status.error().localizedDescription() << "\n";
  }
  return status;
}
