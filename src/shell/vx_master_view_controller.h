/*
 * Joins the drawer, its menu, the sections, modal screens and the login behind one controller.
 * Section calls such as showHistoryWithObject() go on to sections_, while authentication failures
 * go to a separate alert object. Login, routes, newsfeed, session sync and magic links call back
 * through the inherited interfaces; a finished sync refreshes the user header and the routes
 * screen's login button opens the login section. The inline methods use sections_, items_ and
 * authenticationFailure_ without a null check, so these must be set before the first such call.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/location/location.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "src/routes/screens/vx_routes_main_view_controller.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/shell/vx_authentication_failure_alert.h"
#include "src/shell/vx_drawer.h"
#include "src/shell/vx_drawer_menu.h"
#include "src/shell/vx_drawer_user_view.h"
#include "src/shell/vx_magic_link_helper.h"
#include "src/shell/vx_master_drawer_items.h"
#include "src/shell/vx_master_section_switcher.h"
#include "src/shell/vx_master_services.h"
#include "src/shell/vx_shell_screens.h"
#include "src/user/login/vx_login_strategy.h"

// A forward declaration is enough because this header only stores and passes shared_ptrs to the
// class; code that calls its methods needs the full definition.
class VXLoginController;

// The string is the key itself, so a value stored under the present name is no longer found once
// the text changes.
inline constexpr const char* kTourAlreadyShownDefaultsKey = "TourAlreadyShown";

// The one object through which the app changes what the user sees at the top level: it owns the
// drawer container and its menu, opens the numbered sections, presents modal screens from the
// top-most one, hands the login over and keeps a pending magic link ahead of the next section
// change. Main thread.
class VXMasterViewController : public platform::ui::ViewController,
                               public VXLoginStrategy,
                               public VXSessionSyncModuleDelegate,
                               public VXRoutesMainViewControllerDelegate,
                               public VXNewsfeedViewControllerDelegate,
                               public VXMagicLinkSectionOpener {
 public:
  static constexpr double kDrawerWidth = 270;
  static constexpr double kHeaderHeight = 118;

  // The app's instance, created on first use.
  static std::shared_ptr<VXMasterViewController> sharedInstance();
  // Replaces the shared instance (tests and the app's tear-down); nullptr drops it.
  static void setSharedInstance(std::shared_ptr<VXMasterViewController> controller);
  // The constructor is private, so outside code gets its instances here or from sharedInstance().
  // Passing other services replaces the defaults for this instance alone.
  static std::shared_ptr<VXMasterViewController> create(
      VXMasterServices services = VXMasterServices::defaults());
  ~VXMasterViewController() override;
  std::string className() const override { return "VXMasterViewController"; }

  // Sections.
  void openAppSection(unsigned section, bool animated, const platform::Value& object = {});
  void openStartupSection();
  void showLoginAnimated(bool animated);
  // Selects the menu's item instead of opening a screen directly, so it needs both sections_ and
  // items_ in place.
  void showUserData() { sections_->select(items_->userDataDrawerItem); }
  void showMainWithObject(const platform::Value& object);
  void showHistoryWithObject(const platform::Value& object) { sections_->showHistory(object); }
  void showRoutesWithObject(const platform::Value& object);
  void showTrainingPlansWithObject(const platform::Value& object);
  void showSettingsWithObject(const platform::Value& object) { sections_->showSettings(object); }
  void showStoryRunning();
  void showStatistics();

  // Modal presentation.
  void showModalViewController(std::shared_ptr<platform::ui::ViewController> controller,
                               bool animated,
                               std::function<void()> completion = {});
  void closeModalViewController(const std::shared_ptr<platform::ui::ViewController>& controller,
                                bool animated,
                                std::function<void()> completion = {});
  std::shared_ptr<platform::ui::ViewController> topMostViewController() const;

  bool handleMagicLinkComponents();
  // Declared by VXMagicLinkSectionOpener, so a caller can open a section for a link while knowing
  // that interface alone.
  void openAppSectionForMagicLink(unsigned section, const std::vector<std::string>& rest) override;

  // Drawer and items.
  std::shared_ptr<VXDrawer> drawer() const { return drawer_; }
  // Hands out menu_, not the container around it, which drawer() returns.
  std::shared_ptr<VXDrawerViewController> drawerViewController() const { return menu_; }
  std::shared_ptr<VXDrawerUserView> userHeaderView();
  void onDrawerButtonTapped();
  void updateUserDrawerItem();
  void updateUserHeaderViewSessionStats();
  void showLoginOrMeTab();
  void currentSportTypeDidChange(std::int64_t sportType);
  std::shared_ptr<platform::ui::BarButtonItem> drawerButton() const { return drawerButton_; }
  std::shared_ptr<platform::ui::BarButtonItem> makeDrawerButton(bool tinted);

  // The menu's items and the screens they open.
  const std::shared_ptr<VXMasterDrawerItems>& drawerItems() const { return items_; }

  // Login hand-off.
  std::shared_ptr<VXLoginController> loginController();
  // Replaces the held pointer, so nullptr drops this object's share of the login controller.
  // loginView_ is a separate member and stays as it was.
  void setLoginController(std::shared_ptr<VXLoginController> controller) {
    loginController_ = std::move(controller);
  }
  std::shared_ptr<platform::ui::ViewController> loginView() const { return loginView_; }
  void logout();
  void listenToUserAuthenticationFailure() { authenticationFailure_->listen(); }
  void ignoreUserAuthenticationFailure() { authenticationFailure_->ignore(); }
  // The failure callback: the network engine calls it on any thread.
  void userAuthenticationFailed() { authenticationFailure_->failed(); }
  // Asks the alert object each time, so no second copy of the state has to be kept in step here.
  bool authenticationFailureAlertVisible() const { return authenticationFailure_->visible(); }
  std::shared_ptr<platform::ui::AlertView> authenticationFailureAlert() const {
    return authenticationFailure_->alert();
  }
  bool usersMeAlreadyRequested() const { return usersMeAlreadyRequested_; }
  bool readyToHandleMagicLinkComponents() const { return readyToHandleMagicLinkComponents_; }
  std::shared_ptr<VXWidgetWriter> widgetHandler() const { return widgetHandler_; }

  // VXLoginStrategy.
  void loginDidFinishWithUser(const UserPtr& user) override;
  platform::Value loginNumberOfTimesAppStarted() override;
  bool loginDidUpdateUser(const UserPtr& user) override;
  bool loginDidStartUserImageUploadForUser(const UserPtr& user) override;
  bool loginDidFinishUserImageUploadForUser(const UserPtr& user) override;
  bool loginDidFinishOnboardingTour() override;
  // The interface lets a strategy state no preference with nullopt; this one answers light content
  // every time.
  std::optional<platform::ui::StatusBarStyle> loginPreferredStatusBarStyle() override {
    return platform::ui::StatusBarStyle::LightContent;
  }
  std::optional<std::vector<std::shared_ptr<platform::ui::ViewController>>>
  loginTryoutContentViewControllers() override;
  std::shared_ptr<platform::ui::View> loginCustomBackgroundView() override;

  // Events.
  void onRouteSelectedNotificationReceived();
  void onStoryRunSelectedNotificationReceived();
  void onUserChangedNotificationReceived();
  void onUserDataDidChangeNotification();
  // The module argument is not looked at: whichever module reports the end of a sync, the header's
  // figures are refreshed.
  void syncModuleDidFinishSync(VXSessionSyncModule&) override {
    updateUserHeaderViewSessionStats();
  }
  void routesMainViewControllerOnLoginButtonTapped(VXRoutesMainViewController&,
                                                   platform::ui::Button&) override {
    // The object parameter keeps its default here, so the login section opens without a payload.
    openAppSection(VXAppSectionLoginNumber, true);
  }
  // The return type matches VXNewsfeedPortalLinks::url(), where a category above 2 gives nullopt,
  // so a caller must be ready for no address.
  std::optional<platform::URL> portalWebViewURLToLoad(platform::ui::ViewController& screen,
                                                      unsigned category) override;

  // The reference points into this controller and is valid only as long as the controller lives.
  const VXMasterServices& services() const { return services_; }

 private:
  // The number openAppSection() receives for the login. The inline handler above may use it before
  // this line because member bodies see the complete class.
  static constexpr unsigned VXAppSectionLoginNumber = 0;
  explicit VXMasterViewController(VXMasterServices services);
  void createDrawer();
  void registerNotifications();
  void selectItemAndListen(const std::shared_ptr<VXDrawerItem>& item);

  // Declared first, so it is built before the members below and destroyed after them.
  VXMasterServices services_;
  bool usersMeAlreadyRequested_ = false;
  bool readyToHandleMagicLinkComponents_ = false;
  std::shared_ptr<VXDrawer> drawer_;
  // Held weakly: this controller does not keep the helper alive, so lock the pointer and test it
  // before each use.
  std::weak_ptr<VXMagicLinkHelper> magicLinkHelper_;
  std::shared_ptr<VXMasterDrawerItems> items_;
  std::shared_ptr<VXDrawerViewController> menu_;
  // Solely owned, and declared after items_, so it is destroyed while items_ still holds the
  // menu's items.
  std::unique_ptr<VXMasterSectionSwitcher> sections_;
  std::shared_ptr<VXLoginController> loginController_;
  std::shared_ptr<platform::ui::ViewController> loginView_;
  std::shared_ptr<VXDrawerUserView> userHeaderView_;
  std::shared_ptr<VXWidgetWriter> widgetHandler_;
  std::shared_ptr<platform::ui::BarButtonItem> drawerButton_;
  // userAuthenticationFailed() reads this pointer on any thread without a lock, so it must not be
  // reassigned while failure callbacks can arrive.
  std::shared_ptr<VXAuthenticationFailureAlert> authenticationFailure_;
  // Declared last, so the tokens are destroyed first, ahead of the objects above.
  std::vector<platform::ObserverToken> observers_;
};
