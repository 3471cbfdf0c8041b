#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/tracker/modules/vx_tarvo_battery_states_handler.h"
#include "src/tracker/tarvo/vx_tarvo_service.h"
#include "src/user/vx_user_module.h"

class VXDatabaseSportDevice;
class VXDatabaseUser;

// Owns the app's connection to the user's tracker: one service and its battery
// states. Starts the service for the current user's tracker when the user wants
// it connected, stops it on logout and turns every state change of the service's
// device into handleDeviceConnectionStateChanged. Main thread.
class VXTarvoBaseModule : public VXFrameworkModule {
  VX_MODULE(VXTarvoBaseModule, VX_DEPENDENCY(userModule))

 public:
  VXTarvoBaseModule();
  ~VXTarvoBaseModule() override;

  bool setSharedModule(const std::shared_ptr<VXFrameworkModule>& instance) override {
    return setSharedInstance(instance);
  }

  std::weak_ptr<VXUserModule> userModule;

  const std::shared_ptr<VXTarvoService>& service() const { return service_; }
  const std::shared_ptr<VXTarvoBatteryStatesHandler>& statesHandler() const {
    return statesHandler_;
  }
  std::shared_ptr<VXDevice> currentDevice() const;

  // Starts the service for the current user's tracker (or, without one, to list
  // the trackers around) unless shouldConnectToTarvo is off; a running service
  // ignores it.
  virtual void startService();
  void stopService();
  bool tarvoIsReady() const;
  bool canConnectToTarvo() const;
  // Device states 0-6; nothing here.
  virtual void handleDeviceConnectionStateChanged(unsigned state) {}

 protected:
  // The injected user module, else the shared one.
  std::shared_ptr<VXUserModule> users() const;
  std::shared_ptr<VXDatabaseUser> currentUser() const;
  // The current user's tracker record, or nullptr.
  std::shared_ptr<VXDatabaseSportDevice> currentUsersTarvoDevice() const;
  static std::optional<std::string> udidOfTarvoDevice(
      const std::shared_ptr<VXDatabaseSportDevice>& device);
  // The user's tracker record with this udid (family 1, not deleted), or nullptr.
  std::shared_ptr<VXDatabaseSportDevice> ownTarvoDeviceWithUdid(const std::string& udid) const;
  // The tracker must answer with the token of the user's tracker record.
  void expectMasterTokenOfTarvoDevice(const std::shared_ptr<VXDatabaseSportDevice>& device);

  static constexpr std::uint64_t kTarvoSportDeviceFamily = 1;

 private:
  void setDefaultSettings();
  void registerBaseNotifications();
  void notifiedDeviceConnectionStateChanged();
  void recordMasterTokenOfFirstConnection();

  std::shared_ptr<VXTarvoService> service_;
  std::shared_ptr<VXTarvoBatteryStatesHandler> statesHandler_;
  platform::ObserverToken deviceStateObserver_;
  platform::ObserverToken logoutObserver_;
};
