/*
 * Fills a one-section table with route rows and reports taps on them. Row counts, cells and taps
 * all go through currentRoutes(), which asks the embedding screen's callback afresh each time, so
 * the table follows the source on the next reload. Formatters are built before the first reload
 * and rebuilt when the unit setting changes. The search callbacks only switch two flags,
 * shouldShowFooter and isWaitingForData, and reload; the footer methods read those flags and ask
 * for more data when the loading footer is requested.
 */
#include "src/routes/screens/vx_routes_list_view_controller.h"

#include <cmath>

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/user_defaults.h"
#include "platform/location/location.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/screen.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/routes/screens/vx_route_cells.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_route_notifications.h"
#include "src/routes/vx_routes_tools.h"
#include "src/session/vx_gps_module.h"
#include "src/uikit/readymade/vx_pull_to_refresh_view.h"
#include "src/uikit/readymade/vx_star_rating_view.h"
#include "src/uikit/readymade/vx_web_image_cache.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

// Stands for "no header" and "no footer" in the height callbacks, which return this tiny height
// instead of zero.
constexpr double kNoHeaderHeight = 0.01;

// The static map's side in pixels: 62 points at the screen's scale, at most the 2x size.
std::int32_t staticMapPixels() {
  // A scale of 1 gives 62 pixels and 1.5 gives 93; 2 and 3 both give 124, so a denser screen does
  // not request a larger picture.
  const double scale = platform::ui::Screen::mainScreen().scale();
  return scale < 2 ? static_cast<std::int32_t>(scale * 62) : 124;
}

}  // namespace

// A selectedRouteId that holds a value also adds the no-route row at the top, whichever route it
// names. The insets are only stored here and reach the table in viewDidLoad.
VXRoutesListViewController::VXRoutesListViewController(
    const platform::graphics::EdgeInsets& tableViewContentInset,
    const platform::graphics::EdgeInsets& scrollIndicatorInsets_,
    bool showRouteSelection_,
    std::optional<std::string> selectedRouteId_)
    : showRouteSelection(showRouteSelection_),
      selectedRouteId(std::move(selectedRouteId_)),
      tableViewContentInsets(tableViewContentInset),
      scrollIndicatorInsets(scrollIndicatorInsets_) {}

// The table is a shared pointer that others may still hold, so the pull-to-refresh view is
// detached explicitly instead of relying on the table going away with this controller.
VXRoutesListViewController::~VXRoutesListViewController() {
  if (pullToRefresh_)
    pullToRefresh_->detach();
}

std::vector<VXRoutesListViewController::RoutePtr> VXRoutesListViewController::currentRoutes()
    const {
  // The callback wins over the routes member, which is used only when no callback is set. The
  // result is a copy, so a caller can go on using it if the source changes meanwhile.
  return getCurrentRoutesList ? getCurrentRoutesList(0) : routes;
}

void VXRoutesListViewController::viewDidLoad() {
  // Must come before the first reload, because fillCell uses the formatters without checking them
  // for null.
  initializeFormatters();
  auto root = view();
  tableView = std::make_shared<platform::ui::TableView>(root->bounds(),
                                                        platform::ui::TableViewStyle::Grouped);
  tableView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                 platform::ui::kAutoresizingFlexibleHeight);
  tableView->setBackgroundColor(Color::clearColor());
  root->addSubview(tableView);
  tableView->setContentInset(tableViewContentInsets);
  tableView->setScrollIndicatorInsets(scrollIndicatorInsets);
  // The table, the settings and the notification centre get weak pointers, so none of them keeps
  // this controller alive. Obtaining one requires the controller to be owned by a shared_ptr
  // already, which is why this is not done in the constructor.
  std::weak_ptr<VXRoutesListViewController> weak = sharedAs<VXRoutesListViewController>();
  tableView->setDataSource(weak);
  tableView->setDelegate(weak);
  if (auto border = vxRoutesSheet()->tableBorderColor())
    tableView->setSeparatorColor(*border);
  // Both cell kinds must be registered before a row is dequeued under their identifiers.
  VXRouteCell::registerNib();
  tableView->registerNibForCellReuseIdentifier(VXRouteCell::kNibName, kRouteCellIdentifier);
  tableView->registerClassForCellReuseIdentifier<VXNoRouteCell>(kNoRouteCellIdentifier);

  // Checked once, so the flag and the handler have to be set before the view loads. The handler is
  // looked up again at each pull and may therefore be replaced or cleared later.
  if (activatePullToRefresh && pullToRefreshActionHandler) {
    pullToRefresh_ = VXPullToRefreshView::attachToScrollView(tableView, [weak] {
      if (auto self = weak.lock())
        if (self->pullToRefreshActionHandler)
          self->pullToRefreshActionHandler();
    });
    if (pullToRefresh_) {
      auto formatter = std::make_shared<platform::DateFormatter>();
      formatter->setDateStyle(platform::DateFormatter::Style::Short);
      formatter->setTimeStyle(platform::DateFormatter::Style::Short);
      pullToRefresh_->setDateFormatter(formatter);
      // A stored value that is missing or not a date leaves the control without a last-updated
      // date.
      auto stored =
          platform::UserDefaults::standardUserDefaults()->objectForKey(kLastUpdatedTimeKey);
      pullToRefresh_->setLastUpdatedDate(stored.isDate() ? std::optional(stored.asDate())
                                                         : std::nullopt);
    }
  }
  tableView->reloadData();

  if (auto settings = VXSettings::settings())
    metricToken_ =
        settings->addObserverForSetting(settings::isMetric, std::function<void()>([weak] {
                                          if (auto self = weak.lock()) {
                                            // New formatters first, then the reload; the other way
                                            // round, rows filled during the reload could still
                                            // show the old unit.
                                            self->initializeFormatters();
                                            self->reload();
                                          }
                                        }));
  // Keeps the mark in step with a route chosen elsewhere. A notification without a route clears
  // the id, which removes the no-route row as well, so the row count can change and a full reload
  // is needed.
  routeSelectedToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionStartParameterRouteSelected, nullptr,
      [weak](const platform::Notification& note) {
        auto self = weak.lock();
        if (!self || !self->showRouteSelection)
          return;
        auto route = notifications::userObject(note).asObjectOf<VXDatabaseRoute>();
        self->selectedRouteId = route ? std::optional(route->globalRouteId()) : std::nullopt;
        self->reload();
      });
}

// The footer's size depends on the table's, so it is set again after each layout. This works only
// if viewForListFooter hands back the view already on display, not a new one per call.
void VXRoutesListViewController::viewDidLayoutSubviews() {
  if (!viewForListFooter || !tableView)
    return;
  if (auto footer = viewForListFooter())
    footer->setFrame(Rect(0, 0, tableView->bounds().width(), footerHeight()));
}

void VXRoutesListViewController::initializeFormatters() {
  const bool metric = vxRoutesIsMetric();
  // Both distance formatters share the same settings; only the second gets a maximum, and it is
  // used just for the distance from the user, so a route's own length is not subject to that
  // limit.
  distanceFormatter = std::make_shared<VXDistanceFormatter>(1, metric, true);
  distanceFormatterWithMaxDistance = std::make_shared<VXDistanceFormatter>(1, metric, true);
  distanceFormatterWithMaxDistance->setMaxDistance(kMaxDistanceFromUser);
  elevationFormatter = std::make_shared<VXElevationFormatter>(1, metric, true);
}

void VXRoutesListViewController::reload() {
  if (tableView)
    tableView->reloadData();
}

int VXRoutesListViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  // With three routes and a selectedRouteId the table has four rows, the first being the no-route
  // row.
  return static_cast<int>(currentRoutes().size()) + (hasNoRouteRow() ? 1 : 0);
}

std::shared_ptr<platform::ui::TableViewCell>
VXRoutesListViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& indexPath) {
  if (hasNoRouteRow() && indexPath.row == 0)
    return table.dequeueReusableCellWithIdentifier(kNoRouteCellIdentifier);
  auto cell = std::dynamic_pointer_cast<VXRouteCell>(
      table.dequeueReusableCellWithIdentifier(kRouteCellIdentifier));
  const auto list = currentRoutes();
  // Turns a table row into a list position: with the no-route row present, row 1 is route 0. The
  // list is fetched anew here and may have shrunk since the rows were counted, hence the range
  // check, which returns the cell unfilled.
  const std::int64_t index = indexPath.row - (hasNoRouteRow() ? 1 : 0);
  if (!cell || index < 0 || index >= static_cast<std::int64_t>(list.size()))
    return cell;
  fillCell(*cell, list[static_cast<size_t>(index)], index);
  return cell;
}

// Cells are reused, so state left by an earlier route has to be overwritten, including the cases
// where there is nothing to show. The cell's views are held weakly, and one that is gone is
// skipped.
void VXRoutesListViewController::fillCell(VXRouteCell& cell,
                                          const RoutePtr& route,
                                          std::int64_t index) {
  auto sheet = vxRoutesSheet();
  if (auto name = cell.nameLabel.lock())
    name->setText(route->name());
  if (auto sport = cell.sportTypeImageView.lock())
    sport->setImage(VXRoutesTools::coloredImageForRouteSportType(route->sportType()));
  if (auto distance = cell.distanceLabel.lock())
    distance->setText(
        distanceFormatter->stringForObjectValue(platform::Value(route->distance())).value_or(""));
  if (auto location = cell.locationLabel.lock()) {
    auto gps = VXGPSModule::sharedModule();
    // The distance is measured from the last known position to the route's start. Without a
    // position the label is cleared, or a reused cell would keep the previous route's text.
    const auto& here = gps ? gps->mostRecentLocation() : std::nullopt;
    if (here) {
      const auto start = route->startLocation();
      const double metres =
          here->distanceFromLocation(platform::Location(start.latitude, start.longitude));
      auto text = distanceFormatterWithMaxDistance->stringForObjectValue(
          platform::Value(static_cast<float>(metres)));
      location->setText(text.value_or("") + " " +
                        vxRoutesLocalized("away",
                                          "away  (how far away something is from the "
                                          "current position, like in '5km away')"));
    } else {
      location->setText("");
    }
  }
  loadStaticMap(cell, route);
  if (auto elevation = cell.elevationLabel.lock())
    elevation->setText(
        elevationFormatter->stringForObjectValue(platform::Value(route->elevationGain()))
            .value_or(""));
  // A route without a community rating is shown with a rate of 0.
  if (auto rating = cell.ratingView.lock())
    rating->setRate(static_cast<float>(route->communityRating().value_or(0)));

  auto bubbleLabel = cell.bubbleLabel.lock();
  auto bubbleImage = cell.bubbleImageView.lock();
  if (!bubbleLabel || !bubbleImage)
    return;
  // The bubble has two uses that exclude each other: a check mark on the chosen route in selection
  // mode, otherwise a letter supplied by the embedding screen.
  if (showRouteSelection) {
    bubbleLabel->setHidden(true);
    auto check = platform::graphics::Image::imageNamed("ic_checkmark");
    if (check) {
      // This view is never added to the screen; it serves only to draw the tinted check mark with
      // its padding and background into an image.
      VXImageIconView icon(*check, vxRoutesColorOr(sheet->colorWhite(), Color::whiteColor()),
                           std::nullopt, platform::graphics::EdgeInsets{2, 2, 2, 2});
      icon.setBackgroundColor(sheet->colorGreenLight());
      bubbleImage->setImage(icon.image());
    }
    const bool chosen = selectedRouteId && route->globalRouteId() == *selectedRouteId;
    bubbleImage->setHidden(!chosen);
    // Remembered so that the next tap can hide this mark without reloading the table.
    if (chosen)
      selectedCell = std::dynamic_pointer_cast<VXRouteCell>(cell.sharedView());
    return;
  }
  bubbleImage->setImage(vxRoutesImage("ic_circle", vxRoutesColorOr(sheet->tintColor())));
  // The index counts routes from 0 and leaves out the no-route row. Without a callback or a
  // letter, both the label and the circle are hidden.
  const std::string letter = indicatorForRouteAtIndex ? indicatorForRouteAtIndex(index) : "";
  bubbleLabel->setText(letter);
  bubbleLabel->setHidden(letter.empty());
  bubbleImage->setHidden(letter.empty());
}

void VXRoutesListViewController::loadStaticMap(VXRouteCell& cell, const RoutePtr& route) {
  auto image = cell.traceImageView.lock();
  if (!image)
    return;
  auto placeholder = platform::graphics::Image::imageNamed("img_route_default");
  auto module = VXRouteModule::sharedModule();
  auto cache = VXWebImageCache::sharedCache();
  // Without the module there is no address to load and without the cache no loader, so the row
  // settles for the placeholder.
  if (!module || !cache) {
    image->setImage(placeholder);
    return;
  }
  const std::int32_t side = staticMapPixels();
  const std::string url = module->staticMapUrlForRoute(*route, side, side);
  // The callback may run long after the row is gone. Weak pointers keep a pending load from
  // prolonging the route's life and the cache from being held by a callback it was itself given.
  std::weak_ptr<VXDatabaseRoute> weakRoute = route;
  std::weak_ptr<VXWebImageCache> weakCache = cache;
  cache->setImageWithURL(
      image, url, placeholder,
      [weakRoute, weakCache, url](std::shared_ptr<platform::graphics::Image> loaded,
                                  std::optional<platform::Error>, bool fromCache) {
        auto route = weakRoute.lock();
        // A failed load leaves the reload mark set, so a later fill of the row tries again.
        if (!loaded || !route)
          return;
        // A map marked for reload is shown from the cache once, then fetched anew.
        if (fromCache && route->shouldReloadStaticMap()) {
          // Only the cache entry goes; the mark stays set. On the next fill the picture is no
          // longer cached, arrives with fromCache false, and the line below clears the mark.
          if (auto c = weakCache.lock())
            c->removeImageForURL(url);
          return;
        }
        route->setShouldReloadStaticMap(false);
      });
}

std::optional<double> VXRoutesListViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const platform::ui::IndexPath& indexPath) {
  // Must use the same test as the cell method, since the two row kinds differ in height: 44 for
  // the no-route row, 75 for a route.
  return hasNoRouteRow() && indexPath.row == 0 ? kNoRouteRowHeight : kRouteRowHeight;
}

std::optional<double> VXRoutesListViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int) {
  return kNoHeaderHeight;
}

double VXRoutesListViewController::footerHeight() const {
  if (!tableView)
    return 0;
  const auto inset = tableView->contentInset();
  // The part of the table not covered by insets: a height of 600 with insets of 64 and 49 gives
  // 487. Rows are not subtracted, so below existing rows the footer extends past the visible area.
  return tableView->bounds().height() - inset.top - inset.bottom;
}

std::optional<double> VXRoutesListViewController::tableViewHeightForFooterInSection(
    platform::ui::TableView&,
    int) {
  // The order of cases matches tableViewViewForFooterInSection: the loading footer first, then the
  // embedding screen's view, then next to nothing. Change both together, or a view gets the height
  // meant for another.
  if (shouldShowFooter)
    return kLoadingFooterHeight;
  if (viewForListFooter && viewForListFooter())
    return footerHeight();
  return kNoHeaderHeight;
}

std::shared_ptr<platform::ui::View> VXRoutesListViewController::tableViewViewForFooterInSection(
    platform::ui::TableView& table,
    int) {
  if (shouldShowFooter) {
    // Reaching the loading footer asks for the next page, unless one is on its way.
    if (scrolledDownActionHandler && !isWaitingForData)
      scrolledDownActionHandler();
    auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>(
        platform::ui::ActivityIndicatorViewStyle::Gray);
    spinner->startAnimating();
    return spinner;
  }
  auto footer = viewForListFooter ? viewForListFooter() : nullptr;
  if (footer)
    footer->setFrame(Rect(0, 0, table.bounds().width(), footerHeight()));
  return footer;
}

void VXRoutesListViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& indexPath) {
  // Only the table's own highlight is removed; the check mark is handled separately below.
  table.deselectRowAtIndexPath(indexPath, true);
  const bool noRouteRow = hasNoRouteRow() && indexPath.row == 0;
  if (showRouteSelection) {
    // Moves the mark directly between cells. selectedRouteId is left alone, so a later reload
    // places the mark by that id and not by the tapped row.
    if (selectedCell)
      if (auto bubble = selectedCell->bubbleImageView.lock())
        bubble->setHidden(true);
    selectedCell = nullptr;
    if (!noRouteRow) {
      selectedCell = std::dynamic_pointer_cast<VXRouteCell>(table.cellForRowAtIndexPath(indexPath));
      if (selectedCell)
        if (auto bubble = selectedCell->bubbleImageView.lock())
          bubble->setHidden(false);
    }
  }
  // A null route tells the handler that no route was chosen. The search-result notification is
  // skipped, as there is no route to report.
  if (noRouteRow) {
    if (routeSelectionHandler)
      routeSelectionHandler(nullptr);
    return;
  }
  const auto list = currentRoutes();
  const std::int64_t index = indexPath.row - (hasNoRouteRow() ? 1 : 0);
  if (index < 0 || index >= static_cast<std::int64_t>(list.size()) || !routeSelectionHandler)
    return;
  // The local pointer keeps the route alive for the notification even if the handler changes the
  // list.
  const auto route = list[static_cast<size_t>(index)];
  routeSelectionHandler(route);
  platform::Dictionary info;
  info["route"] = platform::Value(route);
  // The ranking counts from 1 and ignores the no-route row: with that row present, table row 3 is
  // index 2 and ranking 3.
  info["ranking"] = platform::Value(index + 1);
  notifications::postNotificationName(kNotifyRouteSelectedSearchResult, platform::Value(info));
}

void VXRoutesListViewController::searchDidStart() {
  // Both flags are set before the reload, because the footer methods read them: the spinner shows,
  // and its appearance does not ask for another page while this search runs.
  shouldShowFooter = true;
  isWaitingForData = true;
  reload();
}

void VXRoutesListViewController::searchDidUpdateData() {
  // shouldShowFooter stays as it was, so after a successful page the loading footer can trigger
  // the next one. An empty result takes the failure path, which removes the footer and so ends the
  // requests. Only the callback is examined here, not the routes member.
  isWaitingForData = false;
  if (getCurrentRoutesList && getCurrentRoutesList(0).empty()) {
    searchDidFail();
    return;
  }
  reload();
}

void VXRoutesListViewController::searchDidFail() {
  // Without the loading footer the table falls back to the embedding screen's footer view, if it
  // supplies one.
  shouldShowFooter = false;
  isWaitingForData = false;
  reload();
}

void VXRoutesListViewController::searchClearData() {
  // Nothing is emptied here: the source is read again, so it has to be cleared before this call.
  // An empty source then ends in searchDidFail, which takes the spinner away.
  searchDidUpdateData();
}
