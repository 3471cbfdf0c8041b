#include "platform/location/location_gpsd.h"

#include <fcntl.h>
#include <gps.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <thread>

#include "platform/foundation/run_loop.h"

namespace platform {
namespace {

double finiteOr(double value, double fallback) {
  return std::isfinite(value) ? value : fallback;
}

Location fixFromGpsd(const gps_fix_t& fix) {
  Location l;
  l.coordinate = {fix.latitude, fix.longitude};
  bool has3d = fix.mode >= MODE_3D && std::isfinite(fix.altMSL);
  l.altitude = has3d ? fix.altMSL : 0;
  // eph is the receiver's 2D error estimate; fall back on the larger axis error.
  double eph =
      std::isfinite(fix.eph) ? fix.eph : std::fmax(finiteOr(fix.epx, NAN), finiteOr(fix.epy, NAN));
  l.horizontalAccuracy = finiteOr(eph, 0) > 0 ? eph : 0;
  l.verticalAccuracy = has3d && finiteOr(fix.epv, 0) > 0 ? fix.epv : -1;
  l.speed = finiteOr(fix.speed, -1) >= 0 ? fix.speed : -1;
  l.course = finiteOr(fix.track, -1) >= 0 ? fix.track : -1;
  double seconds = static_cast<double>(fix.time.tv_sec) + fix.time.tv_nsec / 1e9;
  l.timestamp = seconds > 0 ? Date(seconds) : Date::now();
  return l;
}

}  // namespace

// One open connection to the daemon and the thread that reads it. The thread
// owns `data` until it is joined; the main thread reads it only after that.
struct GpsdLocationSource::Connection {
  gps_data_t data{};
  int wake[2] = {-1, -1};  // written by close() so the reader leaves its poll at once
  std::atomic<bool> closing{false};
  std::thread thread;

  ~Connection() {
    for (int fd : wake)
      if (fd >= 0)
        ::close(fd);
  }

  // Reads until the daemon goes away or close() is called; fixes and the loss
  // go to the main run loop.
  void read(std::weak_ptr<GpsdLocationSource> source, std::weak_ptr<Connection> self) {
    while (!closing.load()) {
      if (!gps_waiting(&data, 0)) {
        pollfd fds[2] = {{data.gps_fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
          break;
        continue;
      }
      if (gps_read(&data, nullptr, 0) < 0)
        break;
      if ((data.set & LATLON_SET) == 0 || data.fix.mode < MODE_2D)
        continue;
      Location fix = fixFromGpsd(data.fix);
      RunLoop::main().post([source, self, fix] {
        auto s = source.lock();
        auto c = self.lock();
        if (s && c && s->connection_ == c)
          s->deliver(fix);
      });
    }
    if (closing.load())
      return;
    RunLoop::main().post([source, self] {
      auto s = source.lock();
      auto c = self.lock();
      if (s && c && s->connection_ == c)
        s->connectionLost();
    });
  }

  void close() {
    closing.store(true);
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wake[1], &byte, 1);
    if (thread.joinable())
      thread.join();
    // No WATCH_DISABLE: the daemon may be gone, and the close tells it anyway.
    gps_close(&data);
  }
};

GpsdLocationSource::GpsdLocationSource(std::string host, std::string port)
    : host_(std::move(host)), port_(std::move(port)) {}

GpsdLocationSource::~GpsdLocationSource() {
  stop();
}

Status GpsdLocationSource::start(Sink sink) {
  if (running_)
    stop();
  Status connected = connect();
  if (!connected)
    return connected;
  sink_ = std::move(sink);
  running_ = true;
  return Status::success();
}

void GpsdLocationSource::stop() {
  running_ = false;
  if (retryTimer_) {
    retryTimer_->invalidate();
    retryTimer_.reset();
  }
  disconnect();
  retryDelay_ = kFirstRetryDelay;
  sink_ = {};
}

bool GpsdLocationSource::isConnected() const {
  return connection_ != nullptr;
}

Status GpsdLocationSource::connect() {
  auto c = std::make_shared<Connection>();
  if (::pipe2(c->wake, O_CLOEXEC | O_NONBLOCK) != 0)
    return Error(kCLErrorDomain, kCLErrorLocationUnknown, "No pipe for the gpsd reader");
  if (gps_open(host_.c_str(), port_.c_str(), &c->data) != 0) {
    return Error(
        kCLErrorDomain, kCLErrorLocationUnknown,
        "gpsd is not reachable at " + host_ + ":" + port_ + " (" + gps_errstr(errno) + ")");
  }
  if (gps_stream(&c->data, WATCH_ENABLE | WATCH_JSON, nullptr) != 0) {
    gps_close(&c->data);
    return Error(kCLErrorDomain, kCLErrorLocationUnknown,
                 "gpsd at " + host_ + ":" + port_ + " refused to stream fixes");
  }
  std::weak_ptr<GpsdLocationSource> source = sharedAs<GpsdLocationSource>();
  std::weak_ptr<Connection> weak = c;
  Connection* raw = c.get();
  c->thread = std::thread([raw, source, weak] { raw->read(source, weak); });
  connection_ = std::move(c);
  return Status::success();
}

void GpsdLocationSource::disconnect() {
  if (!connection_)
    return;
  auto c = std::move(connection_);
  c->close();
}

void GpsdLocationSource::deliver(const Location& fix) {
  // The daemon works again: a later outage starts its back-off over.
  retryDelay_ = kFirstRetryDelay;
  if (running_ && sink_.didUpdate)
    sink_.didUpdate(fix);
}

void GpsdLocationSource::connectionLost() {
  disconnect();
  if (!running_)
    return;
  if (sink_.didFail)
    sink_.didFail(Error(kCLErrorDomain, kCLErrorLocationUnknown,
                        "Lost the connection to gpsd at " + host_ + ":" + port_));
  // The receiver may have stopped or restarted us meanwhile.
  if (running_ && !connection_ && !retryTimer_)
    scheduleRetry();
}

void GpsdLocationSource::scheduleRetry() {
  std::weak_ptr<GpsdLocationSource> weak = sharedAs<GpsdLocationSource>();
  retryTimer_ = RunLoop::main().scheduleTimer(retryDelay_, false, [weak](Timer&) {
    auto self = weak.lock();
    if (!self)
      return;
    self->retryTimer_.reset();
    if (!self->running_ || self->connection_)
      return;
    // Like start(), this connects on the main thread: the local daemon answers at once.
    if (!self->connect()) {
      self->retryDelay_ = std::min(self->retryDelay_ * 2, kMaxRetryDelay);
      self->scheduleRetry();
    }
  });
}

}  // namespace platform
