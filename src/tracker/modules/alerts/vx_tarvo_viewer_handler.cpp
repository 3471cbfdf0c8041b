/*
 * Passes the tracker module's notifications on to the rule engine or answers them with an alert,
 * and builds and closes the tracker alerts. Found and connected trackers become rule events and
 * show nothing here, while the Bluetooth notification shows its alert directly. An alert is
 * registered with the overlay manager before it is shown, and the delegate callback for its
 * closing or its button unregisters it. Observers and alerts refer to the handler weakly, so it
 * must be owned by a shared pointer before it registers.
 */
#include "src/tracker/modules/alerts/vx_tarvo_viewer_handler.h"

#include <mutex>

#include "platform/graphics/image.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/tracker/bluetooth/vx_device.h"
#include "src/tracker/modules/alerts/vx_tarvo_alert_header_view.h"
#include "src/tracker/modules/vx_tarvo_module_settings.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"

namespace {

constexpr double kHeaderWidth = 288;
constexpr double kHeaderHeight = 291;

std::string localized(const std::string& key, const std::string& comment) {
  return VXLocalization::sharedLocalization()->localizedStringWithKey(key, comment);
}

}  // namespace

// call_once lets concurrent first callers share a single handler. The pointer is allocated and
// never deleted, so the handler is not torn down with the static objects at exit.
std::shared_ptr<VXTarvoViewerHandler> VXTarvoViewerHandler::sharedInstance() {
  static std::once_flag once;
  static std::shared_ptr<VXTarvoViewerHandler>* shared = nullptr;
  std::call_once(once, [] { shared = new std::shared_ptr<VXTarvoViewerHandler>(create()); });
  return *shared;
}

std::shared_ptr<VXTarvoViewerHandler> VXTarvoViewerHandler::create() {
  auto handler = std::make_shared<VXTarvoViewerHandler>();
  // Cannot move into the constructor: sharedAs needs the owning shared pointer, which exists only
  // once make_shared has returned.
  handler->registerNotifications();
  return handler;
}

VXTarvoViewerHandler::VXTarvoViewerHandler() = default;
VXTarvoViewerHandler::~VXTarvoViewerHandler() = default;

void VXTarvoViewerHandler::registerNotifications() {
  // Drops the tokens of an earlier call, so that registering again does not deliver each
  // notification twice.
  observers_.clear();
  auto& center = platform::NotificationCenter::defaultCenter();
  // The callbacks lock this pointer on each delivery and do nothing once the handler is gone. A
  // strong capture would let the callbacks keep the handler alive.
  std::weak_ptr<VXTarvoViewerHandler> weak = sharedAs<VXTarvoViewerHandler>();
  auto on = [weak](void (VXTarvoViewerHandler::*handler)(const platform::Notification&)) {
    return [weak, handler](const platform::Notification& n) {
      if (auto self = weak.lock())
        ((*self).*handler)(n);
    };
  };
  observers_.push_back(
      center.addObserver(kNotifyVXTarvoViewerModuleFoundTarvoWithState, nullptr,
                         on(&VXTarvoViewerHandler::notifiedTarvoViewerModuleFoundTarvoWithState)));
  observers_.push_back(center.addObserver(
      kNotifyVXTarvoViewerModuleDeviceConnectionStateChanged, nullptr,
      on(&VXTarvoViewerHandler::notifiedTarvoViewerModuleDeviceConnectionStateChanged)));
  observers_.push_back(center.addObserver(
      kNotifyVXTarvoViewerModuleTarvoPairedButBluetoothOff, nullptr,
      on(&VXTarvoViewerHandler::notifiedTarvoViewerModuleTarvoPairedButBluetoothOff)));
}

// ---- alerts

std::shared_ptr<VXAlertView> VXTarvoViewerHandler::showAlert(
    const char* picture,
    unsigned headerStyle,
    const std::string& title,
    const std::string& approveText,
    std::optional<std::string> cancelText) {
  // Only builds the alert; registering and showing it is left to the caller, which can first set
  // an identifier. Callers check the result for null before they use it.
  auto header = VXTarvoAlertHeaderView::make(
      platform::graphics::Rect(0, 0, kHeaderWidth, kHeaderHeight), headerStyle);
  header->setBackgroundImage(platform::graphics::Image::imageNamed(picture));
  header->setTitle(title);
  return VXAlertView::make(header,
                           std::weak_ptr<VXAlertViewDelegate>(sharedAs<VXTarvoViewerHandler>()),
                           std::nullopt, std::nullopt, approveText, std::move(cancelText));
}

// Both states of another tracker share one text, while the two states without a tracker differ in
// text, and the free one also in picture. The alert gets no identifier, which is why its approve
// button opens the companion app in alertViewDidCloseWithButtonType.
std::shared_ptr<VXAlertView> VXTarvoViewerHandler::showTarvoViewerAlertForPairingState(
    unsigned pairingState) {
  const char* picture = nullptr;
  std::string title;
  switch (pairingState) {
    case kVXTarvoPairingStateOtherFree:
    case kVXTarvoPairingStateOtherBound:
      picture = "img_tarvo_bound.jpg";
      title = localized(
          "Your account is bound to another Tarvo. If you've got a new Tarvo, adjust your "
          "connection within the Kestravon Lumeo app!",
          "Different Tarvo(product name->do not translate) connected - alert");
      break;
    case kVXTarvoPairingStateNoTrackerBound:
      picture = "img_tarvo_bound.jpg";
      title = localized(
          "This Tarvo is already bound to another user. Do you want to connect this Tarvo to "
          "your account?",
          "Already connected Tarvo (product name->do not translate this) - alert");
      break;
    case kVXTarvoPairingStateNoTrackerFree:
      picture = "img_tarvo_activate_in_lumeo.jpg";
      title = localized("Please activate your Tarvo within the Kestravon Lumeo app",
                        "Please activate your Tarvo (product name->do not translate) within the "
                        "Kestravon Lumeo app. Use Tarvo and download Lumeo app - alert");
      break;
    default:
      // Leaves before anything is built, registered or requested from the module.
      return nullptr;
  }
  auto alert =
      showAlert(picture, 0, title, localized("Kestravon Lumeo", "Kestravon Lumeo - Product name"),
                localized("No, thanks", "No, thanks"));
  if (!alert)
    return nullptr;
  VXOverlayManager::sharedInstance()->registerOverlay(alert);
  // Back from the companion app: fetch the profile again and retry the connection.
  if (auto module = VXTarvoViewerModule::sharedModule())
    module->requestUsersMeOnEnterForeground();
  alert->showWithAnimation(VXAlertViewAnimationInPlace);
  return alert;
}

std::shared_ptr<VXAlertView> VXTarvoViewerHandler::showTarvoViewerInitialConnectAlert() {
  auto alert = showAlert(
      "img_tarvo_start_with_tarvo.jpg", 1,
      localized("Grab your Tarvo & get moving with Kestravon!",
                "Grab your Tarvo (product name->do not translate) & get moving with Kestravon!"),
      localized("Let's go!", "Let's go!"), std::nullopt);
  if (!alert)
    return nullptr;
  // Must be set before the alert is shown: the close callback compares it to tell this alert from
  // the pairing alerts, and without it "Let's go!" would open the companion app.
  alert->identifier = kInitialConnectAlertIdentifier;
  VXOverlayManager::sharedInstance()->registerOverlay(alert);
  alert->showWithAnimation(VXAlertViewAnimationInPlace);
  return alert;
}

// Uses the platform's alert instead of VXAlertView, so its button arrives in
// alertViewClickedButtonAtIndex and not in the callback of the pairing alerts.
std::shared_ptr<platform::ui::AlertView> VXTarvoViewerHandler::showBluetoothOffAlert() {
  auto alert = platform::ui::AlertView::create(
      localized("Want to use your Tarvo?", "Want to use your Tarvo?"),
      localized("Turn on Bluetooth to connect to your Tarvo",
                "Turn on Bluetooth to connect to your Tarvo (product name->do not translate "
                "this) - alert"),
      std::weak_ptr<platform::ui::AlertViewDelegate>(sharedAs<VXTarvoViewerHandler>()),
      localized("Ok, got it!", "Ok, got it!"));
  VXOverlayManager::sharedInstance()->registerOverlay(alert);
  alert->setTag(kBluetoothOffAlertTag);
  alert->show();
  // Counts the alerts shown, not those dismissed: a stored 2 becomes 3 as soon as the alert is up.
  // No limit is applied here, so whoever reads the count has to decide what it means.
  auto store = VXSettings::settings();
  store->set(settings::tarvoViewerShownBluetoothAlerts,
             store->get(settings::tarvoViewerShownBluetoothAlerts) + 1);
  return alert;
}

void VXTarvoViewerHandler::alertViewDidCloseWithButtonType(VXAlertView& alert,
                                                           unsigned buttonType) {
  // A missing identifier counts as an empty string and so differs from the initial-connect one;
  // pairing alerts therefore pass this test. Closing with another button type skips the app but
  // still reaches the unregistering below.
  if (buttonType == VXAlertViewButtonTypeApprove &&
      alert.identifier.value_or("") != kInitialConnectAlertIdentifier) {
    if (auto module = VXTarvoViewerModule::sharedModule())
      module->openKestravonLumeoApp();
  }
  VXOverlayManager::sharedInstance()->unregisterOverlay(alert.sharedAs<VXAlertView>());
}

// The index is ignored because the only button just dismisses the alert.
void VXTarvoViewerHandler::alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int) {
  VXOverlayManager::sharedInstance()->unregisterOverlay(alert.sharedAs<platform::ui::AlertView>());
}

// ---- the module's notifications

void VXTarvoViewerHandler::notifiedTarvoViewerModuleFoundTarvoWithState(
    const platform::Notification& notification) {
  // The notification's object is expected to be the pairing state as a number; anything else is
  // dropped without an event.
  const auto& state = notifications::userObject(notification);
  if (!state.isNumber())
    return;
  // The state travels as the event's value, so that rules can tell the pairing states apart.
  VXRuleEngine::defaultEngine()->reportEvent(kTarvoViewerModuleFoundTarvoWithState,
                                             platform::Value(state.unsignedLongLongValue()));
}

void VXTarvoViewerHandler::notifiedTarvoViewerModuleDeviceConnectionStateChanged(
    const platform::Notification& notification) {
  const auto& state = notifications::userObject(notification);
  // Other connection states, such as a disconnect, report nothing. The event carries no value
  // because its name already says what happened.
  if (state.isNumber() && state.unsignedLongLongValue() == kVXDeviceStateConnected)
    VXRuleEngine::defaultEngine()->reportEvent(kTarvoViewerModuleConnectedToTarvo);
}

void VXTarvoViewerHandler::notifiedTarvoViewerModuleTarvoPairedButBluetoothOff(
    const platform::Notification&) {
  // Skips the rule engine, so each such notification shows an alert.
  showBluetoothOffAlert();
}
