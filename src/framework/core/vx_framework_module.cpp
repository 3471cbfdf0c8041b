/*
 * Holds a module's table of auto-saved properties, each a key path with a getter and a setter.
 * Registration fills the table; saving and restoring code can then list the names and read or
 * write values by key path without knowing the module's class.
 */
#include "src/framework/core/vx_framework_module.h"

#include <utility>

VXFrameworkModule::~VXFrameworkModule() = default;

std::vector<std::string> VXFrameworkModule::propertyNamesForAutoSaving() const {
  std::vector<std::string> names;
  names.reserve(autoSaved_.size());
  for (const auto& entry : autoSaved_)
    names.push_back(entry.keyPath);
  return names;
}

platform::Value VXFrameworkModule::valueForKeyPath(std::string_view keyPath) const {
  const AutoSaved* entry = findAutoSaved(keyPath);
  // An unknown key path or an empty getter reads as a null value.
  return entry && entry->get ? entry->get() : platform::Value();
}

void VXFrameworkModule::setValueForKeyPath(std::string_view keyPath, const platform::Value& value) {
  const AutoSaved* entry = findAutoSaved(keyPath);
  // Values for unregistered key paths are ignored.
  if (entry && entry->set)
    entry->set(value);
}

void VXFrameworkModule::registerAutoSavedProperty(std::string keyPath,
                                                  std::function<platform::Value()> get,
                                                  std::function<void(const platform::Value&)> set) {
  for (auto& entry : autoSaved_) {
    // Registering a key path again swaps its accessors in place, so names stay unique and keep
    // their order.
    if (entry.keyPath == keyPath) {
      entry.get = std::move(get);
      entry.set = std::move(set);
      return;
    }
  }
  autoSaved_.push_back({std::move(keyPath), std::move(get), std::move(set)});
}

const VXFrameworkModule::AutoSaved* VXFrameworkModule::findAutoSaved(
    std::string_view keyPath) const {
  for (const auto& entry : autoSaved_) {
    if (entry.keyPath == keyPath)
      return &entry;
  }
  return nullptr;
}
