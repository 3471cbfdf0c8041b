/*
 * Decides when to look for a tracker, which one to connect to and when to stop. Startup, user
 * changes, Bluetooth state and app life cycle lead to checkAndConnectTarvoFromSettings, which
 * starts the service or announces that Bluetooth is off. When a scan times out, the devices found
 * are ordered by signal, grouped by pairing state, and the best group decides between connecting
 * and stopping. Observers and delegates need the shared pointer to this module, so they are set up
 * in frameworkDidFinishStartup rather than in the constructor.
 */
#include "src/tracker/modules/vx_tarvo_viewer_module.h"

#include <algorithm>

#include "platform/foundation/application.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "src/database/objects/vx_database_sport_device.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/helpers/url_helper.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_session_module.h"
#include "src/tracker/bluetooth/vx_bluetooth_device_discovery_service.h"
#include "src/tracker/bluetooth/vx_bluetooth_helper.h"
#include "src/tracker/modules/vx_tarvo_module_settings.h"

namespace {

// Upper end of the search in connectIfPossibleWithDiscoveredDevices; a pairing state with a higher
// number would not be looked at.
constexpr unsigned kHighestPairingState = kVXTarvoPairingStateNoTrackerBound;

}  // namespace

VXTarvoViewerModule::VXTarvoViewerModule() {
  setupDefaultSettingsValue();
  service()->setPeripheralScanTimeoutInterval(kPeripheralScanTimeoutInterval);
}

VXTarvoViewerModule::~VXTarvoViewerModule() {
  // Settings observers are registered by target, not by token, so they do not disappear with the
  // members.
  VXSettings::settings()->removeObserverWithTarget(this);
}

void VXTarvoViewerModule::setupDefaultSettingsValue() {
  auto defaults = VXSettings::defaults();
  defaults->set(settings::tarvoViewerDurationEnabled, true);
  defaults->set(settings::tarvoViewerDistanceEnabled, true);
  defaults->set(settings::tarvoViewerCurrentPaceEnabled, true);
  defaults->set(settings::tarvoViewerAveragePaceEnabled, true);
  defaults->set(settings::tarvoViewerAverageSpeedEnabled, true);
  defaults->set(settings::tarvoViewerHeartRateEnabled, true);
  defaults->set(settings::tarvoViewerCaloriesEnabled, true);
  // The defaults are distinct and follow the table in viewerFields, so with a heart rate sensor
  // connected an untouched setup shows the values at positions 1 to 7 in that order.
  defaults->set(settings::tarvoViewerDurationIndex, 0u);
  defaults->set(settings::tarvoViewerDistanceIndex, 1u);
  defaults->set(settings::tarvoViewerCurrentPaceIndex, 2u);
  defaults->set(settings::tarvoViewerAveragePaceIndex, 3u);
  defaults->set(settings::tarvoViewerAverageSpeedIndex, 4u);
  defaults->set(settings::tarvoViewerHeartRateIndex, 5u);
  defaults->set(settings::tarvoViewerCaloriesIndex, 6u);
  defaults->set(settings::tarvoViewerDisplayAlwaysOn, true);
  defaults->set(settings::tarvoViewerSessionSummaryEnabled, true);
  defaults->set(settings::hasEverConnectedToTarvo, false);
  defaults->set(settings::tarvoViewerShownBluetoothAlerts, 0);
  // Off unless the user has a tracker (checkAndConnectTarvo) or switches it on.
  VXSettings::appDefaults()->set(settings::shouldConnectToTarvo, false);
}

std::weak_ptr<VXTarvoViewerModule> VXTarvoViewerModule::weakSelf() {
  // A weak pointer cannot be cast directly, so it is locked for a moment. The result is empty in
  // the constructor and during destruction, when no shared pointer owns the module.
  return std::dynamic_pointer_cast<VXTarvoViewerModule>(weak_from_this().lock());
}

std::shared_ptr<platform::CentralManagerDelegate> VXTarvoViewerModule::selfAsCentralDelegate() {
  return sharedAs<VXTarvoViewerModule>();
}

void VXTarvoViewerModule::frameworkDidFinishStartup() {
  registerNotifications();
  centralManager_ = VXBluetoothHelper::cbCentralInstanceWithDelegate(selfAsCentralDelegate());
  // The flag keeps a second startup call from joining twice; shutdownModule clears it, so the
  // module can join again later.
  if (auto module = userModule.lock(); module && !joinedUserModule_) {
    module->addDelegate(sharedAs<VXTarvoViewerModule>());
    joinedUserModule_ = true;
  }
}

void VXTarvoViewerModule::shutdownModule() {
  if (auto module = userModule.lock(); module && joinedUserModule_)
    module->removeDelegate(sharedAs<VXTarvoViewerModule>());
  joinedUserModule_ = false;
}

void VXTarvoViewerModule::registerNotifications() {
  // Dropping the old tokens first keeps a repeated call from doubling the observers.
  moduleObservers_.clear();
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VXTarvoViewerModule> weak = weakSelf();
  // Adapts handlers that take no notification and holds the module weakly, so the tokens do not
  // keep it alive.
  auto on = [weak](void (VXTarvoViewerModule::*handler)()) {
    return [weak, handler](const platform::Notification&) {
      if (auto self = weak.lock())
        ((*self).*handler)();
    };
  };
  // Limited to this module's service as sender; the application notifications below accept any
  // sender.
  moduleObservers_.push_back(center.addObserver(kNotifyVXTarvoServiceScanPeripheralTimedOut,
                                                service().get(),
                                                [weak](const platform::Notification& n) {
                                                  if (auto self = weak.lock())
                                                    self->notifyPeripheralTimedOut(n);
                                                }));
  moduleObservers_.push_back(
      center.addObserver(platform::kUIApplicationWillEnterForegroundNotification, nullptr,
                         on(&VXTarvoViewerModule::applicationWillEnterForeground)));
  moduleObservers_.push_back(
      center.addObserver(platform::kUIApplicationDidEnterBackgroundNotification, nullptr,
                         on(&VXTarvoViewerModule::applicationDidEnterBackground)));
  moduleObservers_.push_back(
      center.addObserver(platform::kUIApplicationWillTerminateNotification, nullptr,
                         on(&VXTarvoViewerModule::applicationWillTerminate)));
}

// ---- connecting

void VXTarvoViewerModule::checkAndConnectTarvo() {
  checkAndConnectTarvoFromSettings(false);
}

// Needs Bluetooth LE support and a logged-in user. With Bluetooth on it starts the service;
// otherwise it may post the Bluetooth-off notification. fromSettings lifts the limits on that
// notification, but not the need for shouldConnectToTarvo.
void VXTarvoViewerModule::checkAndConnectTarvoFromSettings(bool fromSettings) {
  if (!VXBluetoothHelper::sharedInstance()->isBTLESupported())
    return;
  auto module = users();
  if (!module || !module->isCurrentUserLoggedIn())
    return;
  auto store = VXSettings::settings();
  const bool hasTracker = currentUsersTarvoDevice() != nullptr;
  // Owning a tracker switches connecting on only until the first connection has completed; after
  // that the user's own choice stands.
  if (!store->get(settings::hasEverConnectedToTarvo) && hasTracker)
    store->set(settings::shouldConnectToTarvo, true);
  // shouldConnectToTarvo is not asked here; connectIfPossibleWithDiscoveredDevices checks it
  // before connecting to a device found.
  if (centralManager_ && centralManager_->state() == platform::CentralManagerState::kPoweredOn) {
    startService();
    return;
  }
  if (!store->get(settings::shouldConnectToTarvo))
    return;
  // Unasked, the notification needs a tracker, a count of 0 or 1 and a flag not yet set. With a
  // count of 2 only a call from the settings posts it.
  const bool due =
      fromSettings || (hasTracker && store->get(settings::tarvoViewerShownBluetoothAlerts) <= 1 &&
                       !alreadyFiredBluetoothOff_);
  if (!due)
    return;
  notifications::postNotificationName(kNotifyVXTarvoViewerModuleTarvoPairedButBluetoothOff);
  // Also set after a call from the settings, so no unasked notification follows that one.
  alreadyFiredBluetoothOff_ = true;
}

void VXTarvoViewerModule::startService() {
  notifications::postNotificationName(kNotifyVXTarvoViewerModuleTarvoSearchWillStart);
  VXTarvoBaseModule::startService();
}

void VXTarvoViewerModule::centralManagerDidUpdateState(platform::CentralManager&) {
  // Called on the watcher's queue: only the main queue touches the module.
  std::weak_ptr<platform::Object> weak = weak_from_this();
  // The weak pointer is passed on unlocked. weakSelf() would briefly own the module on the
  // watcher's queue and, if that were the last reference, destroy it there.
  platform::RunLoop::main().post([weak] {
    auto self = std::dynamic_pointer_cast<VXTarvoViewerModule>(weak.lock());
    if (!self || !self->centralManager_)
      return;
    // Reads the state when the block runs, not when the change was reported, so after two quick
    // changes both blocks act on the newest.
    auto state = static_cast<int>(self->centralManager_->state());
    // While the stored state is 0, a report is only recorded; the next one starts or stops the
    // service.
    if (self->currentCentralManagerState_ != 0) {
      if (state == static_cast<int>(platform::CentralManagerState::kPoweredOn))
        self->checkAndConnectTarvo();
      else
        self->stopService();
    }
    self->currentCentralManagerState_ = state;
  });
}

void VXTarvoViewerModule::notifyPeripheralTimedOut(const platform::Notification& notification) {
  std::vector<std::pair<int, std::shared_ptr<VXDevice>>> heard;
  const auto& found = notification.userInfo.get("discoveredDevices");
  if (found.isArray()) {
    for (const auto& entry : found.asArray()) {
      auto device = entry.asObjectOf<VXDevice>();
      if (!device)
        continue;
      // Keeps only devices with a negative signal strength: readings of -80, 0 and -50 leave -50
      // and -80 after sorting, and a device without a reading is dropped.
      if (auto rssi = device->RSSI(); rssi && *rssi < 0)
        heard.emplace_back(*rssi, std::move(device));
    }
  }
  // Strongest signal first, as the service's own selection: the nearest tracker of a
  // state is the one meant.
  std::stable_sort(heard.begin(), heard.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::shared_ptr<VXDevice>> devices;
  for (auto& [rssi, device] : heard)
    devices.push_back(std::move(device));
  // Called for an empty list too, which clears the groups of the previous scan.
  connectIfPossibleWithDiscoveredDevices(devices);
}

void VXTarvoViewerModule::connectIfPossibleWithDiscoveredDevices(
    const std::vector<std::shared_ptr<VXDevice>>& devices) {
  sortedDiscoveredDevices_.clear();
  auto user = currentUser();
  for (const auto& device : devices) {
    if (device)
      sortDeviceIntoFoundDevices(device, pairingStateForDevice(*device, user));
  }
  // Only the lowest state that has a device is acted on, even if others were found. Without any
  // device nothing is posted and the service is not stopped.
  for (unsigned state = 0; state <= kHighestPairingState; ++state) {
    auto it = sortedDiscoveredDevices_.find(state);
    if (it == sortedDiscoveredDevices_.end() || it->second.empty())
      continue;
    // Devices were added in the order given, strongest signal first, so the front one is the
    // nearest of its state.
    const auto& device = it->second.front();
    notifications::postNotificationName(kNotifyVXTarvoViewerModuleFoundTarvoWithState,
                                        platform::Value(static_cast<std::uint64_t>(state)));
    const auto& id = device->hardwareDeviceId();
    // Connects only to the user's own bound tracker, and only if connecting is wanted, the service
    // is ready and the device has an id. In all other cases the scan ends here, and the
    // notification above leaves the next step to its observers.
    if (state == kVXTarvoPairingStateOwnBound &&
        VXSettings::settings()->get(settings::shouldConnectToTarvo) && service()->isTarvoReady() &&
        id && !id->empty()) {
      expectMasterTokenOfTarvoDevice(ownTarvoDeviceWithUdid(*id));
      service()->connectDeviceId(*id, nullptr);
    } else {
      stopService();
    }
    return;
  }
}

// Combines two questions: is the device assigned, and does its id match a tracker of the user. If
// the user owns tracker A, an assigned A is OwnBound and an unassigned B is OtherFree. Without a
// user or trackers the result is one of the two NoTracker states.
unsigned VXTarvoViewerModule::pairingStateForDevice(const VXDevice& device,
                                                    const std::shared_ptr<VXDatabaseUser>& user) {
  std::vector<std::shared_ptr<VXDatabaseSportDevice>> trackers;
  if (user)
    trackers = user->sportDevicesForFamilyType(kTarvoSportDeviceFamily);
  const bool bound = device.isAssigned();
  if (trackers.empty())
    return bound ? kVXTarvoPairingStateNoTrackerBound : kVXTarvoPairingStateNoTrackerFree;
  const auto& id = device.hardwareDeviceId();
  // A device without an id cannot be matched and counts as another's when the user has trackers.
  const bool own = id && std::any_of(trackers.begin(), trackers.end(), [&](const auto& tracker) {
                     return tracker && tracker->udid() == *id;
                   });
  if (own)
    return bound ? kVXTarvoPairingStateOwnBound : kVXTarvoPairingStateOwnNotBound;
  return bound ? kVXTarvoPairingStateOtherBound : kVXTarvoPairingStateOtherFree;
}

void VXTarvoViewerModule::sortDeviceIntoFoundDevices(const std::shared_ptr<VXDevice>& device,
                                                     unsigned pairingState) {
  sortedDiscoveredDevices_[pairingState].push_back(device);
}

void VXTarvoViewerModule::connectToCurrentUsersTarvoDevice() {
  // When the service is ready, the usual check with its Bluetooth and login conditions takes over;
  // otherwise the tracker is addressed directly by its udid.
  if (service()->isTarvoReady()) {
    checkAndConnectTarvo();
    return;
  }
  auto tracker = currentUsersTarvoDevice();
  auto udid = udidOfTarvoDevice(tracker);
  if (!udid) {
    // The user's tracker is gone: stop rather than keep connecting to it.
    stopService();
    return;
  }
  expectMasterTokenOfTarvoDevice(tracker);
  service()->connectDeviceId(*udid, nullptr);
}

void VXTarvoViewerModule::userModuleDidAddSportDevice(
    VXUserModule&,
    const std::shared_ptr<VXDatabaseSportDevice>& device) {
  if (device && device->family() == kTarvoSportDeviceFamily)
    connectToCurrentUsersTarvoDevice();
}

void VXTarvoViewerModule::userModuleDidRemoveSportDeviceWithUdid(VXUserModule&,
                                                                 const std::string&,
                                                                 std::uint64_t family) {
  // The user's tracker is looked up afresh, so another one that remains is connected, and with
  // none left the service stops.
  if (family == kTarvoSportDeviceFamily)
    connectToCurrentUsersTarvoDevice();
}

// ---- the companion app

void VXTarvoViewerModule::openKestravonLumeoApp() {
  auto application = platform::Application::sharedApplication();
  if (application->canOpenURL(kLumeoAppURLString)) {
    application->openURL(kLumeoAppURLString);
    return;
  }
  // The page's address is a setting: only a web page is opened, not whatever app or file
  // another scheme would start.
  const auto page = kestravonLumeoAppStoreUrl();
  const auto url = platform::URL::parse(page);
  if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->host().empty()) {
    VXLoggingService::sharedService()->logWarningWithFormat(
        "The companion app's page is no web address; not opened");
    return;
  }
  application->openURL(page);
}

std::string VXTarvoViewerModule::kestravonLumeoAppStoreUrl() const {
  auto page = VXSettings::settings()->get(settings::kestravonLumeoWebPageURLString);
  // An empty setting counts as not set. The campaign parameters are added in both cases.
  std::string address =
      page && !page->empty() ? *page : "https://" + Tools::websiteHost() + "/apps/lumeo";
  platform::Dictionary parameters{
      {VXSourceUTMParameterName, platform::Value(Tools::systemAppName())},
      {VXMediumUTMParameterName, platform::Value("ios")},
      {VXCampaignUTMParameterName, platform::Value("tarvo")}};
  return VXURLHelper::stringForURLString(address, parameters);
}

// ---- life cycle

void VXTarvoViewerModule::applicationWillEnterForeground() {
  // Undoes applicationDidEnterBackground, which takes the delegate away; without this no Bluetooth
  // change would be noticed after the first return.
  if (centralManager_)
    centralManager_->setDelegate(selfAsCentralDelegate());
  if (triggerUsersMe_) {
    // Cleared before the request, so the user's data is fetched once per trigger. Connecting then
    // waits for the answer, because it depends on the trackers the user has; if the request fails,
    // this path does not connect.
    triggerUsersMe_ = false;
    if (auto module = users()) {
      std::weak_ptr<VXTarvoViewerModule> weak = weakSelf();
      module->requestMeWithCompletion(
          [weak] {
            if (auto self = weak.lock())
              self->checkAndConnectTarvo();
          },
          nullptr);
    }
    return;
  }
  // With Bluetooth off nothing is called, so a mere return to the app does not post the
  // Bluetooth-off notification.
  if (centralManager_ && centralManager_->state() == platform::CentralManagerState::kPoweredOn &&
      !currentDevice()->isConnected())
    checkAndConnectTarvo();
}

void VXTarvoViewerModule::applicationDidEnterBackground() {
  auto sessions = VXSessionModule::sharedModule();
  if (sessions && sessions->sessionIsActive())
    return;  // the tracker keeps showing the session
  stopService();
  // With no delegate, Bluetooth switched on in the background does not restart the service. During
  // an active session the early return keeps both service and delegate.
  if (centralManager_)
    centralManager_->setDelegate({});
}

void VXTarvoViewerModule::applicationWillTerminate() {
  stopService();
}
