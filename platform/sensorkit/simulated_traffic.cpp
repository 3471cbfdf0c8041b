/*
 * Exercises two independent paths over the sensor and Bluetooth code and logs what comes back. On
 * the kit path, a state change with Bluetooth LE enabled requests two connections, and their
 * readings are logged and counted as they arrive. On the tracker path, a separate central scans,
 * connects, discovers the service and its characteristics and subscribes; once the subscription is
 * confirmed, a timer sends framed messages and the answers are reassembled. Each tracker step is
 * started by the callback of the one before it, and losing the tracker clears that state and scans
 * again.
 */
#include "platform/sensorkit/simulated_traffic.h"

#include <cstdio>

#include "platform/bluetooth/central_manager.h"
#include "platform/bluetooth/peripheral.h"
#include "platform/bluetooth/simulated_devices.h"
#include "platform/bluetooth/tracker_framing.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/sensorkit/hardware_connector.h"

namespace platform {
namespace {

// Seconds. The "connected" line below spells out 5 s in its own text, so change both together.
constexpr double kTrackerMessageInterval = 5.0;

// One object takes all the delegate roles. The kit callbacks use readings_; the tracker callbacks
// use the central, the assembler and the timer, so either side can run without the other.
class Traffic final : public SimulatedSensorTraffic,
                      public HardwareConnectorDelegate,
                      public SensorConnectionDelegate,
                      public CentralManagerDelegate,
                      public PeripheralDelegate,
                      public std::enable_shared_from_this<Traffic> {
 public:
  Traffic(std::shared_ptr<HardwareConnector> connector, TrackerLog trackerLog)
      : connector_(std::move(connector)), trackerLog_(std::move(trackerLog)) {}

  // Needs a shared owner already in place, because it calls shared_from_this(). The tracker's
  // central is created in both cases; only the kit part depends on the connector having no
  // delegate.
  void begin() {
    if (!connector_->delegate()) {
      // The delegate goes in before the radio is switched on, so that a state change caused by
      // enabling it finds a listener.
      connector_->setDelegate(shared_from_this());
      connector_->setSampleRate(2.0);
      connector_->enableBTLE(true);
    } else {
      logInfo("Simulated sensors: the kit has a listener; only the tracker is exercised here");
    }
    central_ = CentralManager::create(weak_from_this(), DispatchQueue::main());
  }

  ~Traffic() override {
    if (timer_)
      timer_->invalidate();
  }

  int trackerReplies() const override { return replies_; }
  int readings() const override { return readings_; }

  // Kit.
  void hardwareConnectorStateChanged(HardwareConnector& c, std::uint32_t state) override {
    // The state is a set of flags: 0x8 | 0x2 = 0xA passes, 0x1 alone does not.
    if (!(state & kHardwareConnectorStateBTLEEnabled))
      return;
    for (auto type : {kSensorTypeHeartrate, kSensorTypeBikeSpeedCadence}) {
      // The parameters name the paired devices, or are a wildcard before the first pairing. This
      // runs on each state change with the flag set and relies on the connector handing back a
      // live connection instead of opening a second.
      auto connection = c.requestSensorConnection(c.settings().connectionParamsForSensorType(type));
      if (connection)
        connection->setDelegate(weak_from_this());
    }
  }
  void hardwareConnectorConnectedSensor(HardwareConnector& c,
                                        const std::shared_ptr<SensorConnection>& s) override {
    // Stores the pairing, so the next request for this type looks for this device rather than any.
    c.settings().saveConnectionInfo(*s);
  }
  void connectionStateChanged(SensorConnection& c, SensorConnectionStatus status) override {
    // Indexed by the numeric value of SensorConnectionStatus, 0 to 4; a new or moved status needs
    // its name in the same place here.
    static const char* names[] = {"idle", "connecting", "connected", "interrupted",
                                  "disconnecting"};
    logInfo("Sensor kit: " + sensorTypeName(c.sensorType()) + " " +
            names[static_cast<int>(status)]);
  }
  void hardwareConnectorHasData(HardwareConnector& c) override {
    char line[200];
    for (auto& s : c.getSensorConnections(kSensorTypeNone)) {
      // Checked before data(), which clears the flag. A connection without fresh data is thus
      // neither logged nor counted twice for the same reading.
      if (!s->hasNewData())
        continue;
      auto d = s->data();
      ++readings_;
      if (d.heartrate) {
        // snprintf cuts a line that would outgrow the buffer instead of writing past it.
        std::snprintf(line, sizeof line,
                      "Sensor kit: heart rate %u bpm, beats %llu, beat time %u/1024 s, signal %.0f",
                      d.heartrate->computedHeartrate,
                      static_cast<unsigned long long>(d.heartrate->accumBeatCount),
                      d.heartrate->beatTime, s->signalEfficiency());
        logInfo(line);
      }
      // Logged only when wheel and crank data are both present; a reading with just one of them
      // still counts in readings_ above.
      if (d.speed && d.cadence) {
        std::snprintf(line, sizeof line,
                      "Sensor kit: wheel %llu revolutions, %u rpm; crank %llu revolutions, %u rpm",
                      static_cast<unsigned long long>(d.speed->accumWheelRevolutions),
                      d.speed->instantWheelRPM,
                      static_cast<unsigned long long>(d.cadence->accumCrankRevolutions),
                      d.cadence->instantCrankRPM);
        logInfo(line);
      }
    }
  }

  // Tracker, through a central of its own.
  void centralManagerDidUpdateState(CentralManager& c) override {
    // A tracker already held means no new scan when the powered-on state is reported again.
    if (c.state() == CentralManagerState::kPoweredOn && !tracker_)
      c.scanForPeripheralsWithServices({ble::kTrackerService}, false);
  }
  void centralManagerDidDiscoverPeripheral(CentralManager& c,
                                           const std::shared_ptr<Peripheral>& p,
                                           const AdvertisementData&,
                                           int) override {
    // The first tracker found is kept; discoveries that still arrive after it are ignored.
    if (tracker_)
      return;
    tracker_ = p;
    c.stopScan();
    c.connectPeripheral(p);
  }
  void centralManagerDidConnectPeripheral(CentralManager&,
                                          const std::shared_ptr<Peripheral>& p) override {
    // Set before discovery starts, so its results reach the peripheral callbacks below.
    p->setDelegate(weak_from_this());
    p->discoverServices({ble::kTrackerService});
  }
  void centralManagerDidFailToConnectPeripheral(CentralManager& c,
                                                const std::shared_ptr<Peripheral>&,
                                                const std::optional<Error>& error) override {
    lostTracker(c, error);
  }
  void centralManagerDidDisconnectPeripheral(CentralManager& c,
                                             const std::shared_ptr<Peripheral>&,
                                             const std::optional<Error>& error) override {
    lostTracker(c, error);
  }
  void peripheralDidDiscoverServices(Peripheral& p, const std::optional<Error>& error) override {
    for (auto& s : p.services())
      if (s->UUID() == ble::kTrackerService)
        p.discoverCharacteristics({ble::kTrackerWrite, ble::kTrackerNotify}, s);
  }
  void peripheralDidDiscoverCharacteristicsForService(Peripheral& p,
                                                      const std::shared_ptr<BluetoothService>& s,
                                                      const std::optional<Error>& error) override {
    if (error || !s)
      return;
    // Takes the two characteristics in whatever order they are listed. Sending waits for the
    // notification state callback, so that an answer is not missed for want of a subscription.
    for (auto& c : s->characteristics()) {
      if (c->UUID() == ble::kTrackerWrite)
        write_ = c;
      if (c->UUID() == ble::kTrackerNotify)
        p.setNotifyValue(true, c);
    }
  }
  void peripheralDidUpdateNotificationStateForCharacteristic(
      Peripheral&,
      const std::shared_ptr<BluetoothCharacteristic>& c,
      const std::optional<Error>& error) override {
    // Goes on only when notifications are really on and the write characteristic was found;
    // without the latter there is nothing to send to.
    if (error || !c->isNotifying() || !write_)
      return;
    trackerLine("connected; a message every 5 s");
    std::weak_ptr<Traffic> weak = weak_from_this();
    // The timer holds this object weakly, so a repeating timer does not keep it alive.
    timer_ = RunLoop::main().scheduleTimer(kTrackerMessageInterval, true, [weak](Timer&) {
      if (auto self = weak.lock())
        self->sendToTracker();
    });
  }
  void peripheralDidUpdateValueForCharacteristic(Peripheral& p,
                                                 const std::shared_ptr<BluetoothCharacteristic>& c,
                                                 const std::optional<Error>& error) override {
    if (error || c->UUID() != ble::kTrackerNotify)
      return;
    // One packet can ask for an acknowledgement, report an error and complete a message, so the
    // three results are tested separately. The acknowledgement goes out first.
    auto step = assembler_.add(c->value());
    if (step.acknowledge && write_)
      p.writeValue(trackerAcknowledgementPacket(), write_,
                   CharacteristicWriteType::kWithoutResponse);
    if (step.error)
      trackerLine(step.error->localizedDescription(), true);
    if (step.message) {
      ++replies_;
      // The bytes are printed as text: the two bytes of "ok" give: answer of 2 bytes: "ok".
      trackerLine("answer of " + std::to_string(step.message->size()) + " bytes: \"" +
                  std::string(step.message->begin(), step.message->end()) + "\"");
    }
  }

 private:
  void sendToTracker() {
    // The timer may fire after the link has dropped but before lostTracker() has run, so the state
    // is checked for each message.
    if (!tracker_ || !write_ || tracker_->state() != PeripheralState::kConnected)
      return;
    // The first text is 53 bytes long, and 54 from request 10 on. The number rises even if framing
    // then fails.
    std::string text =
        "status request " + std::to_string(++sent_) + " from the app, padded to span packets";
    auto packets = trackerPackets(BluetoothBytes(text.begin(), text.end()));
    if (!packets)
      return;
    trackerLine("sending " + std::to_string(text.size()) + " bytes in " +
                std::to_string(packets->size()) + " packets");
    for (auto& packet : *packets)
      tracker_->writeValue(packet, write_, CharacteristicWriteType::kWithoutResponse);
  }

  // Serves both a failed connection and a lost one.
  void lostTracker(CentralManager& c, const std::optional<Error>& error) {
    trackerLine("connection ended" +
                (error ? " (" + error->localizedDescription() + ")" : std::string()));
    if (timer_)
      timer_->invalidate();
    timer_.reset();
    // Must be cleared before scanning, since the discovery callback ignores everything while a
    // tracker is held. Resetting the assembler drops a half-received message, which would
    // otherwise run into the next connection's packets.
    tracker_.reset();
    write_.reset();
    assembler_.reset();
    // With the radio off no scan starts here; the powered-on callback starts it later, as tracker_
    // is then empty.
    if (c.state() == CentralManagerState::kPoweredOn)
      c.scanForPeripheralsWithServices({ble::kTrackerService}, false);
  }

  void trackerLine(const std::string& line, bool warning = false) {
    // A given trackerLog takes every line without prefix, and the warning flag then has no effect.
    if (trackerLog_)
      trackerLog_(line);
    else if (warning)
      logWarning("Tracker: " + line);
    else
      logInfo("Tracker: " + line);
  }

  // Held strongly, while the connector keeps its delegate weakly, so the two do not keep each
  // other alive.
  std::shared_ptr<HardwareConnector> connector_;
  TrackerLog trackerLog_;
  std::shared_ptr<CentralManager> central_;
  std::shared_ptr<Peripheral> tracker_;
  std::shared_ptr<BluetoothCharacteristic> write_;
  TrackerFrameAssembler assembler_;
  std::shared_ptr<Timer> timer_;
  // Not reset when the tracker is lost: numbering goes on across connections.
  int sent_ = 0;
  int replies_ = 0;
  int readings_ = 0;
};

}  // namespace

std::shared_ptr<SimulatedSensorTraffic> SimulatedSensorTraffic::start(
    std::shared_ptr<HardwareConnector> connector,
    TrackerLog trackerLog) {
  auto traffic = std::make_shared<Traffic>(std::move(connector), std::move(trackerLog));
  // Separate from the constructor because shared_from_this() works only once make_shared has
  // returned. The delegates are weak, so the caller must keep the returned pointer for the traffic
  // to go on.
  traffic->begin();
  return traffic;
}

}  // namespace platform
