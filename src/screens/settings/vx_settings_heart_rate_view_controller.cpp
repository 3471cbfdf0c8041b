/*
 * Shows the heart-rate settings: rows for connecting a monitor and for the zones, with a shop
 * panel below them while no sensor is connected. Row models are made once, grouped into sections,
 * and later compared by identity to decide what a tap does. Layout measures the list first and
 * gives the panel what remains. The panel's button builds a tracked shop link that fits the
 * device's Bluetooth support. A found monitor is announced through a notification, and the last
 * function registers this screen and its siblings with the storyboard.
 */
#include "src/screens/settings/vx_settings_heart_rate_view_controller.h"

#include <mutex>

#include "platform/foundation/locale.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/helpers/url_helper.h"
#include "src/framework/localization/vx_localization.h"
#include "src/metrics/heartrate/vx_heart_rate_module.h"
#include "src/rules/cards/vx_upselling_cards.h"
#include "src/screens/settings/vx_settings_heart_rate_zone_view_controller.h"
#include "src/screens/settings/vx_settings_live_tracking_view_controller.h"
#include "src/screens/settings/vx_settings_notifications.h"
#include "src/screens/settings/vx_settings_storyboards.h"
#include "src/screens/settings/vx_settings_tarvo_view_controller.h"
#include "src/screens/settings/vx_settings_voice_feedback_view_controller.h"
#include "src/sensors/kit/vx_wahoo_sensor_listener.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

std::mutex& hrShopMutex() {
  // Created on first use, so it does not depend on the order in which static objects of other
  // source files are built.
  static std::mutex m;
  return m;
}

VXSettingsHeartRateShop& hrShopStorage() {
  static VXSettingsHeartRateShop shop;
  return shop;
}

// The panel's height below the list.
constexpr double kUpsellingPanelHeight = 290;

}  // namespace

const VXSettingsHeartRateShop& VXSettingsHeartRateShop::current() {
  std::lock_guard lock(hrShopMutex());
  return hrShopStorage();
}

// Replaces the whole record at once. Links are built at the moment of the tap, so the new pages
// and codes apply from the next tap on.
void VXSettingsHeartRateShop::setCurrent(VXSettingsHeartRateShop shop) {
  std::lock_guard lock(hrShopMutex());
  hrShopStorage() = std::move(shop);
}

void VXSettingsHeartRateViewController::loadView() {
  // Only a starting size; viewDidLayoutSubviews recomputes the frames from the real bounds.
  auto root = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 568));
  setView(root);
  auto table = std::make_shared<TableView>(root->bounds(), platform::ui::TableViewStyle::Grouped);
  root->addSubview(table);
  VXLabelCell::registerCells(*table);
  // An empty holder for the panel. It must exist before viewDidLoad, which may already put the
  // panel into it.
  upsellingContainerView = std::make_shared<platform::ui::View>();
  root->addSubview(upsellingContainerView);
  setTableView(table);
}

void VXSettingsHeartRateViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_heart_rate"));
  // The order matters: initialize() makes the row models, initializeCells() groups them, and only
  // then is the table served, which loads the rows.
  initialize();
  auto table = tableView();
  table->setBounces(false);
  // The list does not scroll, as layout makes it as high as its content wherever the view has
  // room.
  table->setScrollEnabled(false);
  initializeCells();
  updateUpsellingView();
  styleTableView();
  view()->setBackgroundColor(VXStyleSheet::globalStyleSheet()->bgColorMain());
  setTitle(VXSettingsLocalized("Heart Rate"));
  VXSettingsServeTable(*table, sharedAs<VXSettingsHeartRateViewController>());
}

void VXSettingsHeartRateViewController::initialize() {
  tableView()->registerNibForCellReuseIdentifier("VXLabelCell", "VXLabelCell");
  auto row = [](std::string title) {
    auto cell = VXSettingsCell::initWithType(0);
    cell->title = std::move(title);
    cell->showDisclosureIcon = true;
    return cell;
  };
  hrMonitorCell = row(VXSettingsLocalized("Connect Heart Rate Monitor"));
  hrZonesCell = row(VXSettingsLocalized("Heart Rate Zones"));
  // The extra row exists only when the region of the current locale is Japan. Elsewhere
  // hitoeConnectCell stays null, and the code that uses it has to allow for that.
  if (platform::Locale::current().countryCode() == "JP") {
    auto localization = VXLocalization::sharedLocalization();
    hitoeConnectCell =
        row(localization ? localization->localizedStringWithKey(
                               "hitoe transmitter", "Japanese only! - hitoe transmitter", "rudovo")
                         : std::string("hitoe transmitter"));
  }
}

void VXSettingsHeartRateViewController::initializeCells() {
  std::vector<std::shared_ptr<VXSettingsCell>> pairing{hrMonitorCell};
  if (hitoeConnectCell)
    pairing.push_back(hitoeConnectCell);
  // Gives two sections: the monitor row, followed by the hitoe row where there is one, and then
  // the zones row alone.
  tableCells = {pairing, {hrZonesCell}};
}

void VXSettingsHeartRateViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  // The sensor state may have changed while another screen was on top, so the panel is shown or
  // hidden anew on each appearance.
  updateUpsellingView();
}

void VXSettingsHeartRateViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  auto table = tableView();
  if (!table)
    return;
  const auto size = view()->bounds().size;
  // The list is as high as its rows; the panel takes the room below.
  table->setFrame(Rect(0, 0, size.width, table->frame().size.height));
  table->layoutIfNeeded();
  // Never higher than the view. In a view 568 high, content of 200 gives a table of 200 and a
  // panel of 290; content of 400 leaves the panel 168; content of 600 gives a table of 568 and a
  // panel of 0.
  const double content = std::min(size.height, table->contentSize().height);
  tableViewHeightConstraint = content;
  table->setFrame(Rect(0, 0, size.width, content));
  upsellingContainerView->setFrame(
      Rect(0, content, size.width,
           std::max(0.0, std::min(kUpsellingPanelHeight, size.height - content))));
}

bool VXSettingsHeartRateViewController::sensorConnected() {
  auto module = VXHeartRateModule::sharedModule();
  // A missing module counts as not connected, so the panel is shown in that case.
  return module && module->isSensorConnected();
}

// Creates the panel the first time it is needed and afterwards only hides or reveals it, so a
// screen opened with a sensor connected never builds one.
void VXSettingsHeartRateViewController::updateUpsellingView() {
  if (sensorConnected()) {
    if (upsellingViewController)
      upsellingViewController->view()->setHidden(true);
    return;
  }
  if (!upsellingViewController)
    initializeUpsellingView();
  if (upsellingViewController)
    upsellingViewController->view()->setHidden(false);
}

void VXSettingsHeartRateViewController::initializeUpsellingView() {
  auto panel = VXHeartRateUpsellingViewController::newInstance();
  // Leaves upsellingViewController null, so the next update tries again.
  if (!panel)
    return;
  panel->buttonText = VXSettingsLocalized("Get Kestravon HR gear");
  // The screen owns the panel and the panel owns this action; a strong pointer back to the screen
  // would form a cycle and neither would be freed.
  std::weak_ptr<VXSettingsHeartRateViewController> weak =
      sharedAs<VXSettingsHeartRateViewController>();
  panel->setButtonAction([weak] {
    if (auto self = weak.lock())
      self->openUpsellingLink();
  });
  upsellingViewController = panel;
  // Follows the usual order for child controllers: add the child, insert its view, then tell it
  // that the move is complete.
  addChildViewController(panel);
  auto panelView = panel->view();
  panelView->setFrame(upsellingContainerView->bounds());
  panelView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                 platform::ui::kAutoresizingFlexibleHeight);
  upsellingContainerView->addSubview(panelView);
  panel->didMoveToParentViewController(this);
  // Starts hidden; updateUpsellingView reveals it right after this call.
  panelView->setHidden(true);
}

std::string VXSettingsHeartRateViewController::upsellingURLString(bool bluetoothLE) {
  const auto shop = VXSettingsHeartRateShop::current();
  // Page and product code are picked by the same flag, so the campaign in the link names the
  // product the page is for.
  const std::string& page = bluetoothLE ? shop.bluetoothMonitorURLString : shop.receiverURLString;
  const std::string& code =
      bluetoothLE ? shop.bluetoothMonitorProductCode : shop.receiverProductCode;
  platform::Dictionary parameters;
  parameters["utm_source"] = platform::Value(Tools::systemAppName());
  parameters["utm_medium"] = platform::Value(std::string("ios"));
  // A product code of "abc" gives the campaign "shop.abc".
  parameters["utm_campaign"] = platform::Value("shop." + code);
  parameters["utm_content"] = platform::Value(std::string("settings_heart_rate"));
  auto url = VXURLHelper::urlForURLString(page, parameters);
  // An empty string means that no link could be formed; openUpsellingLink then does nothing.
  return url ? url->absoluteString() : std::string();
}

void VXSettingsHeartRateViewController::openUpsellingLink() {
  auto sensors = VXSensorModule::sharedModule();
  // If the sensor module or its listener is missing, this is false and the link leads to the
  // receiver page.
  const bool bluetoothLE =
      sensors && sensors->wahooListener() && sensors->wahooListener()->hasDeviceBTLESupport();
  const std::string url = upsellingURLString(bluetoothLE);
  if (url.empty())
    return;
  VXOpenExternalLink(sharedAs<platform::Object>(), "Dided Udaz Uromotion to Browser", url);
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsHeartRateViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                                  const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<VXLabelCell>(
      table.dequeueReusableCellWithIdentifier("VXLabelCell", indexPath));
  // Tries a reused cell, then a new one from the nib, and finally a plain cell, so the table gets
  // a cell in every case.
  if (!cell)
    cell = VXLabelCell::cellFromNib("VXLabelCell");
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  // A path outside the sections has no model, and the cell is then returned without being updated.
  if (auto model = VXSettingsRowAt(tableCells, indexPath))
    cell->updateWithModel(*model);
  return cell;
}

std::optional<double> VXSettingsHeartRateViewController::tableViewHeightForRowAtIndexPath(
    TableView&,
    const IndexPath&) {
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(44);
}

std::optional<double> VXSettingsHeartRateViewController::tableViewHeightForHeaderInSection(
    TableView&,
    int) {
  return VXStyleSheet::globalStyleSheet()->minimumTopMargin().value_or(15);
}

std::optional<double> VXSettingsHeartRateViewController::tableViewHeightForFooterInSection(
    TableView&,
    int section) {
  // Reserves room under the last section only, which is index 1 with the two sections built above,
  // and only while no sensor is connected. The other cases return an explicit 0 rather than
  // nullopt, which would leave the height to the table.
  if (section == static_cast<int>(tableCells.size()) - 1 && !sensorConnected())
    return upsellingHeight_;
  return 0.0;
}

void VXSettingsHeartRateViewController::tableViewDidSelectRowAtIndexPath(
    TableView& table,
    const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  auto model = VXSettingsRowAt(tableCells, indexPath);
  if (!model)
    return;
  // Compares pointers, not row numbers, so the hitoe row can come and go without shifting the
  // others. The model is not null here, so a null hitoeConnectCell never matches.
  if (model == hrMonitorCell || model == hitoeConnectCell) {
    auto search = VXHeartRateSearchViewController::heartrateSearchViewController();
    if (!search) {
      platform::logInfo("The heart-rate search is not available");
      return;
    }
    heartRateSearchViewController = search;
    // Both rows open the same search screen; this flag is what tells them apart.
    search->setShowHitoeConnect(model == hitoeConnectCell);
    search->setDelegate(std::static_pointer_cast<VXHeartRateSearchViewControllerDelegate>(
        sharedAs<VXSettingsHeartRateViewController>()));
    // Without a navigation controller the search is prepared and kept, but not shown.
    if (auto* navigation = navigationController())
      navigation->pushViewController(search, true);
  } else if (model == hrZonesCell) {
    // The identifier must match the segue added in VXRegisterSettingsScreens2, or the zones screen
    // is not found.
    VXPerformSettingsSegue(*this, kVXSettingsStoryboardName, "OpenHeartRateZoneSettings",
                           sharedAs<platform::Object>());
  }
}

void VXSettingsHeartRateViewController::heartRateSearchViewControllerDidFindHeartRateDeviceOfType(
    VXHeartRateSearchViewController&,
    VXHeartRateDeviceType type,
    bool) {
  platform::Dictionary info;
  // The device type travels as a 64-bit integer under "userObject", so an observer has to read it
  // as a number and convert it back to the enum.
  info["userObject"] = platform::Value(static_cast<std::int64_t>(type));
  platform::NotificationCenter::defaultCenter().post(kNotifySettingsHeartRateMonitorConnected,
                                                     sharedAs<platform::Object>(),
                                                     platform::Value(std::move(info)));
}

void VXRegisterSettingsScreens2() {
  VXRegisterSettingsScreens();
  VXRegisterSettingsDeviceScreens();
  // Segues are appended to a list, so running this block twice would enter each of them twice; the
  // flag limits it to one run per process. The other registration functions are called every time.
  static std::once_flag once;
  std::call_once(once, [] {
    VXAddSettingsStoryboardContent(kVXSettingsStoryboardName, [](auto& board) {
      // Registers a factory rather than an instance, so each opening of the scene gets a new
      // controller.
      board.scenes[VXSettingsHeartRateViewController::kSceneName] = [] {
        return std::make_shared<VXSettingsHeartRateViewController>();
      };
      board.scenes[VXSettingsHeartRateZoneViewController::kSceneName] = [] {
        return std::make_shared<VXSettingsHeartRateZoneViewController>();
      };
      board.scenes[VXSettingsLiveTrackingViewController::kSceneName] = [] {
        return std::make_shared<VXSettingsLiveTrackingViewController>();
      };
      board.segues.push_back({"OpenLiveTrackingSettings", "VXSettingsMainViewController",
                              VXSettingsLiveTrackingViewController::kSceneName});
      board.segues.push_back({"OpenHeartRateSettings", "VXSettingsMainViewController",
                              VXSettingsHeartRateViewController::kSceneName});
      board.segues.push_back({"OpenHeartRateZoneSettings",
                              VXSettingsHeartRateViewController::kSceneName,
                              VXSettingsHeartRateZoneViewController::kSceneName});
    });
  });
  VXRegisterSettingsVoiceScreens();
}
