#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/central_manager.h"
#include "platform/foundation/notification_center.h"
#include "src/network/client/vx_network_engine.h"
#include "src/tracker/modules/vx_tarvo_base_module.h"
#include "src/tracker/tarvo/vx_tarvo_configuration.h"
#include "src/tracker/tarvo/vx_tarvo_records.h"
#include "src/user/vx_user_module.h"

// Posted (no sender) at every startService, also when the setting keeps the service stopped.
inline constexpr const char* kNotifyVXTarvoViewerModuleTarvoSearchWillStart =
    "kNotifyVXTarvoViewerModuleTarvoSearchWillStart";
// User object: the lowest pairing state among the trackers a search found.
inline constexpr const char* kNotifyVXTarvoViewerModuleFoundTarvoWithState =
    "kNotifyVXTarvoViewerModuleFoundTarvoWithState";
// User object: the device state 0-6; 6 only once the tracker shows the session.
inline constexpr const char* kNotifyVXTarvoViewerModuleDeviceConnectionStateChanged =
    "kNotifyVXTarvoViewerModuleDeviceConnectionStateChanged";
// Bluetooth is not on while the tracker should be connected.
inline constexpr const char* kNotifyVXTarvoViewerModuleTarvoPairedButBluetoothOff =
    "kNotifyVXTarvoViewerModuleTarvoPairedButBluetoothOff";

// A found tracker against the current user.
enum VXTarvoPairingState : unsigned {
  kVXTarvoPairingStateOwnBound = 0,
  kVXTarvoPairingStateOwnNotBound = 1,
  kVXTarvoPairingStateNoTrackerFree = 2,
  kVXTarvoPairingStateOtherFree = 3,
  kVXTarvoPairingStateOtherBound = 4,
  kVXTarvoPairingStateNoTrackerBound = 5,
};

// The app's tracker module: decides when to search for and connect the user's
// tracker, watches the phone's Bluetooth, sorts found trackers into pairing states,
// follows the app's life cycle, opens the companion app and, while connected, shows
// the running session on the tracker (viewer mode). Main thread, except the
// Bluetooth watcher's callback, which only hands its work to the main queue.
class VXTarvoViewerModule : public VXTarvoBaseModule,
                            public platform::CentralManagerDelegate,
                            public VXUserModuleDelegate {
  VX_MODULE(VXTarvoViewerModule, VX_DEPENDENCY(userModule), VX_DEPENDENCY(networkEngine))

 public:
  static constexpr const char* kLumeoAppURLString = "com.kestravon.iphone.lumeo.lite://connect";
  static constexpr double kPeripheralScanTimeoutInterval = 10.0;

  VXTarvoViewerModule();
  ~VXTarvoViewerModule() override;

  bool setSharedModule(const std::shared_ptr<VXFrameworkModule>& instance) override {
    return setSharedInstance(instance);
  }

  std::weak_ptr<VXNetworkEngine> networkEngine;

  void frameworkDidFinishStartup() override;
  void shutdownModule() override;

  // Connecting.
  void checkAndConnectTarvo();
  void checkAndConnectTarvoFromSettings(bool fromSettings);
  void startService() override;
  void handleDeviceConnectionStateChanged(unsigned state) override;
  void notifyPeripheralTimedOut(const platform::Notification& notification);
  void connectIfPossibleWithDiscoveredDevices(
      const std::vector<std::shared_ptr<VXDevice>>& devices);
  static unsigned pairingStateForDevice(const VXDevice& device,
                                        const std::shared_ptr<VXDatabaseUser>& user);
  void sortDeviceIntoFoundDevices(const std::shared_ptr<VXDevice>& device, unsigned pairingState);
  void connectToCurrentUsersTarvoDevice();
  void requestUsersMeOnEnterForeground() { triggerUsersMe_ = true; }

  // The companion app, or its web page when it is not installed.
  void openKestravonLumeoApp();
  std::string kestravonLumeoAppStoreUrl() const;

  // Life cycle.
  void applicationWillEnterForeground();
  void applicationDidEnterBackground();
  void applicationWillTerminate();

  // VXUserModuleDelegate
  void userModuleDidAddSportDevice(VXUserModule& module,
                                   const std::shared_ptr<VXDatabaseSportDevice>& device) override;
  void userModuleDidRemoveSportDeviceWithUdid(VXUserModule& module,
                                              const std::string& udid,
                                              std::uint64_t family) override;
  // CentralManagerDelegate: on the watcher's queue.
  void centralManagerDidUpdateState(platform::CentralManager& central) override;

  // Viewer mode. Completions run only when the tracker request succeeded.
  using Completion = std::function<void()>;
  void updateMetricSettingOnTarvo(Completion completion);
  // Nothing (and no completion) while the tracker is not connected.
  void sendViewerModeConfiguration(Completion completion);
  VXTarvoViewerModeConfiguraton viewerModeConfigurationFromSettings() const;
  void startTarvoViewerMode(Completion completion);
  void updateViewerDataWithCurrentSession();
  void updateViewerDataWithZeroValues();
  // At most one viewer-data request is with the tracker; values sent meanwhile wait,
  // and newer ones replace waiting ones (their completions run with the newer send).
  // Nothing is sent before the record exists.
  void sendViewerDataToTarvo(Completion completion);
  void resetTarvoViewerModeData();
  void sendMessageToTarvo(const std::string& text,
                          const std::optional<std::vector<std::uint8_t>>& icon,
                          const std::optional<VXTarvoVibration>& vibration,
                          VXTarvoService::ErrorCompletion completion);
  void sendTarvoConnectedToTarvo();
  void sendSessionStartedToTarvo();
  void sendSessionResumedOldToTarvo();
  void sendSessionStoppedToTarvo();
  void registerSessionNotifications();
  void unregisterSessionNotifications();

  // Session observers.
  void sessionDidStart(const platform::Notification& notification);
  void sessionDidResumeOld(const platform::Notification& notification);
  void sessionDidStop(const platform::Notification& notification);
  void sessionDidDelete(const platform::Notification& notification);
  void sessionDidUpdate(const platform::Notification& notification);
  void notifiedSessionCountdownDurationChanged(const platform::Notification& notification);
  void notifiedSensorStatusChangedForSensor(const platform::Notification& notification);
  void notifiedHeartrateNewData(const platform::Notification& notification);
  void metricSettingChanged(bool isMetric);

  static VXTarvoVibration startVibration();
  static VXTarvoVibration stopVibration();
  static VXTarvoVibration countdownVibration();

  // State, for the settings screen and tests.
  const std::map<unsigned, std::vector<std::shared_ptr<VXDevice>>>& sortedDiscoveredDevices()
      const {
    return sortedDiscoveredDevices_;
  }
  const std::shared_ptr<platform::CentralManager>& centralManager() const {
    return centralManager_;
  }
  int currentCentralManagerState() const { return currentCentralManagerState_; }
  bool showedConnectMessageAlready() const { return showedConnectMessageAlready_; }
  bool triggerUsersMe() const { return triggerUsersMe_; }
  bool alreadyFiredBluetoothOff() const { return alreadyFiredBluetoothOff_; }
  const std::optional<VXTarvoViewerData>& viewerData() const { return viewerData_; }
  bool hasSessionObservers() const { return !sessionObservers_.empty(); }

 private:
  struct WaitingViewerData {
    VXTarvoViewerData data;
    std::vector<Completion> completions;
  };

  void setupDefaultSettingsValue();
  void registerNotifications();
  std::weak_ptr<VXTarvoViewerModule> weakSelf();
  void runStartChain();
  void finishStartChain(std::uint64_t chain);
  bool isCurrentChain(std::uint64_t chain) const;
  // Makes the record (zero values, display woken) once the tracker is in viewer mode and
  // sends it.
  void didSwitchToViewerMode(Completion completion);
  void dispatchViewerData(VXTarvoViewerData data, std::vector<Completion> completions);
  // Forgets viewer data on its way: the link it was meant for is gone.
  void dropViewerDataInFlight();
  std::shared_ptr<platform::CentralManagerDelegate> selfAsCentralDelegate();

  std::map<unsigned, std::vector<std::shared_ptr<VXDevice>>> sortedDiscoveredDevices_;
  std::shared_ptr<platform::CentralManager> centralManager_;
  int currentCentralManagerState_ = 0;
  bool showedConnectMessageAlready_ = false;
  bool triggerUsersMe_ = false;
  bool alreadyFiredBluetoothOff_ = false;
  bool joinedUserModule_ = false;
  std::optional<VXTarvoViewerData> viewerData_;

  // A newer state-6 report or any other state ends an older start chain.
  std::uint64_t startChain_ = 0;
  // Viewer-data traffic: one request with the tracker, at most one waiting.
  bool viewerDataInFlight_ = false;
  std::uint64_t viewerDataLink_ = 0;
  std::optional<WaitingViewerData> waitingViewerData_;

  std::vector<platform::ObserverToken> moduleObservers_;
  std::vector<platform::ObserverToken> sessionObservers_;
};
