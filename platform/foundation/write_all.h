#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Writes every byte to fd, going on after short writes and EINTR. On false, errno tells why
// (EIO when the descriptor stopped taking bytes without an error).
bool writeAll(int fd, const void* bytes, std::size_t length);

inline bool writeAll(int fd, std::string_view bytes) {
  return writeAll(fd, bytes.data(), bytes.size());
}

}  // namespace platform
