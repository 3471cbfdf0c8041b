#include "src/shell/vx_master_view_controller.h"

#include <charconv>
#include <mutex>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/network/client/vx_network_engine.h"
#include "src/routes/vx_route_notifications.h"
#include "src/rules/crosspromo/vx_cross_promo_handler.h"
#include "src/rules/crosspromo/vx_cross_promo_table_view_controller.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/features/vx_feature_presentation_helper.h"
#include "src/session/vx_gps_module.h"
#include "src/shell/vx_app_shell.h"
#include "src/shell/vx_login_background.h"
#include "src/shell/vx_shell_pages.h"
#include "src/shell/vx_tour_helper.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"
#include "src/uikit/controllers/vx_drawer_bar_button_item.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/vx_user_module.h"
#include "src/voice/vx_voice_notifications.h"

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::NavigationController;
using platform::ui::ViewController;

namespace {

std::string masterLocalized(const std::string& key) {
  auto l10n = VXLocalization::sharedLocalization();
  return l10n ? l10n->localizedStringWithKey(key, key) : key;
}

std::shared_ptr<VXUserModule> masterUserModule() {
  return VXUserModule::sharedModule();
}

bool masterUserLoggedIn() {
  auto users = masterUserModule();
  return users && users->isCurrentUserLoggedIn();
}

struct MasterSlot {
  std::mutex mutex;
  std::shared_ptr<VXMasterViewController> controller;
};
MasterSlot& masterSlot() {
  static MasterSlot slot;
  return slot;
}

std::string fixedSixDecimals(double value) {
  char buffer[64];
  // Locale-independent: the portal reads a decimal point whatever the user's language.
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0.000000");
}

}  // namespace

// The top-level screen of a section whose screens are not part of the app yet.
class VXNotAvailableViewController : public VXEmptyTableViewController,
                                     public VXDrawerEnabledScreen {
 public:
  std::string className() const override { return "VXNotAvailableViewController"; }
  // It stands for a top-level screen: the edge swipe opens the drawer over it.
  bool isDrawerEnabled() const override { return true; }
  explicit VXNotAvailableViewController(std::shared_ptr<const Image> icon)
      : icon_(std::move(icon)) {}
  void viewWillAppear(bool animated) override {
    VXEmptyTableViewController::viewWillAppear(animated);
    // The placeholder's setters write to its views: they go in once the view is loaded. The
    // icon also gives the placeholder's layout its height.
    setPlaceholderImage(icon_);
    setTitleText(masterLocalized("Not available yet"));
    setDescriptionText(masterLocalized("This part of the app comes with a later version."));
  }

 private:
  std::shared_ptr<const Image> icon_;
};

VXMasterServices VXMasterServices::defaults() {
  VXMasterServices s;
  s.reportRuleEvent = [](const std::string& event) {
    VXRuleEngine::defaultEngine()->reportEvent(event);
  };
  s.requestMe = [] {
    if (auto users = VXUserModule::sharedModule())
      users->requestMeWithCompletion({}, {});
  };
  s.checkAndConnectTarvo = [] {
    if (auto tracker = VXTarvoViewerModule::sharedModule())
      tracker->checkAndConnectTarvo();
  };
  s.startSyncAfterDelay = [](double seconds) {
    if (auto sync = VXSessionSyncModule::sharedModule())
      sync->startSyncAfterDelay(seconds);
  };
  s.enableGPS = [] {
    if (auto gps = VXGPSModule::sharedModule())
      gps->enableGPS();
  };
  s.mostRecentLocation = []() -> std::optional<platform::Location> {
    auto gps = VXGPSModule::sharedModule();
    return gps ? gps->mostRecentLocation() : std::nullopt;
  };
  s.cancelAllRequests = [] {
    if (auto engine = VXNetworkEngine::defaultEngine())
      engine->cancelAllRequests();
  };
  s.setUserAuthenticationFailedBlock = [](std::function<void()> block) {
    if (auto engine = VXNetworkEngine::defaultEngine())
      engine->setUserAuthenticationFailedBlock(std::move(block));
  };
  s.trackEvent = [](const std::string& category, const std::string& action,
                    const std::optional<std::string>& label) {
    VXAnalyticsTracking::trackEventWithCategory(category, action, label, std::nullopt);
  };
  s.updateCustomDimensions = [] { VXAnalyticsTracking::updateCustomDimensions(); };
  s.shouldDisplayFeatures = [] {
    return VXFeaturePresentationHelper::shouldDisplayFeaturesForCurrentVersion();
  };
  s.screenWidth = [] { return platform::ui::Screen::mainScreen().bounds().width(); };
  return s;
}

// --- creation ------------------------------------------------------------------------------

std::shared_ptr<VXMasterViewController> VXMasterViewController::sharedInstance() {
  {
    auto& slot = masterSlot();
    std::lock_guard lock(slot.mutex);
    if (slot.controller)
      return slot.controller;
  }
  auto controller = create();
  auto& slot = masterSlot();
  std::lock_guard lock(slot.mutex);
  if (!slot.controller)
    slot.controller = controller;
  return slot.controller;
}

void VXMasterViewController::setSharedInstance(std::shared_ptr<VXMasterViewController> controller) {
  auto& slot = masterSlot();
  std::lock_guard lock(slot.mutex);
  slot.controller = std::move(controller);
}

VXMasterViewController::VXMasterViewController(VXMasterServices services)
    : services_(std::move(services)) {}

std::shared_ptr<VXMasterViewController> VXMasterViewController::create(VXMasterServices services) {
  std::shared_ptr<VXMasterViewController> self(new VXMasterViewController(std::move(services)));
  self->createDrawer();
  self->usersMeAlreadyRequested_ = false;
  self->widgetHandler_ = VXShellScreens::makeWidgetWriter();
  auto helper = VXMagicLinkHelper::sharedInstance();
  helper->setSectionOpener(self);
  self->magicLinkHelper_ = helper;
  if (auto sync = VXSessionSyncModule::sharedModule())
    sync->addDelegate(self);
  self->listenToUserAuthenticationFailure();
  self->registerNotifications();
  return self;
}

VXMasterViewController::~VXMasterViewController() {
  for (auto& token : observers_)
    token.reset();
  notifications::removeObserver(this);
  if (auto settings = VXSettings::settings())
    settings->removeObserverWithTarget(this);
  if (auto sync = VXSessionSyncModule::sharedModule())
    sync->removeDelegate(this);
}

void VXMasterViewController::createDrawer() {
  setupDrawerItems();
  drawer_ = std::make_shared<VXDrawer>();
  drawer_->setDrawerViewWidth(kDrawerWidth);
  drawer_->setDrawerViewController(menu_);
  drawer_->setBackgroundPatternImage(Tools::launchImage());
}

std::shared_ptr<platform::ui::BarButtonItem> VXMasterViewController::makeDrawerButton(bool tinted) {
  std::weak_ptr<VXMasterViewController> weak = sharedAs<VXMasterViewController>();
  return VXMakeDrawerBarButtonItem(tinted, [weak] {
    if (auto self = weak.lock())
      self->onDrawerButtonTapped();
  });
}

std::shared_ptr<const Image> VXMasterViewController::circleIcon(
    const std::string& name,
    size_t entry,
    std::optional<Size> circleSize,
    std::optional<Size> imageSize) const {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto icon = imageNamed(name, sheet->colorWhite().value_or(Color::whiteColor()));
  if (!icon)
    return nullptr;
  Color circle = Color::grayColor();
  if (auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet)) {
    auto colors = kestravon->circleColors();
    if (entry < colors.size())
      circle = colors[entry];
  }
  VXImageIconView view(
      *icon, circle,
      circleSize ? *circleSize : sheet->drawerImageCircleSize().value_or(Size{27, 27}), {},
      imageSize ? *imageSize : sheet->drawerImageIconSize().value_or(Size{15, 15}));
  return view.image();
}

std::shared_ptr<const Image> VXMasterViewController::activityIcon() const {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const auto sportType = VXSettings::settings()->get(settings::currentSportType);
  auto name = VXSportTypesHelper::imageNameForSportType(sportType);
  auto image = name ? Image::imageNamed(*name) : nullptr;
  if (!image)
    return nullptr;
  auto white = colorWith(*image, Color::whiteColor());
  Color circle = Color::grayColor();
  if (auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet)) {
    auto colors = kestravon->circleColors();
    if (!colors.empty())
      circle = colors[0];
  }
  VXImageIconView view(white ? *white : *image, circle,
                       sheet->drawerImageCircleSize().value_or(Size{27, 27}),
                       platform::graphics::EdgeInsets{1, 2, 2, 2});
  return view.image();
}

std::shared_ptr<ViewController> VXMasterViewController::navigationWith(
    std::shared_ptr<ViewController> root,
    const std::string& title) {
  if (!root)
    return notAvailableScreen(title);
  if (std::dynamic_pointer_cast<NavigationController>(root))
    return root;
  return std::make_shared<NavigationController>(std::move(root));
}

std::shared_ptr<ViewController> VXMasterViewController::notAvailableScreen(
    const std::string& title) {
  // The section's own icon, large.
  auto icon = sectionIcons_.find(title);
  auto placeholder = std::make_shared<VXNotAvailableViewController>(circleIcon(
      icon != sectionIcons_.end() ? icon->second.first : std::string("ic_kestravon_icon"),
      icon != sectionIcons_.end() ? icon->second.second : 0, Size{80, 80}, Size{44, 44}));
  placeholder->setTitle(title);
  placeholder->navigationItem()->setLeftBarButtonItem(drawerButton_);
  return std::make_shared<NavigationController>(placeholder);
}

std::shared_ptr<ViewController> VXMasterViewController::storyboardScreen(
    const std::string& storyboard,
    const std::string& identifier,
    const std::string& title,
    bool contextType,
    bool drawerButton) {
  auto board = platform::ui::Storyboard::storyboardWithName(storyboard);
  std::shared_ptr<ViewController> screen;
  if (board)
    screen = identifier.empty() ? board->instantiateInitialViewController()
                                : board->instantiateViewControllerWithIdentifier(identifier);
  if (!screen)
    return notAvailableScreen(title);
  auto top = screen;
  if (auto nav = std::dynamic_pointer_cast<NavigationController>(screen))
    top = nav->topViewController();
  if (contextType)
    if (auto typed = std::dynamic_pointer_cast<VXContextTypeScreen>(top))
      typed->setContextType(0);
  if (drawerButton && top)
    top->navigationItem()->setLeftBarButtonItem(drawerButton_);
  return navigationWith(screen, title);
}

void VXMasterViewController::setupDrawerItems() {
  menu_ = std::make_shared<VXDrawerViewController>();
  auto menuView = menu_->view();
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (auto table = menu_->tableView())
    table->setRowHeight(sheet->drawerCellHeight().value_or(48));
  menu_->setDrawerTableViewScrollPosition(platform::ui::TableViewScrollPosition::Bottom);
  auto background = std::make_shared<platform::ui::View>(menuView->frame());
  background->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleHeight);
  background->setBackgroundColor(sheet->drawerBgColor().value_or(Color::clearColor()));
  menuView->insertSubviewAtIndex(background, 0);
  drawerButton_ = makeDrawerButton(true);
  std::weak_ptr<VXMasterViewController> weak = sharedAs<VXMasterViewController>();
  const auto sport = VXSportTypesHelper::imageNameForSportType(
      VXSettings::settings()->get(settings::currentSportType));
  sectionIcons_ = {{masterLocalized("Activity"), {sport.value_or("ic_kestravon_icon"), 0}},
                   {masterLocalized("History"), {"ic_list", 1}},
                   {masterLocalized("Statistics"), {"ic_statistics", 2}},
                   {masterLocalized("Newsfeed"), {"ic_friends", 3}},
                   {masterLocalized("Routes"), {"ic_routes", 4}},
                   {masterLocalized("Training Plan"), {"ic_workout_training_plan", 5}},
                   {masterLocalized("Interval Training"), {"ic_workout_interval_training", 6}},
                   {masterLocalized("Story Running"), {"ic_storyrunning", 7}},
                   {masterLocalized("Settings"), {"ic_settings", 8}},
                   {masterLocalized("More Kestravon Apps"), {"ic_kestravon_icon", 10}}};

  userDataDrawerItem = VXDrawerItem::drawerItemWithIcon(nullptr, "", nullptr);
  userDataDrawerItem->customCellHeight = 0.0;
  userDataDrawerItem->viewCreationBlock = [weak]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    if (!self)
      return nullptr;
    std::shared_ptr<ViewController> profile =
        self->loginController()->loginChangeUserDataViewWithCustomLeftBarButtonItem(
            self->drawerButton_);
    return profile ? profile : self->notAvailableScreen(masterLocalized("Profile"));
  };

  const std::string activity = masterLocalized("Activity");
  std::shared_ptr<ViewController> mainScreen =
      storyboardScreen("MainScreen", "", activity, false, false);
  mainDrawerItem = VXDrawerItem::drawerItemWithIcon(activityIcon(), activity, mainScreen);

  auto byName = [weak](const char* name, std::string title) {
    return [weak, name, title]() -> std::shared_ptr<ViewController> {
      auto self = weak.lock();
      if (!self)
        return nullptr;
      auto screen = VXShellScreens::makeScreen(name);
      if (screen)
        screen->navigationItem()->setLeftBarButtonItem(self->drawerButton_);
      return self->navigationWith(screen, title);
    };
  };
  const std::string history = masterLocalized("History");
  historyDrawerItem = VXDrawerItem::drawerItemWithIcon(circleIcon("ic_list", 1), history, nullptr);
  historyDrawerItem->viewCreationBlock = byName(VXShellScreens::kHistory, history);

  const std::string statistics = masterLocalized("Statistics");
  statisticsDrawerItem =
      VXDrawerItem::drawerItemWithIcon(circleIcon("ic_statistics", 2), statistics, nullptr);
  statisticsDrawerItem->viewCreationBlock = byName(VXShellScreens::kStatistics, statistics);

  const std::string newsfeed = masterLocalized("Newsfeed");
  newsfeedDrawerItem =
      VXDrawerItem::drawerItemWithIcon(circleIcon("ic_friends", 3), newsfeed, nullptr);
  newsfeedDrawerItem->viewCreationBlock = [weak, newsfeed]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    if (!self)
      return nullptr;
    auto screen = VXShellScreens::makeNewsfeed(self, true);
    if (screen)
      screen->navigationItem()->setLeftBarButtonItem(self->makeDrawerButton(false));
    return self->navigationWith(screen, newsfeed);
  };

  routesDrawerItem = VXDrawerItem::drawerItemWithIcon(circleIcon("ic_routes", 4),
                                                      masterLocalized("Routes"), nullptr);
  setupRoutesDrawerItem();

  const std::string trainingPlan = masterLocalized("Training Plan");
  trainingPlanDrawerItem = VXDrawerItem::drawerItemWithIcon(
      circleIcon("ic_workout_training_plan", 5), trainingPlan, nullptr);
  trainingPlanDrawerItem->viewCreationBlock = [weak,
                                               trainingPlan]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    return self ? self->storyboardScreen("TrainingPlanStoryboard", "", trainingPlan, true, true)
                : nullptr;
  };

  intervalTrainingDrawerItem = VXDrawerItem::drawerItemWithIcon(
      circleIcon("ic_workout_interval_training", 6), masterLocalized("Interval Training"), nullptr);
  setupIntervalDrawerItem();

  const std::string storyRunning = masterLocalized("Story Running");
  storyRunDrawerItem =
      VXDrawerItem::drawerItemWithIcon(circleIcon("ic_storyrunning", 7), storyRunning, nullptr);
  storyRunDrawerItem->viewCreationBlock = [weak,
                                           storyRunning]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    return self ? self->storyboardScreen("VXStoryRunStoryboard", "", storyRunning, false, true)
                : nullptr;
  };

  const std::string settingsTitle = masterLocalized("Settings");
  settingsDrawerItem =
      VXDrawerItem::drawerItemWithIcon(circleIcon("ic_settings", 8), settingsTitle, nullptr);
  settingsDrawerItem->viewCreationBlock = [weak,
                                           settingsTitle]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    return self ? self->storyboardScreen("VXSettingsStoryboard", "VXSettingsMainViewController",
                                         settingsTitle, false, false)
                : nullptr;
  };

  const std::string moreApps = masterLocalized("More Kestravon Apps");
  moreAppsDrawerItem =
      VXDrawerItem::drawerItemWithIcon(circleIcon("ic_kestravon_icon", 10), moreApps, nullptr);
  moreAppsDrawerItem->viewCreationBlock = [weak, moreApps]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    if (!self)
      return nullptr;
    const std::string utm =
        "?utm_source=" + Tools::systemAppName() + "&utm_medium=ios&utm_campaign=cross_promo.drawer";
    std::shared_ptr<ViewController> promo =
        VXCrossPromoHandler::sharedInstance()->crossPromoViewControllerWithPresentationStyle(
            2, self->makeDrawerButton(false), utm, {});
    // The list brings its own bar with the drawer button and "Get all": a navigation
    // controller's bar would lie over it and take its clicks.
    return promo ? promo : self->notAvailableScreen(moreApps);
  };

  menu_->setDrawerItems({userDataDrawerItem, mainDrawerItem, historyDrawerItem,
                         statisticsDrawerItem, newsfeedDrawerItem, routesDrawerItem,
                         trainingPlanDrawerItem, intervalTrainingDrawerItem, storyRunDrawerItem,
                         settingsDrawerItem, moreAppsDrawerItem});
}

void VXMasterViewController::setupRoutesDrawerItem() {
  std::weak_ptr<VXMasterViewController> weak = sharedAs<VXMasterViewController>();
  routesDrawerItem->viewCreationBlock = [weak]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    if (!self)
      return nullptr;
    auto routes = std::make_shared<VXRoutesMainViewController>();
    routes->setDelegate(weak);
    routes->navigationItem()->setLeftBarButtonItem(self->drawerButton_);
    return std::make_shared<NavigationController>(routes);
  };
}

void VXMasterViewController::setupIntervalDrawerItem() {
  std::weak_ptr<VXMasterViewController> weak = sharedAs<VXMasterViewController>();
  const std::string title = masterLocalized("Interval Training");
  intervalTrainingDrawerItem->viewCreationBlock = [weak,
                                                   title]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    return self ? self->storyboardScreen("IntervalStoryboard", "", title, true, true) : nullptr;
  };
}

void VXMasterViewController::registerNotifications() {
  std::weak_ptr<VXMasterViewController> weak = sharedAs<VXMasterViewController>();
  auto on = [&](const char* name, void (VXMasterViewController::*handler)()) {
    notifications::addObserver(this, name, [weak, handler](const platform::Notification&) {
      if (auto self = weak.lock())
        ((*self).*handler)();
    });
  };
  on(kNotifyHistoryReloaded, &VXMasterViewController::updateUserHeaderViewSessionStats);
  on(kNotifySessionStartParameterRouteSelected,
     &VXMasterViewController::onRouteSelectedNotificationReceived);
  on(kNotifySessionStartParameterStoryRunSelected,
     &VXMasterViewController::onStoryRunSelectedNotificationReceived);
  on(kNotifyVXUserModuleUserChanged, &VXMasterViewController::onUserChangedNotificationReceived);
  on(kNotifyVXUserModuleUserDataDidChange,
     &VXMasterViewController::onUserDataDidChangeNotification);
  notifications::addObserver(
      this, kNotifyVXUserModuleMeResponseReceived,
      [](const platform::Notification&) { VXAnalyticsTracking::updateSessionCustomDimensions(); });
  VXSettings::settings()->addObserverForSetting(settings::currentSportType,
                                                sharedAs<VXMasterViewController>(),
                                                &VXMasterViewController::currentSportTypeDidChange);
  notifications::addObserver(this, kNotifyMagicLinkComponentsAdded,
                             [weak](const platform::Notification&) {
                               if (auto self = weak.lock())
                                 self->handleMagicLinkComponents();
                             });
}

// --- sections ------------------------------------------------------------------------------

void VXMasterViewController::openAppSection(unsigned section, bool animated, const Value& object) {
  if (handleMagicLinkComponents())
    return;
  switch (section) {
    case VXAppSectionLogin:
      showLoginAnimated(animated);
      break;
    case VXAppSectionUserData:
      showUserData();
      break;
    case VXAppSectionMain:
      showMainWithObject(object);
      break;
    case VXAppSectionHistory:
      showHistoryWithObject(object);
      break;
    case VXAppSectionRoutes:
      showRoutesWithObject(object);
      break;
    case VXAppSectionTrainingPlans:
      showTrainingPlansWithObject(object);
      break;
    case VXAppSectionSettings:
      showSettingsWithObject(object);
      break;
    case VXAppSectionStartup:
      openStartupSection();
      break;
    case VXAppSectionStoryRunning:
      showStoryRunning();
      break;
    case VXAppSectionStatistics:
      showStatistics();
      break;
    default:
      break;
  }
}

void VXMasterViewController::openStartupSection() {
  services_.reportRuleEvent(kMasterViewControllerAppStarted);
  if (!masterUserLoggedIn()) {
    openAppSection(VXAppSectionLogin, false);
    return;
  }
  openAppSection(VXAppSectionMain, false);
  services_.requestMe();
  usersMeAlreadyRequested_ = true;
  services_.checkAndConnectTarvo();
  services_.startSyncAfterDelay(2.0);
}

void VXMasterViewController::showLoginAnimated(bool animated) {
  std::shared_ptr<ViewController> view;
  auto coordinator = loginController();
  if (platform::UserDefaults::standardUserDefaults()->boolForKey(kTourAlreadyShownDefaultsKey)) {
    view = coordinator->loginViewIncludingTryoutViews(!services_.shouldDisplayFeatures());
  } else {
    auto tour = VXMakeTourPages(0, {});
    view = coordinator->loginViewWithTourPages(tour.pages, tour.backgroundImages,
                                               tour.backgroundImageOffsets, 0.0,
                                               (services_.screenWidth() - 320) * -0.5);
  }
  if (!view) {
    // Without the login screens the app stays usable with the local user.
    if (!drawer_->mainViewController())
      showMainWithObject(Value());
    return;
  }
  loginView_ = view;
  showModalViewController(view, animated);
  ignoreUserAuthenticationFailure();
}

void VXMasterViewController::showUserData() {
  menu_->selectDrawerItem(userDataDrawerItem);
}

std::shared_ptr<ViewController> VXMasterViewController::topOfItem(
    const std::shared_ptr<VXDrawerItem>& item,
    bool root) const {
  auto nav = std::dynamic_pointer_cast<NavigationController>(item->viewController);
  if (!nav)
    return item->viewController;
  if (root) {
    auto all = nav->viewControllers();
    return all.empty() ? nullptr : all.front();
  }
  return nav->topViewController();
}

void VXMasterViewController::showMainWithObject(const Value& object) {
  const bool hadMain = drawer_->mainViewController() != nullptr;
  if (!hadMain)
    updateUserDrawerItem();
  readyToHandleMagicLinkComponents_ = true;
  if (handleMagicLinkComponents())
    return;
  const unsigned type =
      object.isNumber() ? static_cast<unsigned>(std::max<std::int64_t>(0, object.integerValue()))
                        : 0;
  services_.enableGPS();
  if (auto page = std::dynamic_pointer_cast<VXActivityPage>(topOfItem(mainDrawerItem, false))) {
    page->showSessionSetupWithTransitionType(type);
    page->setInitialyLoaded(type != 0);
  }
  menu_->selectDrawerItem(mainDrawerItem);
}

void VXMasterViewController::showHistoryWithObject(const Value& object) {
  menu_->prepareForSelection(historyDrawerItem);
  std::shared_ptr<platform::Object> session;
  if (object.isObject())
    session = object.asObjectOf<VXDatabaseSession>();
  if (auto screen = std::dynamic_pointer_cast<VXKestravonBaseViewController>(
          topOfItem(historyDrawerItem, false)))
    screen->prepareForAppearanceWithObject(session);
  menu_->selectDrawerItem(historyDrawerItem);
}

void VXMasterViewController::showSettingsWithObject(const Value& object) {
  menu_->prepareForSelection(settingsDrawerItem);
  std::shared_ptr<platform::Object> number;
  if (object.isNumber())
    number = std::make_shared<VXSectionNumber>(object.integerValue());
  if (auto root = topOfItem(settingsDrawerItem, true)) {
    root->setTitle("");
    if (auto screen = std::dynamic_pointer_cast<VXKestravonBaseViewController>(root))
      screen->prepareForAppearanceWithObject(number);
  }
  menu_->selectDrawerItem(settingsDrawerItem);
}

void VXMasterViewController::selectItemAndListen(const std::shared_ptr<VXDrawerItem>& item) {
  menu_->selectDrawerItem(item);
  listenToUserAuthenticationFailure();
}

void VXMasterViewController::showRoutesWithObject(const Value&) {
  selectItemAndListen(routesDrawerItem);
}

void VXMasterViewController::showTrainingPlansWithObject(const Value&) {
  selectItemAndListen(trainingPlanDrawerItem);
}

void VXMasterViewController::showStoryRunning() {
  selectItemAndListen(storyRunDrawerItem);
}

void VXMasterViewController::showStatistics() {
  selectItemAndListen(statisticsDrawerItem);
}

// --- modal ---------------------------------------------------------------------------------

std::shared_ptr<ViewController> VXMasterViewController::topMostViewController() const {
  std::shared_ptr<ViewController> top = drawer_;
  while (top && top->presentedViewController())
    top = top->presentedViewController();
  return top;
}

void VXMasterViewController::showModalViewController(std::shared_ptr<ViewController> controller,
                                                     bool animated,
                                                     std::function<void()> completion) {
  if (auto top = topMostViewController())
    top->presentViewController(std::move(controller), animated, std::move(completion));
}

void VXMasterViewController::closeModalViewController(
    const std::shared_ptr<ViewController>& controller,
    bool animated,
    std::function<void()> completion) {
  // Without a controller named, the topmost modal screen goes. The completion runs in every
  // case: callers wait for it to leave their transition.
  auto target = controller ? controller : topMostViewController();
  if (target && target->presentingViewController()) {
    target->dismissViewControllerAnimated(animated, std::move(completion));
    return;
  }
  if (completion)
    completion();
}

// --- magic links ---------------------------------------------------------------------------

bool VXMasterViewController::handleMagicLinkComponents() {
  if (!readyToHandleMagicLinkComponents_)
    return false;
  auto helper = magicLinkHelper_.lock();
  return helper && helper->handleComponents();
}

void VXMasterViewController::openAppSectionForMagicLink(unsigned section,
                                                        const std::vector<std::string>& rest) {
  platform::Array array;
  for (const auto& component : rest)
    array.emplace_back(component);
  openAppSection(section, false, Value(std::move(array)));
}

// --- drawer items --------------------------------------------------------------------------

std::shared_ptr<VXDrawerUserView> VXMasterViewController::userHeaderView() {
  if (!userHeaderView_) {
    userHeaderView_ = VXDrawerUserView::create(Rect(0, 0, kDrawerWidth, kHeaderHeight));
    menu_->setHeaderView(userHeaderView_);
    std::weak_ptr<VXMasterViewController> weak = sharedAs<VXMasterViewController>();
    userHeaderView_->setTargetForSelection([weak] {
      if (auto self = weak.lock())
        self->showLoginOrMeTab();
    });
  }
  return userHeaderView_;
}

void VXMasterViewController::onDrawerButtonTapped() {
  // The keyboard goes before the drawer comes.
  if (auto* responder = platform::ui::Responder::currentFirstResponder())
    responder->resignFirstResponder();
  drawer_->setOpen(true, true);
}

void VXMasterViewController::updateUserDrawerItem() {
  userHeaderView()->updateUserDataForCurrentUser();
  updateUserHeaderViewSessionStats();
}

void VXMasterViewController::updateUserHeaderViewSessionStats() {
  userHeaderView()->updateSessionStatsForCurrentUser();
}

void VXMasterViewController::showLoginOrMeTab() {
  userHeaderView()->stopAvatarImageLoadingAnimation();
  openAppSection(masterUserLoggedIn() ? VXAppSectionUserData : VXAppSectionLogin, true);
}

void VXMasterViewController::currentSportTypeDidChange(std::int64_t) {
  if (!mainDrawerItem)
    return;
  mainDrawerItem->icon = activityIcon();
  menu_->reloadData();
}

// --- login hand-off ------------------------------------------------------------------------

std::shared_ptr<VXLoginController> VXMasterViewController::loginController() {
  if (!loginController_) {
    loginController_ = VXLoginController::create();
    loginController_->setStrategy(sharedAs<VXMasterViewController>());
    loginController_->setNetworkEngine(VXNetworkEngine::defaultEngine());
    loginController_->setRequiredAdditionalInfo(
        {kVXLoginAdditionalInfoHeight, kVXLoginAdditionalInfoWeight});
    loginController_->setCustomLogoImage(Image::imageNamed("img_startup_badge"));
    if (platform::Locale::current().countryCode() == "JP")
      loginController_->enableRudovoLogin();
  }
  return loginController_;
}

namespace {
// The coordinator calls its strategy from its own methods: it is released once they returned.
void releaseLoginControllerLater(std::shared_ptr<VXLoginController> coordinator) {
  if (coordinator)
    platform::DispatchQueue::main()->async([coordinator] {});
}
}  // namespace

void VXMasterViewController::logout() {
  loginController()->logout();
  showLoginAnimated(true);
}

void VXMasterViewController::listenToUserAuthenticationFailure() {
  std::weak_ptr<VXMasterViewController> weak = sharedAs<VXMasterViewController>();
  services_.setUserAuthenticationFailedBlock([weak] {
    if (auto self = weak.lock())
      self->userAuthenticationFailed();
  });
}

void VXMasterViewController::ignoreUserAuthenticationFailure() {
  services_.setUserAuthenticationFailedBlock([] {});
}

void VXMasterViewController::userAuthenticationFailed() {
  // The engine calls from its own thread; the current user and the alert belong to the main
  // thread, so the whole reaction runs there.
  std::weak_ptr<VXMasterViewController> weak = sharedAs<VXMasterViewController>();
  platform::DispatchQueue::main()->async([weak] {
    auto self = weak.lock();
    if (!self)
      return;
    self->services_.cancelAllRequests();
    auto users = masterUserModule();
    auto user = users ? users->currentUser() : nullptr;
    const bool facebook = user && user->loginType() == 2;
    const std::string title =
        facebook ? "Your Facebook login has expired" : "Incorrect email or password.";
    const std::string message =
        facebook ? "Please log in again with your Facebook account to continue using Facebook."
                 : "It seems that your password/email has changed. Please log in again.";
    // The web analytics' debug category.
    self->services_.trackEvent("debug", "authentication.failed", facebook ? "facebook" : "email");
    if (self->authenticationFailureAlertVisible_)
      return;
    self->authenticationFailureAlertVisible_ = true;
    self->showAuthenticationFailureAlert(masterLocalized(title), masterLocalized(message));
  });
}

void VXMasterViewController::showAuthenticationFailureAlert(const std::string& title,
                                                            const std::string& message) {
  authenticationFailureAlert_ = platform::ui::AlertView::create(
      title, message, sharedAs<VXMasterViewController>(), masterLocalized("OK"));
  VXOverlayManager::sharedInstance()->registerOverlay(authenticationFailureAlert_);
  authenticationFailureAlert_->show();
}

void VXMasterViewController::alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert,
                                                                int) {
  if (&alert != authenticationFailureAlert_.get())
    return;
  VXOverlayManager::sharedInstance()->unregisterOverlay(authenticationFailureAlert_);
  authenticationFailureAlert_.reset();
  logout();
  authenticationFailureAlertVisible_ = false;
}

void VXMasterViewController::loginDidFinishWithUser(const UserPtr& user) {
  const bool hadMain = drawer_->mainViewController() != nullptr;
  const bool localUser = !user || !user->isGlobalUser();
  if (loginView_) {
    closeModalViewController(loginView_, hadMain);
    loginView_.reset();
  } else if (localUser) {
    openAppSection(VXAppSectionMain, true);
    drawer_->setOpen(true, true);
  }
  if (!hadMain)
    showMainWithObject(Value(1));
  if (!localUser) {
    services_.reportRuleEvent(kMasterViewControllerUserLoggedInEvent);
    if (!usersMeAlreadyRequested_)
      services_.requestMe();
    usersMeAlreadyRequested_ = false;
    services_.checkAndConnectTarvo();
  }
  listenToUserAuthenticationFailure();
  updateUserDrawerItem();
  releaseLoginControllerLater(std::move(loginController_));
}

Value VXMasterViewController::loginNumberOfTimesAppStarted() {
  return Value(VXSettings::settings()->get(settings::numberOfAppLaunches));
}

bool VXMasterViewController::loginDidUpdateUser(const UserPtr&) {
  updateUserDrawerItem();
  services_.updateCustomDimensions();
  releaseLoginControllerLater(std::move(loginController_));
  return true;
}

bool VXMasterViewController::loginDidStartUserImageUploadForUser(const UserPtr&) {
  userHeaderView()->startAvatarImageLoadingAnimation();
  return true;
}

bool VXMasterViewController::loginDidFinishUserImageUploadForUser(const UserPtr&) {
  userHeaderView()->stopAvatarImageLoadingAnimation();
  updateUserDrawerItem();
  return true;
}

bool VXMasterViewController::loginDidFinishOnboardingTour() {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setBool(true, kTourAlreadyShownDefaultsKey);
  defaults->synchronize();
  return true;
}

// The pages as controllers: the pager then knows the page on screen, whose label the login and
// skip events carry.
std::optional<std::vector<std::shared_ptr<ViewController>>>
VXMasterViewController::loginTryoutContentViewControllers() {
  return VXMakeTryoutContentViewControllers();
}

std::shared_ptr<platform::ui::View> VXMasterViewController::loginCustomBackgroundView() {
  return VXLoginLaunchImageBackgroundView();
}

// --- events --------------------------------------------------------------------------------

void VXMasterViewController::onRouteSelectedNotificationReceived() {
  auto routes = std::dynamic_pointer_cast<NavigationController>(routesDrawerItem->viewController);
  if (!routes || drawer_->mainViewController() != routes)
    return;
  if (auto presented = routes->presentedViewController()) {
    std::weak_ptr<NavigationController> weakRoutes = routes;
    presented->dismissViewControllerAnimated(true, [weakRoutes] {
      if (auto nav = weakRoutes.lock())
        nav->popToRootViewControllerAnimated(true);
    });
  } else {
    std::weak_ptr<NavigationController> weakRoutes = routes;
    platform::DispatchQueue::main()->after(static_cast<double>(0.8f), [weakRoutes] {
      if (auto nav = weakRoutes.lock())
        nav->popToRootViewControllerAnimated(false);
    });
  }
  openAppSection(VXAppSectionMain, true, Value(2));
}

void VXMasterViewController::onStoryRunSelectedNotificationReceived() {
  auto stories = storyRunDrawerItem->viewController;
  if (!stories || drawer_->mainViewController() != stories)
    return;
  openAppSection(VXAppSectionMain, true, Value(2));
  if (auto nav = std::dynamic_pointer_cast<NavigationController>(stories);
      nav && nav->presentedViewController())
    nav->popToRootViewControllerAnimated(true);
}

void VXMasterViewController::onUserChangedNotificationReceived() {
  updateUserDrawerItem();
  services_.updateCustomDimensions();
}

void VXMasterViewController::onUserDataDidChangeNotification() {
  if (masterUserLoggedIn()) {
    auto user = masterUserModule()->currentUser();
    auto store = VXSettings::settings();
    // The three values reach the stored settings in one save.
    store->disableAutosaveSettings();
    store->set(settings::isMetric, user->usesMetricSystem());
    store->set(settings::isCelsius, user->temperatureUnit() == 0);
    store->set(settings::weightUnit, user->weightUnit());
    store->save();
    store->enableAutosaveSettings();
  }
  updateUserDrawerItem();
}

std::optional<std::string> VXMasterViewController::newsfeedRelativePath(
    std::uint64_t globalId,
    unsigned category,
    const std::optional<platform::Location>& location) {
  static const char* const kWords[] = {"me_and_my_friends", "around", "photos"};
  if (category > 2)
    return std::nullopt;
  std::string query;
  if (location)
    query = "?lat=" + fixedSixDecimals(location->coordinate.latitude) +
            "&lng=" + fixedSixDecimals(location->coordinate.longitude);
  return "in-app/iphone/kestravon/users/" + std::to_string(globalId) + "/newsfeed/" +
         kWords[category] + query;
}

std::optional<platform::URL> VXMasterViewController::portalWebViewURLToLoad(ViewController&,
                                                                            unsigned category) {
  auto users = masterUserModule();
  auto user = users ? users->currentUser() : nullptr;
  auto relative =
      newsfeedRelativePath(user ? user->globalId() : 0, category, services_.mostRecentLocation());
  if (!relative)
    return std::nullopt;
  std::string base = VXSettings::settings()->get(settings::kestravonWebsiteURLString).value_or("");
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  return platform::URL::parse(base + "/" + *relative);
}
