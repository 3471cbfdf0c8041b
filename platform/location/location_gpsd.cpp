#include "platform/location/location_source.h"

#include <gps.h>

#include <atomic>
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

// State shared between the source (main thread) and its reading thread.
struct GpsdLocationSource::Reader : std::enable_shared_from_this<Reader> {
  gps_data_t data{};
  std::atomic<bool> stopping{false};
  std::thread thread;
  Sink sink;  // main thread only

  void run() {
    std::weak_ptr<Reader> weak = weak_from_this();
    while (!stopping.load()) {
      if (!gps_waiting(&data, 250000))
        continue;
      if (gps_read(&data, nullptr, 0) < 0) {
        RunLoop::main().post([weak] {
          auto self = weak.lock();
          if (self && !self->stopping.load() && self->sink.didFail)
            self->sink.didFail(
                Error(kCLErrorDomain, kCLErrorLocationUnknown, "Lost the connection to gpsd"));
        });
        return;
      }
      if ((data.set & LATLON_SET) == 0 || data.fix.mode < MODE_2D)
        continue;
      Location fix = fixFromGpsd(data.fix);
      RunLoop::main().post([weak, fix] {
        auto self = weak.lock();
        if (self && !self->stopping.load() && self->sink.didUpdate)
          self->sink.didUpdate(fix);
      });
    }
  }
};

GpsdLocationSource::GpsdLocationSource(std::string host, std::string port)
    : host_(std::move(host)), port_(std::move(port)) {}

GpsdLocationSource::~GpsdLocationSource() {
  stop();
}

Status GpsdLocationSource::start(Sink sink) {
  if (reader_)
    stop();
  auto reader = std::make_shared<Reader>();
  if (gps_open(host_.c_str(), port_.c_str(), &reader->data) != 0) {
    return Error(
        kCLErrorDomain, kCLErrorLocationUnknown,
        "gpsd is not reachable at " + host_ + ":" + port_ + " (" + gps_errstr(errno) + ")");
  }
  if (gps_stream(&reader->data, WATCH_ENABLE | WATCH_JSON, nullptr) != 0) {
    gps_close(&reader->data);
    return Error(kCLErrorDomain, kCLErrorLocationUnknown,
                 "gpsd at " + host_ + ":" + port_ + " refused to stream fixes");
  }
  reader->sink = std::move(sink);
  reader->thread = std::thread([reader] { reader->run(); });
  reader_ = std::move(reader);
  return Status::success();
}

void GpsdLocationSource::stop() {
  if (!reader_)
    return;
  reader_->stopping.store(true);
  if (reader_->thread.joinable())
    reader_->thread.join();
  gps_stream(&reader_->data, WATCH_DISABLE, nullptr);
  gps_close(&reader_->data);
  reader_->sink = {};
  reader_.reset();
}

bool GpsdLocationSource::isRunning() const {
  return reader_ != nullptr;
}

}  // namespace platform
