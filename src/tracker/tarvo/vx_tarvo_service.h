/*
 * Declares the service that keeps the connection to one Tarvo tracker, along with its states, its
 * notifications and the delegate it asks about reset trackers. A user gets it from create() or
 * sharedService(), sets the delegate, the expected master token and the initial connect option,
 * and then starts it; results come back through completions and notifications. The YBTCentral
 * calls the overridden handlers, which move the state and choose the tracker. Handlers, timer and
 * posted callbacks share the private fields without a lock, which is why one thread must do it
 * all.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "src/tracker/bluetooth/vx_device.h"
#include "src/tracker/bluetooth/ybt_central.h"
#include "src/tracker/tarvo/vx_tarvo_client.h"
#include "src/tracker/tarvo/vx_tarvo_configuration.h"
#include "src/tracker/tarvo/vx_tarvo_records.h"

namespace platform {
class Timer;
}

class VXTarvoConnectionHandler;
class VXTarvoService;

// The user object is the new state as a number, and the sender is the service.
inline constexpr const char* kNotifyVXTarvoServiceStateChanged =
    "kNotifyVXTarvoServiceStateChanged";
// A tracker did not answer with the owner's master token (another one, or none); the
// link was dropped and the search goes on. User object: the device.
inline constexpr const char* kNotifyVXTarvoServiceMasterTokenMismatch =
    "kNotifyVXTarvoServiceMasterTokenMismatch";

// The values are passed as numbers in notifications, and serviceStarted() relies on 0 and 1 being
// the two states before the central has reported.
enum VXTarvoServiceState : unsigned {
  kVXTarvoServiceStateStopped = 0,
  // Lasts until the central reports its state for the first time, or the service is stopped.
  kVXTarvoServiceStateStarting = 1,
  // Running without a link; a dropped connection comes back to this state.
  kVXTarvoServiceStateStarted = 2,
  // Covers the post-connect sequence as well, not only the setting up of the link.
  kVXTarvoServiceStateConnecting = 3,
  // Set only at the end of the sequence, after the token check and the delegate's answer, if it
  // was asked.
  kVXTarvoServiceStateConnected = 4,
};

// Held weakly by the service, so its owner must keep it alive. A delegate that wants to handle
// resets has to override both methods, because the service asks only if
// respondsToDeviceResetDetected() returns true.
class VXTarvoServiceDelegate {
 public:
  virtual ~VXTarvoServiceDelegate() = default;
  // Whether serviceDeviceResetDetected is implemented.
  virtual bool respondsToDeviceResetDetected() const { return false; }
  // A tracker that is not bound, or the first connection after a selection:
  // the completion goes on (no error) or drops the link and scans again (error).
  virtual void serviceDeviceResetDetected(
      VXTarvoService& service,
      const std::shared_ptr<VXDevice>& device,
      bool isInitialConnect,
      std::function<void(const std::optional<platform::Error>&)> completion) {}
};

// The gateway to one tracker: scanning, choosing and connecting it, the
// post-connect sequence (battery, device information, date, core configuration,
// master token) and every command behind readiness gates and a busy count.
// Main thread only.
class VXTarvoService : public platform::Object, public YBTCentralServiceHandling {
 public:
  using ErrorCompletion = VXTarvoClient::ErrorCompletion;
  template <typename T>
  using GetCompletion = VXTarvoClient::GetCompletion<T>;

  static std::shared_ptr<VXTarvoService> sharedService();
  // The way to get a usable service: it sets central_, which the constructor leaves null and the
  // control methods rely on.
  static std::shared_ptr<VXTarvoService> create();
  static std::string stringForTarvoServiceState(unsigned state);
  // Tracker software from this revision on keeps a master token.
  static constexpr double kMasterTokenRevision = 2.21;

  VXTarvoService();
  ~VXTarvoService() override;

  // Control.
  void startWithHardwareDeviceId(std::optional<std::string> hardwareDeviceId);
  // Selects the tracker to look for from now on. Watch the state notification for the actual
  // connection, since the completion tells only of a refused call or a cancelled attempt.
  void connectDeviceId(const std::string& hardwareDeviceId, ErrorCompletion completion);
  void disconnect(std::function<void()> completion);
  void stop();
  // Cancels every queued request (each completes once with a cancellation error)
  // and resets the busy count.
  void cancelAllQueuedOperations();
  void handleCommandDidTimeOut(const platform::Error& error);

  // The master token the owner's tracker must answer with (nullopt: no check); a tracker
  // that shows no token, or claims software too old for one, fails the check too.
  void setExpectedMasterToken(std::optional<std::uint32_t> token) { expectedMasterToken_ = token; }
  const std::optional<std::uint32_t>& expectedMasterToken() const { return expectedMasterToken_; }

  // Queries.
  unsigned state() const { return state_; }
  bool isTarvoReady() const;
  bool serviceIsReady() const { return isTarvoReady(); }
  // True for 2, 3 and 4, so it does not mean that a tracker is connected.
  bool serviceStarted() const { return state_ != 0 && state_ != 1; }
  bool isBusy() const { return isBusy_; }
  std::int32_t busyCount() const { return busyCount_; }
  std::shared_ptr<VXDevice> currentlyConnectedDevice() const;
  std::shared_ptr<VXTarvoDate> tarvoDate() const;
  const VXTarvoConfiguration& configuration() const { return configuration_; }
  const VXTarvoData& tarvoData() const { return tarvoData_; }
  const std::optional<std::string>& hardwareDeviceId() const { return hardwareDeviceId_; }
  double peripheralScanTimeoutInterval() const { return peripheralScanTimeoutInterval_; }
  // A timer already running keeps its old interval; the new one counts from the next time the
  // timer is switched on.
  void setPeripheralScanTimeoutInterval(double seconds) { peripheralScanTimeoutInterval_ = seconds; }
  bool initialConnectEnabled() const { return initialConnectEnabled_; }
  void setInitialConnectEnabled(bool on) { initialConnectEnabled_ = on; }
  // Null once the delegate is gone, so check the result before use.
  std::shared_ptr<VXTarvoServiceDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXTarvoServiceDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::map<std::string, std::shared_ptr<VXDevice>>& discoveredDevices() const {
    // A reference to the live map, which is emptied on a timeout, a new connection, a start and a
    // stop; copy what is needed for longer.
    return discoveredDevices_;
  }
  bool isInitialConnect() const { return isInitialConnect_; }
  const std::shared_ptr<YBTCentral>& central() const { return central_; }
  const std::shared_ptr<VXTarvoConnectionHandler>& handler() const { return handler_; }
  const std::shared_ptr<VXTarvoClient>& client() const { return client_; }
  bool isValidTarvoString(const std::string& text) const;

  // Download durations (set to 0 whenever their download completes).
  double lastGetActivitySummaryDuration = 0, lastGetSleepSummaryDataDuration = 0,
         lastGetHappyTrackingDataDuration = 0, lastGetAmbientDataDuration = 0,
         lastGetTemperatureDuration = 0, lastGetStepDataDuration = 0,
         lastParameterOffsetDataDuration = 0;

  // Commands.
  void readBatteryLevel(std::function<void(int level)> completion);
  // The post-connect sequence calls this before the service is connected, as it does the core
  // configuration and master token requests, so these three cannot demand the connected state.
  void getDate(GetCompletion<std::shared_ptr<VXTarvoDate>> completion);
  void setDate(platform::Date date, ErrorCompletion completion);
  void setUser(const VXTarvoUser& user, ErrorCompletion completion);
  void getUser(GetCompletion<VXTarvoUser> completion);
  void getCoreConfiguration(GetCompletion<VXTarvoCoreConfiguration> completion);
  void setCoreConfiguration(const VXTarvoCoreConfiguration& configuration,
                            ErrorCompletion completion);
  void setAlarm(const VXTarvoAlarmSet& alarms, ErrorCompletion completion);
  void getAlarm(GetCompletion<VXTarvoAlarmSet> completion);
  void setDisplayMessage(const std::string& text,
                         const std::optional<VXTarvoBuffer::Bytes>& icon,
                         bool shouldShowIcon,
                         ErrorCompletion completion);
  void getActivitySummaryData(GetCompletion<std::vector<VXTarvoActivitySummaryDay>> completion);
  void getSleepSummaryData(GetCompletion<std::vector<VXTarvoSleep>> completion);
  void getHappyTrackingData(GetCompletion<std::vector<platform::Date>> completion);
  void getAmbientData(GetCompletion<VXTarvoValueSet> completion);
  void getTemperatureData(GetCompletion<VXTarvoValueSet> completion);
  void getStepData(GetCompletion<VXTarvoValueSet> completion);
  void getParameterOffsetData(GetCompletion<VXTarvoOffsetData> completion);
  void setParameterOffsetData(const VXTarvoOffsetData& offsets, ErrorCompletion completion);
  void clearData(const VXTarvoClearData& what, ErrorCompletion completion);
  void clearAllDataUntilMinutesAgo(std::optional<std::int64_t> minutes,
                                   bool keepTodaysActivity,
                                   ErrorCompletion completion);
  void clearAllDataWithCompletion(ErrorCompletion completion);
  void getAccelerometerData(GetCompletion<VXTarvoAccelerationData> completion);
  void vibrate(const VXTarvoVibration& vibration, ErrorCompletion completion);
  void beginUpdateFirmware(ErrorCompletion completion);
  void setMode(std::uint64_t mode, ErrorCompletion completion);
  void setViewerModeConfiguration(const VXTarvoViewerModeConfiguraton& configuration,
                                  ErrorCompletion completion);
  void getViewerModeConfiguration(GetCompletion<VXTarvoViewerModeConfiguraton> completion);
  void setIdleNotificationConfiguration(const VXTarvoIdleNotificationConfiguration& configuration,
                                        ErrorCompletion completion);
  void getIdleNotificationConfiguration(
      GetCompletion<VXTarvoIdleNotificationConfiguration> completion);
  void setMasterToken(std::uint32_t token, ErrorCompletion completion);
  // The post-connect sequence does not treat the error for software too old as a plain failure: it
  // matters only when a token is expected.
  void getMasterToken(GetCompletion<std::uint32_t> completion);
  void setViewerData(VXTarvoViewerData data, ErrorCompletion completion);

  // YBTCentralServiceHandling
  std::shared_ptr<YBTCentralConnectionHandling> connectionHandlerForCentral(
      YBTCentral& central) override;
  void centralStateChanged(YBTCentral& central, int state) override;
  void centralDidDiscoverPeripheral(YBTCentral& central,
                                    const std::shared_ptr<platform::Peripheral>& peripheral,
                                    const platform::AdvertisementData& advertisementData,
                                    int RSSI) override;
  // Besides answering, this may store an automatically chosen id in hardwareDeviceId_, which then
  // binds later calls.
  std::optional<bool> centralShouldConnectToPeripheralWithIdentifier(
      YBTCentral& central,
      const platform::UUID& identifier,
      const platform::AdvertisementData& advertisementData,
      int RSSI) override;
  void centralIsConnectingToPeripheral(YBTCentral& central,
                                       const std::shared_ptr<platform::Peripheral>& peripheral,
                                       const platform::AdvertisementData& advertisementData,
                                       int RSSI) override;
  std::optional<bool> centralDeviceDidConnect(
      YBTCentral& central,
      const std::shared_ptr<VXDevice>& device,
      const platform::AdvertisementData& advertisementData) override;
  // Returns true for the loss of a connected tracker and for a drop with an error, so that the
  // search goes on.
  std::optional<bool> centralDeviceDidDisconnect(
      YBTCentral& central,
      const std::shared_ptr<VXDevice>& device,
      const std::optional<platform::Error>& error) override;
  // Empty because peripheralScanTimedOut() already reports timeouts from the service's own timer.
  void scanningForPeripheralsTimedOut() override {}

 private:
  void setState(unsigned state);
  void enablePeripheralScanTimeoutTimer(bool on);
  void peripheralScanTimedOut();
  bool hasValidSignalStrength(std::optional<int> rssi) const;
  bool internalIsTarvoReady() const;
  static platform::Error createTarvoNotReadyError();
  void setBusy(bool busy);
  void setIsBusy(bool busy);
  void resetBusy();
  void disconnectAndReconnect();
  // Post-connect steps; each runs only while its connection is the current one.
  void postConnectDeviceInfo(std::uint64_t connection);
  void postConnectDate(std::uint64_t connection);
  void postConnectCoreConfiguration(std::uint64_t connection);
  void postConnectMasterToken(std::uint64_t connection);
  void postConnectResetCheck(std::uint64_t connection);
  void postConnectFinish(std::uint64_t connection);
  bool isCurrentConnection(std::uint64_t connection) const;
  // The master-token gate: an error for trackers older than 2.21.
  std::optional<platform::Error> masterTokenGateError() const;
  // Commands that carry the owner's data wait for the tracker's token check.
  bool mayReceivePersonalData() const;
  void clearTarvoDataInMemory(const VXTarvoClearData& what);

  template <typename T>
  void runGet(std::function<void(VXTarvoClient&, GetCompletion<T>)> send,
              std::function<void(VXTarvoService&, const std::optional<T>&,
                                 const std::optional<platform::Error>&)> bookkeeping,
              GetCompletion<T> completion);
  void runSet(std::function<void(VXTarvoClient&, ErrorCompletion)> send,
              std::function<void(VXTarvoService&, const std::optional<platform::Error>&)> bookkeeping,
              ErrorCompletion completion,
              bool personal = false);

  std::weak_ptr<VXTarvoServiceDelegate> delegate_;
  double peripheralScanTimeoutInterval_ = 20.0;
  // While this is false and no id is given, the service lists trackers but connects to none.
  bool initialConnectEnabled_ = false;
  VXTarvoConfiguration configuration_;
  VXTarvoData tarvoData_;
  unsigned state_ = kVXTarvoServiceStateStopped;
  bool isBusy_ = false;
  // Never negative. It can be above 0 while isBusy_ is false, if the device was not connected when
  // the count rose.
  std::int32_t busyCount_ = 0;
  // Raised at each reset of the count, so a number remembered before the reset no longer equals
  // the current one.
  std::uint64_t busyEpoch_ = 0;
  // The tracker to connect to. Empty means a free choice, which is stored here once made and then
  // holds for later connections too.
  std::optional<std::string> hardwareDeviceId_;
  std::shared_ptr<YBTCentral> central_;
  std::shared_ptr<VXTarvoConnectionHandler> handler_;
  std::shared_ptr<VXTarvoClient> client_;
  // Keyed by the id from the advertisement; holds only devices whose last signal was in the valid
  // range.
  std::map<std::string, std::shared_ptr<VXDevice>> discoveredDevices_;
  // Set when the service picks the tracker itself, and kept through failed tries until a sequence
  // completes or the service is started again.
  bool isInitialConnect_ = false;
  std::shared_ptr<platform::Timer> peripheralScanTimeoutTimer_;
  // Clock time before which no automatic choice is made; empty whenever the scan timer is off.
  std::optional<double> waitForInitialConnectUntilTimestamp_;
  // Compared only at the token step, so a change made after it applies from the next connection
  // on.
  std::optional<std::uint32_t> expectedMasterToken_;
  // Counts connections; steps of an older one do nothing.
  std::uint64_t connection_ = 0;
  // Cleared for each new link and set once the token step has passed, which it also does when no
  // token is expected.
  bool peerChecked_ = false;
};
