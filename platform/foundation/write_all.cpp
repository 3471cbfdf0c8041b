/*
 * Repeats the POSIX write call until the buffer is used up; a length of 0 succeeds without a call.
 */
#include "platform/foundation/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

bool writeAll(int fd, const void* bytes, std::size_t length) {
  const auto* p = static_cast<const char*>(bytes);
  while (length > 0) {
    ssize_t n = ::write(fd, p, length);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (n == 0) {
      // A return of 0 sets no errno, so one is supplied.
      errno = EIO;
      return false;
    }
    p += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace platform
