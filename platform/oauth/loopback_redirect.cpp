/*
 * Receives a login's answer as one HTTP request on the loopback interface. start() binds a socket,
 * learns its port and gives it to an accept thread, which calls State::serve() for a connection.
 * serve() reads and parses the request head, answers the browser and, for a GET of the expected
 * path, queues the handler on the main queue and returns true to end the listening. Other requests
 * leave the listener waiting. The port, path and handler are set before the thread starts and do
 * not change afterwards, so they are read without a lock.
 */
#include "platform/oauth/loopback_redirect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/socket_server.h"
#include "platform/foundation/write_all.h"
#include "platform/oauth/oauth2.h"

namespace platform::oauth {

namespace {

// A browser sends its request at once; a connection that does not is dropped.
constexpr int kRequestTimeoutMs = 5000;

constexpr std::string_view kDonePage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Kestravon</title></head>"
    "<body style=\"font-family:sans-serif;margin:3em\"><h1>Kestravon</h1>"
    "<p>The login in the browser is done. You can close this page and go back to "
    "Kestravon.</p></body></html>\n";

Error loopbackError(const std::string& what) {
  return Error(kErrorDomain, kErrorMalformedRedirect, "The browser's request " + what + ".");
}

// Takes 0x21 to 0x7e: the space, DEL and bytes from 0x80 up are refused, so other text has to
// arrive percent-escaped.
bool isTargetCharacter(unsigned char c) {
  return c > 0x20 && c < 0x7f;
}

// The address just requested can carry the authorization code: no-store keeps the answer out of
// caches, and no-referrer keeps that address out of later requests from the page. Write failures
// are ignored, so a browser that hangs up early does not undo a redirect.
void sendAnswer(int fd, int status, std::string_view reason, std::string_view body) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
                     "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                     std::to_string(body.size()) +
                     "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
                     "Connection: close\r\n\r\n";
  (void)writeAll(fd, head);
  (void)writeAll(fd, body);
}

}  // namespace

bool isLoopbackRedirectTemplate(const URL& redirect) {
  if (!redirect.isValid() || redirect.scheme() != "http" || redirect.port())
    return false;
  const std::string& host = redirect.host();
  return host == "127.0.0.1" || host == "[::1]" || host == "::1" || host == "localhost";
}

Result<LoopbackRequest> parseLoopbackRequestHead(std::string_view head) {
  if (head.size() > kMaximumHeadBytes)
    return loopbackError("is too long");
  size_t end = head.find('\n');
  if (end == std::string_view::npos)
    return loopbackError("has no request line");
  std::string_view line = head.substr(0, end);
  // A line may end in "\r\n" or a bare "\n".
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  // Header lines: printable text and tabs; they are not otherwise read.
  for (size_t i = end + 1; i < head.size(); ++i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    unsigned char c = static_cast<unsigned char>(head[i]);
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
      return loopbackError("holds control characters");
    if (c == 0x7f)
      return loopbackError("holds control characters");
  }
  // Exactly two spaces are allowed. In "GET /cb?code=a HTTP/1.1" they stand at 3 and 14, so the
  // target is the 14 - 3 - 1 = 10 characters from 4 on; a doubled space makes three and is
  // refused.
  size_t first = line.find(' ');
  size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
    return loopbackError("line is not \"METHOD target version\"");
  LoopbackRequest request;
  request.method = std::string(line.substr(0, first));
  std::string_view target = line.substr(first + 1, second - first - 1);
  std::string_view version = line.substr(second + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0")
    return loopbackError("is not HTTP/1");
  if (request.method.empty())
    return loopbackError("has no method");
  // Checks the form only: "POST" passes here and is turned away with a 404 in serve().
  for (char c : request.method)
    if (c < 'A' || c > 'Z')
      return loopbackError("has no method");
  if (target.empty() || target.front() != '/')
    return loopbackError("target is not a path");
  for (char c : target)
    if (!isTargetCharacter(static_cast<unsigned char>(c)))
      return loopbackError("target holds spaces or control characters");
  request.target = std::string(target);
  return request;
}

struct LoopbackRedirectListener::State {
  int listenFd = -1;
  int port = 0;
  std::string path;
  std::function<void(const URL&)> onRedirect;
  SocketAcceptThread server;

  URL redirect() const { return *URL::parse("http://127.0.0.1:" + std::to_string(port) + path); }

  // One connection; true once the redirect arrived.
  bool serve(int fd) {
    auto head = readFromSocket(fd, kMaximumHeadBytes, kRequestTimeoutMs, server.stopFd(), true);
    if (!head)
      return false;
    auto request = parseLoopbackRequestHead(*head);
    if (!request) {
      sendAnswer(fd, 400, "Bad Request", "");
      return false;
    }
    const std::string& target = request->target;
    // Without a '?' find() gives npos and the whole target is the path. The match is exact:
    // "/cb?code=a" fits "/cb", while "/cb/" or a browser's own request for "/favicon.ico" gets the
    // 404.
    const std::string targetPath = target.substr(0, target.find('?'));
    auto url = URL::parse("http://127.0.0.1:" + std::to_string(port) + target);
    if (request->method != "GET" || targetPath != path || !url) {
      sendAnswer(fd, 404, "Not Found", "");
      return false;
    }
    sendAnswer(fd, 200, "OK", kDonePage);
    // The closure owns copies of the handler and the address, so it can still run after this State
    // is gone.
    DispatchQueue::main()->async([handler = onRedirect, redirect = *url] {
      if (handler)
        handler(redirect);
    });
    return true;
  }

  // Stops the thread before closing its socket, as the descriptor's number could otherwise be
  // reused while the thread still works with it. A start() that fails halfway also gives its
  // socket back here.
  ~State() {
    server.stop();
    if (listenFd >= 0)
      ::close(listenFd);
  }
};

Result<std::unique_ptr<LoopbackRedirectListener>> LoopbackRedirectListener::start(
    std::string path,
    std::function<void(const URL&)> onRedirect) {
  auto state = std::make_shared<State>();
  state->path = path.empty() ? "/" : std::move(path);
  state->onRedirect = std::move(onRedirect);
  auto fail = [](const char* what) {
    return Error(kErrorDomain, kErrorNoBrowser,
                 std::string("The login cannot listen for the browser's answer: ") + what + ".");
  };
  // SOCK_CLOEXEC keeps programs the app launches from inheriting the socket.
  state->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (state->listenFd < 0)
    return fail("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never another interface
  address.sin_port = 0;                              // the system picks a free port
  if (::bind(state->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state->listenFd, 4) != 0)
    return fail("the loopback address refused it");
  // With port 0 asked for, the number is known only after bind(); getsockname() writes it into
  // address in network byte order.
  socklen_t length = sizeof address;
  if (::getsockname(state->listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return fail("no port");
  state->port = ntohs(address.sin_port);
  // One redirect per authorization: the first one ends the listening.
  if (auto served = state->server.start(
          state->listenFd, [raw = state.get()](int connection) { return raw->serve(connection); });
      !served)
    return fail("no thread");
  return std::unique_ptr<LoopbackRedirectListener>(new LoopbackRedirectListener(state));
}

LoopbackRedirectListener::LoopbackRedirectListener(std::shared_ptr<State> state)
    : state_(std::move(state)) {}

// The redirect reaches its handler on the main queue, so the thread never ends itself here.
LoopbackRedirectListener::~LoopbackRedirectListener() = default;

int LoopbackRedirectListener::port() const {
  return state_->port;
}

URL LoopbackRedirectListener::redirectURL() const {
  return state_->redirect();
}

}  // namespace platform::oauth
