/*
 * Builds one list controller for each route category and keeps the lists, the title and the
 * remembered tab in step with the route module. A single number from 0 to 2 identifies a category
 * throughout: it indexes the category table, the list controllers and the tabs, and it is the
 * value kept in the user defaults. viewDidLoad has to build the lists before the tabs and the tabs
 * before choosing the initial category; then it fills the lists and asks for a sync. Later refills
 * come through updateTableFromRoutesModule, while tab moves go through setCurrentRouteCategory.
 */
#include "src/routes/screens/vx_routes_main_view_controller.h"

#include <algorithm>

#include "platform/foundation/user_defaults.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/routes/screens/vx_routes_detail_view_controller.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_route_notifications.h"
#include "src/routes/vx_routes_tools.h"
#include "src/session/vx_gps_module.h"
#include "src/session/vx_gps_notifications.h"
#include "src/session/vx_session_module.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/user/vx_user_module.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;

namespace {

// The title is a localization key and also the source of the tab's accessibility label; screenName
// and word go out in the two notifications of trackCurrentCategory.
struct RouteCategory {
  const char* icon;
  const char* title;
  const char* screenName;
  const char* word;
};

// The position is the category number, so the order has to match the cases in routesForCategory
// and updateNavigationTitle, and the length has to match kCategoryCount. Reordering would also
// change which tab a previously stored number reopens.
constexpr RouteCategory kRouteCategories[] = {
    {"ic_flag", "Flagged", "routes_flagged", "flagged"},
    {"ic_checkmark", "Completed", "routes_completed", "completed"},
    {"ic_pencil", "Created", "routes_created", "created"},
};

bool routesSectionLoggedIn() {
  auto users = VXUserModule::sharedModule();
  return users && users->isCurrentUserLoggedIn();
}

bool routesSectionSessionActive() {
  auto sessions = VXSessionModule::sharedModule();
  return sessions && sessions->sessionIsActive();
}

}  // namespace

VXRoutesMainViewController::VXRoutesMainViewController() = default;

VXRoutesMainViewController::~VXRoutesMainViewController() = default;

// Asks the route module afresh on each call. A missing module, an absent result and an unknown
// category all give an empty list, which makes the list controller unhide its information view.
std::vector<std::shared_ptr<VXDatabaseRoute>> VXRoutesMainViewController::routesForCategory(
    unsigned category) {
  auto module = VXRouteModule::sharedModule();
  if (!module)
    return {};
  switch (category) {
    case 0: {
      auto routes = module->bookmarkedRoutesForCurrentUser().value_or(
          std::vector<std::shared_ptr<VXDatabaseRoute>>{});
      // Newest flag first.
      std::stable_sort(routes.begin(), routes.end(), [](const auto& a, const auto& b) {
        // Routes without a flag date count as Date(0) and so sink below later dates: 500, none,
        // 300 becomes 500, 300, none. The stable sort keeps the module's order for equal dates.
        return a->bookmarkedAt().value_or(platform::Date(0)) >
               b->bookmarkedAt().value_or(platform::Date(0));
      });
      return routes;
    }
    case 1:
      return VXRoutesTools::sortedRoutesArrayByDistanceToStart(
          module->usedRoutesForCurrentUser().value_or(
              std::vector<std::shared_ptr<VXDatabaseRoute>>{}));
    case 2:
      return VXRoutesTools::sortedRoutesArrayByDistanceToStart(
          module->ownedRoutesForCurrentUser().value_or(
              std::vector<std::shared_ptr<VXDatabaseRoute>>{}));
    default:
      return {};
  }
}

// Stores the number without checking it; updateNavigationTitle and trackCurrentCategory ignore
// values from kCategoryCount up. It does not move the tabs: it runs after a move the container
// reports, or before the switch in setInitialCurrentRouteCategory.
void VXRoutesMainViewController::setCurrentRouteCategory(unsigned category) {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setInteger(category, kLastSelectedCategoryKey);
  defaults->synchronize();
  currentRouteCategory = category;
  updateNavigationTitle();
}

void VXRoutesMainViewController::addSearchButton() {
  std::weak_ptr<VXRoutesMainViewController> weak = sharedAs<VXRoutesMainViewController>();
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

void VXRoutesMainViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  if (auto navigation = navigationController()) {
    navigation->setNavigationBarHidden(false, false);
    navigation->navigationBar()->setTranslucent(false);
  }
  setBlankBackItem();
  if (routesSectionLoggedIn())
    addSearchButton();

  std::weak_ptr<VXRoutesMainViewController> weak = sharedAs<VXRoutesMainViewController>();
  notLoggedInView =
      VXRouteInformationView::routeInformationViewWithType(VXRouteInformationViewTypeNotLoggedIn);
  if (notLoggedInView) {
    notLoggedInView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                         platform::ui::kAutoresizingFlexibleHeight);
    notLoggedInView->setRouteInformationButtonActionHandler([weak](platform::ui::Button& button) {
      auto self = weak.lock();
      if (!self)
        return;
      if (auto d = self->delegate.lock())
        d->routesMainViewControllerOnLoginButtonTapped(*self, button);
    });
  }
  lastUsedLocation.reset();

  auto root = view();
  slidingTabViewController = std::make_shared<VXSlidingTabViewController>();
  slidingTabViewController->setDelegate(
      std::static_pointer_cast<VXSlidingTabViewControllerDelegate>(
          sharedAs<VXRoutesMainViewController>()));
  auto tabsView = slidingTabViewController->view();
  tabsView->setFrame(root->bounds());
  tabsView->setBackgroundColor(Color::clearColor());
  tabsView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                platform::ui::kAutoresizingFlexibleHeight);
  addChildViewController(slidingTabViewController);
  root->addSubview(tabsView);
  slidingTabViewController->didMoveToParentViewController(this);
  slidingTabViewController->setTabViewHeight(kTabStripHeight);

  auto sheet = vxRoutesSheet();
  const double padding = sheet->minimumPadding().value_or(12);
  routesListViewControllers.clear();
  for (unsigned category = 0; category < kCategoryCount; ++category) {
    // The category number is also passed as the list's type, which picks its information view, so
    // the type values and the tab order have to agree. The top insets leave room for the tab
    // strip: with the fallback padding of 12 the rows start at 12 + 40 = 52, while the scroll
    // indicator starts at 40.
    auto list = std::make_shared<VXRoutesListWithRoutesInfoViewController>(
        category, EdgeInsets{padding + kTabStripHeight, 0, 0, 0},
        EdgeInsets{kTabStripHeight, 0, 0, 0});
    list->view()->setFrame(root->bounds());
    list->view()->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                      platform::ui::kAutoresizingFlexibleHeight);
    list->setRouteSelectionHandler(
        [weak, category](const std::shared_ptr<VXDatabaseRoute>& route) {
          auto self = weak.lock();
          if (!self)
            return;
          auto detail = std::make_shared<VXRoutesDetailViewController>();
          detail->setRoute(route);
          if (auto navigation = self->navigationController())
            navigation->pushViewController(detail, true);
          notifications::postNotificationName(kNotifyRouteSelectedFrom, platform::Value(category));
        });
    routesListViewControllers.push_back(list);
  }

  const Color inactive = vxRoutesColorOr(sheet->routesSlidingTabInactiveColor(), Color::grayColor());
  const Color active = vxRoutesColorOr(sheet->tintColor(), Color::blueColor());
  const platform::graphics::Size iconSize =
      sheet->routesSlidingTabIconSize().value_or(platform::graphics::Size{25, 25});
  std::vector<std::shared_ptr<VXSlidingTab>> tabs;
  // Runs after the loop above because each tab takes its finished list controller. A missing icon
  // leaves both tab images null, and the tab is still added.
  for (unsigned category = 0; category < kCategoryCount; ++category) {
    auto icon = platform::graphics::Image::imageNamed(kRouteCategories[category].icon);
    auto sized = icon ? resizedImageWithSize(*icon, iconSize) : nullptr;
    VXTabImage normal = sized ? colorWith(*sized, inactive) : nullptr;
    VXTabImage selected = sized ? colorWith(*sized, active) : nullptr;
    tabs.push_back(
        VXSlidingTab::tabWithViewController(routesListViewControllers[category], normal, selected));
    tabs.back()->accessibilityLabel = VXAccessibilityText(kRouteCategories[category].title);
  }
  styleUI();
  // The index given to the container is the category number, so the index it reports back in
  // slidingTabViewControllerDidMoveToSlidingTabIndex can be used as a category directly.
  slidingTabViewController->updateUsingBlock([tabs](VXSlidingTabViewController& container) {
    for (size_t i = 0; i < tabs.size(); ++i)
      container.addSlidingTab(tabs[i], static_cast<std::int32_t>(i), false);
  });
  setInitialCurrentRouteCategory();
  registerNotifications();
  updateTableFromRoutesModule();
  if (auto module = VXRouteModule::sharedModule())
    module->syncRoutesForCurrentUser();
}

// Dereferences slidingTabViewController without a check, so it may run only after viewDidLoad has
// created that controller.
void VXRoutesMainViewController::styleUI() {
  auto sheet = vxRoutesSheet();
  view()->setBackgroundColor(vxRoutesColorOr(sheet->bgColorMain(), Color::whiteColor()));
  slidingTabViewController->setSeparatorColor(sheet->routesSlidingTabHairlineColor());
  slidingTabViewController->setBlurColor(Color::whiteColor());
}

void VXRoutesMainViewController::setInitialCurrentRouteCategory() {
  // The cast turns a negative stored number into a large one, so the tests against kCategoryCount
  // reject it too: with a 32-bit unsigned, -1 becomes 4294967295.
  const auto stored = static_cast<unsigned>(
      platform::UserDefaults::standardUserDefaults()->integerForKey(kLastSelectedCategoryKey));
  // Set before the switch, so that a report of that move finds its index already current and is
  // ignored instead of being tracked as a choice of the user.
  setCurrentRouteCategory(stored);
  // A category the container does not have leaves it on the first tab.
  if (stored < kCategoryCount)
    slidingTabViewController->switchToSlidingTabWithIndex(stored, false);
  // Replaces the counted title from setCurrentRouteCategory with the bare name until
  // updateTableFromRoutesModule counts again.
  if (stored < kCategoryCount)
    setTitle(vxRoutesLocalized(kRouteCategories[stored].title));
}

void VXRoutesMainViewController::registerNotifications() {
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VXRoutesMainViewController> weak = sharedAs<VXRoutesMainViewController>();
  auto update = [weak](const platform::Notification&) {
    if (auto self = weak.lock())
      self->updateTableFromRoutesModule();
  };
  tokens_.push_back(center.addObserver(kNotifyRouteSyncForCurrentUserFinished, nullptr, update));
  tokens_.push_back(center.addObserver(kNotifyRoutesDataChanged, nullptr, update));
  tokens_.push_back(center.addObserver(kNotifyGpsDataInvalid, nullptr,
                                       [weak](const platform::Notification& notification) {
                                         if (auto self = weak.lock())
                                           self->gpsLocationReceived(notification);
                                       }));
}

// The distance is measured from the location noted at the last refill, not from the previous fix,
// so small steps add up: at 60 m nothing happens, at 120 m the lists are refilled. Exactly 100 m
// is not enough. Until a refill has found a GPS location there is no reference point and the
// notification is ignored, as it is during a session.
void VXRoutesMainViewController::gpsLocationReceived(const platform::Notification& notification) {
  if (routesSectionSessionActive() || !lastUsedLocation)
    return;
  auto location = platform::locationFromValue(notifications::userObject(notification));
  if (!location)
    return;
  if (location->distanceFromLocation(*lastUsedLocation) > kResortDistance)
    updateTableFromRoutesModule();
}

void VXRoutesMainViewController::updateTableFromRoutesModule() {
  // Moves the reference point on each refill, whatever caused it; the old one is kept if GPS has
  // no location.
  if (auto gps = VXGPSModule::sharedModule())
    if (gps->mostRecentLocation())
      lastUsedLocation = gps->mostRecentLocation();
  // The second bound covers a call made before viewDidLoad has built the lists.
  for (unsigned category = 0;
       category < kCategoryCount && category < routesListViewControllers.size(); ++category)
    routesListViewControllers[category]->setRoutesAndReloadTable(routesForCategory(category));
  updateNavigationTitle();
}

// Takes the size of the module's unsorted result, giving a title such as "Flagged (4)". A missing
// module or result counts as 0. The default case stands for category 2, as larger numbers have
// already returned.
void VXRoutesMainViewController::updateNavigationTitle() {
  if (currentRouteCategory >= kCategoryCount)
    return;
  auto module = VXRouteModule::sharedModule();
  std::optional<std::vector<std::shared_ptr<VXDatabaseRoute>>> routes;
  if (module) {
    switch (currentRouteCategory) {
      case 0:
        routes = module->bookmarkedRoutesForCurrentUser();
        break;
      case 1:
        routes = module->usedRoutesForCurrentUser();
        break;
      default:
        routes = module->ownedRoutesForCurrentUser();
        break;
    }
  }
  setTitle(vxRoutesLocalized(kRouteCategories[currentRouteCategory].title) + " (" +
           std::to_string(routes ? routes->size() : 0) + ")");
}

void VXRoutesMainViewController::viewWillAppear(bool animated) {
  VXViewController::viewWillAppear(animated);
  const bool loggedIn = routesSectionLoggedIn();
  // The view hierarchy itself tells whether the log-in view is up, so there is no separate flag to
  // fall out of step. If the log-in state has not changed since the last appearance, neither
  // branch runs.
  const bool loginShown = notLoggedInView && notLoggedInView->superview() == view().get();
  if (loggedIn && loginShown) {
    notLoggedInView->removeFromSuperview();
    slidingTabViewController->view()->setHidden(false);
    if (auto module = VXRouteModule::sharedModule())
      module->syncRoutesForCurrentUser();
    addSearchButton();
  } else if (!loggedIn && !loginShown && notLoggedInView) {
    setTitle(vxRoutesLocalized("Routes"));
    notLoggedInView->setFrame(view()->bounds());
    view()->addSubview(notLoggedInView);
    // Hidden, not removed, so the lists and the chosen tab are still there after the next log-in.
    slidingTabViewController->view()->setHidden(true);
    navigationItem()->setRightBarButtonItem(nullptr);
  }
}

void VXRoutesMainViewController::viewDidAppear(bool animated) {
  VXViewController::viewDidAppear(animated);
  trackCurrentCategory();
}

// Runs on each appearance and on each change of tab. Logged out, it posts one notification; logged
// in, it posts the screen name and then the category word.
void VXRoutesMainViewController::trackCurrentCategory() {
  if (!routesSectionLoggedIn()) {
    notifications::postNotificationName(kNotifyViewControllerDidAppear,
                                        platform::Value("routes_not_logged_in"));
    return;
  }
  if (currentRouteCategory >= kCategoryCount)
    return;
  const auto& category = kRouteCategories[currentRouteCategory];
  notifications::postNotificationName(kNotifyViewControllerDidAppear,
                                      platform::Value(category.screenName));
  notifications::postNotificationName(kNotifyRouteMainViewControllerDidSelectRouteCategory,
                                      platform::Value(category.word));
}

void VXRoutesMainViewController::slidingTabViewControllerDidMoveToSlidingTabIndex(
    VXSlidingTabViewController&,
    size_t index) {
  // Keeps a move that ends on the current tab from storing and tracking the same category again.
  if (index == currentRouteCategory)
    return;
  setCurrentRouteCategory(static_cast<unsigned>(index));
  trackCurrentCategory();
}

void VXRoutesMainViewController::onSearchForRoutesButtonTapped() {
  VXRoutesSearchPresenter::presentSearchOver(*this);
}
