#pragma once

// The small servers of the app on this machine (the running app's link socket, a login's
// loopback listener): a thread that accepts connections and a bounded read of what a peer sends.

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/foundation/error.h"

namespace platform {

// Reads what the peer of a connected socket sends: until it closes its side or, with
// untilBlankLine, up to the blank line that ends an HTTP head. At most limit bytes are read (one
// more tells that it sent more). nullopt after timeoutMs, on an error, or once stopFd (when not
// -1) becomes readable.
std::optional<std::string> readFromSocket(int fd,
                                          size_t limit,
                                          int timeoutMs,
                                          int stopFd,
                                          bool untilBlankLine);

// Accepts the connections of a listening socket on a thread of its own and hands each to serve,
// which answers it (the connection is closed afterwards) and returns true to stop accepting.
// Stopped and joined by stop() or the destructor; the socket stays the caller's.
class SocketAcceptThread {
 public:
  SocketAcceptThread() = default;
  ~SocketAcceptThread();
  SocketAcceptThread(const SocketAcceptThread&) = delete;
  SocketAcceptThread& operator=(const SocketAcceptThread&) = delete;

  Status start(int listenFd, std::function<bool(int connection)> serve);
  // Readable once stopping: for readFromSocket while serving.
  int stopFd() const { return stopPipe_[0]; }
  bool running() const { return thread_.joinable(); }
  void stop();

 private:
  void run(int listenFd);

  int stopPipe_[2] = {-1, -1};
  std::function<bool(int)> serve_;
  std::thread thread_;
};

}  // namespace platform
