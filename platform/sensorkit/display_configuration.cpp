/*
 * Turns a JSON description of display pages and their elements into a checked
 * DisplayConfiguration. The file loader only reads the bytes, under a size limit, and passes them
 * to the JSON loader, which does all the validation. Checking stops at the first problem, and the
 * caller gets either a complete configuration or an error, not a partly filled one. Error code 1
 * means bad content, code 2 a file that could not be opened.
 */
#include <fstream>
#include <iterator>
#include <set>

#include "platform/foundation/json.h"
#include "platform/sensorkit/watch_display.h"

namespace platform {
namespace {

Error configurationError(const std::string& why) {
  return Error("WFDisplayConfiguration", 1, "The display configuration is not valid: " + why);
}

// The what text opens the message, as in "a page without a key". Length is counted in bytes, and a
// key of exactly kMaxKeyLength passes.
Result<std::string> keyOf(const Value& entry, const char* what) {
  const auto& key = entry["key"];
  if (!key.isString() || key.asString().empty())
    return configurationError(std::string(what) + " without a key");
  if (key.asString().size() > DisplayConfiguration::kMaxKeyLength)
    return configurationError(std::string(what) + " key too long");
  return key.asString();
}

}  // namespace

Result<std::shared_ptr<DisplayConfiguration>> DisplayConfiguration::loadFromFile(
    const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return Error("WFDisplayConfiguration", 2, "The display configuration cannot be opened.");
  std::string text;
  char buf[4096];
  // The last, short read sets the stream's fail state but still delivers bytes, so gcount() must
  // be tested too. A 5000-byte file gives 4096, then 904, then 0, which ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    // Checking inside the loop stops a huge file early: text never exceeds the limit by more than
    // one buffer.
    if (text.size() > kMaxBytes)
      return configurationError("over 64 KiB");
  }
  return fromJSON(text);
}

Result<std::shared_ptr<DisplayConfiguration>> DisplayConfiguration::fromJSON(
    std::string_view json) {
  // Repeated here for callers that pass JSON directly.
  if (json.size() > kMaxBytes)
    return configurationError("over 64 KiB");
  auto root = JSONSerialization::JSONObjectWithData(json);
  if (!root)
    return configurationError(root.error().localizedDescription());
  if (!root->isDictionary())
    return configurationError("not an object");
  auto config = std::make_shared<DisplayConfiguration>();
  // The name is optional, and a long one is cut, whereas a long key is an error.
  if ((*root)["name"].isString())
    config->name_ = (*root)["name"].asString().substr(0, kMaxKeyLength);
  const auto& pages = (*root)["pages"];
  if (!pages.isArray() || pages.count() == 0 || pages.count() > kMaxPages)
    return configurationError("\"pages\" must hold 1 to 16 pages");
  std::set<std::string> seen;
  for (auto& p : pages.asArray()) {
    if (!p.isDictionary())
      return configurationError("a page is not an object");
    auto key = keyOf(p, "a page");
    if (!key)
      return key.error();
    // Page keys must be unique across the configuration. Element keys are not checked for repeats,
    // within a page or between pages.
    if (!seen.insert(*key).second)
      return configurationError("page \"" + *key + "\" twice");
    Page page{*key, {}};
    const auto& elements = p["elements"];
    // Null elements are accepted and give an empty page; any other value that is not an array is
    // an error.
    if (!elements.isNull()) {
      if (!elements.isArray() || elements.count() > kMaxElements)
        return configurationError("page \"" + *key + "\": up to 16 elements");
      for (auto& e : elements.asArray()) {
        if (!e.isDictionary())
          return configurationError("an element is not an object");
        auto ekey = keyOf(e, "an element");
        if (!ekey)
          return ekey.error();
        std::string label;
        // A label that is not a string counts as no label and leaves the text empty.
        if (e["label"].isString()) {
          label = e["label"].asString();
          if (label.size() > kMaxLabelLength)
            return configurationError("label too long");
        }
        page.elements.push_back({*ekey, label});
      }
    }
    config->pages_.push_back(std::move(page));
  }
  return config;
}

// Searches all pages for an exact match, so the answer does not tell which page holds the element.
bool DisplayConfiguration::hasElement(const std::string& key) const {
  for (auto& p : pages_)
    for (auto& e : p.elements)
      if (e.key == key)
        return true;
  return false;
}

}  // namespace platform
