#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

// An in-memory stand-in for a stored record: its values by property name, never stored.
class NSDictionaryProxy : public platform::Object {
 public:
  NSDictionaryProxy() = default;

  const platform::Dictionary& propertyDictionary() const { return dictionary_; }
  void setPropertyDictionary(platform::Dictionary d) { dictionary_ = std::move(d); }

  // A new proxy over a shallow copy of the values.
  std::shared_ptr<NSDictionaryProxy> copy() const;

  // Property access: a null value removes the key.
  platform::Value valueForKey(std::string_view key) const;
  void setValueForKey(std::string_view key, const platform::Value& value);

  // Message forwarding: a name with ":" is a setter ("setSportType:" stores under
  // "sportType"; no argument removes it), any other name a getter.
  platform::Value forwardMessage(std::string_view selector,
                                 std::optional<platform::Value> argument = std::nullopt);
  static std::string keyForSetter(std::string_view selector);

  std::string description() const;

  // What code that treats a proxy like a stored object may call. Nothing is ever stored: save
  // and delete do nothing and there is no identifier or stored object.
  // Runs the block later on the main queue.
  void performBlock(std::function<void()> block);
  // Runs the block at once on the calling thread.
  void performBlockAndWait(const std::function<void()>& block);
  // Later on the main queue: the block, then the completion when one is given.
  void performBlockWithCompletion(std::function<void()> block, std::function<void()> completion);
  std::shared_ptr<NSDictionaryProxy> copyObject() const { return copy(); }
  std::shared_ptr<NSDictionaryProxy> transientCopy() const { return copy(); }
  platform::Status save() { return {}; }
  // Later on the main queue the completion, when given, hears success and no error.
  void saveInBackgroundWithCompletion(
      std::function<void(bool success, std::optional<platform::Error> error)> completion);
  platform::Status deleteObject() { return {}; }
  // Always none.
  std::string objectId() const { return {}; }
  std::nullptr_t persistentObject() const { return nullptr; }

 private:
  platform::Dictionary dictionary_;
};

using NSDictionaryProxyPtr = std::shared_ptr<NSDictionaryProxy>;
