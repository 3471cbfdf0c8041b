/*
 * Lists the past sessions that can be raced and hands the tapped one to the session start handler.
 * A load fills one flat list, newest first, and cuts it into sections; the table callbacks read
 * the sections, so these have to be rebuilt before the table reloads. Rows are filled from a model
 * and a pace cached under the session's id, and each load empties both caches. When no session
 * qualifies, a placeholder child screen covers the table. The formatters are made in viewDidLoad
 * before the first load, because the row code uses them without a null check.
 */
#include "src/screens/training/vx_select_a_run_view_controller.h"

#include <algorithm>

#include "platform/coredata/predicate.h"
#include "platform/foundation/calendar.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/history/cells/vx_history_cells.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/vx_user_module.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::View;

namespace {

// Hands the two views out twice: by name in the outlets and, if the owner is this screen, straight
// into its members. Those members are weak, so it is the view tree that keeps the table and the
// container alive.
platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner) {
  platform::ui::NibContents contents;
  auto root = std::make_shared<View>(Rect(0, 0, 375, 667));
  auto table = std::make_shared<platform::ui::TableView>(root->bounds(),
                                                         platform::ui::TableViewStyle::Plain);
  table->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  // An empty footer keeps a plain table from drawing separators for empty rows below the last
  // session.
  table->setTableFooterView(std::make_shared<View>());
  auto container = std::make_shared<View>(root->bounds());
  container->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                 platform::ui::kAutoresizingFlexibleHeight);
  // The container lies above the table, so it stays hidden until showEmptyTableViewController has
  // put the placeholder into it.
  container->setHidden(true);
  // The table first: its insets follow the bars like the first scroll view of a screen's view.
  root->addSubview(table);
  root->addSubview(container);
  contents.view = root;
  contents.outlets["tableView"] = table;
  contents.outlets["noSessionContainerView"] = container;
  // An owner of another type gets its views through the named outlets alone.
  if (auto screen = std::dynamic_pointer_cast<VXSelectARunViewController>(owner)) {
    screen->tableView = table;
    screen->noSessionContainerView = container;
  }
  return contents;
}

}  // namespace

// Screen.

void VXSelectARunViewController::registerNib() {
  // Each new screen calls this, so a nib that is already there is left as it is.
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildNib);
}

// The base gets the nib's name before the body registers the nib, so the nib must not be needed
// until the view is loaded.
VXSelectARunViewController::VXSelectARunViewController() : VXViewController(kNibName) {
  registerNib();
}

VXSelectARunViewController::~VXSelectARunViewController() = default;

void VXSelectARunViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  setScreenName(std::string("workout_ghost_run"));
  auto table = tableView.lock();
  if (table) {
    // The history's nibs are registered before the table is told to build its cells from one of
    // them by name.
    VXRegisterHistoryCellNibs();
    table->registerNibForCellReuseIdentifier(VXHistoryTableViewCell::kNibName,
                                             "SelectARunCellIdentifier");
    table->registerClassForHeaderFooterViewReuseIdentifier<VXHistoryFooterView>(
        VXHistoryFooterView::reuseIdentifier());
    table->setRowHeight(kRowHeight);
  }
  // The unit setting is read once per loaded screen; nothing in this class rebuilds the three
  // formatters that take it.
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  sectionHeaderDateFormatter.setDateStyle(platform::DateFormatter::Style::Long);
  sectionHeaderDateFormatter.setTimeStyle(platform::DateFormatter::Style::None);
  sessionDateFormatter =
      std::make_shared<VXRelativeDateFormatter>(platform::DateFormatter::Style::Medium);
  // This formatter gives the time alone, since the row text puts the date in front of it itself.
  sessionTimeFormatter.setDateStyle(platform::DateFormatter::Style::None);
  sessionTimeFormatter.setTimeStyle(platform::DateFormatter::Style::Short);
  durationFormatter = std::make_shared<VXDurationFormatter>(1, metric);
  distanceFormatter = std::make_shared<VXDistanceFormatter>(2, metric);
  distanceFormatter->setShowInLargeUnitOnly(true);
  paceFormatter = std::make_shared<VXPaceFormatter>(0, metric, true);
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (table) {
    table->setBackgroundColor(sheet->bgColorMain());
    table->setSeparatorColor(sheet->tableCellSeparatorColor().value_or(Color::lightGrayColor()));
  }
  setTitle(VXTrainingLocalized("Select an Activity"));
  // The table gets weak pointers, so it does not keep alive the screen that shows it.
  std::weak_ptr<VXSelectARunViewController> weak = sharedAs<VXSelectARunViewController>();
  if (table) {
    table->setDataSource(weak);
    table->setDelegate(weak);
  }
  // This comes last because it reloads the table, whose callbacks need the data source, the
  // registered cells and the formatters set above.
  loadSessions();
}

// Gathers the ids in one query, so that loadSessions can test each session with a set lookup
// instead of a query of its own. If the predicate does not parse or the search gives nothing, the
// set is empty and no session is offered.
std::set<std::string> VXSelectARunViewController::sessionsWithTrack() {
  std::set<std::string> ids;
  auto predicate = platform::coredata::Predicate::parse(
      "locationTraceCount > 0 || locationTraceAvailableOnServer == 1");
  if (!predicate)
    return ids;
  if (auto found = VXDatabaseLocationInfo::findAllByPredicate(*predicate))
    for (const auto& info : *found)
      ids.insert(info->sessionObjectId());
  return ids;
}

// Can be called again at any time after viewDidLoad: it drops the old sessions with their row
// models and paces and reads them anew. The sport images stay, as they hang on the sport type and
// not on a session. Without a current user nothing is searched and the placeholder appears.
void VXSelectARunViewController::loadSessions() {
  sessions.clear();
  cellDataModelCache.clear();
  averagePaceCache.clear();
  auto users = VXUserModule::sharedModule();
  auto user = users ? users->currentUser() : nullptr;
  if (user) {
    // A session without a duration or without a track gives no ghost run: it is not offered.
    auto predicate = platform::coredata::Predicate::parse(
        "deletedUnixTimestamp == nil && sessionInfo.userId == %@ && distance >= %@ && "
        "(manuallyEntered == nil || manuallyEntered == NO) && duration > 0",
        {platform::Value(user->objectId()),
         platform::Value(static_cast<double>(kMinimumDistance))});
    if (predicate)
      if (auto found = VXDatabaseSession::findAllByPredicateSortedByProperty(
              *predicate, "startUnixTimestamp", false)) {
        // The filter keeps the order of the search result, newest first. recalculateSections needs
        // that order, because it compares a session only with the one before it.
        const auto tracked = sessionsWithTrack();
        for (const auto& session : *found)
          if (tracked.count(session->objectId()))
            sessions.push_back(session);
      }
  }
  if (!sessions.empty()) {
    // The sections come before the reload, which asks for their number and sizes.
    recalculateSections();
    if (auto table = tableView.lock())
      table->reloadData();
  }
  showEmptyTableViewController(sessions.empty());
}

// Walks the sorted sessions once and opens a section when the calendar fields differ from those of
// the session before. Grouped by month, sessions of 3 May, 1 May and 30 April 2023 give two
// sections, with two rows and one. In an unsorted list a month met a second time would get a
// second section.
void VXSelectARunViewController::recalculateSections() {
  sectionList.clear();
  filterType_ = VXSettings::settings()->get(settings::currentHistoryViewFilterType);
  auto calendar = platform::Calendar::current();
  // No year or week has the number 0, so the first session differs from these values and opens a
  // section in cases 2 to 4. Without that, back() below would be called on an empty list.
  std::int64_t lastYear = 0, lastMonth = 0, lastWeek = 0;
  bool first = true;
  for (const auto& session : sessions) {
    const auto c = calendar.components(platform::kCalendarUnitYear | platform::kCalendarUnitMonth |
                                           platform::kCalendarUnitWeekOfYear,
                                       session->startDate());
    bool newSection = false;
    switch (filterType_) {
      // All sessions share one section, which the first of them opens.
      case 1:
        newSection = first;
        break;
      case 2:
        newSection = c.year != lastYear;
        // The pattern is set along with the grouping and stays in the formatter, where
        // headerDateStringForSection uses it later.
        sectionHeaderDateFormatter.setDateFormat("yyyy");
        break;
      case 3:
        // The year is compared too, so that May 2022 directly after May 2023 starts a section of
        // its own.
        newSection = c.month != lastMonth || c.year != lastYear;
        sectionHeaderDateFormatter.setDateFormat("MMMM yyyy");
        break;
      case 4:
        // A change of month also opens a section: 31 May and 1 June 2023 lie in the same week but
        // go to separate sections.
        newSection = c.weekOfYear != lastWeek || c.month != lastMonth;
        // YYYY is the year the week belongs to, not the year of the day. By ISO weeks, 1 January
        // 2023 falls in week 52 of 2022.
        sectionHeaderDateFormatter.setDateFormat("ww YYYY");
        break;
      // Any other filter type ends the walk at the first session, before back() could be reached
      // without a section.
      default:
        return;
    }
    if (newSection)
      sectionList.emplace_back();
    sectionList.back().push_back(session);
    lastYear = c.year;
    lastMonth = c.month;
    lastWeek = c.weekOfYear;
    first = false;
  }
}

// Gives the count with its noun, "1 Activity" or "2 Activities" before translation, and no text
// for a section outside the list.
std::optional<std::string> VXSelectARunViewController::headerSessionsStringForSection(
    int section) const {
  if (section < 0 || section >= static_cast<int>(sectionList.size()))
    return std::nullopt;
  const size_t count = sectionList[static_cast<size_t>(section)].size();
  return std::to_string(count) + " " + VXTrainingLocalized(count < 2 ? "Activity" : "Activities");
}

std::optional<std::string> VXSelectARunViewController::headerDateStringForSection(
    int section) const {
  if (section < 0 || section >= static_cast<int>(sectionList.size()) ||
      sectionList[static_cast<size_t>(section)].empty())
    return std::nullopt;
  // The first session can stand for its section, since the sessions in it share the fields that
  // the title shows.
  const auto date = sectionList[static_cast<size_t>(section)].front()->startDate();
  // The type stored by the last recalculateSections is used, not the current setting, so the title
  // fits the grouping on screen even if the setting has changed since.
  switch (filterType_) {
    case 1:
      return VXTrainingLocalized("All");
    case 2:
    case 3:
      return sectionHeaderDateFormatter.stringFromDate(date);
    case 4:
      return VXTrainingLocalized("Week") + " " + sectionHeaderDateFormatter.stringFromDate(date);
    default:
      return std::string();
  }
}

// The child pointer also serves as the state: it is set while the placeholder is up. A repeated
// call with the same value therefore changes nothing, and showing needs the container to be there.
void VXSelectARunViewController::showEmptyTableViewController(bool show) {
  auto container = noSessionContainerView.lock();
  auto root = view();
  if (show && !emptyTableViewController && container) {
    auto empty = std::make_shared<VXEmptyTableViewController>();
    // A child screen is added in this order: first the controller, then its view, and last the
    // notice that the move is done.
    addChildViewController(empty);
    auto emptyView = empty->view();
    VXTrainingAddFillingSubview(*container, emptyView);
    empty->didMoveToParentViewController(this);
    auto sheet = VXStyleSheet::globalStyleSheet();
    empty->setPlaceholderImage(
        imageNamed("img_empty_session_list", sheet->tintColor().value_or(Color::grayColor())));
    empty->setTitleText(VXTrainingLocalized("Make it happen"));
    empty->setDescriptionText(VXTrainingLocalized(
        "You've got the app, now get to work. Track your first activity today!"));
    // The description wraps within the placeholder's margins of 20 points.
    if (auto l = empty->descriptionLabel())
      l->setPreferredMaxLayoutWidth(container->bounds().size.width - 40);
    // Hiding sends the container behind the table, so it has to be brought forward each time it is
    // shown.
    root->bringSubviewToFront(container.get());
    container->setHidden(false);
    emptyTableViewController = empty;
  } else if (!show && emptyTableViewController) {
    // The child is taken out while the pointer still holds it; the reset at the end then allows a
    // new placeholder later.
    VXTrainingRemoveChild(*emptyTableViewController);
    if (container) {
      root->sendSubviewToBack(container.get());
      container->setHidden(true);
    }
    emptyTableViewController.reset();
  }
}

int VXSelectARunViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return static_cast<int>(sectionList.size());
}

int VXSelectARunViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                               int section) {
  if (section < 0 || section >= static_cast<int>(sectionList.size()))
    return 0;
  return static_cast<int>(sectionList[static_cast<size_t>(section)].size());
}

// Builds a row's model on first use and stores the session's average pace beside it, so a row
// scrolled back into view reads neither again. A session without speed info gets the pace 0.
std::shared_ptr<VXHistoryCellDataModel> VXSelectARunViewController::rowModel(
    const std::shared_ptr<VXDatabaseSession>& session) {
  const auto id = session->objectId();
  auto it = cellDataModelCache.find(id);
  if (it != cellDataModelCache.end())
    return it->second;
  auto model = VXHistoryCellDataModel::initWithDatabaseSession(session);
  auto speed = session->speedInfo();
  averagePaceCache[id] = speed ? speed->avgPace() : 0.0f;
  cellDataModelCache[id] = model;
  return model;
}

// Keeps one tinted image per sport type. A null result is stored as well, so a type without an
// image is looked up once. The tint is that of the first request.
std::shared_ptr<const platform::graphics::Image> VXSelectARunViewController::sportImage(
    std::int64_t sportType) {
  auto it = cellImagesCache.find(sportType);
  if (it != cellImagesCache.end())
    return it->second;
  std::shared_ptr<const platform::graphics::Image> image;
  if (auto name = VXSportTypesHelper::imageNameForSportType(sportType))
    image = imageNamed(*name,
                       VXStyleSheet::globalStyleSheet()->tintColor().value_or(Color::grayColor()));
  cellImagesCache[sportType] = image;
  return image;
}

std::shared_ptr<platform::ui::TableViewCell>
VXSelectARunViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                           const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<VXHistoryTableViewCell>(
      table.dequeueReusableCellWithIdentifier("SelectARunCellIdentifier", indexPath));
  // An index path beyond the present sections gets the cell without a session's data, or a bare
  // cell if none could be dequeued.
  if (!cell || indexPath.section >= static_cast<int>(sectionList.size()) ||
      indexPath.row >= static_cast<int>(sectionList[static_cast<size_t>(indexPath.section)].size()))
    return cell ? cell : std::make_shared<platform::ui::TableViewCell>();
  const auto& session =
      sectionList[static_cast<size_t>(indexPath.section)][static_cast<size_t>(indexPath.row)];
  const auto model = rowModel(session);
  if (!model)
    return cell;
  const auto end = platform::Date::fromMillis(model->endUnixTimestamp);
  const auto start = platform::Date::fromMillis(model->startUnixTimestamp);
  // The end decides whether a session counts as today's: one from 23:50 yesterday to 0:20 today
  // shows only the relative date. Earlier ones show the start's date and time.
  if (auto l = cell->dateLabel.lock())
    l->setText(platform::Calendar::current().isDateInToday(end)
                   ? sessionDateFormatter->stringForObjectValue(end)
                   : sessionDateFormatter->stringForObjectValue(start) + ", " +
                         sessionTimeFormatter.stringFromDate(start));
  // The whole-number division drops the rest: 1805500 becomes 1805.
  if (auto l = cell->durationValueLabel.lock())
    l->setText(durationFormatter
                   ->stringForObjectValue(platform::Value(std::int64_t{model->duration / 1000}))
                   .value_or(""));
  const platform::Value distance(static_cast<double>(model->distance));
  if (auto l = cell->distanceValueLabel.lock())
    l->setText(distanceFormatter->stringForObjectValue(distance).value_or(""));
  // The unit is asked for with the same distance as the value above, so the caption and the number
  // agree.
  if (auto l = cell->distanceDescriptionLabel.lock())
    l->setText(VXTrainingLocalized("Distance") + " (" +
               distanceFormatter->unit(distance).value_or("") + ")");
  if (auto v = cell->sportTypeImageView.lock())
    v->setImage(sportImage(model->sportType));
  // rowModel above has stored this pace; for an id not yet in the map, the lookup would insert 0.
  cell->setAdditionalInfo(paceFormatter
                              ->stringForObjectValue(platform::Value(
                                  static_cast<double>(averagePaceCache[session->objectId()])))
                              .value_or(""));
  return cell;
}

std::shared_ptr<View> VXSelectARunViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView& table,
    int section) {
  auto header = std::dynamic_pointer_cast<VXHistoryFooterView>(
      table.dequeueReusableHeaderFooterViewWithIdentifier(VXHistoryFooterView::reuseIdentifier()));
  if (!header)
    header = std::make_shared<VXHistoryFooterView>(VXHistoryFooterView::reuseIdentifier());
  // A reused header may come from another section or width, so its layout and both texts are set
  // on each request; a missing text becomes empty.
  header->layoutForWidth(table.bounds().size.width, kHeaderHeight);
  header->dateTimeLabel->setText(headerDateStringForSection(section).value_or(""));
  header->nrOfSessionsLabel->setText(headerSessionsStringForSection(section).value_or(""));
  return header;
}

void VXSelectARunViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                  const IndexPath& indexPath) {
  if (indexPath.section < static_cast<int>(sectionList.size()) &&
      indexPath.row <
          static_cast<int>(sectionList[static_cast<size_t>(indexPath.section)].size())) {
    // The copy of the pointer keeps the session alive through the call, even if the handler causes
    // the list to be loaded again.
    const auto session =
        sectionList[static_cast<size_t>(indexPath.section)][static_cast<size_t>(indexPath.row)];
    if (auto handler = VXSessionStartHandlerInterface::sharedInstance())
      handler->createAndSelectGhostRunWorkoutBasedOnSession(session);
  }
  // The row is deselected and the screen left even when there is no handler or the path has no
  // session.
  table.deselectRowAtIndexPath(indexPath, true);
  if (auto* navigation = navigationController())
    navigation->popToRootViewControllerAnimated(true);
}
