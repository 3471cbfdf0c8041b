// The secrets file reader on arbitrary bytes: it either refuses the file or
// gives entries with valid names, and what it gives survives a write and read.
#include <string_view>

#include "platform/secrets/secret_store.h"
#include "platform/secrets/secrets_file_format.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_platform_secrets_file(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
  auto parsed = platform::secrets::parseSecretsFile(text);
  if (!parsed)
    return 0;
  for (const auto& entry : *parsed) {
    kv::fuzz::check(platform::secrets::validateNames(entry.service, entry.account).ok(),
                    "an entry with an invalid name was taken");
    kv::fuzz::check(entry.secret.size() <= platform::secrets::kMaximumSecretLength,
                    "an oversized secret was taken");
  }
  auto again =
      platform::secrets::parseSecretsFile(platform::secrets::serializeSecretsFile(*parsed));
  kv::fuzz::check(again && again->size() == parsed->size(),
                  "written and read again, entries differ");
  for (size_t i = 0; again && i < again->size(); ++i)
    kv::fuzz::check(
        (*again)[i].secret == (*parsed)[i].secret && (*again)[i].account == (*parsed)[i].account,
        "written and read again, an entry differs");
  return 0;
}
