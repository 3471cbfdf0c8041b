/*
 * Runs the app's root shell: it builds the drawer with its items and section switcher, and turns
 * startup, notifications, magic links and login results into section changes. Requests for a
 * section go through openAppSection, where a waiting magic link takes precedence once the main
 * section has been asked for. The login is presented modally over the drawer by showLoginAnimated,
 * and its coordinator reports back through the login methods, which close it, refresh the drawer
 * header and drop the coordinator. Callbacks that outlive a call hold the controller weakly.
 */
#include "src/shell/vx_master_view_controller.h"

#include <mutex>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/tools.h"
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
#include "src/shell/vx_newsfeed_portal_links.h"
#include "src/shell/vx_shell_pages.h"
#include "src/shell/vx_tour_helper.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"
#include "src/uikit/controllers/vx_drawer_bar_button_item.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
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
using platform::ui::ViewController;

namespace {

std::shared_ptr<VXUserModule> masterUserModule() {
  return VXUserModule::sharedModule();
}

// A missing user module counts as logged out.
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

}  // namespace

// --- creation ------------------------------------------------------------------------------

std::shared_ptr<VXMasterViewController> VXMasterViewController::sharedInstance() {
  {
    // The lock is let go before create() runs. The mutex is not recursive, so any call back into
    // sharedInstance() during that set-up would lock it twice on the same thread.
    auto& slot = masterSlot();
    std::lock_guard lock(slot.mutex);
    if (slot.controller)
      return slot.controller;
  }
  auto controller = create();
  auto& slot = masterSlot();
  std::lock_guard lock(slot.mutex);
  // Two threads can both find the slot empty and both create a controller. The first to store
  // wins, and the other gives up its own and returns the stored one.
  if (!slot.controller)
    slot.controller = controller;
  return slot.controller;
}

// Passing null empties the slot, and the next sharedInstance() then creates a new controller.
void VXMasterViewController::setSharedInstance(std::shared_ptr<VXMasterViewController> controller) {
  auto& slot = masterSlot();
  std::lock_guard lock(slot.mutex);
  slot.controller = std::move(controller);
}

VXMasterViewController::VXMasterViewController(VXMasterServices services)
    : services_(std::move(services)) {}

// The wiring happens here and not in the constructor because createDrawer and
// registerNotifications call sharedAs, which needs a shared_ptr that already owns the object.
std::shared_ptr<VXMasterViewController> VXMasterViewController::create(VXMasterServices services) {
  std::shared_ptr<VXMasterViewController> self(new VXMasterViewController(std::move(services)));
  self->createDrawer();
  std::weak_ptr<VXMasterViewController> weak = self;
  // Closing the alert logs out and brings the login.
  self->authenticationFailure_ = VXAuthenticationFailureAlert::create(self->services_, [weak] {
    if (auto master = weak.lock())
      master->logout();
  });
  self->usersMeAlreadyRequested_ = false;
  self->widgetHandler_ = VXShellScreens::makeWidgetWriter();
  auto helper = VXMagicLinkHelper::sharedInstance();
  // The helper gets this controller as its section opener, while the controller keeps only a weak
  // reference to the helper and locks it in handleMagicLinkComponents.
  helper->setSectionOpener(self);
  self->magicLinkHelper_ = helper;
  if (auto sync = VXSessionSyncModule::sharedModule())
    sync->addDelegate(self);
  self->listenToUserAuthenticationFailure();
  self->registerNotifications();
  return self;
}

// Undoes what create() registered. Observers are removed by raw pointer, since no shared_ptr to
// the object can be obtained once its destruction has begun.
VXMasterViewController::~VXMasterViewController() {
  for (auto& token : observers_)
    token.reset();
  notifications::removeObserver(this);
  if (auto settings = VXSettings::settings())
    settings->removeObserverWithTarget(this);
  if (auto sync = VXSessionSyncModule::sharedModule())
    sync->removeDelegate(this);
}

// The order matters: the button goes into the host, the host into the items, the items supply the
// menu, and the switcher needs both drawer and items. The host's closures capture the controller
// weakly because it owns the items that keep them; strong captures would form a cycle and neither
// would be freed.
void VXMasterViewController::createDrawer() {
  drawerButton_ = makeDrawerButton(true);
  std::weak_ptr<VXMasterViewController> weak = sharedAs<VXMasterViewController>();
  VXMasterDrawerHost host;
  host.drawerButton = drawerButton_;
  host.makeUntintedDrawerButton = [weak] {
    auto self = weak.lock();
    return self ? self->makeDrawerButton(false) : nullptr;
  };
  // Asking for the profile screen creates the login coordinator if there is none, so a coordinator
  // can exist without any login being shown.
  host.makeProfileScreen = [weak]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    return self ? self->loginController()->loginChangeUserDataViewWithCustomLeftBarButtonItem(
                      self->drawerButton_)
                : nullptr;
  };
  host.newsfeedDelegate = weak;
  host.routesDelegate = weak;
  items_ = VXMasterDrawerItems::create(std::move(host));
  menu_ = items_->menu();
  drawer_ = std::make_shared<VXDrawer>();
  drawer_->setDrawerViewWidth(kDrawerWidth);
  drawer_->setDrawerViewController(menu_);
  drawer_->setBackgroundPatternImage(Tools::launchImage());
  sections_ = std::make_unique<VXMasterSectionSwitcher>(drawer_, items_);
}

std::shared_ptr<platform::ui::BarButtonItem> VXMasterViewController::makeDrawerButton(bool tinted) {
  std::weak_ptr<VXMasterViewController> weak = sharedAs<VXMasterViewController>();
  return VXMakeDrawerBarButtonItem(tinted, [weak] {
    if (auto self = weak.lock())
      self->onDrawerButtonTapped();
  });
}

void VXMasterViewController::registerNotifications() {
  std::weak_ptr<VXMasterViewController> weak = sharedAs<VXMasterViewController>();
  // Adapts a member function without parameters to the observer signature and drops the
  // notification's contents. A handler that needs those contents must register its own lambda.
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
  // Registered by hand because handleMagicLinkComponents returns bool and so does not match the
  // void member pointer that the helper above takes.
  notifications::addObserver(this, kNotifyMagicLinkComponentsAdded,
                             [weak](const platform::Notification&) {
                               if (auto self = weak.lock())
                                 self->handleMagicLinkComponents();
                             });
}

// --- sections ------------------------------------------------------------------------------

void VXMasterViewController::openAppSection(unsigned section, bool animated, const Value& object) {
  // A handled link replaces the requested section, which is then not opened at all.
  // openAppSectionForMagicLink enters here too and passes the same check. Of the sections below,
  // only the login uses the animated flag.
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
    // A section number without a case here is ignored.
    default:
      break;
  }
}

void VXMasterViewController::openStartupSection() {
  // Reported before the login check, so a start that ends at the login counts too.
  services_.reportRuleEvent(kMasterViewControllerAppStarted);
  if (!masterUserLoggedIn()) {
    openAppSection(VXAppSectionLogin, false);
    return;
  }
  openAppSection(VXAppSectionMain, false);
  services_.requestMe();
  // Tells loginDidFinishWithUser that the user data was already asked for. After a logged-in
  // start, the next login with a global user skips requestMe and clears the flag, and the one
  // after that requests again.
  usersMeAlreadyRequested_ = true;
  services_.checkAndConnectTarvo();
  services_.startSyncAfterDelay(2.0);
}

void VXMasterViewController::showLoginAnimated(bool animated) {
  std::shared_ptr<ViewController> view;
  auto coordinator = loginController();
  // The tour pages appear until loginDidFinishOnboardingTour has stored this key. After that the
  // plain login is built, with the tryout views only when no features are due for display.
  if (platform::UserDefaults::standardUserDefaults()->boolForKey(kTourAlreadyShownDefaultsKey)) {
    view = coordinator->loginViewIncludingTryoutViews(!services_.shouldDisplayFeatures());
  } else {
    auto tour = VXMakeTourPages(0, {});
    // The last argument is minus half the width beyond 320: a 320-point screen gives 0, 375 gives
    // -27.5 and 414 gives -47.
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
  // Kept so that loginDidFinishWithUser can close exactly this screen, and can tell a login that
  // was on display from one that was not.
  loginView_ = view;
  showModalViewController(view, animated);
  // Rejected logins are ignored while the user is at the login; loginDidFinishWithUser starts
  // listening again.
  ignoreUserAuthenticationFailure();
}

void VXMasterViewController::showMainWithObject(const Value& object) {
  const bool hadMain = drawer_->mainViewController() != nullptr;
  // Fills the header before the drawer gets its first main screen; later changes reach it through
  // the user and history notifications.
  if (!hadMain)
    updateUserDrawerItem();
  // Until this point handleMagicLinkComponents returns false, so a link that arrives during
  // startup or login stays with the helper. It gets its turn in the next statement, and if handled
  // it takes the place of the activity screen, with neither GPS nor showMain called here.
  readyToHandleMagicLinkComponents_ = true;
  if (handleMagicLinkComponents())
    return;
  // Negative numbers are raised to 0 before the cast; -3 would otherwise become 4294967293 as a
  // 32-bit unsigned. A value that is not a number, such as the array of a magic link, also gives
  // 0, while 2 stays 2.
  const unsigned type =
      object.isNumber() ? static_cast<unsigned>(std::max<std::int64_t>(0, object.integerValue()))
                        : 0;
  services_.enableGPS();
  sections_->showMain(type);
}

// Selecting one of these sections also takes up listening for rejected logins again, which
// showLoginAnimated may have switched off.
void VXMasterViewController::selectItemAndListen(const std::shared_ptr<VXDrawerItem>& item) {
  sections_->select(item);
  listenToUserAuthenticationFailure();
}

void VXMasterViewController::showRoutesWithObject(const Value&) {
  selectItemAndListen(items_->routesDrawerItem);
}

void VXMasterViewController::showTrainingPlansWithObject(const Value&) {
  selectItemAndListen(items_->trainingPlanDrawerItem);
}

void VXMasterViewController::showStoryRunning() {
  selectItemAndListen(items_->storyRunDrawerItem);
}

void VXMasterViewController::showStatistics() {
  selectItemAndListen(items_->statisticsDrawerItem);
}

// --- modal ---------------------------------------------------------------------------------

std::shared_ptr<ViewController> VXMasterViewController::topMostViewController() const {
  // Follows the chain of presented screens from the drawer to its end, so without a modal the
  // result is the drawer itself.
  std::shared_ptr<ViewController> top = drawer_;
  while (top && top->presentedViewController())
    top = top->presentedViewController();
  return top;
}

void VXMasterViewController::showModalViewController(std::shared_ptr<ViewController> controller,
                                                     bool animated,
                                                     std::function<void()> completion) {
  // Presenting from the end of the chain stacks the new screen over any modal already up, since a
  // controller that is already presenting cannot present a second one.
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
  // With no modal up and no controller named, the target is the drawer. If nothing presents it,
  // there is nothing to dismiss and only the completion runs.
  if (target && target->presentingViewController()) {
    target->dismissViewControllerAnimated(animated, std::move(completion));
    return;
  }
  if (completion)
    completion();
}

// --- magic links ---------------------------------------------------------------------------

bool VXMasterViewController::handleMagicLinkComponents() {
  // Callers read false as "carry on with your own section", which is also the answer when the
  // helper no longer exists.
  if (!readyToHandleMagicLinkComponents_)
    return false;
  auto helper = magicLinkHelper_.lock();
  return helper && helper->handleComponents();
}

void VXMasterViewController::openAppSectionForMagicLink(unsigned section,
                                                        const std::vector<std::string>& rest) {
  // The components stay strings in an array, even those that look like numbers: {"12", "edit"}
  // arrives as two strings. Sections that expect a number therefore treat the value as absent.
  platform::Array array;
  for (const auto& component : rest)
    array.emplace_back(component);
  openAppSection(section, false, Value(std::move(array)));
}

// --- drawer items --------------------------------------------------------------------------

std::shared_ptr<VXDrawerUserView> VXMasterViewController::userHeaderView() {
  // The header is created and attached to the menu on first use, so whichever update comes first
  // installs it and later calls reuse the same view.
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

// Reloaded history calls this alone, as only the statistics have changed; a changed user goes
// through updateUserDrawerItem, which refreshes both parts.
void VXMasterViewController::updateUserHeaderViewSessionStats() {
  userHeaderView()->updateSessionStatsForCurrentUser();
}

void VXMasterViewController::showLoginOrMeTab() {
  userHeaderView()->stopAvatarImageLoadingAnimation();
  // The same tap on the header opens the user's data or the login, depending on the login state at
  // that moment.
  openAppSection(masterUserLoggedIn() ? VXAppSectionUserData : VXAppSectionLogin, true);
}

void VXMasterViewController::currentSportTypeDidChange(std::int64_t) {
  items_->updateActivityIcon();
}

// --- login hand-off ------------------------------------------------------------------------

std::shared_ptr<VXLoginController> VXMasterViewController::loginController() {
  // The coordinator is dropped after a finished login or a profile update and created anew on the
  // next call. Its whole configuration therefore has to be done here, or a later coordinator would
  // lack it.
  if (!loginController_) {
    loginController_ = VXLoginController::create();
    loginController_->setStrategy(sharedAs<VXMasterViewController>());
    loginController_->setNetworkEngine(VXNetworkEngine::defaultEngine());
    loginController_->setRequiredAdditionalInfo(
        {kVXLoginAdditionalInfoHeight, kVXLoginAdditionalInfoWeight});
    loginController_->setCustomLogoImage(Image::imageNamed("img_startup_badge"));
    // Tests the country of the device's locale, not its language: a Japanese-language device set
    // to another country does not get this login.
    if (platform::Locale::current().countryCode() == "JP")
      loginController_->enableRudovoLogin();
  }
  return loginController_;
}

namespace {
// The coordinator calls its strategy from its own methods: it is released once they returned.
void releaseLoginControllerLater(std::shared_ptr<VXLoginController> coordinator) {
  // The block is empty on purpose: its capture holds the reference until the main queue has run
  // and discarded it. When this is called on the main thread, that cannot happen before the
  // coordinator's current method has returned.
  if (coordinator)
    platform::DispatchQueue::main()->async([coordinator] {});
}
}  // namespace

void VXMasterViewController::logout() {
  // Creates a coordinator if the last one was already released; showLoginAnimated then goes on
  // with the same one.
  loginController()->logout();
  showLoginAnimated(true);
}

void VXMasterViewController::loginDidFinishWithUser(const UserPtr& user) {
  // Read before anything below can put a screen in the drawer, because both the closing animation
  // and the first main screen depend on the state at entry.
  const bool hadMain = drawer_->mainViewController() != nullptr;
  // No user at all is treated like a local one: no login event, no user request and no tracker
  // connection.
  const bool localUser = !user || !user->isGlobalUser();
  if (loginView_) {
    // Animated only if the drawer already has a screen to reveal. On a first login the modal goes
    // at once and the activity screen opens with type 1; on a later one it slides away over the
    // section that was there.
    closeModalViewController(loginView_, hadMain);
    loginView_.reset();
  } else if (localUser) {
    // Reached when a local user results without a login screen up: the activity screen comes
    // forward and the drawer is opened over it.
    openAppSection(VXAppSectionMain, true);
    drawer_->setOpen(true, true);
  }
  if (!hadMain)
    showMainWithObject(Value(1));
  if (!localUser) {
    services_.reportRuleEvent(kMasterViewControllerUserLoggedInEvent);
    if (!usersMeAlreadyRequested_)
      services_.requestMe();
    // Cleared even when the request was skipped, so the flag spares one request only.
    usersMeAlreadyRequested_ = false;
    services_.checkAndConnectTarvo();
  }
  listenToUserAuthenticationFailure();
  updateUserDrawerItem();
  // The move leaves loginController_ empty at once, so the next loginController() call builds a
  // new coordinator while the old one lives on until its queued release.
  releaseLoginControllerLater(std::move(loginController_));
}

Value VXMasterViewController::loginNumberOfTimesAppStarted() {
  return Value(VXSettings::settings()->get(settings::numberOfAppLaunches));
}

// Profile changes come through the same coordinator as logins, so it is handed over for release
// here as well, again only after this call has returned.
bool VXMasterViewController::loginDidUpdateUser(const UserPtr&) {
  updateUserDrawerItem();
  services_.updateCustomDimensions();
  releaseLoginControllerLater(std::move(loginController_));
  return true;
}

// Starts the header's loading animation; it ends when the upload finishes or when the user taps
// the header.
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
  // showLoginAnimated reads this key, so the next login is built without the tour.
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
  // Capturing this is enough because leaveRoutesForMain runs the callback before it returns, or
  // not at all. The value 2 becomes the activity screen's transition type, unless a waiting magic
  // link is handled first.
  sections_->leaveRoutesForMain([this] { openAppSection(VXAppSectionMain, true, Value(2)); });
}

// Leads to the same transition type 2 as a chosen route, and is likewise run within the call.
void VXMasterViewController::onStoryRunSelectedNotificationReceived() {
  sections_->leaveStoryRunForMain([this] { openAppSection(VXAppSectionMain, true, Value(2)); });
}

void VXMasterViewController::onUserChangedNotificationReceived() {
  updateUserDrawerItem();
  services_.updateCustomDimensions();
}

void VXMasterViewController::onUserDataDidChangeNotification() {
  // Without a logged-in user the stored units stay as they are and only the header is refreshed.
  if (masterUserLoggedIn()) {
    auto user = masterUserModule()->currentUser();
    auto store = VXSettings::settings();
    // The three values reach the stored settings in one save.
    store->disableAutosaveSettings();
    store->set(settings::isMetric, user->usesMetricSystem());
    // The user's temperature unit is a number and the setting a bool: 0 is stored as Celsius, any
    // other value as not Celsius.
    store->set(settings::isCelsius, user->temperatureUnit() == 0);
    store->set(settings::weightUnit, user->weightUnit());
    store->save();
    // Autosave returns only after the explicit save; switched on earlier, it would no longer hold
    // the three values together.
    store->enableAutosaveSettings();
  }
  updateUserDrawerItem();
}

std::optional<platform::URL> VXMasterViewController::portalWebViewURLToLoad(ViewController&,
                                                                            unsigned category) {
  auto users = masterUserModule();
  auto user = users ? users->currentUser() : nullptr;
  // A missing module or user is passed as id 0, and the location may be nullopt, so the link
  // builder has to deal with both.
  return VXNewsfeedPortalLinks::url(user ? user->globalId() : 0, category,
                                    services_.mostRecentLocation());
}
