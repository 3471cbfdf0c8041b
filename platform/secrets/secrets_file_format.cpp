/*
 * Turns a list of secret entries into JSON text and back, with the secret bytes written as
 * hexadecimal. Parsing checks the header first, then each item, and gives up at the first fault,
 * so a caller gets the whole list or an error, never a part. The file store reads such an error as
 * a damaged file, moves it aside and starts empty, so a stricter check here can cost users their
 * stored entries.
 */
#include "platform/secrets/secrets_file_format.h"

#include <set>
#include <utility>

#include "platform/foundation/digest.h"
#include "platform/foundation/json.h"
#include "platform/foundation/text.h"
#include "platform/secrets/secret_store.h"

namespace platform::secrets {

namespace {

constexpr const char* kFormatName = "kestravon-secrets";
constexpr int kFormatVersion = 1;

Error damaged(const std::string& why) {
  return Error(kErrorDomain, kErrorStorage, "The secrets file is damaged: " + why + ".");
}

// An odd length or a character that is not a hex digit gives nullopt; empty text gives empty data.
std::optional<Data> decodeHex(const std::string& hex) {
  if (hex.size() % 2 != 0)
    return std::nullopt;
  Data out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = text::hexDigitValue(hex[i]);
    int lo = text::hexDigitValue(hex[i + 1]);
    if (hi < 0 || lo < 0)
      return std::nullopt;
    // The first digit is the high half: "a7" gives 10 * 16 + 7 = 167.
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

}  // namespace

Result<std::vector<SecretsFileEntry>> parseSecretsFile(std::string_view text) {
  auto parsed = JSONSerialization::JSONObjectWithData(text);
  if (!parsed)
    return damaged("it is not JSON");
  const Value& root = *parsed;
  if (!root.isDictionary() || root["format"].asString() != kFormatName)
    return damaged("it is not a secrets file");
  if (!root["version"].isInteger() || root["version"].integerValue() != kFormatVersion)
    return damaged("its version is unknown");
  const Value& items = root["items"];
  if (!items.isArray())
    return damaged("it has no item list");
  std::vector<SecretsFileEntry> entries;
  std::set<std::pair<std::string, std::string>> seen;
  for (const Value& item : items.asArray()) {
    // The label may be missing or null; the other three must be strings.
    if (!item.isDictionary() || !item["service"].isString() || !item["account"].isString() ||
        !item["secret"].isString() || !(item["label"].isNull() || item["label"].isString()))
      return damaged("an item is malformed");
    SecretsFileEntry entry;
    entry.service = item["service"].asString();
    entry.account = item["account"].asString();
    entry.label = item["label"].asString();
    if (!validateNames(entry.service, entry.account) || !text::isValidUTF8(entry.label))
      return damaged("an item has an invalid name");
    const std::string& hex = item["secret"].asString();
    // Two digits make one byte, hence the factor 2. Checked before decoding, so an oversized item
    // is not decoded at all.
    if (hex.size() > 2 * kMaximumSecretLength)
      return damaged("an item is too large");
    auto bytes = decodeHex(hex);
    if (!bytes)
      return damaged("an item's secret is not hexadecimal");
    entry.secret = std::move(*bytes);
    // The pair must be unique; the same account under two services is fine.
    if (!seen.insert({entry.service, entry.account}).second)
      return damaged("an item appears twice");
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string serializeSecretsFile(const std::vector<SecretsFileEntry>& entries) {
  Value items = Value(Array());
  for (const auto& e : entries) {
    items.append(Value::dictionary({{"service", e.service},
                                    {"account", e.account},
                                    {"label", e.label},
                                    {"secret", hexString(e.secret)}}));
  }
  Value root = Value::dictionary(
      {{"format", kFormatName}, {"version", kFormatVersion}, {"items", std::move(items)}});
  auto json = JSONSerialization::dataWithJSONObject(root, JSONSerialization::kWritingPrettyPrinted);
  // An empty string means the JSON could not be made; commitLocked in the file store then refuses
  // to write.
  return json ? *json + "\n" : std::string();
}

}  // namespace platform::secrets
