/*
 * Keeps a dictionary of settings in memory and saves it to a binary property list from a serial
 * queue. A setter changes the values under the store's mutex and raises a generation number, then
 * schedules a flush and posts a notification; the flush compares generations and writes a snapshot
 * if they differ. Reads go through objectForKey, which looks in the stored values before the
 * registered ones, and the typed getters convert its result. The store is held by shared pointer,
 * so a queued flush can outlive the object that scheduled it.
 */
#include "platform/foundation/user_defaults.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <shared_mutex>

#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/property_list.h"

namespace platform {

namespace {

std::mutex& standardMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<UserDefaults>& standardSlot() {
  static std::shared_ptr<UserDefaults> defaults;
  return defaults;
}

}  // namespace

std::string UserDefaults::standardDefaultsPath() {
  std::string identifier = Bundle::mainBundle()->bundleIdentifier();
  // A slash in the identifier would turn the file name into a path through another folder, so such
  // an identifier gets the fixed name, as an empty one does.
  if (identifier.empty() || identifier.find('/') != std::string::npos)
    identifier = "kestravon";
  return preferencesDirectory() + "/" + identifier + ".plist";
}

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
  // The lock covers the check and the construction, so two threads that ask first at the same time
  // get the same object and the file is loaded once.
  std::lock_guard lock(standardMutex());
  if (!standardSlot())
    standardSlot() = std::make_shared<UserDefaults>(standardDefaultsPath());
  return standardSlot();
}

void UserDefaults::resetStandardUserDefaults() {
  std::shared_ptr<UserDefaults> old;
  {
    std::lock_guard lock(standardMutex());
    // Only the shared slot is emptied. Callers that still hold the old object can go on using it.
    old.swap(standardSlot());
  }
  if (old)
    old->synchronize();
}

struct UserDefaults::Store {
  explicit Store(std::string file) : path(std::move(file)) {}

  // Writes the values when they changed since the last write.
  bool synchronize() {
    // Held through the whole write, so a queued flush and a direct synchronize() cannot write the
    // file at the same time or record their generations out of order. It is taken before the
    // values' mutex.
    std::lock_guard writeLock(writeMutex);
    Value snapshot;
    std::uint64_t current;
    {
      std::shared_lock lock(mutex);
      if (generation == written)
        return true;
      // The copy lets the slow file write run without the values' mutex, so readers and setters
      // are not held up by the disk.
      snapshot = Value(values);
      current = generation;
    }
    // The folder is not created here: at exit a test's removed home must stay removed.
    if (!PropertyListSerialization::writePropertyListToFile(snapshot, path,
                                                            PropertyListFormat::Binary)) {
      return false;
    }
    std::unique_lock lock(mutex);
    // Records the generation of the snapshot, not the present one. If the snapshot was taken at 5
    // and a setter raised it to 6 during the write, written becomes 5 and the next call writes
    // again.
    written = current;
    return true;
  }

  const std::string path;
  mutable std::shared_mutex mutex;
  Dictionary values;
  std::uint64_t generation = 0;  // bumped on every change
  std::uint64_t written = 0;     // generation of the last successful write
  std::mutex writeMutex;
  std::atomic<bool> flushScheduled{false};
};

UserDefaults::UserDefaults(std::string path)
    : path_(std::move(path)),
      store_(std::make_shared<Store>(path_)),
      writeQueue_(DispatchQueue::createSerial("com.kestravon.userdefaults")) {
  load();
}

UserDefaults::~UserDefaults() {
  // Writes on the releasing thread. A flush still in the queue holds the store itself and finds
  // nothing left to do once this write has succeeded.
  synchronize();
}

void UserDefaults::load() {
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec))
    return;
  auto stored = PropertyListSerialization::propertyListWithContentsOfFile(path_);
  if (stored.ok() && stored->isDictionary()) {
    // No lock is needed, since load() runs in the constructor before another thread can have the
    // object. The generation stays equal to written, so opening a file does not cause a write.
    store_->values = stored->asDictionary();
    return;
  }
  // Keep a damaged file for inspection instead of overwriting it with the next write.
  std::filesystem::rename(path_, path_ + ".damaged", ec);
}

Value UserDefaults::objectForKey(std::string_view key) const {
  // Covers both lookups, because registerDefaults() changes registered_ under the same mutex. The
  // result is copied out before the lock goes.
  std::shared_lock lock(store_->mutex);
  auto it = store_->values.find(key);
  if (it != store_->values.end())
    return it->second;
  auto reg = registered_.find(key);
  return reg != registered_.end() ? reg->second : Value();
}

bool UserDefaults::setObject(Value value, std::string_view key) {
  if (value.isNull()) {
    removeObjectForKey(key);
    return true;
  }
  // Checked before anything is touched: a refused value causes no flush and no notification.
  if (!PropertyListSerialization::propertyListIsValid(value))
    return false;
  {
    std::unique_lock lock(store_->mutex);
    store_->values.insert_or_assign(std::string(key), std::move(value));
    // Storing a value equal to the old one also counts as a change and leads to a write.
    ++store_->generation;
  }
  changed();
  return true;
}

void UserDefaults::removeObjectForKey(std::string_view key) {
  {
    std::unique_lock lock(store_->mutex);
    auto it = store_->values.find(key);
    // An absent key ends here, with no write and no notification. After a real removal, a
    // registered value for the key shows through again.
    if (it == store_->values.end())
      return;
    store_->values.erase(it);
    ++store_->generation;
  }
  changed();
}

void UserDefaults::changed() {
  // exchange() returns the earlier flag, so only the first change of a burst queues a flush: three
  // sets made before the queue runs share one write.
  if (!store_->flushScheduled.exchange(true)) {
    writeQueue_->async([store = store_] {
      // Cleared before the write, not after: a change that arrives during the write then queues
      // another flush. Cleared afterwards, it could find the flag still set and be left without
      // one.
      store->flushScheduled = false;
      store->synchronize();
    });
  }
  // Posted after the setter has released the mutex, so an observer can read the defaults back
  // without a deadlock.
  NotificationCenter::defaultCenter().post(kDidChangeNotification, static_cast<const void*>(this));
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (v.isString())
    return v.asString();
  if (v.isNumber())
    return v.stringValue();
  return std::nullopt;
}

std::optional<Array> UserDefaults::arrayForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (!v.isArray())
    return std::nullopt;
  return v.asArray();
}

std::optional<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (!v.isDictionary())
    return std::nullopt;
  return v.asDictionary();
}

std::optional<Data> UserDefaults::dataForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (!v.isData())
    return std::nullopt;
  return v.asData();
}

bool UserDefaults::boolForKey(std::string_view key) const {
  return objectForKey(key).boolValue();
}
std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  return objectForKey(key).integerValue();
}
float UserDefaults::floatForKey(std::string_view key) const {
  return objectForKey(key).floatValue();
}
double UserDefaults::doubleForKey(std::string_view key) const {
  return objectForKey(key).doubleValue();
}
std::int32_t UserDefaults::intForKey(std::string_view key) const {
  return objectForKey(key).intValue();
}
std::uint32_t UserDefaults::unsignedIntForKey(std::string_view key) const {
  return objectForKey(key).unsignedIntValue();
}
std::uint64_t UserDefaults::unsignedLongLongForKey(std::string_view key) const {
  return objectForKey(key).unsignedLongLongValue();
}

void UserDefaults::setBool(bool value, std::string_view key) {
  setObject(Value(value), key);
}
void UserDefaults::setInteger(std::int64_t value, std::string_view key) {
  setObject(Value(static_cast<long long>(value)), key);
}
void UserDefaults::setFloat(float value, std::string_view key) {
  setObject(Value(value), key);
}
void UserDefaults::setDouble(double value, std::string_view key) {
  setObject(Value(value), key);
}
void UserDefaults::setInt(std::int32_t value, std::string_view key) {
  setObject(Value(static_cast<int>(value)), key);
}
void UserDefaults::setUnsignedInt(std::uint32_t value, std::string_view key) {
  setObject(Value(static_cast<unsigned>(value)), key);
}
void UserDefaults::setUnsignedLongLong(std::uint64_t value, std::string_view key) {
  setObject(Value(static_cast<unsigned long long>(value)), key);
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
  // The generation stays as it is and changed() is not called, since registered values do not go
  // into the file.
  std::unique_lock lock(store_->mutex);
  for (const auto& [key, value] : defaults)
    registered_.insert_or_assign(key, value);
}

Dictionary UserDefaults::dictionaryRepresentation() const {
  std::shared_lock lock(store_->mutex);
  // Stored values go in last so that they win: registered {a: 1, b: 2} with stored {b: 5} gives
  // {a: 1, b: 5}.
  Dictionary all = registered_;
  for (const auto& [key, value] : store_->values)
    all.insert_or_assign(key, value);
  return all;
}

void UserDefaults::waitForPendingWrites() {
  // The queue is serial, so this empty block runs only after the flushes queued before it.
  writeQueue_->sync([] {});
}

bool UserDefaults::synchronize() {
  return store_->synchronize();
}

}  // namespace platform
