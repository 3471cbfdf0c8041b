#include "src/framework/core/vx_framework_state_storage.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <utility>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/write_failures.h"
#include "src/framework/core/vx_framework.h"

namespace {

using platform::Dictionary;
using platform::PropertyListSerialization;
using platform::Value;

constexpr const char* kStatesWriteKind = "module states";

// Skipped keys are a programming error of the module; say so without losing
// the other modules' states.
void logSkippedKey(const std::string& moduleName, const std::string& key) {
  std::cerr << "VXFrameworkStateStorage: state \"" << key << "\" of " << moduleName
            << " has no property-list form and is not saved\n";
}

// Equal states of equal kinds: a number that turned from integer to real is written again.
bool sameState(const Value& a, const Value& b) {
  if (a.type() != b.type())
    return false;
  if (a.isDictionary()) {
    const Dictionary& x = a.asDictionary();
    const Dictionary& y = b.asDictionary();
    if (x.size() != y.size())
      return false;
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
      if (i->first != j->first || !sameState(i->second, j->second))
        return false;
    }
    return true;
  }
  if (a.isArray()) {
    const platform::Array& x = a.asArray();
    const platform::Array& y = b.asArray();
    if (x.size() != y.size())
      return false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (!sameState(x[i], y[i]))
        return false;
    }
    return true;
  }
  return a == b;
}

// The saved state holds exactly the automatic entries and the module's own ones (these win
// where both have a key).
bool holdsState(const Value& saved, const Dictionary& automatic, const Dictionary& own) {
  if (!saved.isDictionary())
    return false;
  const Dictionary& entries = saved.asDictionary();
  size_t expected = own.size();
  for (const auto& entry : automatic) {
    if (own.find(entry.first) == own.end())
      ++expected;
  }
  if (entries.size() != expected)
    return false;
  for (const auto& [key, value] : entries) {
    auto it = own.find(key);
    if (it == own.end()) {
      it = automatic.find(key);
      if (it == automatic.end())
        return false;
    }
    if (!sameState(it->second, value))
      return false;
  }
  return true;
}

}  // namespace

std::string VXFrameworkStateStorage::defaultStorageFilePath() {
  return (std::filesystem::path(platform::documentsDirectory()) / kStatesFileName).string();
}

VXFrameworkStateStorage::VXFrameworkStateStorage(const VXFramework* framework)
    : VXFrameworkStateStorage(framework, defaultStorageFilePath()) {
  atDefaultPath_ = true;
}

VXFrameworkStateStorage::VXFrameworkStateStorage(const VXFramework* framework,
                                                 std::string storageFilePath)
    : framework_(framework), states_(Dictionary()), storageFilePath_(std::move(storageFilePath)) {
  readStates();
}

void VXFrameworkStateStorage::followAppHome() {
  if (!atDefaultPath_)
    return;
  std::string path = defaultStorageFilePath();
  if (path == storageFilePath_)
    return;
  storageFilePath_ = std::move(path);
  states_ = Value(Dictionary());
  fileBytes_ = {};
  fileStamp_.reset();
  ownEntries_.clear();
  readStates();
}

void VXFrameworkStateStorage::readStates() {
  // A missing or unreadable file starts with no state.
  auto stamp = stampOf(storageFilePath_);
  auto bytes = platform::readFile(storageFilePath_);
  if (!bytes.ok())
    return;
  auto read = PropertyListSerialization::propertyListWithData(*bytes);
  if (read.ok() && read->isDictionary()) {
    states_ = std::move(*read);
    fileBytes_ = std::move(*bytes);
    fileStamp_ = stamp;
  }
}

void VXFrameworkStateStorage::saveModuleStates() {
  followAppHome();
  if (framework_) {
    Dictionary& states = states_.mutableDictionary();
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
      auto saved = states.find(moduleName);
      const std::uint64_t revision = module->savedStateRevision();
      auto own = ownEntries_.find(moduleName);
      const bool ownKnown = revision != 0 && own != ownEntries_.end() &&
                            own->second.revision == revision &&
                            own->second.module.lock() == module;
      if (ownKnown) {
        // The module's own entries are those it added last time: nothing to build.
        if (saved != states.end() && holdsState(saved->second, entries, own->second.entries))
          continue;
        for (const auto& [key, value] : own->second.entries)
          entries[key] = value;
      } else if (revision == 0) {
        module->saveState(entries);
      } else {
        const Dictionary automatic = entries;
        module->saveState(entries);
        rememberOwnEntries(module, moduleName, revision, automatic, entries);
      }
      // A state as saved before was checked then.
      if (saved != states.end() && sameState(saved->second, state))
        continue;
      for (auto it = entries.begin(); it != entries.end();) {
        if (PropertyListSerialization::propertyListIsValid(it->second)) {
          ++it;
        } else {
          logSkippedKey(moduleName, it->first);
          it = entries.erase(it);
        }
      }
      if (entries.empty()) {
        if (saved != states.end())
          states.erase(saved);
      } else if (saved != states.end()) {
        saved->second = std::move(state);
      } else {
        states.emplace(moduleName, std::move(state));
      }
    }
  }
  saveDictionaryToDisk();
}

void VXFrameworkStateStorage::rememberOwnEntries(const std::shared_ptr<VXFrameworkModule>& module,
                                                 const std::string& moduleName,
                                                 std::uint64_t revision,
                                                 const Dictionary& automatic,
                                                 const Dictionary& entries) {
  ownEntries_.erase(moduleName);
  Dictionary own;
  for (const auto& [key, value] : entries) {
    auto it = automatic.find(key);
    if (it == automatic.end()) {
      own.emplace(key, value);
    } else if (!sameState(it->second, value)) {
      // An automatic entry the module changed itself: built every time, to be safe.
      return;
    }
  }
  for (const auto& entry : automatic) {
    if (entries.find(entry.first) == entries.end())
      return;
  }
  ownEntries_.emplace(moduleName, OwnEntries{revision, module, std::move(own)});
}

void VXFrameworkStateStorage::loadModuleStates() {
  followAppHome();
  if (!framework_)
    return;
  const VXFramework::ModuleList modules = framework_->loadedModules();
  for (const auto& module : modules) {
    const Dictionary& states = states_.asDictionary();
    auto it = states.find(module->className());
    if (it == states.end() || !it->second.isDictionary())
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
  followAppHome();
  states_.mutableDictionary().clear();
  saveDictionaryToDisk();
}

std::optional<VXFrameworkStateStorage::FileStamp> VXFrameworkStateStorage::stampOf(
    const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                       st.st_mtim.tv_nsec};
}

platform::Status VXFrameworkStateStorage::saveDictionaryToDisk() {
  // Replaced by rename, so a crash of the app leaves the old or the new states, never a mix.
  // Not flushed: a recording saves every 5 s and the flushes were most of each save's time.
  // After a power cut the file may hold older states, which a start handles as any state
  // that is behind the store.
  auto data = PropertyListSerialization::dataWithPropertyList(states_);
  platform::Status status;
  if (!data.ok()) {
    status = data.error();
  } else if (fileStamp_ && *data == fileBytes_ && stampOf(storageFilePath_) == fileStamp_) {
    // The file still holds these states: replacing it costs more than the rest of a save.
    return status;
  } else {
    status = platform::writeFileAtomically(storageFilePath_, *data,
                                           platform::WriteDurability::CrashSafe);
    fileStamp_.reset();
    if (status.ok()) {
      fileStamp_ = stampOf(storageFilePath_);
      fileBytes_ = std::move(*data);
    }
  }
  // Every module save writes the file: a failure (a full disk) is told once and counted.
  if (status.ok())
    platform::WriteFailures::succeeded(kStatesWriteKind, storageFilePath_);
  else
    platform::WriteFailures::failed(kStatesWriteKind, storageFilePath_, status.error());
  return status;
}
