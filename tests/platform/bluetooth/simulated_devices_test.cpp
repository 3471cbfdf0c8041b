/*
 * Runs simulated Bluetooth devices against the central-side API and checks what a client receives,
 * in virtual time. Two delegates play the app: one exchanges framed messages with a tracker, the
 * other subscribes to a sensor's measurements and can read its features. Both move forward by
 * callbacks, from scan to connection, services, characteristics and subscription, with each
 * callback asking for the next step. Tests put a device on the rig, set the delegate's weak self
 * pointer, create a central and pump the clock before looking at the results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "platform/bluetooth/central_manager.h"
#include "platform/bluetooth/simulated_devices.h"
#include "platform/bluetooth/tracker_framing.h"
#include "platform/foundation/clock.h"
#include "tests/platform/bluetooth/bluetooth_rig.h"

namespace platform::test {
namespace {

// The app's side of the tracker link, kept minimal: framed writes with the
// pause after every 50th packet, framed reads with the acknowledgement rule.
class TrackerClient : public CentralManagerDelegate, public PeripheralDelegate {
 public:
  // Start of the callback chain. Scanning waits for the powered-on state, and the service filter
  // keeps other devices out.
  void centralManagerDidUpdateState(CentralManager& c) override {
    if (c.state() == CentralManagerState::kPoweredOn)
      c.scanForPeripheralsWithServices({ble::kTrackerService}, false);
  }
  void centralManagerDidDiscoverPeripheral(CentralManager& c,
                                           const std::shared_ptr<Peripheral>& p,
                                           const AdvertisementData& adv,
                                           int) override {
    advertisement = adv;
    // Holding the shared pointer keeps the peripheral for later writes. The scan stops at the
    // first tracker found, so a second one would not replace it.
    peripheral = p;
    c.stopScan();
    p->setDelegate(self);
    c.connectPeripheral(p);
  }
  void centralManagerDidConnectPeripheral(CentralManager&,
                                          const std::shared_ptr<Peripheral>& p) override {
    p->discoverServices({ble::kTrackerService});
  }
  void peripheralDidDiscoverServices(Peripheral& p, const std::optional<Error>&) override {
    // at(0) relies on the tracker service having been found; with no services it throws.
    p.discoverCharacteristics({}, p.services().at(0));
  }
  void peripheralDidDiscoverCharacteristicsForService(Peripheral& p,
                                                      const std::shared_ptr<BluetoothService>& s,
                                                      const std::optional<Error>&) override {
    // Both characteristics are stored before subscribing, because replies and acknowledgements go
    // out through write as soon as packets come in.
    for (auto& c : s->characteristics()) {
      if (c->UUID() == ble::kTrackerWrite)
        write = c;
      if (c->UUID() == ble::kTrackerNotify)
        notify = c;
    }
    p.setNotifyValue(true, notify);
  }
  void peripheralDidUpdateNotificationStateForCharacteristic(
      Peripheral&,
      const std::shared_ptr<BluetoothCharacteristic>&,
      const std::optional<Error>& e) override {
    // Tests assert this before calling send(), as it proves that the whole chain up to the
    // subscription has finished.
    ready = !e;
  }
  void peripheralDidUpdateValueForCharacteristic(Peripheral& p,
                                                 const std::shared_ptr<BluetoothCharacteristic>& c,
                                                 const std::optional<Error>&) override {
    const auto& packet = c->value();
    // While a send is paused, any incoming packet counts as the tracker's acknowledgement,
    // whatever its bytes. pausedAt is cleared before resuming because sendFrom may set it again at
    // the next boundary.
    if (pausedAt) {
      pausedAt.reset();
      sendFrom(nextPacket);
      return;
    }
    bool zeros = std::all_of(packet.begin(), packet.end(), [](auto b) { return b == 0; });
    // A message whose last packet fills a batch is acknowledged with no pause pending. That one
    // all-zero packet is dropped here, or the assembler would take it for the start of a reply.
    // The idle check keeps zeros inside a reply from being dropped.
    if (swallow && zeros && assembler.isIdle()) {
      swallow = false;
      return;
    }
    auto step = assembler.add(packet);
    // One packet can call for an acknowledgement and also complete a message, so both parts of
    // step are looked at.
    if (step.acknowledge)
      p.writeValue(trackerAcknowledgementPacket(), write,
                   CharacteristicWriteType::kWithoutResponse);
    if (step.message)
      replies.push_back(*step.message);
  }

  // Begin a message after the previous one is sent and answered: outgoing, pausedAt and nextPacket
  // describe a single transfer. The payload must be one trackerPackets can frame, since its result
  // is dereferenced directly.
  void send(const BluetoothBytes& payload) {
    outgoing = *trackerPackets(payload);
    // With 50 packets to a batch, 100 packets set swallow and 120 do not.
    swallow = outgoing.size() % kTrackerPacketsPerAcknowledgement == 0;
    sendFrom(0);
  }
  // Sends until the message ends or a batch is full with more to come. For 120 packets it pauses
  // after 50 and 100, then sends the last 20. For exactly 100 it pauses once, after 50, because
  // the end of the message needs no resuming.
  void sendFrom(size_t i) {
    for (; i < outgoing.size(); ++i) {
      peripheral->writeValue(outgoing[i], write, CharacteristicWriteType::kWithoutResponse);
      if ((i + 1) % kTrackerPacketsPerAcknowledgement == 0 && i + 1 < outgoing.size()) {
        pausedAt = i + 1;
        nextPacket = i + 1;
        return;
      }
    }
  }

  // Weak, because a shared pointer to itself would keep the client alive forever. A test must set
  // it before pumping, as it is what setDelegate receives.
  std::weak_ptr<TrackerClient> self;
  AdvertisementData advertisement;
  std::shared_ptr<Peripheral> peripheral;
  std::shared_ptr<BluetoothCharacteristic> write, notify;
  bool ready = false;
  std::vector<BluetoothBytes> outgoing;
  // Its presence is the waiting flag; nextPacket keeps the position after the flag is cleared.
  std::optional<size_t> pausedAt;
  size_t nextPacket = 0;
  bool swallow = false;
  // Keeps the partial reply between packets, so packets must reach it in order and without
  // acknowledgements mixed in.
  TrackerFrameAssembler assembler;
  std::vector<BluetoothBytes> replies;
};

class SimulatedDevices : public ::testing::Test {
 protected:
  // Ends because pumping moves the virtual clock on, so no real waiting is involved. The last
  // runUntilIdle handles work that is already due when the time is up.
  void pumpFor(double seconds) {
    double end = Clock::current().monotonic() + seconds;
    while (Clock::current().monotonic() < end)
      rig_->pump(0.05);
    RunLoop::main().runUntilIdle();
  }
  // Declared before rig_ so that the virtual clock is in place when the rig is built and is still
  // there when the rig is destroyed.
  ScopedVirtualClock clock_;
  std::unique_ptr<BluetoothRig> rig_ = makeSimulatedRig();
};

TEST_F(SimulatedDevices, TrackerCarriesFramedMessagesBothWays) {
  SimulatedTracker::Options options;
  options.bound = true;
  auto tracker = SimulatedTracker::create(options);
  rig_->add(tracker->peripheral());
  std::vector<size_t> requests;
  // The responder answers with the request reversed.
  tracker->setResponder([&](const BluetoothBytes& payload, const SimulatedTracker::Reply& reply) {
    requests.push_back(payload.size());
    reply(BluetoothBytes(payload.rbegin(), payload.rend()));
  });
  auto client = std::make_shared<TrackerClient>();
  client->self = client;
  auto central = CentralManager::create(client);
  pumpFor(2);
  ASSERT_TRUE(client->ready);
  EXPECT_EQ(hex(*client->advertisement.manufacturerData), "0100a1b2c3d4e5f6");

  // Each reply is as long as its request, so one size exercises both directions. The size 0 must
  // still produce a reply, and the pairs 18/19 and 998/999 differ by a single byte.
  for (size_t n : {0, 18, 19, 998, 999, 2600}) {
    SCOPED_TRACE(n);
    BluetoothBytes payload(n);
    // 13 is odd, so the pattern repeats only after 256 bytes (5, 18, 31 and so on), and a lost or
    // swapped packet changes the result.
    for (size_t i = 0; i < n; ++i)
      payload[i] = static_cast<std::uint8_t>(i * 13 + 5);
    // Emptied each round so that the size check below counts this round's replies alone.
    client->replies.clear();
    client->send(payload);
    pumpFor(2);
    ASSERT_EQ(client->replies.size(), 1u);
    EXPECT_EQ(client->replies[0], BluetoothBytes(payload.rbegin(), payload.rend()));
    EXPECT_TRUE(tracker->frameErrors().empty());
  }
  // Shows that each request reached the responder once, whole and in order.
  EXPECT_EQ(requests, (std::vector<size_t>{0, 18, 19, 998, 999, 2600}));
}

TEST_F(SimulatedDevices, TrackerLogsMalformedFramesAndKeepsServing) {
  auto tracker = SimulatedTracker::create({});
  rig_->add(tracker->peripheral());
  int answered = 0;
  tracker->setResponder([&](const BluetoothBytes&, const SimulatedTracker::Reply& reply) {
    ++answered;
    reply({0x01});
  });
  auto client = std::make_shared<TrackerClient>();
  client->self = client;
  auto central = CentralManager::create(client);
  pumpFor(2);
  ASSERT_TRUE(client->ready);
  // Written straight to the characteristic, past the client's framing, so the tracker sees a
  // malformed packet.
  client->peripheral->writeValue({0x07}, client->write, CharacteristicWriteType::kWithoutResponse);
  pumpFor(1);
  ASSERT_EQ(tracker->frameErrors().size(), 1u);
  client->send({0x42});
  pumpFor(1);
  // One answer for two writes: the malformed packet did not reach the responder, and the valid
  // message after it did.
  EXPECT_EQ(answered, 1);
  ASSERT_EQ(client->replies.size(), 1u);
}

// Subscribes to one measurement and collects its notifications. Set self, service and measurement
// before the central is pumped, because the callbacks read them.
struct Notifications : PeripheralDelegate, CentralManagerDelegate {
  BluetoothUUID service, measurement;
  std::optional<BluetoothUUID> feature;  // read once, when given
  std::optional<BluetoothBytes> featureValue;
  std::vector<BluetoothBytes> values;
  std::shared_ptr<Peripheral> peripheral;
  std::weak_ptr<Notifications> self;
  void centralManagerDidUpdateState(CentralManager& c) override {
    c.scanForPeripheralsWithServices({service});
  }
  void centralManagerDidDiscoverPeripheral(CentralManager& c,
                                           const std::shared_ptr<Peripheral>& p,
                                           const AdvertisementData&,
                                           int) override {
    // The scan is left running, so more discoveries can arrive; the first peripheral is kept and
    // later ones are ignored.
    if (peripheral)
      return;
    peripheral = p;
    p->setDelegate(self);
    c.connectPeripheral(p);
  }
  void centralManagerDidConnectPeripheral(CentralManager&,
                                          const std::shared_ptr<Peripheral>& p) override {
    p->discoverServices({service});
  }
  void peripheralDidDiscoverServices(Peripheral& p, const std::optional<Error>&) override {
    std::vector<BluetoothUUID> wanted{measurement};
    if (feature)
      wanted.push_back(*feature);
    p.discoverCharacteristics(wanted, p.services().at(0));
  }
  void peripheralDidDiscoverCharacteristicsForService(Peripheral& p,
                                                      const std::shared_ptr<BluetoothService>& s,
                                                      const std::optional<Error>&) override {
    // The subscription and the feature read both answer through the value callback below, which
    // tells them apart by UUID.
    for (auto& c : s->characteristics()) {
      if (c->UUID() == measurement)
        p.setNotifyValue(true, c);
      else if (feature && c->UUID() == *feature)
        p.readValueForCharacteristic(c);
    }
  }
  void peripheralDidUpdateValueForCharacteristic(Peripheral&,
                                                 const std::shared_ptr<BluetoothCharacteristic>& c,
                                                 const std::optional<Error>&) override {
    if (feature && c->UUID() == *feature)
      featureValue = c->value();
    else
      values.push_back(c->value());
  }
};

TEST_F(SimulatedDevices, SensorsNotifyOnceASecondInTheirProfileFormat) {
  SimulatedHeartRateStrap::Options hrOptions;
  hrOptions.sixteenBit = true;
  auto strap = SimulatedHeartRateStrap::create(hrOptions);
  strap->setHeartRate(120);  // two beats a second, RR 512/1024 s
  auto bike = SimulatedBikeSensor::create();
  bike->setSpeed(SimulatedBikeSensor::kWheelCircumference * 2);  // two wheel turns a second
  // 60 a minute is one crank turn a second, the difference checked at the end.
  bike->setCadence(60);
  rig_->add(strap->peripheral());
  rig_->add(bike->peripheral());

  auto hr = std::make_shared<Notifications>();
  hr->self = hr;
  hr->service = ble::kHeartRateService;
  hr->measurement = ble::kHeartRateMeasurement;
  auto csc = std::make_shared<Notifications>();
  csc->self = csc;
  csc->service = ble::kCyclingSpeedAndCadenceService;
  csc->measurement = ble::kCSCMeasurement;
  auto c1 = CentralManager::create(hr);
  auto c2 = CentralManager::create(csc);
  // Long enough to connect and receive two notifications from each sensor; the cycling checks need
  // a pair.
  pumpFor(3.5);
  ASSERT_GE(hr->values.size(), 2u);
  // flags 16-bit | contact | RR; 120 bpm; two RR intervals of 512.
  EXPECT_EQ(hex(hr->values.back()), "17780000020002");
  ASSERT_GE(csc->values.size(), 2u);
  // The counters are running totals, so the checks compare two neighbouring notifications, one
  // second apart, instead of absolute values.
  auto& a = csc->values[csc->values.size() - 2];
  auto& b = csc->values.back();
  ASSERT_EQ(b.size(), 11u);
  EXPECT_EQ(b[0], 0x03);
  // Little-endian: bytes 02 01 00 00 give 258. The top byte is widened to unsigned before the
  // shift so that a value of 0x80 or more does not run into the sign bit of an int.
  auto u32 = [](const BluetoothBytes& v, size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<std::uint32_t>(v[at + 3]) << 24;
  };
  auto u16 = [](const BluetoothBytes& v, size_t at) { return v[at] | v[at + 1] << 8; };
  EXPECT_EQ(u32(b, 1) - u32(a, 1), 2u);
  // Event times count 1/1024 s in 16 bits and wrap about every 64 s. The mask keeps the difference
  // right across a wrap: from 0xFE00 to 0x0200 is still 1024.
  EXPECT_EQ((u16(b, 5) - u16(a, 5)) & 0xFFFF, 1024);
  EXPECT_EQ(u16(b, 7) - u16(a, 7), 1);
}

// The bytes as a sensor sends them, pinned: the 8-bit heart rate (with and without RR
// intervals, and clamped) and the foot pod's measurement and features.
TEST_F(SimulatedDevices, EightBitHeartRateAndFootPodBytes) {
  // One byte holds the rate here: 131 is 0x83, and 300 does not fit, so it is expected as 0xff, or
  // 255.
  const struct {
    const char* what;
    bool rr;
    int bpm;
    const char* bytes;
  } rates[] = {
      {"with RR", true, 120, "167800020002"},  // contact | RR; 120; two RR of 512/1024 s
      {"without RR", false, 131, "0683"},
      {"above 255", false, 300, "06ff"},
  };
  for (const auto& r : rates) {
    SimulatedHeartRateStrap::Options options;
    options.rrIntervals = r.rr;
    options.name = r.what;
    auto strap = SimulatedHeartRateStrap::create(options);
    strap->setHeartRate(r.bpm);
    rig_->add(strap->peripheral());
    auto hr = std::make_shared<Notifications>();
    hr->self = hr;
    hr->service = ble::kHeartRateService;
    hr->measurement = ble::kHeartRateMeasurement;
    auto central = CentralManager::create(hr);
    pumpFor(2.5);
    ASSERT_FALSE(hr->values.empty()) << r.what;
    EXPECT_EQ(hex(hr->values.back()), r.bytes) << r.what;
    // The straps share one service UUID, so the central and the strap are both removed before the
    // next round; otherwise the next client could connect to the old strap. The short pump lets
    // the removal take effect.
    central.reset();
    rig_->radio().remove(strap->peripheral());
    pumpFor(0.5);
  }

  auto pod = SimulatedFootPod::create();
  pod->setSpeed(3.0);
  pod->setCadence(170);
  rig_->add(pod->peripheral());
  auto rsc = std::make_shared<Notifications>();
  rsc->self = rsc;
  rsc->service = ble::kRunningSpeedAndCadenceService;
  rsc->measurement = ble::kRSCMeasurement;
  // Setting this makes the client read the feature characteristic as well as subscribe.
  rsc->feature = ble::kRSCFeature;
  auto central = CentralManager::create(rsc);
  pumpFor(2.5);
  // Stride length, total distance, and the running status the measurements then set.
  ASSERT_TRUE(rsc->featureValue);
  EXPECT_EQ(hex(*rsc->featureValue), "0700");
  ASSERT_GE(rsc->values.size(), 2u);
  // Running | total | stride; 3 m/s in 1/256; 170 per minute; stride 1.06 m; 3 m more a second.
  const auto& a = rsc->values[rsc->values.size() - 2];
  const auto& b = rsc->values.back();
  // The first six bytes stay constant at a steady speed, while the total distance after them
  // grows. 3 m/s is 768/256, sent low byte first as 00 03; 170 is 0xaa; 3 * 60 / 170 is about 1.06
  // m, or 106 cm, 0x6a.
  EXPECT_EQ(hex(BluetoothBytes(b.begin(), b.begin() + 6)), "070003aa6a00");
  ASSERT_EQ(b.size(), 10u);
  auto u32 = [](const BluetoothBytes& v, size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<std::uint32_t>(v[at + 3]) << 24;
  };
  // Total distance is in tenths of a metre, so 3 m in a second adds 30.
  EXPECT_EQ(u32(b, 6) - u32(a, 6), 30u);
  // Walking pace: no running bit.
  pod->setSpeed(1.5);
  // More than one notification period, so the last value was measured after the speed changed.
  pumpFor(1.5);
  EXPECT_EQ(rsc->values.back()[0], 0x03);
}

// With a motion feed the sensors follow the athlete: the wheel and the foot pod count the way
// the feed's speeds make, cadence stops when the athlete stands, and the heart rate climbs with
// the effort and comes down after it. Wandering leaves the followed speed alone.
TEST_F(SimulatedDevices, SensorsFollowTheAthletesMotion) {
  // Walking 20 s, running 60 s, standing 30 s.
  const double start = Clock::current().monotonic();
  // Time is taken from the virtual clock, and start is captured by value, so the sensors sharing
  // this feed see the same speed at the same moment.
  auto speedNow = [start] {
    const double t = Clock::current().monotonic() - start;
    return t < 20 ? 1.5 : t < 80 ? 4.0 : 0.0;
  };
  auto bike = SimulatedBikeSensor::create();
  bike->setWandering(true, 3);
  bike->setMotionFeed(speedNow);
  auto pod = SimulatedFootPod::create();
  pod->setMotionFeed(speedNow);
  auto strap = SimulatedHeartRateStrap::create({});
  // The strap is not put on the rig; its rate is read from the object directly, so it needs no
  // central.
  strap->setMotionFeed(speedNow);
  rig_->add(bike->peripheral());
  rig_->add(pod->peripheral());
  auto csc = std::make_shared<Notifications>();
  csc->self = csc;
  csc->service = ble::kCyclingSpeedAndCadenceService;
  csc->measurement = ble::kCSCMeasurement;
  auto rsc = std::make_shared<Notifications>();
  rsc->self = rsc;
  rsc->service = ble::kRunningSpeedAndCadenceService;
  rsc->measurement = ble::kRSCMeasurement;
  auto c1 = CentralManager::create(csc);
  auto c2 = CentralManager::create(rsc);
  // The pumps stop at about 15, 75 and 110 s. The first two fall 5 s before a change of pace, and
  // the last comes 30 s after the athlete stops, which leaves the heart rate time to fall.
  pumpFor(15);
  EXPECT_EQ(bike->speed(), 1.5);
  EXPECT_GT(bike->cadence(), 0);
  EXPECT_GT(pod->cadence(), 100);
  const int walkingRate = strap->heartRate();
  EXPECT_LT(walkingRate, 110);
  pumpFor(60);
  EXPECT_EQ(bike->speed(), 4.0);
  EXPECT_GT(pod->cadence(), 170);
  const int runningRate = strap->heartRate();
  // Compared with the walking rate, not with a fixed number, so the test pins the rise and not the
  // exact curve.
  EXPECT_GT(runningRate, walkingRate + 30);
  pumpFor(35);
  EXPECT_EQ(bike->speed(), 0.0);
  EXPECT_EQ(bike->cadence(), 0.0);
  EXPECT_EQ(pod->cadence(), 0);
  EXPECT_LT(strap->heartRate(), runningRate - 40);

  // 20 s at 1.5 m/s and 60 s at 4 m/s: 270 m, within a wheel turn and a tick.
  auto u32 = [](const BluetoothBytes& v, size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<std::uint32_t>(v[at + 3]) << 24;
  };
  ASSERT_FALSE(csc->values.empty());
  ASSERT_FALSE(rsc->values.empty());
  // The sensors report totals, so the last notification alone covers the whole run. Wheel turns
  // begin at byte 1, right after the flags; the foot pod's distance begins at byte 6, after flags,
  // speed, cadence and stride.
  const double wheel = u32(csc->values.back(), 1) * SimulatedBikeSensor::kWheelCircumference;
  // Holds metres covered, converted from tenths, not a pace.
  const double pace = u32(rsc->values.back(), 6) / 10.0;
  EXPECT_NEAR(wheel, 270.0, 6.0);
  EXPECT_NEAR(pace, 270.0, 6.0);
}

}  // namespace
}  // namespace platform::test
