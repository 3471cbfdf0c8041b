/*
 * Plays Bluetooth devices in software. Each sensor builds its services, then attach() starts a
 * one-second timer whose tick() updates the values, encodes a measurement and notifies it if a
 * central has subscribed. The tracker is driven by traffic instead: received() assembles written
 * packets into requests for the responder, and send() queues messages that sendNext() notifies
 * packet by packet. Timers and deferred steps run on the main run loop and the state has no locks,
 * so other calls belong on that loop too.
 */
#include "platform/bluetooth/simulated_devices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

// Appends the low 16 bits, low byte first, and ignores higher ones: 300 becomes 2C 01.
void putU16(BluetoothBytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void putU32(BluetoothBytes& out, std::uint32_t v) {
  putU16(out, v & 0xFFFF);
  putU16(out, v >> 16);
}

BluetoothBytes text(const std::string& s) {
  return BluetoothBytes(s.begin(), s.end());
}

SimulatedPeripheral::Characteristic readable(BluetoothUUID uuid, BluetoothBytes value) {
  SimulatedPeripheral::Characteristic c;
  c.uuid = uuid;
  c.properties = kCharacteristicPropertyRead;
  c.value = std::move(value);
  return c;
}

SimulatedPeripheral::Characteristic notifying(BluetoothUUID uuid) {
  SimulatedPeripheral::Characteristic c;
  c.uuid = uuid;
  c.properties = kCharacteristicPropertyNotify;
  return c;
}

void deviceLater(double seconds, std::function<void()> work) {
  if (seconds > 0)
    RunLoop::main().postAfter(seconds, std::move(work));
  else
    RunLoop::main().post(std::move(work));
}

}  // namespace

void addDeviceInformation(SimulatedPeripheral::Builder& builder,
                          const std::string& manufacturer,
                          const std::string& model) {
  builder.service(ble::kDeviceInformationService)
      .characteristic(readable(ble::kManufacturerName, text(manufacturer)))
      .characteristic(readable(ble::kModelNumber, text(model)))
      .characteristic(readable(ble::kHardwareRevision, text("1.0")))
      .characteristic(readable(ble::kFirmwareRevision, text("2.3.1")))
      .characteristic(readable(ble::kSoftwareRevision, text("2.3")));
}

void addBattery(SimulatedPeripheral::Builder& builder, std::uint8_t level) {
  auto c = readable(ble::kBatteryLevel, {level});
  c.properties |= kCharacteristicPropertyNotify;
  builder.service(ble::kBatteryService).characteristic(c);
}

// SimulatedSensor

SimulatedSensor::~SimulatedSensor() {
  // The timer's callback holds a bare this, so it must stop before the object goes away. The
  // pointer is null if attach() never ran.
  if (timer_)
    timer_->invalidate();
}

void SimulatedSensor::attach(std::shared_ptr<SimulatedPeripheral> peripheral,
                             BluetoothUUID service,
                             BluetoothUUID measurement) {
  peripheral_ = std::move(peripheral);
  service_ = service;
  measurement_ = measurement;
  // Started last, because tick() uses the peripheral without a null check.
  timer_ = RunLoop::main().scheduleTimer(1.0, true, [this](Timer&) { tick(); });
}

void SimulatedSensor::setWandering(bool on, std::uint32_t seed) {
  wandering_ = on;
  random_.seed(seed);
}

// Moves the value by at most step either way, then clamps it. A value set outside the range jumps
// to the nearest bound: a heart rate of 60 becomes 95 on the first tick when wandering without a
// motion feed.
double SimulatedSensor::drift(double value, double step, double low, double high) {
  std::uniform_real_distribution<double> d(-step, step);
  return std::clamp(value + d(random_), low, high);
}

void SimulatedSensor::tick() {
  if (wandering_)
    wander(random_);
  if (motion_) {
    const double speed = motion_();
    // Negative, infinite and NaN speeds count as standing still, which keeps them out of the
    // running totals and the integer rounding in measure().
    follow(std::isfinite(speed) ? std::max(0.0, speed) : 0.0);
  }
  // Measurements run on even when nobody listens, like the real sensors' counters.
  auto value = measure(1.0);
  if (peripheral_->isSubscribed(service_, measurement_))
    peripheral_->notify(service_, measurement_, value);
}

// Heart-rate strap

std::unique_ptr<SimulatedHeartRateStrap> SimulatedHeartRateStrap::create(Options options) {
  std::unique_ptr<SimulatedHeartRateStrap> strap(new SimulatedHeartRateStrap());
  strap->options_ = options;
  AdvertisementData adv;
  adv.serviceUUIDs = {ble::kHeartRateService};
  adv.txPowerLevel = 0;
  SimulatedPeripheral::Builder b;
  b.name(options.name).advertisement(adv).rssi(-58);
  b.service(ble::kHeartRateService)
      .characteristic(notifying(ble::kHeartRateMeasurement))
      .characteristic(readable(ble::kBodySensorLocation, {1}));  // chest
  addDeviceInformation(b, options.manufacturer, "HRM-1");
  addBattery(b, 87);
  strap->attach(b.build(), ble::kHeartRateService, ble::kHeartRateMeasurement);
  return strap;
}

BluetoothBytes SimulatedHeartRateStrap::measure(double seconds) {
  int bpm = static_cast<int>(std::lround(bpm_));
  std::uint8_t flags = 0x06;  // contact supported and detected
  if (options_.sixteenBit)
    flags |= 0x01;
  std::vector<std::uint16_t> rr;
  if (bpm > 0) {
    // Fractions of a beat carry over, so the count stays right over time. At 90 bpm each second
    // adds 1.5: the first call sends one interval and keeps 0.5, the next sends two. Each interval
    // is 60 / 90 s in units of 1/1024 s, which rounds to 683.
    beatDebt_ += bpm_ / 60.0 * seconds;
    while (beatDebt_ >= 1.0) {
      rr.push_back(static_cast<std::uint16_t>(std::lround(1024.0 * 60.0 / bpm_)));
      beatDebt_ -= 1.0;
    }
  }
  // A receiver finds the fields from the flags, so this bit is set only when intervals follow.
  // Beats are used up above even with intervals switched off, so none pile up.
  if (options_.rrIntervals && !rr.empty())
    flags |= 0x10;
  BluetoothBytes out{flags};
  if (options_.sixteenBit)
    putU16(out, static_cast<std::uint32_t>(bpm));
  else
    out.push_back(static_cast<std::uint8_t>(std::clamp(bpm, 0, 255)));
  if (flags & 0x10)
    for (auto v : rr)
      putU16(out, v);
  return out;
}

void SimulatedHeartRateStrap::wander(std::mt19937&) {
  // With a feed the floor drops to 55; at 95 it would keep pushing up the 65 bpm that follow()
  // settles at when standing.
  bpm_ = drift(bpm_, 2.0, followsMotion() ? 55 : 95, 175);
}

// At 120 bpm and 3 m/s the target is 125, so the first second adds 0.5.
void SimulatedHeartRateStrap::follow(double metresPerSecond) {
  // The heart takes a while to settle at a new effort: a tenth of the way each second.
  bpm_ += (simulatedHeartRateForSpeed(metresPerSecond) - bpm_) * 0.1;
}

double simulatedHeartRateForSpeed(double metresPerSecond) {
  return std::min(185.0, 65.0 + 20.0 * metresPerSecond);
}

// Gives 110 at 1 m/s and 174 at 3 m/s, with the cap of 195 reached at about 5.6 m/s.
double simulatedRunningCadence(double metresPerSecond) {
  if (metresPerSecond < 0.3)
    return 0;
  // Walking steps below 2 m/s, running ones above.
  if (metresPerSecond < 2.0)
    return 100.0 + 10.0 * metresPerSecond;
  return std::min(195.0, 150.0 + 8.0 * metresPerSecond);
}

// Gives 87 at 8 m/s and reaches the cap of 100 at 11.25 m/s.
double simulatedPedallingCadence(double metresPerSecond) {
  if (metresPerSecond < 0.3)
    return 0;
  return std::clamp(55.0 + 4.0 * metresPerSecond, 55.0, 100.0);
}

// Bike sensor

std::unique_ptr<SimulatedBikeSensor> SimulatedBikeSensor::create(std::string name) {
  std::unique_ptr<SimulatedBikeSensor> bike(new SimulatedBikeSensor());
  AdvertisementData adv;
  adv.serviceUUIDs = {ble::kCyclingSpeedAndCadenceService};
  SimulatedPeripheral::Builder b;
  b.name(name).advertisement(adv).rssi(-66);
  b.service(ble::kCyclingSpeedAndCadenceService)
      .characteristic(notifying(ble::kCSCMeasurement))
      .characteristic(readable(ble::kCSCFeature, {0x03, 0x00}));  // wheel and crank data
  addDeviceInformation(b, "Kestravon", "CSC-2");
  addBattery(b, 64);
  bike->attach(b.build(), ble::kCyclingSpeedAndCadenceService, ble::kCSCMeasurement);
  return bike;
}

void SimulatedBikeSensor::setCounters(std::uint32_t wheel,
                                      std::uint16_t wheelTime,
                                      std::uint16_t crank,
                                      std::uint16_t crankTime) {
  wheelBase_ = wheel;
  wheelTimeBase_ = wheelTime;
  crankBase_ = crank;
  crankTimeBase_ = crankTime;
  // measure() adds these running totals to the bases, so they restart at zero to make counting
  // begin exactly at the values given.
  wheel_ = crank_ = wheelTime_ = crankTime_ = now_ = 0;
}

BluetoothBytes SimulatedBikeSensor::measure(double seconds) {
  // Adds this interval's turns and, if a whole one was completed, works back to the moment it
  // ended. At 90 rpm from zero, revs becomes 1.5, so the last whole turn ended 0.5 / 1.5 s before
  // the interval did, at 0.667 s, which is sent as 683. Without a whole turn the old time stays,
  // so count and time repeat together.
  auto advance = [&](double& revs, double& lastTime, double perSecond) {
    double before = std::floor(revs);
    revs += perSecond * seconds;
    double whole = std::floor(revs);
    if (whole > before && perSecond > 0)
      lastTime = now_ + seconds - (revs - whole) / perSecond;
  };
  advance(wheel_, wheelTime_, speed_ / kWheelCircumference);
  advance(crank_, crankTime_, cadence_ / 60.0);
  // Advanced after both calls, since wheel and crank measure from the start of the same interval.
  now_ += seconds;
  BluetoothBytes out{0x03};
  // fmod brings the double into 32-bit range, because casting a larger one is undefined. The
  // unsigned sum then wraps by itself: a base of 4294967295 plus one turn gives 0.
  putU32(out, wheelBase_ + static_cast<std::uint32_t>(std::fmod(std::floor(wheel_), 4294967296.0)));
  // Times count 1/1024 s in 16 bits, so they wrap every 64 seconds.
  putU16(out,
         (wheelTimeBase_ + static_cast<std::uint32_t>(std::lround(wheelTime_ * 1024))) & 0xFFFF);
  putU16(out, (crankBase_ + static_cast<std::uint32_t>(std::floor(crank_))) & 0xFFFF);
  putU16(out,
         (crankTimeBase_ + static_cast<std::uint32_t>(std::lround(crankTime_ * 1024))) & 0xFFFF);
  return out;
}

void SimulatedBikeSensor::wander(std::mt19937&) {
  if (followsMotion())
    return;
  speed_ = drift(speed_, 0.3, 4.0, 12.0);
  cadence_ = drift(cadence_, 2.0, 60.0, 100.0);
}

void SimulatedBikeSensor::follow(double metresPerSecond) {
  speed_ = metresPerSecond;
  cadence_ = simulatedPedallingCadence(metresPerSecond);
}

// Foot pod

std::unique_ptr<SimulatedFootPod> SimulatedFootPod::create(std::string name) {
  std::unique_ptr<SimulatedFootPod> pod(new SimulatedFootPod());
  AdvertisementData adv;
  adv.serviceUUIDs = {ble::kRunningSpeedAndCadenceService};
  SimulatedPeripheral::Builder b;
  b.name(name).advertisement(adv).rssi(-70);
  b.service(ble::kRunningSpeedAndCadenceService)
      .characteristic(notifying(ble::kRSCMeasurement))
      // Stride length, total distance, and the walking-or-running status its values carry.
      .characteristic(readable(ble::kRSCFeature, {0x07, 0x00}));
  addDeviceInformation(b, "Kestravon", "RSC-1");
  addBattery(b, 91);
  pod->attach(b.build(), ble::kRunningSpeedAndCadenceService, ble::kRSCMeasurement);
  return pod;
}

void SimulatedFootPod::follow(double metresPerSecond) {
  speed_ = metresPerSecond;
  cadence_ = static_cast<int>(std::lround(simulatedRunningCadence(metresPerSecond)));
}

BluetoothBytes SimulatedFootPod::measure(double seconds) {
  distance_ += speed_ * seconds;
  std::uint8_t flags = 0x03;
  if (speed_ > 2.5)
    flags |= 0x04;  // running
  BluetoothBytes out{flags};
  putU16(out, static_cast<std::uint32_t>(std::lround(speed_ * 256)));
  out.push_back(static_cast<std::uint8_t>(std::clamp(cadence_, 0, 255)));
  // Speed divided by steps per second: 3 m/s at 170 a minute is about 1.06 m, sent as 106. Zero
  // cadence gives zero length instead of a division by zero.
  double strideLength = cadence_ > 0 ? speed_ / (cadence_ / 60.0) : 0;
  putU16(out, static_cast<std::uint32_t>(std::lround(strideLength * 100)));
  putU32(out, static_cast<std::uint32_t>(std::lround(distance_ * 10)));
  return out;
}

// Tracker

std::shared_ptr<SimulatedTracker> SimulatedTracker::create(Options options) {
  std::shared_ptr<SimulatedTracker> tracker(new SimulatedTracker());
  tracker->options_ = options;
  AdvertisementData adv;
  adv.serviceUUIDs = {ble::kTrackerService};
  // Eight bytes: the bound flag, a zero and the six id bytes.
  BluetoothBytes manufacturer{static_cast<std::uint8_t>(options.bound ? 1 : 0), 0x00};
  manufacturer.insert(manufacturer.end(), options.hardwareId.begin(), options.hardwareId.end());
  adv.manufacturerData = manufacturer;
  SimulatedPeripheral::Builder b;
  b.name(options.name).advertisement(adv).rssi(-55);
  SimulatedPeripheral::Characteristic write;
  write.uuid = ble::kTrackerWrite;
  write.properties = kCharacteristicPropertyWriteWithoutResponse;
  // The tracker owns the peripheral that keeps this handler, so a strong pointer here would form a
  // cycle and neither would be freed.
  std::weak_ptr<SimulatedTracker> weak = tracker;
  write.onWrite = [weak](const BluetoothBytes& packet, bool) -> Status {
    auto t = weak.lock();
    return t ? t->received(packet) : Status();
  };
  b.service(ble::kTrackerService)
      .characteristic(write)
      .characteristic(notifying(ble::kTrackerNotify));
  addDeviceInformation(b, "Kestravon", "Tracker T1");
  addBattery(b, 72);
  tracker->peripheral_ = b.build();
  return tracker;
}

// The order of the tests matters: an answer to our pause, then a late acknowledgement, then
// request data. Frame errors are only recorded in frameErrors_; the returned Status does not carry
// them.
Status SimulatedTracker::received(const BluetoothBytes& packet) {
  if (waitingForPeer_) {
    // The app's pause packet after our 50th: its content does not matter.
    waitingForPeer_ = false;
    // The bare this may outlive the tracker, so the weak flag is checked before it is used.
    deviceLater(options_.packetInterval, [weak = std::weak_ptr<bool>(alive_), this] {
      if (auto a = weak.lock(); a && *a)
        sendNext();
    });
    return {};
  }
  bool zeros = std::all_of(packet.begin(), packet.end(), [](auto b) { return b == 0; });
  // Left to the assembler, an all-zero packet would read as a message of length 0 and reach the
  // responder as an empty request. Inside a message zeros can be real data, hence the isIdle()
  // test.
  if (swallowAcknowledgement_ && assembler_.isIdle() && zeros) {
    swallowAcknowledgement_ = false;
    return {};
  }
  auto step = assembler_.add(packet);
  if (step.error) {
    frameErrors_.push_back(*step.error);
    return {};
  }
  // Bypasses the outgoing queue and goes before the responder is called, so the acknowledgement
  // precedes any reply.
  if (step.acknowledge)
    peripheral_->notify(ble::kTrackerService, ble::kTrackerNotify, trackerAcknowledgementPacket());
  if (step.message) {
    if (!responder_) {
      std::fprintf(stderr, "Simulated tracker: a message of %zu bytes and nobody to answer it\n",
                   step.message->size());
      return {};
    }
    std::weak_ptr<bool> weak = alive_;
    responder_(*step.message, [weak, this](const BluetoothBytes& reply) {
      if (auto a = weak.lock(); a && *a)
        send(reply);
    });
  }
  return {};
}

void SimulatedTracker::send(const BluetoothBytes& payload) {
  auto packets = trackerPackets(payload);
  if (!packets.ok()) {
    std::fprintf(stderr, "Simulated tracker: %s\n", packets.error().localizedDescription().c_str());
    return;
  }
  // These counts mark the message boundaries in the flat packet queue. None is 0, as even an empty
  // payload makes one packet.
  messageSizes_.push_back(packets->size());
  for (auto& p : *packets)
    outgoing_.push_back(std::move(p));
  // One chain of sendNext() calls serves the whole queue. It stays marked as sending during a
  // pause, so a message added then just waits its turn.
  if (!sending_) {
    sending_ = true;
    deviceLater(0, [weak = std::weak_ptr<bool>(alive_), this] {
      if (auto a = weak.lock(); a && *a)
        sendNext();
    });
  }
}

// Notifies one packet and schedules the next call. A 120-packet message pauses after packets 50
// and 100 until received() restarts the chain; a 50-packet one never pauses but sets the swallow
// flag for the acknowledgement still to come.
void SimulatedTracker::sendNext() {
  if (waitingForPeer_)
    return;
  if (outgoing_.empty()) {
    sending_ = false;
    return;
  }
  auto packet = std::move(outgoing_.front());
  outgoing_.pop_front();
  peripheral_->notify(ble::kTrackerService, ble::kTrackerNotify, packet);
  ++sentInMessage_;
  size_t total = messageSizes_.front();
  if (sentInMessage_ == total) {
    messageSizes_.pop_front();
    sentInMessage_ = 0;
    // The app acknowledges our 50th packet also when it was the last one.
    if (total % kTrackerPacketsPerAcknowledgement == 0)
      swallowAcknowledgement_ = true;
  } else if (sentInMessage_ % kTrackerPacketsPerAcknowledgement == 0) {
    waitingForPeer_ = true;
    return;
  }
  // Also scheduled after the last packet; that extra call finds the queue empty and clears
  // sending_.
  deviceLater(options_.packetInterval, [weak = std::weak_ptr<bool>(alive_), this] {
    if (auto a = weak.lock(); a && *a)
      sendNext();
  });
}

}  // namespace platform
