/*
 * Builds the main settings list, keeps its value texts in step with the settings store and opens
 * the screen behind a tapped row. setupCells creates the row models, localizeUI and
 * updateValueLabels fill them, and the table callbacks read them through tableCells, so the rows
 * must exist before the other steps run. User changes rebuild the rows, while setting changes just
 * refresh the values and reload. Taps are resolved by comparing the tapped model with the named
 * row members. The partner accounts screen is built on first use with its connect and disconnect
 * actions, then kept.
 */
#include "src/screens/settings/vx_settings_main_view_controller.h"

#include "platform/crash/crash_reporter.h"
#include "platform/foundation/application.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/log.h"
#include "platform/healthkit/health_store.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/rules/crosspromo/vx_cross_promo_handler.h"
#include "src/rules/crosspromo/vx_cross_promo_table_view_controller.h"
#include "src/screens/settings/vx_logo_table_footer_view.h"
#include "src/screens/settings/vx_settings_storyboards.h"
#include "src/session/vx_auto_pause_module.h"
#include "src/shell/vx_app_sections.h"
#include "src/shell/vx_drawer.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/shell/vx_shell_screens.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/user/health/vx_health_kit_handler.h"
#include "src/user/oauth/vx_rudovo_helper.h"
#include "src/user/partners/vx_partner_account.h"
#include "src/user/partners/vx_partner_accounts_view_controller.h"
#include "src/user/vx_user_module.h"

#include <algorithm>
#include <cctype>
#include <mutex>

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::IndexPath;

namespace {

std::mutex gEnvironmentMutex;
// The injected replacements, shared by the whole process and guarded by gEnvironmentMutex. Members
// left empty are filled in by environment().
VXSettingsMainEnvironment& storedEnvironment() {
  static VXSettingsMainEnvironment environment;
  return environment;
}

// Index of the debug section in the list setupCells builds. It has to stay the last one, because
// numberOfSectionsInTableView hides it by reporting one section less, and the version label is
// attached to it as a footer.
constexpr int kDebugSection = 4;

// "on" and "off" with the first letter of each word capitalised.
std::string onOff(bool on) {
  std::string text = VXSettingsLocalized(on ? "on" : "off");
  bool wordStart = true;
  for (char& c : text) {
    // toupper and isspace need a value in the unsigned char range; a negative char would be
    // undefined behaviour.
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are left alone, since changing
    // one of them could break the character. For "on" the o at the word start becomes O, and the n
    // after it stays as it is.
    if (wordStart && u < 0x80)
      c = static_cast<char>(std::toupper(u));
    wordStart = std::isspace(u) != 0;
  }
  return text;
}

// Makes a row model without its title, which localizeUI adds later. The type also picks the table
// cell: 1 gives the one with a value text, other types the plain label cell.
std::shared_ptr<VXSettingsCell> row(unsigned long type, const char* image) {
  auto model = VXSettingsCell::initWithType(type);
  model->showDisclosureIcon = true;
  model->drawCircleAroundIcon = true;
  // The catalogue icon; the cell draws it inside the section's circle.
  model->image = imageNamed(image, Color::blackColor());
  return model;
}

}  // namespace

void VXSettingsMainViewController::setEnvironment(VXSettingsMainEnvironment environment) {
  std::lock_guard lock(gEnvironmentMutex);
  storedEnvironment() = std::move(environment);
}

// Returns a copy in which the three functions checked below are set, so callers can call them
// without testing. A test may replace just one, say screenHeight, and keep the real behaviour of
// the others. The copy is taken under the lock, but the functions run after it is released.
VXSettingsMainEnvironment VXSettingsMainViewController::environment() {
  VXSettingsMainEnvironment e;
  {
    std::lock_guard lock(gEnvironmentMutex);
    e = storedEnvironment();
  }
  if (!e.isAppStoreEnvironment)
    e.isAppStoreEnvironment = [] { return platform::CrashReporter::isAppStoreEnvironment(); };
  if (!e.isAutoPauseSupportedForCurrentDevice)
    e.isAutoPauseSupportedForCurrentDevice = [] {
      return VXAutoPauseModule::isAutoPauseSupportedForCurrentDevice();
    };
  if (!e.screenHeight)
    e.screenHeight = [] { return Tools::screenHeight(); };
  return e;
}

// The observers are registered under this object's address, so they have to be removed before the
// address becomes invalid.
VXSettingsMainViewController::~VXSettingsMainViewController() {
  notifications::removeObserver(this);
  if (auto settings = VXSettings::settings())
    settings->removeObserverWithTarget(this);
}

void VXSettingsMainViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings"));
  setLocalyticsScreenName(std::string("Settings"));
  // initialize, initializeUI and styleUI all use the table, so it is set before them.
  setTableView(VXMakeSettingsTable(*view()));
  initialize();
  initializeUI();
  styleUI();
  localizeUI();
  registerNotifications();
  auto table = tableView();
  // The table gets its data source after the rows exist, since the callbacks read tableCells and
  // compare against the named rows.
  table->setDataSource(sharedAs<VXSettingsMainViewController>());
  table->setDelegate(sharedAs<VXSettingsMainViewController>());
  updateValueLabels();
  table->reloadData();
}

void VXSettingsMainViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  // Settings may have changed on a screen opened from here, so the value texts are read again on
  // each appearance.
  updateValueLabels();
  if (auto table = tableView())
    table->reloadData();
}

void VXSettingsMainViewController::initialize() {
  VXLabelCell::registerCells(*tableView());
  setupCells();
}

void VXSettingsMainViewController::initializeUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (auto* navigation = navigationController())
    navigation->navigationBar()->setTranslucent(false);
  // The navigation item keeps the button and the button keeps this handler; a strong reference to
  // the controller would close a cycle and it would not be freed.
  std::weak_ptr<VXSettingsMainViewController> weak = sharedAs<VXSettingsMainViewController>();
  auto drawer = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain, [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->openDrawer();
      });
  if (auto image = imageNamed("ic_drawer", sheet->colorWhite().value_or(Color::whiteColor())))
    drawer->image = resizedImageWithSize(*image, sheet->navBarIconSize().value_or(Size{21, 21}));
  drawer->accessibilityLabel = VXAccessibilityText("Menu");
  navigationItem()->setLeftBarButtonItem(drawer);
  tableView()->setBounces(false);
  const auto font = sheet->fontSubline();
  // The line height falls back to 16 when the style sheet has no such font, so the label still has
  // a usable frame.
  const double lineHeight = font ? font->font().lineHeight() : 16;
  appVersionLabel = std::make_shared<platform::ui::Label>(
      Rect(0, 0, tableView()->bounds().size.width, lineHeight));
  setStyleSheetFont(*appVersionLabel, font);
  appVersionLabel->setTextAlignment(platform::graphics::TextAlignment::Center);
  appVersionLabel->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  appVersionLabel->setText(Tools::appVersionString());
}

void VXSettingsMainViewController::styleUI() {
  styleTableView();
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto table = tableView();
  // Separators start to the right of the icon circle: two paddings plus the circle's width. With
  // the fallback values that is 2 * 12 + 29 = 53.
  table->setSeparatorInset(platform::graphics::EdgeInsets{
      0, 2 * sheet->minimumPadding().value_or(12) + sheet->tableCircleWidth().value_or(29), 0, 0});
  // The logo footer is dropped at exactly this height and shown at others. The height comes from
  // environment(), so an injected screenHeight decides it as well.
  if (environment().screenHeight() == 667)
    table->setTableFooterView(nullptr);
  else
    table->setTableFooterView(std::make_shared<VXLogoTableFooterView>(Rect(0, 0, 320, 60)));
}

// Writes to the row objects directly, so setupCells must have run. New rows have no title, which
// is why rebuild calls this again.
void VXSettingsMainViewController::localizeUI() {
  setTitle(VXSettingsLocalized("Settings"));
  unitsCell->title = VXSettingsLocalized("Units");
  voiceFeedbackCell->title = VXSettingsLocalized("Voice Coach");
  autoPauseCell->title = VXSettingsLocalized("Auto Pause");
  liveTrackingCell->title = VXSettingsLocalized("LIVE Tracking");
  tarvoCell->title = std::string("Kestravon Tarvo");
  heartRateCell->title = VXSettingsLocalized("Heart Rate");
  smartwatchCell->title = VXSettingsLocalized("Connect Smartwatch");
  partnersCell->title = VXSettingsLocalized("Partner Accounts");
  socialSharingCell->title = VXSettingsLocalized("Social Sharing");
  kestravonCell->title = std::string("Kestravon");
  crossPromoCell->title = VXSettingsLocalized("More Kestravon Apps");
  debugCell->title = std::string("Debug");
}

// Replaces the row models with new ones, so titles and values set earlier are gone until
// localizeUI and updateValueLabels run again.
void VXSettingsMainViewController::setupCells() {
  unitsCell = row(1, "ic_units");
  voiceFeedbackCell = row(1, "ic_voice_feedback");
  liveTrackingCell = row(1, "ic_live_tracking");
  autoPauseCell = row(1, "ic_auto_pause");
  heartRateCell = row(1, "ic_values_heartrate");
  socialSharingCell = row(0, "ic_social_sharing");
  partnersCell = row(0, "ic_partner_accounts");
  smartwatchCell = row(0, "ic_connect_smartwatch");
  kestravonCell = row(0, "ic_kestravon_icon");
  tarvoCell = row(0, "ic_tarvo");
  crossPromoCell = row(0, "ic_other_apps");
  debugCell = row(0, "ic_kestravon_icon");
  std::vector<std::shared_ptr<VXSettingsCell>> coaching = {voiceFeedbackCell};
  // The auto pause row is listed only if the device supports it and the setting allows it. The
  // model is created either way, because localizeUI and updateValueLabels write to it without a
  // check. Section 1 thus has three rows or two, with live tracking last.
  if (environment().isAutoPauseSupportedForCurrentDevice() &&
      VXSettings::settings()->get(settings::autoPauseAllowed))
    coaching.push_back(autoPauseCell);
  coaching.push_back(liveTrackingCell);
  // Taps are matched by object, so rows can move between sections freely, but the number and order
  // of the sections matter for kDebugSection and the circle colours.
  tableCells = {{unitsCell},
                coaching,
                {tarvoCell, heartRateCell, smartwatchCell, partnersCell, socialSharingCell},
                {kestravonCell, crossPromoCell},
                {debugCell}};
}

// Reads the current settings into the row models without redrawing; the callers reload the table.
// It does nothing before the rows exist or without a settings store.
void VXSettingsMainViewController::updateValueLabels() {
  auto settings = VXSettings::settings();
  if (!unitsCell || !settings)
    return;
  const std::string distance = VXSettingsLocalized(settings->get(settings::isMetric) ? "km" : "mi");
  const auto weightUnit = settings->get(settings::weightUnit);
  // Weight unit 1 gives lb and 2 gives st; other values fall back to kg. A metric, Celsius user
  // with unit 0 therefore sees km, kg and °C, each in its localized form.
  const std::string weight = VXSettingsLocalized(weightUnit == 1   ? "lb"
                                                 : weightUnit == 2 ? "st"
                                                                   : "kg");
  const std::string temperature =
      VXSettingsLocalized(settings->get(settings::isCelsius) ? "°C" : "°F");
  unitsCell->valueText = VXSettingsFormat("%@, %@, %@", {distance, weight, temperature});
  voiceFeedbackCell->valueText = onOff(settings->get(settings::vfbEnabled));
  autoPauseCell->valueText = onOff(settings->get(settings::autoPauseEnabled));
}

// Remakes the rows from scratch, so a change in whether auto pause is allowed takes effect here.
// onSettingsChanged does not do that; it keeps the existing rows.
void VXSettingsMainViewController::rebuild() {
  setupCells();
  updateValueLabels();
  localizeUI();
  if (auto table = tableView())
    table->reloadData();
}

// App Store builds do not show the section. Elsewhere it is hidden only if both the server and the
// web site are the production ones: a production server with a different web site gives !(true &&
// false), so the section shows.
bool VXSettingsMainViewController::showsDebugSection() const {
  if (environment().isAppStoreEnvironment())
    return false;
  auto settings = VXSettings::settings();
  const bool productionServer =
      settings->get(settings::enterpriseServer).value_or("") == kVXProductionServerURLString;
  const bool productionWebsite = settings->get(settings::kestravonWebsiteURLString).value_or("") ==
                                 kVXProductionWebsiteURLString;
  return !(productionServer && productionWebsite);
}

void VXSettingsMainViewController::registerNotifications() {
  std::weak_ptr<VXSettingsMainViewController> weak = sharedAs<VXSettingsMainViewController>();
  // Opens the login section through the shared master controller and needs nothing from this
  // screen, so no weak reference is captured. Without a master controller the request is ignored.
  notifications::addObserver(this, kNotifyVXPartnerAccountsVCLoginRequest,
                             [](const platform::Notification&) {
                               if (auto master = VXMasterViewController::sharedInstance())
                                 master->openAppSection(VXAppSectionLogin, true);
                             });
  // Both user notifications lead to a full rebuild, because a new user's settings can change which
  // rows are listed, not just their values.
  for (const char* name : {kNotifyVXUserModuleUserChanged, kNotifyVXUserModuleUserDataDidChange})
    notifications::addObserver(this, name, [weak](const platform::Notification&) {
      if (auto self = weak.lock())
        self->rebuild();
    });
  VXSettings::settings()->addObserverForSettingsChanged(
      sharedAs<VXSettingsMainViewController>(), &VXSettingsMainViewController::onSettingsChanged);
  // The reload makes the table ask for its section count again, so the debug section can appear or
  // vanish when the app comes back to the front. The environment is asked once, at registration.
  if (!environment().isAppStoreEnvironment())
    notifications::addObserver(this, platform::kUIApplicationDidBecomeActiveNotification,
                               [weak](const platform::Notification&) {
                                 if (auto self = weak.lock())
                                   if (auto table = self->tableView())
                                     table->reloadData();
                               });
}

// Refreshes the texts before the reload, since the cells are filled from the models. Titles and
// the set of rows stay as they are.
void VXSettingsMainViewController::onSettingsChanged(VXSettings&) {
  updateValueLabels();
  if (auto table = tableView())
    table->reloadData();
}

int VXSettingsMainViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  const int count = static_cast<int>(tableCells.size());
  // Leaving out the last section hides the debug rows without touching tableCells: of five
  // sections, 0 to 3 remain.
  return showsDebugSection() ? count : count - 1;
}

int VXSettingsMainViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                 int section) {
  return VXSettingsRowCount(tableCells, section);
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsMainViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                             const IndexPath& indexPath) {
  auto model = VXSettingsRowAt(tableCells, indexPath);
  if (!model)
    return std::make_shared<platform::ui::TableViewCell>();
  auto sheet = VXStyleSheet::globalStyleSheet();
  std::vector<Color> colors;
  if (auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet))
    colors = kestravon->settingsCategoriesColors();
  // The section picks the circle colour, and sections beyond the list share its last colour. With
  // three colours, sections 2, 3 and 4 all get the one at index 2. Without the Kestravon style
  // sheet the list is empty and the model keeps its colour.
  if (!colors.empty())
    model->circleColor =
        colors[std::min(static_cast<size_t>(indexPath.section), colors.size() - 1)];
  // One cache, created with the first cell, serves all rows. It is handed to the model before
  // updateWithModel so that the cell can use it.
  if (!settingsImageCache)
    settingsImageCache = std::make_shared<VXCircleIconCache>();
  model->imageCache = settingsImageCache;
  auto cell = std::dynamic_pointer_cast<VXLabelCell>(table.dequeueReusableCellWithIdentifier(
      model->type == 1 ? "VXLabelValueCell" : "VXLabelCell", indexPath));
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  cell->updateWithModel(*model);
  return cell;
}

std::optional<double> VXSettingsMainViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  return VXSettingsHeaderHeight(section);
}

std::optional<double> VXSettingsMainViewController::tableViewHeightForFooterInSection(
    platform::ui::TableView&,
    int section) {
  // The height and the view for this footer are chosen by the same test; keep both in step, or the
  // version label loses its space.
  return section == kDebugSection ? 50 : 0;
}

std::shared_ptr<platform::ui::View> VXSettingsMainViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView& table,
    int section) {
  return VXKestravonBaseViewController::tableViewViewForHeaderInSection(table, section);
}

std::shared_ptr<platform::ui::View> VXSettingsMainViewController::tableViewViewForFooterInSection(
    platform::ui::TableView&,
    int section) {
  return section == kDebugSection ? appVersionLabel : nullptr;
}

void VXSettingsMainViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                    const IndexPath& indexPath) {
  // Deselected first, so the highlight is cleared even when no model or screen is found for the
  // row.
  table.deselectRowAtIndexPath(indexPath, true);
  auto model = VXSettingsRowAt(tableCells, indexPath);
  if (!model)
    return;
  // Rows are recognised by object identity, not by index. Live tracking, for example, is row 1 or
  // row 2 of its section depending on auto pause, yet the test stays the same. It works because
  // setupCells renews tableCells and the named members together.
  if (model == unitsCell) {
    performSegue("OpenUnitsSelectionSettings");
  } else if (model == voiceFeedbackCell) {
    performSegue("OpenVoiceFeedbackSettings");
  } else if (model == autoPauseCell) {
    performSegue("OpenAutoPauseSettings");
  } else if (model == liveTrackingCell) {
    performSegue("OpenLiveTrackingSettings");
  } else if (model == heartRateCell) {
    performSegue("OpenHeartRateSettings");
  } else if (model == smartwatchCell) {
    performSegue("OpenSmartWatchSettings");
  } else if (model == partnersCell) {
    pushScreen(partnerAccountsVC(), true);
  } else if (model == socialSharingCell) {
    performSegue("OpenSocialSharingSettings");
  } else if (model == kestravonCell) {
    auto board = platform::ui::Storyboard::storyboardWithName(kVXSettingsKestravonStoryboardName);
    // A missing storyboard becomes a null screen, which pushScreen logs and ignores.
    pushScreen(
        board ? board->instantiateViewControllerWithIdentifier("VXSettingsKestravonViewController")
              : nullptr,
        true);
  } else if (model == tarvoCell) {
    performSegue("OpenTarvoSettings");
  } else if (model == crossPromoCell) {
    auto handler = VXCrossPromoHandler::sharedInstance();
    // Campaign parameters for the cross-promotion screen, with the app's own name as the source.
    // The string brings its own question mark, so it is meant to go after an address without a
    // query.
    const std::string utm = "?utm_source=" + Tools::systemAppName() +
                            "&utm_medium=ios&utm_campaign=cross_promo.settings";
    pushScreen(
        handler ? handler->crossPromoViewControllerWithPresentationStyle(0, utm, {}) : nullptr,
        true);
  } else if (model == debugCell) {
    performSegue("OpenDebugSettings");
  }
}

// Passes this screen as the sender or, with withSender false, none at all;
// prepareForAppearanceWithObject uses the second form.
void VXSettingsMainViewController::performSegue(const std::string& identifier, bool withSender) {
  VXPerformSettingsSegue(*this, kVXSettingsStoryboardName, identifier,
                         withSender ? sharedAs<platform::Object>() : nullptr);
}

// Accepts null, so callers can pass on the result of a failed lookup. Without a screen or a
// navigation controller it logs a line and leaves the stack unchanged.
void VXSettingsMainViewController::pushScreen(
    const std::shared_ptr<platform::ui::ViewController>& screen,
    bool animated) {
  auto* navigation = navigationController();
  if (!screen || !navigation) {
    platform::logInfo("The settings screen is not available");
    return;
  }
  navigation->pushViewController(screen, animated);
}

void VXSettingsMainViewController::openDrawer() {
  auto master = VXMasterViewController::sharedInstance();
  // Without a master controller or a drawer the tap has no effect.
  if (auto drawer = master ? master->drawer() : nullptr)
    drawer->setOpen(true, true);
}

// Opens a subscreen straight away when the caller passes a section number: 0 leads to heart rate,
// 1 to the partner accounts, whose first partner is then connected. Other values and other object
// types are ignored.
void VXSettingsMainViewController::prepareForAppearanceWithObject(
    const std::shared_ptr<platform::Object>& object) {
  auto number = std::dynamic_pointer_cast<VXSectionNumber>(object);
  if (!number)
    return;
  if (number->value == 0) {
    setInTransition(true);
    performSegue("OpenHeartRateSettings", false);
  } else if (number->value == 1) {
    auto partners = partnerAccountsVC();
    if (auto* navigation = navigationController()) {
      // The partner screen is kept between uses and may already be on the stack; going back to the
      // root takes it off before it is pushed again.
      navigation->popToRootViewControllerAnimated(false);
      navigation->pushViewController(partners, false);
    }
    // The delayed block holds the screen weakly, so waiting does not prolong its life; if it is
    // gone by then, nothing is connected.
    std::weak_ptr<VXPartnerAccountsViewController> weakPartners = partners;
    platform::DispatchQueue::main()->after(0.5, [weakPartners] {
      auto screen = weakPartners.lock();
      if (!screen || screen->partnerAccounts().empty())
        return;
      // The first account is the one that gets connected, so the order built in partnerAccountsVC
      // decides which partner that is. An account without a connect action is skipped.
      if (const auto& connect = screen->partnerAccounts().front()->connectBlock)
        connect();
    });
  }
}

// Builds the screen on the first call and returns the same one afterwards, so the list of partners
// is fixed from then on. With the system health app and country JP the order is Apple Health,
// VXPartnerAccountMFP, then Rudovo.
std::shared_ptr<VXPartnerAccountsViewController> VXSettingsMainViewController::partnerAccountsVC() {
  if (partnerAccountsVC_)
    return partnerAccountsVC_;
  auto screen = VXPartnerAccountsViewController::create();
  std::vector<std::shared_ptr<platform::Object>> accounts = {VXPartnerAccountMFP::create()};
  if (platform::HealthStore::isHealthDataAvailable() &&
      platform::HealthStore::hasSystemHealthApp()) {
    auto health = std::make_shared<VXPartnerAccountHealthKit>();
    // The screen holds the accounts and the accounts hold these blocks, so a strong reference to
    // the screen would form a cycle.
    std::weak_ptr<VXPartnerAccountsViewController> weakScreen = screen;
    // The state is worked out from the stored flag on each call, so setting or clearing the flag
    // and redrawing the table is enough to update the row.
    health->connectionStateBlock = [] {
      return VXSettings::settings()->get(settings::shouldUpdateHealthKit)
                 ? VXPartnerAccountConnectionState(2)
                 : VXPartnerAccountConnectionState(1);
    };
    health->connectBlock = [weakScreen] {
      // The flag is set before permission is asked, so the row shows as connected at once. Each
      // failing path below must call refused to take that back.
      VXSettings::settings()->set(settings::shouldUpdateHealthKit, true);
      if (auto s = weakScreen.lock())
        s->updateTableView();
      // Undoes the early switch-on: clears the flag and redraws the row. It is copied into the
      // callbacks, which may run after connectBlock has returned.
      auto refused = [weakScreen] {
        VXSettings::settings()->set(settings::shouldUpdateHealthKit, false);
        if (auto s = weakScreen.lock())
          s->updateTableView();
      };
      auto handler = VXHealthKitHandler::sharedInstance();
      if (!handler) {
        refused();
        return;
      }
      handler->requestHealthKitPermissionWithCompletion(
          [refused](bool success, const std::optional<platform::Error>& error) {
            // Any thread, possibly inside the store's own lock: everything that follows,
            // reading the authorizations too, happens on the main queue.
            platform::DispatchQueue::main()->async([refused, success, error] {
              // An error counts as a refusal even if success is true.
              if (error || !success) {
                refused();
                return;
              }
              auto h = VXHealthKitHandler::sharedInstance();
              // One of the four authorizations is enough to stay connected; cycling alone, for
              // example, will do. A missing handler counts as no authorization.
              const bool any =
                  h && (h->isWorkoutTypeAuthorized() || h->isQuantityTypeRunningAuthorized() ||
                        h->isQuantityTypeCyclingAuthorized() ||
                        h->isQuantityTypeActiveCaloriesAuthorized());
              if (any)
                return;
              // The request succeeded but nothing was authorized. The flag stays on for this half
              // second, then it is cleared and the alert explains where to grant access.
              platform::DispatchQueue::main()->after(0.5, [refused] {
                refused();
                platform::ui::AlertView::create(
                    VXSettingsLocalized("Permission required"),
                    VXSettingsLocalized(
                        "To use Apple Health, please set the according permissions for Kestravon "
                        "within the Apple Health app. \n Afterwards, you can enable Health "
                        "integration on this screen."),
                    {}, VXSettingsLocalized("Okay"))
                    ->show();
              });
            });
          });
    };
    // Disconnecting redraws the list as connecting does, so the row never shows a stale state.
    health->disconnectBlock = [weakScreen] {
      VXSettings::settings()->set(settings::shouldUpdateHealthKit, false);
      if (auto s = weakScreen.lock())
        s->updateTableView();
    };
    // Put in front, so that the delayed connect in prepareForAppearanceWithObject reaches Apple
    // Health when it is available.
    accounts.insert(accounts.begin(), health);
  }
  // Rudovo is offered by the country of the current locale, which is read just once, when the list
  // is built.
  if (platform::Locale::current().countryCode() == "JP")
    accounts.push_back(
        VXPartnerAccountRudovo::initWithRudovoOAuthConfig(VXRudovoHelper::rudovoOAuthConfig()));
  // The health store here is the app's own file, not Apple Health: the row says so and offers
  // nothing. Last, so that a connect of the first partner still reaches a working one.
  if (platform::HealthStore::isHealthDataAvailable() &&
      !platform::HealthStore::hasSystemHealthApp())
    accounts.push_back(VXPartnerAccountHealthKit::unavailableOnThisSystem());
  screen->setPartnerAccounts(accounts);
  partnerAccountsVC_ = screen;
  return screen;
}
