/*
 * Embeds a route table as a child controller and feeds it routes, a footer and a refresh spinner.
 * setRoutesAndReloadTable sets the hidden flag of the information view, and the footer closure
 * given to the table reads that flag whenever it is called. A pull asks the route module to sync,
 * and observers of the sync's notifications start or stop the spinner and record the update time.
 * The button of the information view leads to the modal route search or to the delegate's log-in,
 * depending on the type resolved while the view loads.
 */
#include "src/routes/screens/vx_routes_list_with_routes_info_view_controller.h"

#include "src/routes/screens/vx_routes_search_view_controller.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/navigation_controller.h"
#include "src/routes/vx_route_module.h"
#include "src/uikit/readymade/vx_pull_to_refresh_view.h"
#include "src/user/vx_user_module.h"

namespace {

// The function-local static is built on the first call, so registering a maker does not depend on
// the order in which static objects are initialised. Returning a reference lets
// setSearchScreenMaker overwrite the one stored maker.
VXRoutesSearchPresenter::Maker& searchScreenMaker() {
  static VXRoutesSearchPresenter::Maker maker;
  return maker;
}

}  // namespace

// Passing an empty maker brings back the built-in search screen, because presentSearchOver tests
// the stored function before calling it.
void VXRoutesSearchPresenter::setSearchScreenMaker(Maker maker) {
  searchScreenMaker() = std::move(maker);
}

bool VXRoutesSearchPresenter::presentSearchOver(platform::ui::ViewController& presenter) {
  // The first pair of parentheses fetches the stored maker and the second runs it. Only a
  // registered maker can yield null here, as make_shared throws on failure.
  auto search = searchScreenMaker() ? searchScreenMaker()()
                                     : std::make_shared<VXRoutesSearchViewController>();
  if (!search) {
    platform::logWarning("Routes: the route search is not available");
    return false;
  }
  auto navigation = std::make_shared<platform::ui::NavigationController>(search);
  presenter.presentViewController(navigation, true);
  return true;
}

VXRoutesListWithRoutesInfoViewController::VXRoutesListWithRoutesInfoViewController(
    unsigned type_,
    const platform::graphics::EdgeInsets& tableViewContentInset_,
    const platform::graphics::EdgeInsets& scrollIndicatorInsets_,
    bool showNoRouteCell_,
    bool showRouteSelection_,
    std::optional<std::string> selectedRouteId_)
    : type(type_),
      tableViewContentInset(tableViewContentInset_),
      scrollIndicatorInsets(scrollIndicatorInsets_),
      showNoRouteCell(showNoRouteCell_),
      showRouteSelection(showRouteSelection_),
      selectedRouteId(std::move(selectedRouteId_)) {}

VXRoutesListWithRoutesInfoViewController::~VXRoutesListWithRoutesInfoViewController() = default;

// Only the route chooser type depends on the log-in state: without a user module or a logged-in
// user it becomes the not-logged-in type. Other types pass through unchanged. viewDidLoad calls
// this once, so a later log-in does not replace an information view that was already made.
unsigned VXRoutesListWithRoutesInfoViewController::typeForRouteInformationView() const {
  if (type == VXRouteInformationViewTypeRouteChooser) {
    auto users = VXUserModule::sharedModule();
    if (!users || !users->isCurrentUserLoggedIn())
      return VXRouteInformationViewTypeNotLoggedIn;
  }
  return type;
}

void VXRoutesListWithRoutesInfoViewController::viewDidLoad() {
  listViewController = std::make_shared<VXRoutesListViewController>(
      tableViewContentInset, scrollIndicatorInsets, showRouteSelection, selectedRouteId);
  // The closures below hold the controller weakly. The controller owns the list and the
  // information view that store some of them, so a strong pointer there would form a cycle and
  // keep them all alive.
  std::weak_ptr<VXRoutesListWithRoutesInfoViewController> weak =
      sharedAs<VXRoutesListWithRoutesInfoViewController>();
  listViewController->pullToRefreshActionHandler = [weak] {
    auto module = VXRouteModule::sharedModule();
    if (module)
      module->syncRoutesForCurrentUser();
    // A sync that is running reports its end by the finished or failed notification, whose
    // observers stop the spinner. With no module, or none syncing after the call, the spinner is
    // stopped here instead of waiting for them.
    if (!module || !module->isSyncing())
      if (auto self = weak.lock())
        self->stopAnimationOfPullRefreshView();
  };
  listViewController->activatePullToRefresh = true;
  listViewController->routeSelectionHandler = routeSelectionHandler;

  auto root = view();
  addChildViewController(listViewController);
  auto listView = listViewController->view();
  listView->setFrame(root->bounds());
  listView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(listView);
  listViewController->didMoveToParentViewController(this);

  const unsigned infoType = typeForRouteInformationView();
  routeInformationView = VXRouteInformationView::routeInformationViewWithType(infoType);
  if (routeInformationView) {
    if (infoType == VXRouteInformationViewTypeFlagged ||
        infoType == VXRouteInformationViewTypeRouteChooser) {
      routeInformationView->setRouteInformationButtonActionHandler([weak](platform::ui::Button&) {
        if (auto self = weak.lock())
          VXRoutesSearchPresenter::presentSearchOver(*self);
      });
    } else if (infoType == VXRouteInformationViewTypeNotLoggedIn) {
      routeInformationView->setRouteInformationButtonActionHandler([weak](platform::ui::Button&) {
        if (auto self = weak.lock())
          if (auto d = self->delegate.lock())
            d->routeChooserWantsToLogin();
      });
    }
  }
  // Evaluated on each call, so that it follows showRouteInfoView and hideRouteInfoView. A
  // preselected route also suppresses the footer, even when the list is empty.
  listViewController->viewForListFooter = [weak]() -> std::shared_ptr<platform::ui::View> {
    auto self = weak.lock();
    if (!self || !self->routeInformationView || self->routeInformationView->isHidden() ||
        self->selectedRouteId)
      return nullptr;
    return self->routeInformationView;
  };

  auto& center = platform::NotificationCenter::defaultCenter();
  tokens_.push_back(center.addObserver(kNotifyRouteSyncForCurrentUserWillStart, nullptr,
                                       [weak](const platform::Notification&) {
                                         if (auto self = weak.lock())
                                           self->startAnimationOfPullRefreshView();
                                       }));
  tokens_.push_back(center.addObserver(
      kNotifyRouteSyncForCurrentUserFinished, nullptr, [weak](const platform::Notification&) {
        auto self = weak.lock();
        if (!self)
          return;
        // One timestamp serves both the stored value and the refresh view, so the two agree.
        const platform::Date now = platform::Date::now();
        auto defaults = platform::UserDefaults::standardUserDefaults();
        defaults->setObject(platform::Value(now), VXRoutesListViewController::kLastUpdatedTimeKey);
        defaults->synchronize();
        self->updateLastUpdateDateOfPullRefreshViewWithDate(now);
        self->stopAnimationOfPullRefreshView();
      }));
  tokens_.push_back(center.addObserver(kNotifyRouteSyncForCurrentUserFailed, nullptr,
                                       [weak](const platform::Notification&) {
                                         if (auto self = weak.lock())
                                           self->stopAnimationOfPullRefreshView();
                                       }));
}

void VXRoutesListWithRoutesInfoViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (listViewController && listViewController->tableView)
    listViewController->tableView->reloadData();
}

void VXRoutesListWithRoutesInfoViewController::setRoutesAndReloadTable(
    std::vector<RoutePtr> routes) {
  // The flag is changed before the reload, so that the footer closure sees the new state if the
  // table asks for its footer while reloading.
  if (routes.empty())
    showRouteInfoView();
  else
    hideRouteInfoView();
  // The list controller is created in viewDidLoad, so the view has to be loaded before routes can
  // be handed over.
  loadViewIfNeeded();
  listViewController->routes = std::move(routes);
  if (listViewController->tableView)
    listViewController->tableView->reloadData();
}

void VXRoutesListWithRoutesInfoViewController::showRouteInfoView() {
  if (routeInformationView)
    routeInformationView->setHidden(false);
}

void VXRoutesListWithRoutesInfoViewController::hideRouteInfoView() {
  if (routeInformationView)
    routeInformationView->setHidden(true);
}

void VXRoutesListWithRoutesInfoViewController::startAnimationOfPullRefreshView() {
  if (listViewController && listViewController->pullToRefreshView())
    listViewController->pullToRefreshView()->startAnimating();
}

void VXRoutesListWithRoutesInfoViewController::stopAnimationOfPullRefreshView() {
  if (listViewController && listViewController->pullToRefreshView())
    listViewController->pullToRefreshView()->stopAnimating();
}

void VXRoutesListWithRoutesInfoViewController::updateLastUpdateDateOfPullRefreshViewWithDate(
    const platform::Date& date) {
  if (listViewController && listViewController->pullToRefreshView())
    listViewController->pullToRefreshView()->setLastUpdatedDate(date);
}
