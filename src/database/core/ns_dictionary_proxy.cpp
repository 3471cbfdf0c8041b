/*
 * Answers property reads and writes from an in-memory dictionary, by key or by forwarded selector.
 * forwardMessage ends in valueForKey or setValueForKey, which use dictionary_ without a lock. The
 * block methods either post to the main queue or run in place.
 */
#include "src/database/core/ns_dictionary_proxy.h"

#include <cctype>

#include "platform/foundation/dispatch_queue.h"

using namespace platform;

std::shared_ptr<NSDictionaryProxy> NSDictionaryProxy::copy() const {
  auto p = std::make_shared<NSDictionaryProxy>();
  p->dictionary_ = dictionary_;
  return p;
}

Value NSDictionaryProxy::valueForKey(std::string_view key) const {
  auto it = dictionary_.find(key);
  return it == dictionary_.end() ? Value() : it->second;
}

void NSDictionaryProxy::setValueForKey(std::string_view key, const Value& value) {
  if (value.isNull()) {
    auto it = dictionary_.find(key);
    if (it != dictionary_.end())
      dictionary_.erase(it);
  } else {
    dictionary_[std::string(key)] = value;
  }
}

// Drops the first three characters unchecked, then the colons, and lowers the first letter:
// "setMaxSpeed:" becomes "MaxSpeed", then "maxSpeed". Three characters or fewer give an empty key.
std::string NSDictionaryProxy::keyForSetter(std::string_view selector) {
  std::string key;
  for (char c : selector.size() > 3 ? selector.substr(3) : std::string_view())
    if (c != ':')
      key.push_back(c);
  // tolower is undefined for a negative char, hence the unsigned cast.
  if (!key.empty())
    key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  return key;
}

Value NSDictionaryProxy::forwardMessage(std::string_view selector, std::optional<Value> argument) {
  if (selector.find(':') == std::string_view::npos)
    return valueForKey(selector);
  setValueForKey(keyForSetter(selector), argument.value_or(Value()));
  return {};
}

std::string NSDictionaryProxy::description() const {
  std::string text = "{";
  for (const auto& [k, v] : dictionary_) {
    // A length above 1 means an entry already follows the brace, so a separator is due.
    text += (text.size() > 1 ? ", " : "") + k + " = ";
    // Non-strings print through doubleValue, so 3.0 shows as "3.000000".
    text += v.isString() ? v.asString() : std::to_string(v.doubleValue());
  }
  return "NSDictonaryProxy: " + text + "}";
}

void NSDictionaryProxy::performBlock(std::function<void()> block) {
  if (block)
    DispatchQueue::main()->async(std::move(block));
}

void NSDictionaryProxy::performBlockAndWait(const std::function<void()>& block) {
  if (block)
    block();
}

void NSDictionaryProxy::performBlockWithCompletion(std::function<void()> block,
                                                   std::function<void()> completion) {
  // One job holds both calls, so the completion cannot start before the block has returned.
  DispatchQueue::main()->async([block = std::move(block), completion = std::move(completion)] {
    if (block)
      block();
    if (completion)
      completion();
  });
}

void NSDictionaryProxy::saveInBackgroundWithCompletion(
    std::function<void(bool success, std::optional<Error> error)> completion) {
  // Queued even from the main thread, so the caller's current main-queue work finishes first.
  if (completion)
    DispatchQueue::main()->async([completion = std::move(completion)] { completion(true, {}); });
}
