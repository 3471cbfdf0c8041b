#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/object.h"

// A start key another module adds to the parameters: its name and its type. Declare one in
// the owning module's header, e.g.
//   inline const VXSessionStartKey<bool> kStartKeyLiveTrackingEnabled{"liveTrackingEnabled"};
template <typename T>
struct VXSessionStartKey {
  const char* name;
};

// The choices a session starts with: sport type, countdown and the keys of other modules.
class VXSessionStartParameters : public platform::Object {
 public:
  std::int64_t sportType() const { return sportType_; }
  void setSportType(std::int64_t type) { sportType_ = type; }
  // Seconds; 0 or less starts at once.
  std::int32_t countdownDuration() const { return countdownDuration_; }
  void setCountdownDuration(std::int32_t seconds) { countdownDuration_ = seconds; }
  // The caller runs its own countdown and starts or cancels the session itself.
  bool useCustomCountdownAlgorithm() const { return useCustomCountdownAlgorithm_; }
  void setUseCustomCountdownAlgorithm(bool custom) { useCustomCountdownAlgorithm_ = custom; }

  // A key never set reads as T{} (nullptr, false, 0).
  template <typename T>
  T value(const VXSessionStartKey<T>& key) const {
    auto it = store_.find(key.name);
    if (it == store_.end())
      return T{};
    const T* typed = std::any_cast<T>(&it->second);
    return typed ? *typed : T{};
  }
  template <typename T>
  void setValue(const VXSessionStartKey<T>& key, T value) {
    store_[key.name] = std::move(value);
  }

 private:
  std::int64_t sportType_ = 1;
  std::int32_t countdownDuration_ = 0;
  bool useCustomCountdownAlgorithm_ = false;
  std::map<std::string, std::any, std::less<>> store_;
};
