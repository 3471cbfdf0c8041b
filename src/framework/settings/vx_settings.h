#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/framework/settings/vx_settings_key.h"

namespace platform {
class UserDefaults;
}

class VXSettings;

// Ends an observation when destroyed (or on reset()). Move-only.
class VXSettingsObserverToken {
 public:
  VXSettingsObserverToken() = default;
  VXSettingsObserverToken(VXSettingsObserverToken&&) noexcept = default;
  VXSettingsObserverToken& operator=(VXSettingsObserverToken&& other) noexcept;
  VXSettingsObserverToken(const VXSettingsObserverToken&) = delete;
  VXSettingsObserverToken& operator=(const VXSettingsObserverToken&) = delete;
  ~VXSettingsObserverToken();
  void reset();
  bool active() const;

 private:
  friend class VXSettings;
  explicit VXSettingsObserverToken(std::shared_ptr<std::atomic<bool>> active)
      : active_(std::move(active)) {}
  std::shared_ptr<std::atomic<bool>> active_;
};

// The settings store, in three layers: the user's values (settings(), kept in
// the user defaults), the app defaults written at every launch (appDefaults())
// and the built-in defaults written by modules (defaults()). A read falls back
// through the layers from the one asked; a write changes only the layer
// written to. Only the user layer saves and tells observers: any-change
// observers first, then the changed key's observers, in registration order,
// synchronously on the writing thread.
//
// Reads are lookups without allocation for number keys and safe from any thread.
class VXSettings : public platform::Object {
 public:
  using AnyChangeCallback = std::function<void(VXSettings&)>;

  static std::shared_ptr<VXSettings> settings();
  static std::shared_ptr<VXSettings> appDefaults();
  static std::shared_ptr<VXSettings> defaults();
  // Clears the user layer, then reset() (the class-level clear).
  static void clearAll();
  // Forgets the three layers (and their observers); the next access builds new ones.
  static void reset();

  // The key a setter selector writes: "setAppStoreURLString:" -> "appStoreURLString".
  static std::string keyForSetterSelector(std::string_view selector);

  ~VXSettings() override;

  template <typename T>
  T get(const VXSettingsKey<T>& key) const {
    platform::Value value;
    lookup(key.name(), value);
    return VXSettingsTraits<T>::fromValue(value);
  }
  template <typename T, typename V>
  void set(const VXSettingsKey<T>& key, V&& value) {
    write(key.name(), VXSettingsTraits<T>::toValue(T(std::forward<V>(value))));
  }
  // Removes the key from this layer (writing nil), so lower layers show again.
  template <typename T>
  void remove(const VXSettingsKey<T>& key) {
    write(key.name(), platform::Value());
  }

  // Untyped access by name (server settings, debug screens). Null when no layer has it.
  platform::Value objectForKey(std::string_view key) const;
  // Null removes.
  void setObject(platform::Value value, std::string_view key);

  // Per-key observers. The method takes the key's type (const Value& for
  // objects) or nothing. A weak target is skipped once gone; removeObserverWithTarget
  // ends all of a target's observations.
  template <typename T, typename Target, typename Method>
  void addObserverForSetting(const VXSettingsKey<T>& key,
                             const std::shared_ptr<Target>& target,
                             Method method) {
    std::weak_ptr<Target> weak = target;
    (void)addKeyObserver(key.name(), target.get(), [weak, method](const platform::Value& value) {
      auto strong = weak.lock();
      if (!strong)
        return;
      if constexpr (std::is_invocable_v<Method, Target&, T>)
        ((*strong).*method)(VXSettingsTraits<T>::fromValue(value));
      else
        ((*strong).*method)();
    });
  }
  template <typename T>
  [[nodiscard]] VXSettingsObserverToken addObserverForSetting(const VXSettingsKey<T>& key,
                                                              std::function<void(T)> callback) {
    return VXSettingsObserverToken(addKeyObserver(
        key.name(), nullptr, [callback = std::move(callback)](const platform::Value& value) {
          callback(VXSettingsTraits<T>::fromValue(value));
        }));
  }
  template <typename T>
  [[nodiscard]] VXSettingsObserverToken addObserverForSetting(const VXSettingsKey<T>& key,
                                                              std::function<void()> callback) {
    return VXSettingsObserverToken(
        addKeyObserver(key.name(), nullptr,
                       [callback = std::move(callback)](const platform::Value&) { callback(); }));
  }

  // Any-change observers receive this settings object.
  template <typename Target>
  void addObserverForSettingsChanged(const std::shared_ptr<Target>& target,
                                     void (Target::*method)(VXSettings&)) {
    std::weak_ptr<Target> weak = target;
    (void)addAnyObserver(target.get(), [weak, method](VXSettings& settings) {
      if (auto strong = weak.lock())
        ((*strong).*method)(settings);
    });
  }
  [[nodiscard]] VXSettingsObserverToken addObserverForSettingsChanged(AnyChangeCallback callback) {
    return VXSettingsObserverToken(addAnyObserver(nullptr, std::move(callback)));
  }

  void removeObserverWithTarget(const void* target);

  bool autosaveSettings() const { return autosave_; }
  void enableAutosaveSettings() { autosave_ = true; }
  void disableAutosaveSettings() { autosave_ = false; }
  // Writes the user defaults to disk (user layer only).
  void save();
  // User layer only: removes every user-defaults key (settings or not) and saves.
  void clear();

  bool isUserLayer() const { return userDefaults_ != nullptr; }

 private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Store = std::unordered_map<std::string, platform::Value, KeyHash, std::equal_to<>>;

  struct Observer {
    const void* target;
    std::shared_ptr<std::atomic<bool>> active;
    std::function<void(const platform::Value&)> onValue;  // per-key
    AnyChangeCallback onAny;                              // any change
  };

  VXSettings(std::shared_ptr<platform::UserDefaults> userDefaults,
             std::shared_ptr<VXSettings> nextResponder);

  // Fills value from the first layer that holds key; false when none does.
  bool lookup(std::string_view key, platform::Value& value) const;
  bool lookupOwn(std::string_view key, platform::Value& value) const;
  void write(std::string_view key, platform::Value value);
  void didChangeValueForKey(std::string_view key, const platform::Value& value);

  // The returned flag turns false when the observation ends.
  using ActiveFlag = std::shared_ptr<std::atomic<bool>>;
  ActiveFlag addKeyObserver(std::string_view key,
                            const void* target,
                            std::function<void(const platform::Value&)> onValue);
  ActiveFlag addAnyObserver(const void* target, AnyChangeCallback onAny);

  // User layer: the user defaults; other layers: their own in-memory store.
  std::shared_ptr<platform::UserDefaults> userDefaults_;
  mutable std::shared_mutex storeMutex_;
  Store store_;
  std::shared_ptr<VXSettings> nextResponder_;
  std::atomic<bool> autosave_{true};

  std::mutex observerMutex_;
  std::vector<Observer> settingsObserver_;
  std::unordered_map<std::string, std::vector<Observer>, KeyHash, std::equal_to<>>
      settingsObserverForName_;
};
