/*
 * Runs one tracker service for the current user and ties it to the master token remembered for
 * that user's tracker. A start looks up the tracker record, hands its token to the service and
 * then starts it with the record's udid. When the device reports that it is connected, a token not
 * yet on record is saved before the subclass hook runs. Logging out stops the service.
 */
#include "src/tracker/modules/vx_tarvo_base_module.h"

#include "src/database/objects/vx_database_sport_device.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/settings/vx_settings.h"
#include "src/tracker/modules/vx_tarvo_module_settings.h"

// The service comes first because the battery handler is built from it and
// registerBaseNotifications asks it for its device. The members must stay declared in that order.
VXTarvoBaseModule::VXTarvoBaseModule()
    : service_(VXTarvoService::create()),
      statesHandler_(std::make_shared<VXTarvoBatteryStatesHandler>(service_)) {
  setDefaultSettings();
  registerBaseNotifications();
}

VXTarvoBaseModule::~VXTarvoBaseModule() = default;

void VXTarvoBaseModule::setDefaultSettings() {
  VXSettings::defaults()->set(settings::shouldConnectToTarvo, true);
}

void VXTarvoBaseModule::registerBaseNotifications() {
  auto& center = platform::NotificationCenter::defaultCenter();
  // Both callbacks run only while their tokens (members) live.
  deviceStateObserver_ = center.addObserver(
      kVXDeviceConnectionStateDidChange, currentDevice().get(),
      [this](const platform::Notification&) { notifiedDeviceConnectionStateChanged(); });
  logoutObserver_ = center.addObserver(kNotifyVXUserModuleUserLoggedOut, nullptr,
                                       [this](const platform::Notification&) { stopService(); });
}

void VXTarvoBaseModule::notifiedDeviceConnectionStateChanged() {
  // The state now, not the one the notification carried: a later change may have
  // been posted already.
  const auto state = currentDevice()->state();
  // Recorded before the hook, so an override already finds the token in the tracker's record.
  if (state == kVXDeviceStateConnected)
    recordMasterTokenOfFirstConnection();
  handleDeviceConnectionStateChanged(state);
}

// Trust on first use: the token the user's tracker showed at its first completed
// connection is kept with its record, and every later connection must show it again.
void VXTarvoBaseModule::recordMasterTokenOfFirstConnection() {
  auto device = currentDevice();
  const auto& id = device->hardwareDeviceId();
  const auto& token = device->masterToken();
  if (!id || id->empty() || !token)
    return;
  auto record = ownTarvoDeviceWithUdid(*id);
  // A tracker that is not the user's own gets no token, and a token already on record is never
  // replaced here.
  if (!record || record->masterToken())
    return;
  record->setMasterToken(static_cast<std::int64_t>(*token));
  // A failed save is only logged; the running service is still given the token below.
  if (auto saved = record->save(); !saved) {
    VXLoggingService::sharedService()->logWarningWithFormat(
        "The tracker's master token could not be stored: %s",
        saved.error().localizedDescription().c_str());
  }
  // Only when the service is bound to this very tracker. An unset id differs from the set one, so
  // a service without an id gets no expectation here.
  if (service_->hardwareDeviceId() == id)
    service_->setExpectedMasterToken(*token);
}

std::shared_ptr<VXDevice> VXTarvoBaseModule::currentDevice() const {
  return service_->currentlyConnectedDevice();
}

std::shared_ptr<VXUserModule> VXTarvoBaseModule::users() const {
  if (auto injected = userModule.lock())
    return injected;
  return VXUserModule::sharedModule();
}

std::shared_ptr<VXDatabaseUser> VXTarvoBaseModule::currentUser() const {
  auto module = users();
  return module ? module->currentUser() : nullptr;
}

std::shared_ptr<VXDatabaseSportDevice> VXTarvoBaseModule::currentUsersTarvoDevice() const {
  auto user = currentUser();
  return user ? user->tarvoDevice() : nullptr;
}

std::shared_ptr<VXDatabaseSportDevice> VXTarvoBaseModule::ownTarvoDeviceWithUdid(
    const std::string& udid) const {
  auto user = currentUser();
  if (!user)
    return nullptr;
  for (const auto& device : user->sportDevicesForFamilyType(kTarvoSportDeviceFamily))
    if (device && device->udid() == udid)
      return device;
  return nullptr;
}

std::optional<std::string> VXTarvoBaseModule::udidOfTarvoDevice(
    const std::shared_ptr<VXDatabaseSportDevice>& device) {
  if (!device)
    return std::nullopt;
  auto udid = device->udid();
  // An empty udid counts as none, so the service starts as if the user had no tracker.
  if (udid.empty())
    return std::nullopt;
  return udid;
}

void VXTarvoBaseModule::expectMasterTokenOfTarvoDevice(
    const std::shared_ptr<VXDatabaseSportDevice>& device) {
  // Stays unset without a record or token, and passing it on unset clears what an earlier start
  // expected. 0xFFFFFFFF is still accepted; -1 and 0x100000000 are not.
  std::optional<std::uint32_t> token;
  if (device) {
    // A stored value outside the tracker's 32 bits can match no tracker: no check.
    if (auto stored = device->masterToken(); stored && *stored >= 0 && *stored <= 0xFFFFFFFFll)
      token = static_cast<std::uint32_t>(*stored);
  }
  service_->setExpectedMasterToken(token);
}

void VXTarvoBaseModule::startService() {
  if (!VXSettings::settings()->get(settings::shouldConnectToTarvo))
    return;
  if (service_->state() != kVXTarvoServiceStateStopped)
    return;
  auto tracker = currentUsersTarvoDevice();
  // Set before the start, so that even the first connection is checked against it.
  expectMasterTokenOfTarvoDevice(tracker);
  service_->startWithHardwareDeviceId(udidOfTarvoDevice(tracker));
}

void VXTarvoBaseModule::stopService() {
  service_->stop();
}

bool VXTarvoBaseModule::tarvoIsReady() const {
  // The service's readiness alone is not enough; the device must also be connected at this moment.
  return service_->isTarvoReady() && currentDevice()->isConnected();
}

// Stricter than startService, which also runs without a tracker record: here a logged-in user and
// a record are both required.
bool VXTarvoBaseModule::canConnectToTarvo() const {
  if (!VXSettings::settings()->get(settings::shouldConnectToTarvo))
    return false;
  auto module = users();
  if (!module || !module->isCurrentUserLoggedIn())
    return false;
  return currentUsersTarvoDevice() != nullptr;
}
