#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform::secrets {

// One entry of the secrets file.
struct SecretsFileEntry {
  std::string service;
  std::string account;
  std::string label;
  Data secret;
};

// The secrets file: JSON {"format": "kestravon-secrets", "version": 1,
// "items": [{"service", "account", "label", "secret" (hex)}]}. Parsing checks
// everything (shape, names, hex, sizes, duplicates) and fails on any fault.
Result<std::vector<SecretsFileEntry>> parseSecretsFile(std::string_view text);
std::string serializeSecretsFile(const std::vector<SecretsFileEntry>& entries);

}  // namespace platform::secrets
