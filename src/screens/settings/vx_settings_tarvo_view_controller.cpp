/*
 * Runs the tracker's settings page as a table fed by `rows`, with `connection` deciding what the
 * facts of the moment allow. Switch taps, drags and module notices change the settings or the
 * presenter. updateGeneralSwitchState then gathers fresh facts and spreads the presenter's answer
 * to the connection switch, the section count, the heart-rate row and the promotion card. Row
 * edits are stored before the tracker is sent its configuration. Notices may arrive on other
 * threads and are moved to the main thread before they touch the screen. The end of the file
 * registers this page and its sibling device screens with the storyboard.
 */
#include "src/screens/settings/vx_settings_tarvo_view_controller.h"

#include <mutex>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/helpers/url_helper.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/settings/vx_settings_casio_view_controller.h"
#include "src/screens/settings/vx_settings_notifications.h"
#include "src/screens/settings/vx_settings_smart_watch_view_controller.h"
#include "src/screens/settings/vx_settings_storyboards.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/session/sensor/vx_sensor_notifications.h"
#include "src/shell/vx_app_sections.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/tracker/bluetooth/vx_bluetooth_helper.h"
#include "src/tracker/modules/alerts/vx_tarvo_viewer_handler.h"
#include "src/tracker/modules/vx_tarvo_module_settings.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/vx_user_module.h"

using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

// The Activity screen's name, which the first-connection rule carries.
constexpr const char* kTarvoActivityScreenName = "main";
// Room for the battery note under the third section; the other sections get a footer height of 0.
constexpr double kTarvoOptionsFooterHeight = 40;

// A function-local static is built on first use and thread-safely, so the environment can be set
// even during static initialisation elsewhere.
std::mutex& tarvoEnvironmentMutex() {
  static std::mutex m;
  return m;
}

// Hands out a reference to the shared instance, so a caller must hold tarvoEnvironmentMutex for as
// long as it uses it.
VXSettingsTarvoEnvironment& tarvoEnvironmentStorage() {
  static VXSettingsTarvoEnvironment environment;
  return environment;
}

}  // namespace

// Replaces the whole environment. A function left empty here falls back to the built-in default in
// environment(). The compatibility footer is worked out once in viewDidLoad, so a replacement must
// be set before the screen loads to affect it.
void VXSettingsTarvoViewController::setEnvironment(VXSettingsTarvoEnvironment environment) {
  std::lock_guard lock(tarvoEnvironmentMutex());
  tarvoEnvironmentStorage() = std::move(environment);
}

// Returns a copy whose two functions are always set, so callers invoke them without a check. The
// defaults go into the copy, and the stored environment keeps its empty fields.
VXSettingsTarvoEnvironment VXSettingsTarvoViewController::environment() {
  VXSettingsTarvoEnvironment e;
  {
    // The lock covers just the copy. The functions run later in the caller without the mutex, so a
    // replacement may itself call setEnvironment without deadlocking.
    std::lock_guard lock(tarvoEnvironmentMutex());
    e = tarvoEnvironmentStorage();
  }
  if (!e.isBTLESupported)
    e.isBTLESupported = [] {
      // The helper is looked up at each call instead of being captured; if there is none, the
      // phone counts as having no Bluetooth LE.
      auto helper = VXBluetoothHelper::sharedInstance();
      return helper && helper->isBTLESupported();
    };
  if (!e.deviceSizeClass)
    e.deviceSizeClass = [] { return Tools::deviceSizeClass(); };
  return e;
}

// Lets go of the observer tokens before the members they report to are destroyed. The rules sit in
// the shared engine, which does not belong to this screen, so the group must be cleared here or it
// would stay behind.
VXSettingsTarvoViewController::~VXSettingsTarvoViewController() {
  observers_.clear();
  VXRuleEngine::defaultEngine()->clearRuleGroup(kScreenName);
}

// --- life cycle

void VXSettingsTarvoViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string(kScreenName));
  setTableView(VXMakeSettingsTable(*view()));
  // Keeps the table at one section until the rows are loaded and the connection facts have been
  // read below.
  shouldShowTarvoSettings = false;
  setupRulez();
  auto table = tableView();
  table->registerNibForCellReuseIdentifier("VXLabelSwitchCell", "VXLabelSwitchCell");
  // The heart-rate flag is set before load so that the rows start from the sensor's present state,
  // not from the default of hidden.
  rows.setHeartRateShown(heartRateSensorConnected());
  rows.load();
  shouldShowTarvoSettings = VXSettingsTarvoConnectionPresenter::showsTrackerRows(connectionFacts());
  table->setBounces(false);
  // The table stays in editing mode for good, which is what offers the drag handles. The
  // delegate's editing style None keeps delete and insert controls away.
  table->setEditing(true);
  table->setAllowsSelectionDuringEditing(false);
  styleTableView();
  updateNavigationBarTitle();
  updateTableFooterView();
  registerNotifications();
  // Comes last because serving the table makes this object answer its questions, and those answers
  // need loaded rows and the section flag.
  VXSettingsServeTable(*tableView(), sharedAs<VXSettingsTarvoViewController>());
}

void VXSettingsTarvoViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  // Login, ownership or connection may have changed while another screen was in front, for example
  // after the login alert led away, so the state is worked out anew on each appearance.
  updateGeneralSwitchState();
}

void VXSettingsTarvoViewController::viewDidAppear(bool animated) {
  // Counterpart of the disabling in viewWillDisappear; setupRulez leaves the group disabled, so
  // without this call neither alert could appear.
  VXRuleEngine::defaultEngine()->enableRulesInRuleGroup(kScreenName);
  VXKestravonBaseViewController::viewDidAppear(animated);
}

void VXSettingsTarvoViewController::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  VXRuleEngine::defaultEngine()->disableRulesInRuleGroup(kScreenName);
}

// Registers two alerts under this screen's group name, the same key that enabling, disabling and
// clearing use. The lambdas capture nothing of the screen and fetch the shared objects when they
// run, so they hold no reference to a controller that may be gone.
void VXSettingsTarvoViewController::setupRulez() {
  auto engine = VXRuleEngine::defaultEngine();
  const auto model = VXHitModel::hitModelWithHitCount(1, 1, 0);
  auto initialConnect = VXHitRule::hitRuleWithName(
      std::string(kTarvoActivityScreenName) + ".tarvoInitialConnectRule",
      "Shows the user a motivational alert to use his tarvo the first time he connects to it",
      kTarvoViewerModuleConnectedToTarvo, model,
      [](const std::shared_ptr<VXRuleEvent>&) {
        auto overlays = VXOverlayManager::sharedInstance();
        // The count must be exactly 1: on the second connection it is 2 and the alert stays away.
        // An overlay already in the way also holds it back.
        return VXRuleEngine::defaultEngine()->hitCountOfEvent(kTarvoViewerModuleConnectedToTarvo) ==
                   1 &&
               overlays && overlays->canShowOverlay();
      },
      [](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto handler = VXTarvoViewerHandler::sharedInstance())
          handler->showTarvoViewerInitialConnectAlert();
      });
  auto found = VXHitRule::hitRuleWithName(
      std::string(kScreenName) + ".tarvoFoundRule",
      "Shows the user information about an tarvo that cannot be connected",
      kTarvoViewerModuleFoundTarvoWithState, model,
      [](const std::shared_ptr<VXRuleEvent>&) {
        auto overlays = VXOverlayManager::sharedInstance();
        return overlays && overlays->canShowOverlay();
      },
      [](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary& objects) {
        // The pairing state travels in the event's objects under the event's own name. A missing
        // or non-numeric entry means there is nothing to explain, so no alert is shown.
        auto it = objects.find(kTarvoViewerModuleFoundTarvoWithState);
        if (it == objects.end() || !it->second.isNumber())
          return;
        if (auto handler = VXTarvoViewerHandler::sharedInstance())
          handler->showTarvoViewerAlertForPairingState(
              static_cast<unsigned>(it->second.unsignedLongLongValue()));
      });
  for (const auto& rule : {initialConnect, found})
    rule->setMarkSatisfiedWhenOverruled(true);
  engine->addRulesFromArray({initialConnect, found}, kScreenName);
  // They act only while the screen is visible; appearing enables them.
  engine->disableRulesInRuleGroup(kScreenName);
}

// The presenter owns the title text, so this must be called after each change of its search state.
// An unchanged title is not set again.
void VXSettingsTarvoViewController::updateNavigationBarTitle() {
  const std::string title = connection.title();
  if (title != this->title())
    setTitle(title);
}

void VXSettingsTarvoViewController::updateTableFooterView() {
  auto table = tableView();
  if (environment().isBTLESupported()) {
    // Passing nullptr removes the footer, since a phone with Bluetooth LE needs no compatibility
    // note.
    table->setTableFooterView(nullptr);
    return;
  }
  table->setTableFooterView(VXSettingsFooterView(
      table->bounds().size.width,
      VXSettingsLocalized(
          "Note: The Tarvo is not compatible with this phone (no Bluetooth Low Energy).")));
}

// Each observer pulls plain values out of the notification on the posting thread and hands them to
// `deliver`, so no sensor or notification object crosses to the main thread.
void VXSettingsTarvoViewController::registerNotifications() {
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VXSettingsTarvoViewController> weak = sharedAs<VXSettingsTarvoViewController>();
  // Both modules may post from their queues; the table is only touched on the main thread.
  auto deliver = [weak](std::function<void(VXSettingsTarvoViewController&)> work) {
    // The weak reference is locked when the work runs, not when it is queued, so work that reaches
    // the main queue after the screen is gone does nothing. When posted on the main thread, the
    // handler finishes before the observer returns.
    auto run = [weak, work = std::move(work)] {
      if (auto self = weak.lock())
        work(*self);
    };
    if (platform::isMainThread())
      run();
    else
      platform::DispatchQueue::main()->async(std::move(run));
  };
  observers_.push_back(center.addObserver(
      kNotifySensorStatusChangedForSensor, nullptr, [deliver](const platform::Notification& n) {
        auto sensor = notifications::userObject(n).asObjectOf<VXSensor>();
        if (!sensor)
          return;
        // Copies: the sensor keeps changing on its own thread.
        const std::uint64_t type = sensor->sensorType();
        const std::uint64_t status = sensor->sensorStatus();
        deliver([type, status](VXSettingsTarvoViewController& self) {
          self.notifiedSensorStatusChangedForSensor(type, status);
        });
      }));
  // The state carried by this notice is not read; the handler asks the modules for fresh facts
  // instead.
  observers_.push_back(center.addObserver(kNotifyVXTarvoViewerModuleFoundTarvoWithState, nullptr,
                                          [deliver](const platform::Notification&) {
                                            deliver([](VXSettingsTarvoViewController& self) {
                                              self.notifiedTarvoViewerModuleFoundTarvoWithState();
                                            });
                                          }));
  observers_.push_back(
      center.addObserver(kNotifyVXTarvoViewerModuleDeviceConnectionStateChanged, nullptr,
                         [deliver](const platform::Notification& n) {
                           const auto& object = notifications::userObject(n);
                           // Without a numeric state there is nothing to compare, so the notice is
                           // dropped.
                           if (!object.isNumber())
                             return;
                           const std::uint64_t state = object.unsignedLongLongValue();
                           deliver([state](VXSettingsTarvoViewController& self) {
                             self.notifiedTarvoViewerModuleDeviceConnectionStateChanged(state);
                           });
                         }));
  observers_.push_back(
      center.addObserver(kNotifyVXTarvoViewerModuleTarvoSearchWillStart, nullptr,
                         [deliver](const platform::Notification&) {
                           deliver([](VXSettingsTarvoViewController& self) {
                             self.notifiedVXTarvoViewerModuleTarvoSearchWillStart();
                           });
                         }));
}

// --- state

bool VXSettingsTarvoViewController::heartRateSensorConnected() {
  // Like the three queries below, this treats a missing shared module as a plain no, so the screen
  // works before the modules exist.
  auto sensors = VXSensorModule::sharedModule();
  return sensors && sensors->isHeartRateSensorConnected();
}

bool VXSettingsTarvoViewController::userLoggedIn() {
  auto users = VXUserModule::sharedModule();
  return users && users->isCurrentUserLoggedIn();
}

bool VXSettingsTarvoViewController::userOwnsTracker() {
  auto users = VXUserModule::sharedModule();
  auto user = users ? users->currentUser() : nullptr;
  // Ownership comes from the user's account, not from the radio: a tracker that is switched off
  // still counts as owned.
  return user && user->tarvoDevice() != nullptr;
}

bool VXSettingsTarvoViewController::trackerConnected() {
  auto viewer = VXTarvoViewerModule::sharedModule();
  auto device = viewer ? viewer->currentDevice() : nullptr;
  return device && device->isConnected();
}

// Collects a snapshot for the presenter. Nothing is cached between calls, so whoever changes the
// setting must store it before asking for a refresh.
VXSettingsTarvoConnectionPresenter::Facts VXSettingsTarvoViewController::connectionFacts() const {
  VXSettingsTarvoConnectionPresenter::Facts facts;
  facts.bluetoothLE = environment().isBTLESupported();
  facts.connectSetting = VXSettings::settings()->get(settings::shouldConnectToTarvo);
  facts.loggedIn = userLoggedIn();
  facts.ownsTracker = userOwnsTracker();
  facts.connected = trackerConnected();
  return facts;
}

// The single place where connection state becomes visible. It dereferences the general row, so
// rows.load() must have run. Besides reloading the table it may post a notification and show or
// hide the card, so callers change settings and presenter first and call it last.
void VXSettingsTarvoViewController::updateGeneralSwitchState() {
  const auto state = connection.present(connectionFacts());
  auto general = rows.general();
  general->switchOn = state.switchOn;
  general->switchEnabled = state.switchEnabled;
  shouldShowTarvoSettings = state.showsTrackerRows;
  // The row count and the inserts and deletes all follow this one flag.
  rows.setHeartRateShown(heartRateSensorConnected());
  // A full reload is needed because the flag can switch the table between one and three sections
  // and the heart-rate row may have come or gone.
  if (auto table = tableView())
    table->reloadData();
  // The label is optional; when the presenter gives none, observers are not told anything.
  if (state.connectionLabel)
    notifications::postNotificationName(kNotifySettingsTarvoViewModeConnectionToggleChanged,
                                        platform::Value(*state.connectionLabel));
  // Decided on every refresh, so show may be called while the card is already up, and hide while
  // it is already gone.
  if (state.showsCard)
    addUpsellingView();
  else
    upsellingCard.hide();
}

// --- the promotion card

void VXSettingsTarvoViewController::addUpsellingView() {
  // The card is a member of this controller, so a strong capture in its callback would let the two
  // keep each other alive.
  std::weak_ptr<VXSettingsTarvoViewController> weak = sharedAs<VXSettingsTarvoViewController>();
  upsellingCard.show(
      *this, VXSettingsTarvoCard::heightForSizeClass(environment().deviceSizeClass()), [weak] {
        if (auto self = weak.lock())
          self->openShop();
      });
}

// Builds the shop link from the configured page plus campaign parameters naming the app, the
// product and this screen. If no URL can be made from the configured string, the tap has no
// effect.
void VXSettingsTarvoViewController::openShop() {
  const auto env = environment();
  platform::Dictionary parameters;
  parameters["utm_source"] = platform::Value(Tools::systemAppName());
  parameters["utm_medium"] = platform::Value(std::string("ios"));
  parameters["utm_campaign"] = platform::Value(env.shopProductCode);
  parameters["utm_content"] = platform::Value(std::string(kScreenName));
  auto url = VXURLHelper::urlForURLString(env.shopURLString, parameters);
  if (!url)
    return;
  VXOpenExternalLink(sharedAs<platform::Object>(), "Tarvo Settings to Browser",
                     url->absoluteString());
}

// --- switches and order

void VXSettingsTarvoViewController::switchValueChanged(const platform::ui::View& control) {
  auto table = tableView();
  if (!table)
    return;
  // Cells are reused, so the row is found from the control's place in the table at the time of the
  // tap. A control outside the table, or a row without a model, is ignored.
  auto shown = VXSettingsIndexPathOfControl(*table, control);
  if (!shown)
    return;
  auto model = rows.shownRow(*shown);
  if (!model)
    return;
  // The model is flipped instead of reading the control, which relies on both having agreed before
  // the tap; cells are filled from the model to keep it so.
  model->switchOn = !model->switchOn;
  if (model->identifier != VXSettingsTarvoRows::kGeneral) {
    saveSwitchChanges();
    return;
  }
  auto store = VXSettings::settings();
  if (model->switchOn && userLoggedIn()) {
    // Stored before the refresh, because connectionFacts reads this setting; in the reverse order
    // the switch would be drawn from the old value.
    store->set(settings::shouldConnectToTarvo, true);
    updateGeneralSwitchState();
    if (auto viewer = VXTarvoViewerModule::sharedModule())
      viewer->checkAndConnectTarvoFromSettings(true);
  } else if (model->switchOn) {
    // The setting is left alone here. The switch shows on while the alert is open, and either
    // answer puts it back to the stored state.
    loginAlert_ = platform::ui::AlertView::create(
        VXSettingsLocalized("Log in required"),
        VXSettingsLocalized("Please log in to use your Tarvo within the Kestravon App!"),
        std::static_pointer_cast<platform::ui::AlertViewDelegate>(
            sharedAs<VXSettingsTarvoViewController>()),
        std::string("No, thanks"), {"Login"});
    loginAlert_->show();
  } else {
    // The setting and the presenter learn of the switch-off before the service is stopped, and the
    // refresh comes last so that it reads the facts after all three steps.
    store->set(settings::shouldConnectToTarvo, false);
    connection.userSwitchedOff();
    if (auto viewer = VXTarvoViewerModule::sharedModule())
      viewer->stopService();
    updateGeneralSwitchState();
  }
}

void VXSettingsTarvoViewController::alertViewDidDismissWithButtonIndex(
    platform::ui::AlertView& alert,
    int buttonIndex) {
  // Compares by identity so that just the alert held here is released, not a newer one that may
  // have replaced it.
  if (loginAlert_.get() == &alert)
    loginAlert_.reset();
  // Index 1 is the Login button, the one title after the cancel button. Any other index falls
  // through to the refresh at the end, which undoes the flipped switch.
  if (buttonIndex == 1) {
    if (auto master = VXMasterViewController::sharedInstance())
      master->openAppSection(VXAppSectionLogin, true);
    else
      platform::logInfo("The login section is not available");
    // The switch shows the stored state again when the screen comes back.
    rows.general()->switchOn = VXSettings::settings()->get(settings::shouldConnectToTarvo);
    // A reload is enough while leaving for the login section; viewWillAppear does the full refresh
    // on return.
    if (auto table = tableView())
      table->reloadData();
    return;
  }
  updateGeneralSwitchState();
}

// Stores first, so whatever reads the settings during the send or on the notification finds the
// new switches.
void VXSettingsTarvoViewController::saveSwitchChanges() {
  rows.saveSwitches();
  if (auto viewer = VXTarvoViewerModule::sharedModule())
    viewer->sendViewerModeConfiguration(nullptr);
  notifications::postNotificationName(kNotifySettingsTarvoViewModeTogglesChanged,
                                      sharedAs<platform::Object>(), platform::Value());
}

// Used when the heart-rate row comes or goes. Unlike a drag by the user, it posts no order
// notification.
void VXSettingsTarvoViewController::saveViewerIndexOrder() {
  rows.saveOrder();
  if (auto viewer = VXTarvoViewerModule::sharedModule())
    viewer->sendViewerModeConfiguration(nullptr);
}

// Lets `rows` correct the proposed place while the drag is under way, so a field dragged over the
// connection switch or the display options still lands among the fields.
IndexPath
VXSettingsTarvoViewController::tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
    TableView&,
    const IndexPath&,
    const IndexPath& proposed) {
  return rows.moveTarget(proposed);
}

// rows.move already stores the new order, so saveOrder is not called again. When nothing moved,
// the tracker is not sent anything and observers are not told.
void VXSettingsTarvoViewController::tableViewMoveRowAtIndexPathToIndexPath(TableView&,
                                                                           const IndexPath& from,
                                                                           const IndexPath& to) {
  if (!rows.move(from, to))
    return;
  if (auto viewer = VXTarvoViewerModule::sharedModule())
    viewer->sendViewerModeConfiguration(nullptr);
  notifications::postNotificationName(kNotifySettingsTarvoViewModeOrderChanged);
}

// --- notifications

void VXSettingsTarvoViewController::notifiedSensorStatusChangedForSensor(std::uint64_t sensorType,
                                                                         std::uint64_t status) {
  // While the tracker rows are hidden the change may be skipped, because updateGeneralSwitchState
  // reads the sensor again on its next run.
  if (!shouldShowTarvoSettings || sensorType != VXSensorTypeHeartRate)
    return;
  auto table = tableView();
  // The position in the full order also serves as the table row. With heart rate at index 4, rows
  // 0 to 3 are the same whether it is hidden or not, so it is inserted at 4 and deleted at 4.
  const int index = rows.heartRateIndex();
  // Only a table that shows the field rows takes an insert or delete.
  const bool fieldsShown = table && table->numberOfSections() == 3 && index >= 0;
  // Every status other than connected counts as no sensor, so intermediate states hide the row
  // too.
  const bool connected = status == VXSensorStatusConnected;
  if (connected && !rows.heartRateShown()) {
    // The flag must change before the insert, since the table checks the row count against it:
    // with seven fields the count has to go from 6 to 7. If the table refuses the insert, a reload
    // brings it in line.
    rows.setHeartRateShown(true);
    if (fieldsShown && !table->insertRowsAtIndexPaths({IndexPath::forRow(index, 1)},
                                                      platform::ui::TableViewRowAnimation::Fade))
      table->reloadData();
  } else if (!connected && rows.heartRateShown()) {
    // Same order as above: the count drops first, then the row is deleted. A repeated status finds
    // the flag already set and leaves the table alone.
    rows.setHeartRateShown(false);
    if (fieldsShown && !table->deleteRowsAtIndexPaths({IndexPath::forRow(index, 1)},
                                                      platform::ui::TableViewRowAnimation::Fade))
      table->reloadData();
  }
  saveViewerIndexOrder();
}

void VXSettingsTarvoViewController::notifiedTarvoViewerModuleFoundTarvoWithState() {
  // The search state changes first, as both the title and the row's loading indicator are read
  // from the presenter.
  connection.searchEnded();
  updateNavigationBarTitle();
  updateGeneralSwitchState();
}

void VXSettingsTarvoViewController::notifiedTarvoViewerModuleDeviceConnectionStateChanged(
    std::uint64_t state) {
  // Only this state is handled like the found notice and ends the search display; all others leave
  // the screen as it is.
  if (state != 6)
    return;
  notifiedTarvoViewerModuleFoundTarvoWithState();
}

void VXSettingsTarvoViewController::notifiedVXTarvoViewerModuleTarvoSearchWillStart() {
  // Mirror of the found handler: the presenter is told first, then the title and the rows follow.
  connection.searchStarted();
  updateNavigationBarTitle();
  updateGeneralSwitchState();
}

// --- table

int VXSettingsTarvoViewController::numberOfSectionsInTableView(TableView&) {
  // The count of 3 is also what the sensor handler tests before inserting or deleting a row, so
  // the two must change together.
  return shouldShowTarvoSettings ? 3 : 1;
}

int VXSettingsTarvoViewController::tableViewNumberOfRowsInSection(TableView&, int section) {
  // Counts shown rows, so a hidden heart-rate row is left out and the table's index paths are
  // shown places, not array places.
  return rows.shownRowCount(section);
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsTarvoViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                              const IndexPath& indexPath) {
  auto cell = VXSettingsSwitchCell(table, indexPath);
  // The table needs a cell for each row it asks about, so a blank one stands in when the switch
  // cell cannot be had.
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  auto model = rows.shownRow(indexPath);
  if (!model)
    return cell;
  cell->updateWithModel(*model);
  auto toggle = cell->enabledSwitch.lock();
  // Hooked up each time a cell is filled, so that the switch reports to this controller whichever
  // row the cell served before.
  if (toggle)
    VXSettingsOnValueChanged(*toggle, sharedAs<VXSettingsTarvoViewController>(),
                             &VXSettingsTarvoViewController::switchValueChanged);
  // Compared by pointer, as the general row is one shared model. The indicator is stopped
  // explicitly because the cell may still be animating from an earlier fill.
  if (model == rows.general()) {
    if (connection.searching())
      cell->startLoadingIndicatorAnimation();
    else
      cell->stopLoadingIndicatorAnimation();
    if (toggle)
      toggle->setEnabled(model->switchEnabled);
  } else if (toggle) {
    // A reused cell may have served the connection row while its switch was disabled, so the
    // others are enabled explicitly.
    toggle->setEnabled(true);
  }
  return cell;
}

std::optional<double> VXSettingsTarvoViewController::tableViewHeightForRowAtIndexPath(
    TableView&,
    const IndexPath&) {
  // The style sheet may leave the height open; 44 points then applies to all rows.
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(44);
}

std::optional<double> VXSettingsTarvoViewController::tableViewHeightForHeaderInSection(
    TableView&,
    int section) {
  return VXSettingsHeaderHeight(section);
}

std::optional<double> VXSettingsTarvoViewController::tableViewHeightForFooterInSection(
    TableView&,
    int section) {
  return section == 2 ? kTarvoOptionsFooterHeight : 0.0;
}

std::shared_ptr<platform::ui::View> VXSettingsTarvoViewController::tableViewViewForFooterInSection(
    TableView& table,
    int section) {
  // The battery note belongs to the display options; this is the same section that
  // tableViewHeightForFooterInSection gives room to.
  if (section != 2)
    return nullptr;
  return VXSettingsFooterView(
      table.bounds().size.width,
      VXSettingsLocalized("Keeping your display on will shorten your battery power."));
}

// --- registration

void VXRegisterSettingsDeviceScreens() {
  // The nib registrations are outside the once guard and run on each call of this function.
  VXSettingsSmartWatchCell::registerNib();
  VXSettingsCasioViewController::registerCellNibs();
  static std::once_flag once;
  // Guards the block below, as segues are appended to a list and a second run would add them
  // twice.
  std::call_once(once, [] {
    VXAddSettingsStoryboardContent(kVXSettingsStoryboardName, [](auto& board) {
      const char* root = "VXSettingsMainViewController";
      // Scenes are stored as factories, so opening one builds a new controller with its own rows
      // and presenter state.
      board.scenes[VXSettingsTarvoViewController::kSceneName] = [] {
        return std::make_shared<VXSettingsTarvoViewController>();
      };
      board.scenes[VXSettingsSmartWatchViewController::kSceneName] = [] {
        return std::make_shared<VXSettingsSmartWatchViewController>();
      };
      board.scenes[VXSettingsCasioViewController::kSceneName] = [] {
        return std::make_shared<VXSettingsCasioViewController>();
      };
      board.segues.push_back(
          {"OpenTarvoSettings", root, VXSettingsTarvoViewController::kSceneName});
      board.segues.push_back(
          {"OpenSmartWatchSettings", root, VXSettingsSmartWatchViewController::kSceneName});
      // Starts from the smart-watch screen, not from the settings root as the two segues before it
      // do.
      board.segues.push_back({"kVXSettingsOpenCasioSettingsSegueIdentifier",
                              VXSettingsSmartWatchViewController::kSceneName,
                              VXSettingsCasioViewController::kSceneName});
    });
  });
}
