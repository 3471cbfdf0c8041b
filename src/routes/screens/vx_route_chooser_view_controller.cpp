/*
 * Shows the routes a session can start with and closes itself once a choice is made. A tap in the
 * embedded list is not handled directly: it is posted as
 * kNotifySessionStartParameterRouteSelected, which this controller also observes, so choices made
 * here and elsewhere take the same way out. Sync and data-change notifications lead to a fresh
 * read of the user's routes from the database, sorted and handed to the list. viewDidLoad ties
 * this together, and the callbacks it sets up hold the controller weakly, so a late one finds
 * nothing to do once the screen is gone.
 */
#include "src/routes/screens/vx_route_chooser_view_controller.h"

#include "platform/foundation/run_loop.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/device_hardware.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_route_notifications.h"
#include "src/routes/vx_routes_tools.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/user/vx_user_module.h"

namespace {

constexpr double kOldPhonePopDelay = 0.1;

bool chooserUserLoggedIn() {
  auto users = VXUserModule::sharedModule();
  return users && users->isCurrentUserLoggedIn();
}

}  // namespace

VXRouteChooserViewController::VXRouteChooserViewController(
    std::optional<std::string> selectedRouteId_)
    : selectedRouteId(std::move(selectedRouteId_)),
      devicePlatformType([] { return platformType(); }) {}

VXRouteChooserViewController::~VXRouteChooserViewController() = default;

void VXRouteChooserViewController::viewDidLoad() {
  setTitle(vxRoutesLocalized("Route"));
  if (auto navigation = navigationController()) {
    navigation->setNavigationBarHidden(false, false);
    navigation->navigationBar()->setTranslucent(false);
  }
  // The list controller is owned by this one and keeps the selection handler, so a strong capture
  // would form a cycle and neither would be freed.
  std::weak_ptr<VXRouteChooserViewController> weak = sharedAs<VXRouteChooserViewController>();
  // Search is offered only to a logged-in user, and the check is made once, when the view loads.
  if (chooserUserLoggedIn()) {
    auto item = std::make_shared<platform::ui::BarButtonItem>(
        "", platform::ui::BarButtonItemStyle::Plain, [weak](platform::ui::BarButtonItem&) {
          if (auto self = weak.lock())
            self->onSearchForRoutesButtonTapped();
        });
    auto icon = platform::graphics::Image::imageNamed("ic_search");
    auto size = vxRoutesSheet()->navBarIconSize();
    item->image = icon && size ? resizedImageWithSize(*icon, *size) : icon;
    item->accessibilityLabel = VXAccessibilityText("Search");
    navigationItem()->setRightBarButtonItem(item);
  }
  auto sheet = vxRoutesSheet();
  routesViewController = std::make_shared<VXRoutesListWithRoutesInfoViewController>(
      VXRouteInformationViewTypeRouteChooser,
      platform::graphics::EdgeInsets{sheet->minimumPadding().value_or(0), 0, 0, 0},
      platform::graphics::EdgeInsets{}, true, true, selectedRouteId);
  // The delegate is handed on here once, so setDelegate has to be called before the view loads; a
  // later call changes only this controller's own field.
  routesViewController->setDelegate(delegate);
  routesViewController->setRouteSelectionHandler(
      [weak](const VXRoutesListViewController::RoutePtr& route) {
        auto self = weak.lock();
        if (!self)
          return;
        // An empty value stands for the choice of no route; observers have to expect it.
        notifications::postNotificationName(kNotifySessionStartParameterRouteSelected, self,
                                            route ? platform::Value(route) : platform::Value());
      });
  auto root = view();
  addChildViewController(routesViewController);
  auto listView = routesViewController->view();
  listView->setFrame(root->bounds());
  listView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(listView);
  routesViewController->didMoveToParentViewController(this);
  styleUI();
  // Observers come before the sync request, so a sync that finishes at once still reaches
  // updateTableFromRoutesModule.
  registerNotifications();
  if (auto module = VXRouteModule::sharedModule())
    module->syncRoutesForCurrentUser();
}

void VXRouteChooserViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  notifications::postNotificationName(kNotifyViewControllerDidAppear, platform::Value(kScreenName));
}

void VXRouteChooserViewController::styleUI() {
  if (auto bg = vxRoutesSheet()->bgColorMain())
    view()->setBackgroundColor(*bg);
}

// Each call appends another set of observers, so it may run only once per controller; with two
// sets, one choice would pop twice.
void VXRouteChooserViewController::registerNotifications() {
  std::weak_ptr<VXRouteChooserViewController> weak = sharedAs<VXRouteChooserViewController>();
  auto& center = platform::NotificationCenter::defaultCenter();
  tokens_.push_back(center.addObserver(kNotifyRouteSyncForCurrentUserFinished, nullptr,
                                       [weak](const platform::Notification&) {
                                         if (auto self = weak.lock())
                                           self->notifiedRoutesSyncFinished();
                                       }));
  tokens_.push_back(
      center.addObserver(kNotifyRoutesDataChanged, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->updateTableFromRoutesModule();
      }));
  tokens_.push_back(center.addObserver(kNotifySessionStartParameterRouteSelected, nullptr,
                                       [weak](const platform::Notification& note) {
                                         if (auto self = weak.lock())
                                           self->onUseRouteNotificationReceived(note);
                                       }));
}

void VXRouteChooserViewController::onSearchForRoutesButtonTapped() {
  VXRoutesSearchPresenter::presentSearchOver(*this);
}

// Rebuilds the list from scratch. With no user, an empty object id or a lookup without a result,
// the vector stays empty and the list is emptied too, so no earlier user's routes remain.
void VXRouteChooserViewController::updateTableFromRoutesModule() {
  auto users = VXUserModule::sharedModule();
  auto user = users ? users->currentUser() : nullptr;
  std::vector<std::shared_ptr<VXDatabaseRoute>> routes;
  if (user && !user->objectId().empty()) {
    auto found =
        VXDatabaseRoute::findAllByProperty("userObjectId", platform::Value(user->objectId()));
    if (found)
      routes = std::move(*found);
  }
  if (routesViewController)
    routesViewController->setRoutesAndReloadTable(
        VXRoutesTools::sortedRoutesArrayByDistanceToStart(routes));
}

void VXRouteChooserViewController::notifiedRoutesSyncFinished() {
  updateTableFromRoutesModule();
}

// The notification's content is ignored: choosing a route and choosing none both close the screen.
void VXRouteChooserViewController::onUseRouteNotificationReceived(const platform::Notification&) {
  // Later, so the poster and the other observers (the session start handler) finish first.
  std::weak_ptr<VXRouteChooserViewController> weak = sharedAs<VXRouteChooserViewController>();
  platform::RunLoop::main().post([weak] {
    auto self = weak.lock();
    if (!self)
      return;
    auto navigation = self->navigationController();
    if (!navigation)
      return;
    // Popping can release this controller, so the steps after the dismissal hold the navigation
    // controller instead, and only weakly.
    std::weak_ptr<platform::ui::NavigationController> weakNavigation =
        std::static_pointer_cast<platform::ui::NavigationController>(
            navigation->sharedController());
    // With nothing presented a pop is enough. Otherwise the presented screen, such as the search,
    // is dismissed first and the pop waits for its completion.
    if (!navigation->presentedViewController()) {
      navigation->popViewControllerAnimated(true);
      return;
    }
    // An empty function would throw when called, so 0 is used as the model then.
    const unsigned model = self->devicePlatformType ? self->devicePlatformType() : 0;
    const bool oldPhone = model == VXDevicePlatformiPhone4 || model == VXDevicePlatformiPhone4S;
    navigation->dismissViewControllerAnimated(true, [weakNavigation, oldPhone] {
      auto nav = weakNavigation.lock();
      if (!nav)
        return;
      if (!oldPhone) {
        nav->popViewControllerAnimated(true);
        return;
      }
      // The navigation controller may go away during the delay, so it is locked again when the
      // delay ends.
      platform::RunLoop::main().postAfter(kOldPhonePopDelay, [weakNavigation] {
        if (auto later = weakNavigation.lock())
          later->popViewControllerAnimated(true);
      });
    });
  });
}
