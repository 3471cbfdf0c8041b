#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kv::test {

// The first column of the first row `sql` yields in the app home's store files, opened read-only
// (the app may still run): the files under `home` are tried until one has `table`. nullopt when
// none has it or the query yields no row; a NULL reads as "".
std::optional<std::string> queryStore(const std::filesystem::path& home,
                                      const std::string& table,
                                      const std::string& sql);

}  // namespace kv::test
