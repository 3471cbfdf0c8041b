#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace kv::test {

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  // A background write finishing meanwhile (settings saved at exit) can put a file into a
  // folder just emptied, so its removal fails; the next pass takes it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (!ec) return;
  }
}

std::filesystem::path testDataDir() {
  if (const char* src = std::getenv("KV_SOURCE_DIR")) return std::filesystem::path(src) / "tests/data";
  return std::filesystem::path(KV_SOURCE_DIR_FALLBACK) / "tests/data";
}

}  // namespace kv::test
