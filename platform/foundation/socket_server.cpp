/*
 * Accepts connections on a thread of its own and reads from sockets under a size and time limit.
 * Both poll a stop descriptor beside the socket, so one byte written to the pipe by stop() ends
 * the accept loop and a read that was given stopFd().
 */
#include "platform/foundation/socket_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform {

std::optional<std::string> readFromSocket(int fd,
                                          size_t limit,
                                          int timeoutMs,
                                          int stopFd,
                                          bool untilBlankLine) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[1024];
  // A text longer than limit is returned as it is, which shows the caller that the peer sent too
  // much.
  while (text.size() <= limit) {
    if (untilBlankLine &&
        (text.find("\r\n\r\n") != std::string::npos || text.find("\n\n") != std::string::npos))
      return text;
    // Worked out anew each pass, so a peer sending byte by byte cannot stretch the timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return std::nullopt;
    pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    int ready = ::poll(p, stopFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
      continue;
    // Stopping wins even when data has arrived too.
    if (ready <= 0 || (stopFd >= 0 && (p[1].revents & (POLLIN | POLLHUP))))
      return std::nullopt;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return std::nullopt;
    // A peer that closes before the blank line sent an incomplete head.
    if (n == 0)
      return untilBlankLine ? std::nullopt : std::optional<std::string>(text);
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

SocketAcceptThread::~SocketAcceptThread() {
  stop();
}

Status SocketAcceptThread::start(int listenFd, std::function<bool(int connection)> serve) {
  // A thread that ended by itself stays joinable, so stop() must come before the next start().
  if (thread_.joinable())
    return Error("platform.socket", 1, "The socket is served already.");
  if (stopPipe_[0] < 0 && ::pipe2(stopPipe_, O_CLOEXEC) != 0)
    return Error("platform.socket", 2, "No pipe to stop the server with.");
  serve_ = std::move(serve);
  thread_ = std::thread([this, listenFd] { run(listenFd); });
  return {};
}

void SocketAcceptThread::stop() {
  if (thread_.joinable()) {
    // Nobody reads this byte, so the pipe stays readable for both pollers.
    char stop = 1;
    (void)!::write(stopPipe_[1], &stop, 1);
    thread_.join();
  }
  // Closed after the join, as the thread polls them; -1 makes a second stop() harmless.
  for (int& fd : stopPipe_) {
    if (fd >= 0)
      ::close(fd);
    fd = -1;
  }
}

void SocketAcceptThread::run(int listenFd) {
  while (true) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0 || (fds[1].revents & (POLLIN | POLLHUP)))
      return;
    if (!(fds[0].revents & POLLIN))
      continue;
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      continue;
    // Connections are served one at a time; the next waits until serve returns.
    const bool done = serve_(fd);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    if (done)
      return;
  }
}

}  // namespace platform
