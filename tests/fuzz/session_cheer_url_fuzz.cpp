// A cheer's address from the server on arbitrary text: a voice token is only ever a plain word,
// and a downloaded cheer's file always lies directly in the temporary folder.
#include <cctype>
#include <filesystem>
#include <string>

#include "platform/foundation/app_home.h"
#include "src/session/livetracking/vx_live_tracking_cheers.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_session_cheer_url(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  if (auto token = live_tracking_cheers::voiceTokenForCheerUrl(url)) {
    kv::fuzz::check(!token->empty(), "empty voice token");
    for (const unsigned char c : *token)
      kv::fuzz::check(std::isalnum(c) || c == '_', "voice token is no plain word");
  }
  const std::filesystem::path path = live_tracking_cheers::localPathForCheerUrl(url);
  const std::filesystem::path folder =
      std::filesystem::path(platform::temporaryDirectory()).lexically_normal();
  kv::fuzz::check(path.lexically_normal().parent_path() == folder.parent_path() ||
                      path.lexically_normal().parent_path() == folder,
                  "cheer file outside the temporary folder");
  kv::fuzz::check(path.filename().string().size() == 36 && path.extension() == ".mp3",
                  "cheer file not named by the MD5 of its address");
  return 0;
}
