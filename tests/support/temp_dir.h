#pragma once

#include <filesystem>
#include <string>

namespace kv::test {

// A fresh directory under the system temp folder, removed with its contents.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "kv-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Folder of the checked-in test fixtures (tests/data).
std::filesystem::path testDataDir();

}  // namespace kv::test
