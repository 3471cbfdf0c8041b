#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform {

// Defaults shared with other programs of the app group (the widget): the
// plist "<app home>/Shared/<suite name>.plist". Changes stay in memory until
// synchronize() (or the object going away) writes them: under an exclusive
// flock of "<file>.lock" it reads the file again, puts in only the keys this
// object changed and replaces the file atomically, so writers of other keys
// lose nothing. synchronize() without changes reloads the file when another
// process replaced it. Safe from any thread.
class UserDefaultsSuite : public Object {
 public:
  // nullptr for an empty name or one that is not a plain file name.
  static std::shared_ptr<UserDefaultsSuite> initWithSuiteName(const std::string& suiteName);
  static std::string pathForSuiteName(const std::string& suiteName);

  // The suite stored at path (tests). A damaged file is moved aside to
  // "<path>.damaged" and logged.
  explicit UserDefaultsSuite(std::string path);
  ~UserDefaultsSuite() override;

  Value objectForKey(std::string_view key) const;
  // A value without a plist form is refused (false); null removes the key.
  bool setObject(Value value, std::string_view key);
  void removeObjectForKey(std::string_view key);

  std::optional<std::string> stringForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;
  std::int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  void setBool(bool value, std::string_view key) { setObject(value, key); }
  void setInteger(std::int64_t value, std::string_view key) { setObject(value, key); }
  void setDouble(double value, std::string_view key) { setObject(value, key); }

  Dictionary dictionaryRepresentation() const;
  // Writes this object's changes, or reloads a file changed by someone else;
  // false when the file could not be written (the changes stay pending).
  bool synchronize();

  const std::string& path() const { return path_; }

 private:
  struct FileStamp {
    std::uint64_t inode = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t size = -1;
    bool operator==(const FileStamp&) const = default;
  };
  FileStamp stamp() const;
  // Reads the file; moves a damaged one aside. Call with the lock file held.
  Dictionary readFile();
  bool writeChanges();
  void reloadIfChanged();

  std::string path_;
  mutable std::mutex mutex_;
  Dictionary values_;
  std::map<std::string, std::optional<Value>, std::less<>> changed_;  // nullopt: removed
  FileStamp seen_;
};

}  // namespace platform
