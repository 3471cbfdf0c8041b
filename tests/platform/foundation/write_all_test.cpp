/*
 * Drives writeAll through real descriptors: a pipe read by a second thread, a pipe without a
 * reader, and a read-only descriptor. Together the tests fix its contract of complete delivery or
 * false with errno set.
 */
#include "platform/foundation/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace platform {
namespace {

// A pipe takes at most its buffer per write while the reader lags, so a large write comes back
// short several times and must be continued.
TEST(WriteAllTest, DeliversEveryByteThroughShortWrites) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string bytes(4 * 1024 * 1024, '\0');
  // 251 is prime, so the bytes of one period all differ and a lost or repeated piece would
  // normally shift the pattern.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 131 % 251);
  std::string received;
  // The reader must run alongside the write, which would otherwise block once the pipe is full.
  std::thread reader([&] {
    char buf[1000];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
      received.append(buf, static_cast<size_t>(n));
  });
  EXPECT_TRUE(writeAll(fds[1], bytes));
  ::close(fds[1]);
  // The read loop ends only after the write end is closed, and received may be compared only after
  // the join.
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(received, bytes);
}

TEST(WriteAllTest, ReportsTheErrorInErrno) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  struct sigaction ignore {
  }, old{};
  // By default SIGPIPE would end the process before EPIPE could be seen.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  errno = 0;
  EXPECT_FALSE(writeAll(fds[1], std::string_view("lost")));
  EXPECT_EQ(errno, EPIPE) << "reader gone";
  ::sigaction(SIGPIPE, &old, nullptr);
  ::close(fds[1]);

  int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  errno = 0;
  EXPECT_FALSE(writeAll(readOnly, std::string_view("x")));
  EXPECT_EQ(errno, EBADF) << "descriptor not open for writing";
  ::close(readOnly);
}

TEST(WriteAllTest, NothingToWriteSucceedsWithoutTouchingTheDescriptor) {
  EXPECT_TRUE(writeAll(-1, std::string_view()));
}

}  // namespace
}  // namespace platform
