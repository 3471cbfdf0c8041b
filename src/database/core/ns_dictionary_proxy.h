#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

 private:
  platform::Dictionary dictionary_;
};

using NSDictionaryProxyPtr = std::shared_ptr<NSDictionaryProxy>;
