/*
 * Lets one process at a time own an app home and lets later starts pass it a link. Both sides
 * derive the same socket path from the home; the owner holds a lock on a file beside that socket,
 * and a later start connects, sends its link and waits for a one-line answer. Accepted links are
 * checked again and queued for the handler on the main queue. acquire() has to come before
 * listen(), which removes an existing socket on the strength of the lock.
 */
#include "platform/foundation/app_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/foundation/digest.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/socket_server.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url.h"
#include "platform/foundation/write_all.h"

namespace platform {

namespace {

// A later start sends its link at once; a connection that does not is dropped.
constexpr int kForwardReadTimeoutMs = 2000;
// forwardURL() compares the whole answer with this, newline included.
constexpr std::string_view kAnswerTaken = "OK\n";

Error instanceError(AppInstanceError code, const std::string& text) {
  return Error(kAppInstanceErrorDomain, code, text);
}

// lstat() does not follow links, so a symbolic link to a folder fails the directory test. No group
// or other permission bit may be set: 0700 passes, 0750 does not.
bool privateFolderOfMine(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

bool isSchemeCharacter(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return alpha || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// The copy leaves at least one zero byte at the end of the zeroed sun_path. socketPath() refuses
// longer paths, so nothing is cut off for the paths used here.
sockaddr_un unixAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
  return address;
}

}  // namespace

// Runs on both ends: the sender fails early with a clear reason, and the receiver does not rely on
// the sender having checked.
Result<std::string> parseForwardedURL(std::string_view bytes) {
  if (bytes.empty())
    return instanceError(kAppInstanceErrorBadLink, "The link is empty.");
  if (bytes.size() > kMaximumForwardedURLLength)
    return instanceError(kAppInstanceErrorBadLink, "The link is too long.");
  if (!text::isValidUTF8(bytes))
    return instanceError(kAppInstanceErrorBadLink, "The link is not UTF-8 text.");
  // unsigned char matters: with a signed char, UTF-8 bytes from 0x80 up would be negative and be
  // refused as control characters.
  for (unsigned char c : bytes)
    if (c <= 0x20 || c == 0x7f)
      return instanceError(kAppInstanceErrorBadLink,
                           "The link holds white space or control characters.");
  const size_t colon = bytes.find(':');
  // Something must stand on both sides of the first colon, so ":x" and "app:" are both refused.
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == bytes.size())
    return instanceError(kAppInstanceErrorBadLink, "The link is not an absolute URL.");
  for (size_t i = 0; i < colon; ++i)
    if (!isSchemeCharacter(bytes[i], i == 0))
      return instanceError(kAppInstanceErrorBadLink, "The link's scheme is not valid.");
  if (!URL::parse(bytes))
    return instanceError(kAppInstanceErrorBadLink, "The link is not a valid URL.");
  return std::string(bytes);
}

// XDG_RUNTIME_DIR is used only if it is absolute and private to this user; otherwise a folder such
// as /tmp/kestravon-1000 serves.
Result<std::string> AppInstance::runtimeDirectory() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR");
      xdg && xdg[0] == '/' && privateFolderOfMine(xdg))
    return std::string(xdg);
  const std::string fallback = "/tmp/kestravon-" + std::to_string(::geteuid());
  // An existing folder is fine at this point, but another user may have made it under /tmp, hence
  // the ownership and mode check that follows.
  if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
    return instanceError(kAppInstanceErrorNoRuntimeDirectory,
                         "Cannot make " + fallback + ": " + std::strerror(errno));
  if (!privateFolderOfMine(fallback))
    return instanceError(kAppInstanceErrorNoRuntimeDirectory,
                         fallback + " is not a private folder of this user; set XDG_RUNTIME_DIR.");
  return fallback;
}

// Owner and later start must reach the same name from different spellings of the home, so the path
// is made absolute, symbolic links are resolved and the result is normalised before hashing.
Result<std::string> AppInstance::socketPath(const std::string& home) {
  auto runtime = runtimeDirectory();
  if (!runtime)
    return runtime.error();
  std::error_code ec;
  auto absolute = std::filesystem::absolute(home, ec);
  auto canonical =
      std::filesystem::weakly_canonical(ec ? std::filesystem::path(home) : absolute, ec);
  // 16 hex digits keep the name short, whatever the length of the home, because a socket address
  // has little room for a path.
  const std::string key = sha256Hex(canonical.lexically_normal().string()).substr(0, 16);
  std::string path = *runtime + "/kestravon-" + key + ".sock";
  // Equal length is refused too, since the terminating zero needs a byte of its own.
  if (path.size() >= sizeof(sockaddr_un{}.sun_path))
    return instanceError(kAppInstanceErrorNoRuntimeDirectory,
                         "The runtime folder's path is too long for a socket.");
  return path;
}

struct AppInstance::State {
  int lockFd = -1;
  int listenFd = -1;
  std::string socket;
  // Set only once bind and listen have both succeeded. It tells the destructor whether the socket
  // file is this instance's to remove.
  bool bound = false;
  std::function<void(const std::string&)> handler;
  SocketAcceptThread server;

  void answer(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    // Only this user's processes hand links over.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid())
      return;
    auto text = readFromSocket(fd, kMaximumForwardedURLLength, kForwardReadTimeoutMs,
                               server.stopFd(), false);
    if (!text)
      return;
    auto url = parseForwardedURL(*text);
    if (!url) {
      (void)writeAll(fd, "REFUSED " + url.error().localizedDescription() + "\n");
      return;
    }
    if (!handler) {
      (void)writeAll(fd, std::string_view("REFUSED This run of the app takes no links.\n"));
      return;
    }
    // The closure owns copies of the handler and the link, so it does not depend on this State
    // still existing when the main queue gets to it. The sender's OK therefore means queued, not
    // handled.
    DispatchQueue::main()->async([handler = handler, link = std::move(*url)] { handler(link); });
    (void)writeAll(fd, kAnswerTaken);
  }

  // The order matters. The server stops first because its callback uses this object. The socket
  // file goes before the lock is released; the other way round, a new owner could bind the same
  // path and lose its socket to this unlink.
  ~State() {
    server.stop();
    if (bound)
      ::unlink(socket.c_str());
    for (int fd : {listenFd, lockFd})
      if (fd >= 0)
        ::close(fd);  // closing the lock's descriptor releases the home
  }
};

// On an early return the State is destroyed with bound still false, so a failed attempt closes its
// own descriptor and leaves the running app's socket in place.
Result<std::unique_ptr<AppInstance>> AppInstance::acquire(const std::string& home) {
  auto socket = socketPath(home);
  if (!socket)
    return socket.error();
  auto state = std::make_shared<State>();
  state->socket = *socket;
  // 5 is the length of ".sock", so the lock file sits beside the socket under the same key.
  const std::string lockPath = socket->substr(0, socket->size() - 5) + ".lock";
  state->lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (state->lockFd < 0)
    return instanceError(kAppInstanceErrorNoRuntimeDirectory,
                         "Cannot open " + lockPath + ": " + std::strerror(errno));
  // Does not wait: EWOULDBLOCK means another process holds the home. The kernel drops the lock
  // when its holder dies, so a leftover lock file does not block the next start.
  if (::flock(state->lockFd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return instanceError(kAppInstanceErrorAlreadyRunning,
                           "Kestravon is already running in " + home + ".");
    return instanceError(kAppInstanceErrorNoRuntimeDirectory,
                         "Cannot lock " + lockPath + ": " + std::strerror(errno));
  }
  // Who holds it, for a person looking.
  std::string pid = std::to_string(::getpid()) + "\n";
  // Done only under the lock, so a losing start cannot wipe the owner's pid. Emptying the file
  // first keeps a shorter pid from leaving old digits behind it.
  if (::ftruncate(state->lockFd, 0) == 0)
    (void)!::pwrite(state->lockFd, pid.data(), pid.size(), 0);
  return std::unique_ptr<AppInstance>(new AppInstance(std::move(state)));
}

AppInstance::AppInstance(std::shared_ptr<State> state) : state_(std::move(state)) {}

AppInstance::~AppInstance() = default;

Status AppInstance::listen(std::function<void(const std::string& url)> handler) {
  auto& s = *state_;
  if (s.server.running())
    return instanceError(kAppInstanceErrorNotDelivered, "Already listening.");
  // Stored before the server starts, so the first connection already finds it. An empty handler is
  // allowed; links are then answered with REFUSED.
  s.handler = std::move(handler);
  s.listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s.listenFd < 0)
    return instanceError(kAppInstanceErrorNotDelivered, "No socket for the listener.");
  // The home is ours: a socket left by a process that died is stale.
  ::unlink(s.socket.c_str());
  sockaddr_un address = unixAddress(s.socket);
  // Makes bind() create the socket file with no access for group or others. The mask belongs to
  // the whole process, so it is put back straight after.
  const mode_t previous = ::umask(0177);
  const int bound = ::bind(s.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::umask(previous);
  if (bound != 0 || ::listen(s.listenFd, 8) != 0)
    return instanceError(kAppInstanceErrorNotDelivered,
                         "Cannot listen on " + s.socket + ": " + std::strerror(errno));
  s.bound = true;
  // A raw pointer is enough because ~State() stops the server first. A shared_ptr here would form
  // a cycle, with State owning the server and the server's callback owning State.
  return s.server.start(s.listenFd, [raw = &s](int connection) {
    raw->answer(connection);
    return false;
  });
}

// Blocks the caller until the link is taken, refused or given up on. The timeout limits the
// connection attempts; the wait for the answer may run past it.
Status AppInstance::forwardURL(const std::string& home,
                               const std::string& url,
                               double timeoutSeconds) {
  auto link = parseForwardedURL(url);
  if (!link)
    return link.error();
  auto socket = socketPath(home);
  if (!socket)
    return socket.error();
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
  while (true) {
    // Each attempt gets a fresh socket, since one whose connect failed cannot be relied on for
    // another try.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return instanceError(kAppInstanceErrorNotDelivered, "No socket.");
    sockaddr_un address = unixAddress(*socket);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      // Saved at once, because close() may overwrite errno.
      const int why = errno;
      ::close(fd);
      // The running app may not listen yet.
      if ((why == ENOENT || why == ECONNREFUSED || why == EAGAIN) &&
          std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return instanceError(
          kAppInstanceErrorNotDelivered,
          "The running Kestravon does not answer (" + std::string(std::strerror(why)) + ").");
    }
    // Closing the write side marks the end of the link while leaving the read side open for the
    // answer.
    const bool sent = writeAll(fd, *link) && ::shutdown(fd, SHUT_WR) == 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The answer gets the time left but at least a second: 3000 ms left waits 3000, 200 ms left
    // waits 1000.
    auto answer = sent
                      ? readFromSocket(fd, 512, std::max<int>(1000, static_cast<int>(left.count())),
                                       -1, false)
                      : std::nullopt;
    ::close(fd);
    if (answer && *answer == kAnswerTaken)
      return {};
    // Skips the 8 characters of "REFUSED " and stops at the newline; without one, the rest of the
    // answer is taken. The text comes from another process, so it is sanitised before it goes into
    // an error.
    std::string reason = answer && answer->rfind("REFUSED ", 0) == 0
                             ? text::sanitizedUTF8(answer->substr(8, answer->find('\n') - 8))
                             : std::string("The running Kestravon did not take the link.");
    return instanceError(kAppInstanceErrorNotDelivered, reason);
  }
}

}  // namespace platform
