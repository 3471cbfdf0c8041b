/*
 * Keeps settings in three process-wide layers that are built on first use and chained from the
 * user layer through the app defaults to the built-in defaults. A read walks the chain until a
 * layer holds the key, while a write stops at the layer it was called on. The user layer works on
 * the platform's user defaults; the other two hold a map behind a shared mutex. After a write, the
 * user layer saves if autosave is on and then calls its observers with no lock held. Each
 * observation shares an atomic flag with its token, and clearing that flag ends it.
 */
#include "src/framework/settings/vx_settings.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/foundation/user_defaults.h"

using platform::Value;

namespace {

// The mutex guards just these three pointers; what a layer contains has its own locks.
struct Layers {
  std::mutex mutex;
  std::shared_ptr<VXSettings> defaults;
  std::shared_ptr<VXSettings> appDefaults;
  std::shared_ptr<VXSettings> settings;
};

Layers& layers() {
  static Layers* shared = new Layers();  // lives for the process
  return *shared;
}

}  // namespace

VXSettingsObserverToken& VXSettingsObserverToken::operator=(
    VXSettingsObserverToken&& other) noexcept {
  // Ends the observation held so far before taking the new one; merely replacing the pointer would
  // leave the old callback running. Without the self check, assigning a token to itself would end
  // its own observation.
  if (this != &other) {
    reset();
    active_ = std::move(other.active_);
  }
  return *this;
}

VXSettingsObserverToken::~VXSettingsObserverToken() {
  reset();
}

void VXSettingsObserverToken::reset() {
  if (active_)
    *active_ = false;
  active_.reset();
}

bool VXSettingsObserverToken::active() const {
  return active_ && *active_;
}

VXSettings::VXSettings(std::shared_ptr<platform::UserDefaults> userDefaults,
                       std::shared_ptr<VXSettings> nextResponder)
    : userDefaults_(std::move(userDefaults)), nextResponder_(std::move(nextResponder)) {}

VXSettings::~VXSettings() = default;

std::shared_ptr<VXSettings> VXSettings::defaults() {
  Layers& l = layers();
  std::lock_guard lock(l.mutex);
  if (!l.defaults)
    l.defaults.reset(new VXSettings(nullptr, nullptr));
  return l.defaults;
}

std::shared_ptr<VXSettings> VXSettings::appDefaults() {
  // Fetched before locking, because defaults() takes the same non-recursive mutex.
  auto next = defaults();
  Layers& l = layers();
  std::lock_guard lock(l.mutex);
  if (!l.appDefaults)
    l.appDefaults.reset(new VXSettings(nullptr, std::move(next)));
  return l.appDefaults;
}

std::shared_ptr<VXSettings> VXSettings::settings() {
  Layers& l = layers();
  {
    std::lock_guard lock(l.mutex);
    if (l.settings)
      return l.settings;
  }
  // The lock is released here since appDefaults() takes it too. Another thread may build the user
  // layer meanwhile, so the pointer is tested again below.
  auto next = appDefaults();
  std::lock_guard lock(l.mutex);
  if (!l.settings)
    l.settings.reset(new VXSettings(platform::UserDefaults::standardUserDefaults(), next));
  return l.settings;
}

void VXSettings::clearAll() {
  settings()->clear();
  reset();
}

void VXSettings::reset() {
  Layers& l = layers();
  // Takes over the layers so that their destructors run after the lock is released; destroying an
  // observer's captured objects may run code that asks for settings() again.
  std::shared_ptr<VXSettings> dropped[3];
  {
    std::lock_guard lock(l.mutex);
    dropped[0] = std::move(l.settings);
    dropped[1] = std::move(l.appDefaults);
    dropped[2] = std::move(l.defaults);
  }
}

// Drops the first three characters unchecked, removes every colon and lowercases the first letter:
// "setIsMetric:" gives "isMetric". Three characters or fewer give an empty key.
std::string VXSettings::keyForSetterSelector(std::string_view selector) {
  std::string key;
  if (selector.size() > 3)
    selector.remove_prefix(3);
  else
    selector = {};
  for (char c : selector) {
    if (c != ':')
      key.push_back(c);
  }
  if (!key.empty())
    key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  return key;
}

bool VXSettings::lookupOwn(std::string_view key, Value& value) const {
  if (userDefaults_) {
    value = userDefaults_->objectForKey(key);
    return !value.isNull();
  }
  std::shared_lock lock(storeMutex_);
  auto it = store_.find(key);
  if (it == store_.end())
    return false;
  value = it->second;
  return true;
}

bool VXSettings::lookup(std::string_view key, Value& value) const {
  for (const VXSettings* layer = this; layer; layer = layer->nextResponder_.get()) {
    if (layer->lookupOwn(key, value))
      return true;
  }
  // A user layer that misses has already overwritten value, so it is set to null again for callers
  // that ignore the result, as get() does.
  value = Value();
  return false;
}

Value VXSettings::objectForKey(std::string_view key) const {
  Value value;
  lookup(key, value);
  return value;
}

void VXSettings::setObject(Value value, std::string_view key) {
  write(key, std::move(value));
}

void VXSettings::write(std::string_view key, Value value) {
  // Writes stay in this layer; they never travel to the next one.
  if (userDefaults_) {
    if (value.isNull())
      userDefaults_->removeObjectForKey(key);
    else if (!userDefaults_->setObject(value, key))
      return;  // no plist form: refused, nothing changed, nobody told
  } else {
    std::unique_lock lock(storeMutex_);
    if (value.isNull()) {
      if (auto it = store_.find(key); it != store_.end())
        store_.erase(it);
    } else {
      store_.insert_or_assign(std::string(key), value);
    }
  }
  didChangeValueForKey(key, value);
}

void VXSettings::didChangeValueForKey(std::string_view key, const Value& value) {
  if (!userDefaults_)
    return;
  if (autosave_)
    save();
  // Both lists are copied before any callback runs. Calling observers under the mutex would
  // deadlock as soon as one added or removed an observer. The value passed on is the one written,
  // so a removal reports null even if a lower layer still has the key.
  std::vector<Observer> anyObservers;
  std::vector<Observer> keyObservers;
  {
    std::lock_guard lock(observerMutex_);
    anyObservers = settingsObserver_;
    auto it = settingsObserverForName_.find(key);
    if (it != settingsObserverForName_.end())
      keyObservers = it->second;
  }
  // Snapshots: observers may add or remove observers; a removed one is skipped.
  for (const Observer& observer : anyObservers) {
    if (*observer.active)
      observer.onAny(*this);
  }
  for (const Observer& observer : keyObservers) {
    if (*observer.active)
      observer.onValue(value);
  }
}

VXSettings::ActiveFlag VXSettings::addKeyObserver(std::string_view key,
                                                  const void* target,
                                                  std::function<void(const Value&)> onValue) {
  auto active = std::make_shared<std::atomic<bool>>(isUserLayer());
  if (!isUserLayer())
    return active;  // only the user layer has observers
  std::lock_guard lock(observerMutex_);
  auto it = settingsObserverForName_.find(key);
  if (it == settingsObserverForName_.end())
    it = settingsObserverForName_.emplace(std::string(key), std::vector<Observer>()).first;
  // Resetting a token only clears its flag, so ended entries are swept out here, at the next
  // registration for the key.
  std::erase_if(it->second, [](const Observer& o) { return !*o.active; });
  it->second.push_back({target, active, std::move(onValue), nullptr});
  return active;
}

VXSettings::ActiveFlag VXSettings::addAnyObserver(const void* target, AnyChangeCallback onAny) {
  auto active = std::make_shared<std::atomic<bool>>(isUserLayer());
  if (!isUserLayer())
    return active;
  std::lock_guard lock(observerMutex_);
  std::erase_if(settingsObserver_, [](const Observer& o) { return !*o.active; });
  settingsObserver_.push_back({target, active, nullptr, std::move(onAny)});
  return active;
}

void VXSettings::removeObserverWithTarget(const void* target) {
  // Token observers are stored with a null target; a null argument would otherwise end all of
  // them.
  if (!target)
    return;
  auto matches = [target](const Observer& o) {
    if (o.target != target)
      return false;
    *o.active = false;
    return true;
  };
  std::lock_guard lock(observerMutex_);
  std::erase_if(settingsObserver_, matches);
  for (auto& [key, list] : settingsObserverForName_)
    std::erase_if(list, matches);
}

void VXSettings::save() {
  if (userDefaults_)
    userDefaults_->synchronize();
}

// Goes straight to the user defaults instead of through write(), so observers are not told about
// the removed keys.
void VXSettings::clear() {
  if (!userDefaults_)
    return;
  for (const auto& [key, value] : userDefaults_->dictionaryRepresentation())
    userDefaults_->removeObjectForKey(key);
  userDefaults_->synchronize();
}
