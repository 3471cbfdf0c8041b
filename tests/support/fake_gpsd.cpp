/*
 * Plays a GPS daemon over TCP with a single thread that polls a wake pipe, the listening socket
 * and the client sockets. Calls that change the fix, the clients or the listener are queued as
 * functions, and a byte in the pipe wakes the thread to run them while the caller blocks until
 * they are done. The thread therefore works on its sockets and fix without a lock. The mutex
 * covers just what both sides touch: the command queue, its ticket numbers and the two counters a
 * test reads.
 */
#include "tests/support/fake_gpsd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kv::test {
namespace {

// Gives the listening descriptor, or -1 with nothing left open. Port 0 lets the kernel pick a free
// port, which portOf() then reads back.
int listenOn(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  // Clients closed by goAway() leave the port in TIME_WAIT; comeBack() binds it again.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

uint16_t portOf(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// Loops because send() may take just a part of the text. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a SIGPIPE, which would end the test program.
void sendAll(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      return;  // the client went away; its read end notices
    sent += static_cast<size_t>(n);
  }
}

// One altitude fills both altHAE and altMSL, and horizontalError fills epx, epy and eph, so a test
// cannot set these apart. The climb rate is fixed at 0.
std::string tpvReport(const FakeGpsd::Fix& f) {
  char line[512];
  std::snprintf(line, sizeof line,
                "{\"class\":\"TPV\",\"device\":\"/dev/ttyFAKE0\",\"mode\":3,\"time\":\"%s\","
                "\"ept\":0.005,\"lat\":%.9f,\"lon\":%.9f,\"altHAE\":%.3f,\"altMSL\":%.3f,"
                "\"epx\":%.3f,\"epy\":%.3f,\"epv\":%.3f,\"eph\":%.3f,\"track\":%.4f,"
                "\"speed\":%.3f,\"climb\":0.0}\r\n",
                f.time.c_str(), f.latitude, f.longitude, f.altitude, f.altitude, f.horizontalError,
                f.horizontalError, f.verticalError, f.horizontalError, f.track, f.speed);
  return line;
}

constexpr const char* kVersion =
    "{\"class\":\"VERSION\",\"release\":\"3.22\",\"rev\":\"3.22\",\"proto_major\":3,"
    "\"proto_minor\":14}\r\n";
constexpr const char* kDevices =
    "{\"class\":\"DEVICES\",\"devices\":[{\"class\":\"DEVICE\",\"path\":\"/dev/ttyFAKE0\","
    "\"driver\":\"NMEA0183\",\"activated\":\"2024-05-01T08:00:00.000Z\",\"flags\":1,"
    "\"native\":0,\"bps\":9600,\"parity\":\"N\",\"stopbits\":1,\"cycle\":1.00}]}\r\n";
constexpr const char* kWatch =
    "{\"class\":\"WATCH\",\"enable\":true,\"json\":true,\"nmea\":false,\"raw\":0,"
    "\"scaled\":false,\"timing\":false,\"split24\":false,\"pps\":false}\r\n";

}  // namespace

struct FakeGpsd::Impl {
  struct Client {
    int fd = -1;
    std::string pending;  // request text without its line end yet
    bool watching = false;
  };

  // Shared with the calling thread.
  mutable std::mutex mutex;
  std::condition_variable done;
  std::deque<std::function<void()>> commands;
  // Tickets for run(): with both numbers at 4, the next call takes ticket 5 and returns once
  // finished reaches 5.
  uint64_t queued = 0;
  uint64_t finished = 0;
  int connections = 0;
  int watches = 0;

  // Daemon thread only (and the constructor before it starts).
  int wake[2] = {-1, -1};
  int listener = -1;
  // Kept after the listener closes, so that comeBack() can bind the same number.
  uint16_t port = 0;
  std::vector<Client> clients;
  std::optional<Fix> fix;
  bool quit = false;
  std::thread thread;

  // Runs work on the daemon thread and waits until it has run.
  void run(std::function<void()> work) {
    std::unique_lock lock(mutex);
    commands.push_back(std::move(work));
    uint64_t ticket = ++queued;
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wake[1], &byte, 1);
    // The wait releases the mutex, which lets the daemon thread fetch the command. Work must not
    // call run() itself: the daemon thread would wait for a ticket that it alone can finish.
    done.wait(lock, [&] { return finished >= ticket; });
  }

  void closeClients() {
    for (auto& c : clients)
      ::close(c.fd);
    clients.clear();
  }

  void handle(Client& c, const std::string& line) {
    if (line.rfind("?WATCH=", 0) != 0)
      return;
    // An exact text match: a request with a space after the colon counts as one that stops
    // watching. Requests other than ?WATCH= get no answer.
    bool enable = line.find("\"enable\":true") != std::string::npos;
    c.watching = enable;
    if (!enable)
      return;
    {
      // Counted before the answers go out, so a client that has read them is already included in
      // watchCount().
      std::lock_guard lock(mutex);
      ++watches;
    }
    sendAll(c.fd, kDevices);
    sendAll(c.fd, kWatch);
    if (fix)
      sendAll(c.fd, tpvReport(*fix));
  }

  // False when the client closed its end.
  bool readFrom(Client& c) {
    char buffer[512];
    ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n <= 0)
      return false;
    c.pending.append(buffer, static_cast<size_t>(n));
    // Commands end at a newline or a semicolon.
    size_t end;
    // One read may hold several commands or half of one; the unfinished rest stays in pending for
    // the next read. "?WATCH={...};" followed by a newline gives the command and then an empty
    // line, which is skipped.
    while ((end = c.pending.find_first_of(";\n")) != std::string::npos) {
      std::string line = c.pending.substr(0, end);
      c.pending.erase(0, end + 1);
      while (!line.empty() && (line.front() == '\r' || line.front() == ' '))
        line.erase(0, 1);
      if (!line.empty())
        handle(c, line);
    }
    return true;
  }

  void loop() {
    while (!quit) {
      std::vector<pollfd> fds;
      fds.push_back({wake[0], POLLIN, 0});
      if (listener >= 0)
        fds.push_back({listener, POLLIN, 0});
      // Slot 0 is the pipe and slot 1 the listener if there is one, so clients start at 2, or at 1
      // after goAway().
      size_t firstClient = fds.size();
      for (auto& c : clients)
        fds.push_back({c.fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0)
        continue;  // EINTR

      if (fds[0].revents) {
        char bytes[64];
        [[maybe_unused]] ssize_t n = ::read(wake[0], bytes, sizeof bytes);
        std::deque<std::function<void()>> work;
        {
          std::lock_guard lock(mutex);
          // Takes the whole queue at once and runs it without the lock, so the work may lock the
          // mutex itself and other threads can still read the counters.
          work.swap(commands);
        }
        for (auto& w : work)
          w();
        {
          std::lock_guard lock(mutex);
          finished += work.size();
        }
        done.notify_all();
        continue;  // the client list may have changed under the poll set
      }
      if (listener >= 0 && fds[1].revents) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          // The new client has no slot in this round's poll set. Appending it at the end keeps the
          // older clients in line with their slots; it is polled from the next round on.
          clients.push_back({fd, {}, false});
          {
            std::lock_guard lock(mutex);
            ++connections;
          }
          sendAll(fd, kVersion);
        }
      }
      // Closed clients are collected first, since erasing one inside the loop would shift the
      // others away from their poll slots.
      std::vector<int> gone;
      for (size_t i = firstClient; i < fds.size(); ++i) {
        if (!fds[i].revents)
          continue;
        Client& c = clients[i - firstClient];
        if (!readFrom(c))
          gone.push_back(c.fd);
      }
      for (int fd : gone) {
        ::close(fd);
        std::erase_if(clients, [fd](const Client& c) { return c.fd == fd; });
      }
    }
  }
};

// The pipe, the listener and the port must be ready before the thread starts, because loop() uses
// them without a lock.
FakeGpsd::FakeGpsd() : impl_(std::make_unique<Impl>()) {
  if (::pipe2(impl_->wake, O_CLOEXEC) != 0)
    throw std::runtime_error("fake gpsd: no pipe");
  impl_->listener = listenOn(0);
  if (impl_->listener < 0)
    throw std::runtime_error("fake gpsd: cannot listen on 127.0.0.1");
  impl_->port = portOf(impl_->listener);
  impl_->thread = std::thread([impl = impl_.get()] { impl->loop(); });
}

FakeGpsd::~FakeGpsd() {
  // Setting quit on the daemon thread makes loop() end at its next check. The pipe is closed after
  // the join, as the thread may use it until then.
  impl_->run([impl = impl_.get()] {
    impl->quit = true;
    impl->closeClients();
    if (impl->listener >= 0)
      ::close(impl->listener);
    impl->listener = -1;
  });
  impl_->thread.join();
  ::close(impl_->wake[0]);
  ::close(impl_->wake[1]);
}

std::string FakeGpsd::port() const {
  return std::to_string(impl_->port);
}

void FakeGpsd::sendFix(const Fix& fix) {
  // The fix is also kept for clients that start watching later; handle() sends it to them.
  impl_->run([impl = impl_.get(), fix] {
    impl->fix = fix;
    for (auto& c : impl->clients)
      if (c.watching)
        sendAll(c.fd, tpvReport(fix));
  });
}

void FakeGpsd::dropClients() {
  impl_->run([impl = impl_.get()] { impl->closeClients(); });
}

void FakeGpsd::goAway() {
  impl_->run([impl = impl_.get()] {
    // Stop listening first, so nobody connects between the two steps.
    if (impl->listener >= 0)
      ::close(impl->listener);
    impl->listener = -1;
    impl->closeClients();
  });
}

bool FakeGpsd::comeBack() {
  bool ok = true;
  // The reference to ok stays valid because run() returns after the lambda has finished. A daemon
  // that is still listening keeps its socket and reports true.
  impl_->run([impl = impl_.get(), &ok] {
    if (impl->listener < 0)
      impl->listener = listenOn(impl->port);
    ok = impl->listener >= 0;
  });
  return ok;
}

int FakeGpsd::connectionCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

int FakeGpsd::watchCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->watches;
}

}  // namespace kv::test
