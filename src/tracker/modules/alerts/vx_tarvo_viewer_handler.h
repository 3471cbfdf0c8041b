#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/ui/controls/alert_view.h"
#include "src/uikit/alert/vx_alert_view.h"

// The app's answers to the tracker module: reports found and connected trackers to the
// rule engine (whose rules decide on the pairing alerts), asks the user to turn
// Bluetooth on, and shows the pairing and initial-connect alerts. Main thread.
class VXTarvoViewerHandler : public platform::Object,
                             public VXAlertViewDelegate,
                             public platform::ui::AlertViewDelegate {
 public:
  static constexpr const char* kInitialConnectAlertIdentifier = "initialConnectAlert";
  static constexpr int kBluetoothOffAlertTag = 2;

  // Created on the first call (from any thread) and kept; it then listens.
  static std::shared_ptr<VXTarvoViewerHandler> sharedInstance();
  // A handler that listens until it is released (tests; the app uses the shared one).
  static std::shared_ptr<VXTarvoViewerHandler> create();

  VXTarvoViewerHandler();
  ~VXTarvoViewerHandler() override;

  // The alert of pairing states 2 to 5; nullptr (nothing shown) for the others.
  std::shared_ptr<VXAlertView> showTarvoViewerAlertForPairingState(unsigned pairingState);
  std::shared_ptr<VXAlertView> showTarvoViewerInitialConnectAlert();
  std::shared_ptr<platform::ui::AlertView> showBluetoothOffAlert();

  // VXAlertViewDelegate
  void alertViewDidCloseWithButtonType(VXAlertView& alert, unsigned buttonType) override;
  // AlertViewDelegate
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int buttonIndex) override;

  void notifiedTarvoViewerModuleFoundTarvoWithState(const platform::Notification& notification);
  void notifiedTarvoViewerModuleDeviceConnectionStateChanged(
      const platform::Notification& notification);
  void notifiedTarvoViewerModuleTarvoPairedButBluetoothOff(
      const platform::Notification& notification);

 private:
  void registerNotifications();
  std::shared_ptr<VXAlertView> showAlert(const char* picture,
                                         unsigned headerStyle,
                                         const std::string& title,
                                         const std::string& approveText,
                                         std::optional<std::string> cancelText);

  std::vector<platform::ObserverToken> observers_;
};
