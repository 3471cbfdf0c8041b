#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform {

// The app's user defaults: a dictionary of plist values kept in memory and
// persisted to "Library/Preferences/<bundle identifier>.plist". Reads are
// memory lookups; changes are written soon after on the object's own serial
// queue (never on the main thread), at synchronize() and when the object goes
// away. Safe from any thread.
// A registration domain supplies values for keys that were never set.
class UserDefaults : public Object {
 public:
  static constexpr const char* kDidChangeNotification = "NSUserDefaultsDidChangeNotification";

  static std::shared_ptr<UserDefaults> standardUserDefaults();
  // Writes pending changes and drops the shared object: the next
  // standardUserDefaults() reads the file again (tests; a new app home).
  static void resetStandardUserDefaults();
  // The file of the standard defaults.
  static std::string standardDefaultsPath();

  // Defaults stored in the plist at path (written on the first change; the folder
  // must exist). A damaged file is moved aside to "<path>.damaged" and the
  // defaults start empty.
  explicit UserDefaults(std::string path);
  ~UserDefaults() override;

  // The value, from the user's values, else the registration domain; null when neither.
  Value objectForKey(std::string_view key) const;
  // Stores a copy. A null value removes the key; a value without a plist form
  // (object references, null inside containers) is refused and false returned.
  bool setObject(Value value, std::string_view key);
  void removeObjectForKey(std::string_view key);

  // A string, or a number's text; nullopt otherwise.
  std::optional<std::string> stringForKey(std::string_view key) const;
  std::optional<Array> arrayForKey(std::string_view key) const;
  std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
  std::optional<Data> dataForKey(std::string_view key) const;
  // Numbers and numeric strings convert; anything else reads as 0 / false.
  bool boolForKey(std::string_view key) const;
  std::int64_t integerForKey(std::string_view key) const;
  float floatForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  std::int32_t intForKey(std::string_view key) const;
  std::uint32_t unsignedIntForKey(std::string_view key) const;
  std::int64_t longForKey(std::string_view key) const { return integerForKey(key); }
  std::uint64_t unsignedLongForKey(std::string_view key) const {
    return unsignedLongLongForKey(key);
  }
  std::int64_t longLongForKey(std::string_view key) const { return integerForKey(key); }
  std::uint64_t unsignedLongLongForKey(std::string_view key) const;

  void setBool(bool value, std::string_view key);
  void setInteger(std::int64_t value, std::string_view key);
  void setFloat(float value, std::string_view key);
  void setDouble(double value, std::string_view key);
  void setInt(std::int32_t value, std::string_view key);
  void setUnsignedInt(std::uint32_t value, std::string_view key);
  void setLong(std::int64_t value, std::string_view key) { setInteger(value, key); }
  void setUnsignedLong(std::uint64_t value, std::string_view key) {
    setUnsignedLongLong(value, key);
  }
  void setLongLong(std::int64_t value, std::string_view key) { setInteger(value, key); }
  void setUnsignedLongLong(std::uint64_t value, std::string_view key);

  // Adds to the registration domain (not persisted).
  void registerDefaults(const Dictionary& defaults);
  // Registered values overlaid by the user's values.
  Dictionary dictionaryRepresentation() const;
  // Writes pending changes now; false when the write failed (they stay pending).
  bool synchronize();
  // Waits until the write scheduled by earlier changes has run (tests).
  void waitForPendingWrites();
  const std::string& path() const { return path_; }

 private:
  // The values and their file, shared with the writes on the queue: a write in
  // flight never keeps this object alive, so its last owner's release writes at once.
  struct Store;

  void changed();
  void load();

  std::string path_;
  std::shared_ptr<Store> store_;
  Dictionary registered_;  // guarded by the store's mutex
  std::shared_ptr<DispatchQueue> writeQueue_;
};

}  // namespace platform
