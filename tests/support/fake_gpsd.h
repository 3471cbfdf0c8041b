#pragma once

#include <memory>
#include <string>

namespace kv::test {

// A small GPS daemon on a 127.0.0.1 port that speaks enough of gpsd's JSON
// protocol for its client library: a VERSION greeting, ?WATCH answered with
// DEVICES and WATCH, and TPV reports. A client that starts watching gets the
// current fix at once. The daemon can drop its clients, go away (connections
// are refused) and come back on the same port. Calls return once the daemon's
// thread has done what they ask.
class FakeGpsd {
 public:
  FakeGpsd();
  ~FakeGpsd();
  FakeGpsd(const FakeGpsd&) = delete;
  FakeGpsd& operator=(const FakeGpsd&) = delete;

  // The port it listens on, as text for the client library.
  std::string port() const;

  // The fix sent to watching clients from now on: a 3D TPV report.
  struct Fix {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double speed = 0;
    double track = 0;
    double horizontalError = 5;  // eph, metres
    double verticalError = 8;    // epv, metres
    std::string time = "2024-05-01T08:00:00.000Z";
  };
  // Sets the current fix and sends it to every watching client.
  void sendFix(const Fix& fix);

  // Closes every client connection and keeps listening (a quick restart).
  void dropClients();
  // Closes the clients and stops listening: connections are refused.
  void goAway();
  // Listens again on the same port; false when the port is taken meanwhile.
  bool comeBack();

  // Connections accepted so far.
  int connectionCount() const;
  // ?WATCH requests that enabled watching, so far.
  int watchCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv::test
