#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

class VXTarvoService;

// Posted without sender when the battery state changes; user object the new state.
inline constexpr const char* kNotifyTarvoBatteryStateChanged = "kNotifyTarvoBatteryStateChanged";

// Turns the tracker's battery level into six states (0 full ... 5 low), keeping a
// state while the level stays within 10 points of its band so the state does not
// flicker. Main thread.
class VXTarvoBatteryStatesHandler : public platform::Object {
 public:
  explicit VXTarvoBatteryStatesHandler(const std::shared_ptr<VXTarvoService>& tarvoService);
  ~VXTarvoBatteryStatesHandler() override;

  // The state of a level without any margin; no level reads as state 0.
  static unsigned batteryStateForBatteryLevel(const platform::Value& level);
  static int lowerLevelForState(unsigned state);

  unsigned batteryState() const { return batteryState_; }
  // Posts kNotifyTarvoBatteryStateChanged when the value differs.
  void setBatteryState(unsigned state);
  void updateBattyStateWithNewBetteryLevel(unsigned level);
  void notifiedBatteryLevelChanged(const platform::Notification& notification);

  std::shared_ptr<VXTarvoService> tarvoService() const { return tarvoService_.lock(); }

 private:
  unsigned batteryState_ = 0;
  std::weak_ptr<VXTarvoService> tarvoService_;
  platform::ObserverToken batteryObserver_;
};
