#pragma once

#include <memory>
#include <string>

#include "platform/location/location_source.h"

namespace platform {

class Timer;

// Fixes from the system's GPS daemon (gpsd). start() fails with
// kCLErrorLocationUnknown when the daemon cannot be reached. When the daemon
// drops the connection later, the source reports kCLErrorLocationUnknown once
// and stays running: it tries again on main run loop timers, waiting
// kFirstRetryDelay and twice as long after each refused attempt (at most
// kMaxRetryDelay), and its fixes resume once the daemon is back.
class GpsdLocationSource : public LocationSource {
 public:
  static constexpr double kFirstRetryDelay = 1.0;
  static constexpr double kMaxRetryDelay = 30.0;

  explicit GpsdLocationSource(std::string host = "localhost", std::string port = "2947");
  ~GpsdLocationSource() override;

  std::string name() const override { return "gpsd " + host_ + ":" + port_; }
  Status start(Sink sink) override;
  void stop() override;
  bool isRunning() const override { return running_; }
  // True while a connection to the daemon is open (as the main thread knows).
  bool isConnected() const;

 private:
  struct Connection;
  Status connect();
  void disconnect();
  void deliver(const Location& fix);
  void connectionLost();
  void scheduleRetry();

  std::string host_;
  std::string port_;
  Sink sink_;
  bool running_ = false;
  double retryDelay_ = kFirstRetryDelay;
  std::shared_ptr<Timer> retryTimer_;
  std::shared_ptr<Connection> connection_;
};

}  // namespace platform
