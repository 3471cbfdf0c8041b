/*
 * Lists interval workouts from a sectioned database fetch, the user's own ahead of the default
 * ones. With contextType_ 0 the rows open the editor and a last section leads to the zone
 * settings; with 1 a tap posts the chosen workout's id and pops to the root screen. Data runs from
 * the fetch through workoutAt into configureCell, and database changes come back through the fetch
 * callbacks as table updates. The fetch is rebuilt on each appearance, and its delegate is
 * detached when the screen disappears or a new workout is about to be created.
 */
#include "src/screens/training/vx_interval_overview_view_controller.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/coredata/predicate.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/text.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/training/vx_interval_detail_view_controller.h"
#include "src/screens/training/vx_interval_overview_cell.h"
#include "src/screens/training/vx_interval_screens.h"
#include "src/screens/training/vx_interval_zones_setting_view_controller.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/screens/training/vx_training_notifications.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_distance_pace_pickers.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/uikit/pickers/vx_rate_pickers.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Color;
using platform::ui::IndexPath;
using platform::ui::TableViewRowAnimation;
using platform::ui::View;

// The settings object is shared with the rest of the program, so the observer added in viewDidLoad
// is taken off here, and the fetch loses its delegate before the members are destroyed.
VXIntervalOverviewViewController::~VXIntervalOverviewViewController() {
  if (auto s = VXSettings::settings())
    s->removeObserverWithTarget(this);
  if (fetchedResultsController)
    fetchedResultsController->setDelegate({});
}

void VXIntervalOverviewViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("interval_training_overview"));
  setLocalyticsScreenName(std::string("Interval Training"));
  auto root = view();
  auto table = VXTrainingAddTable(*root, platform::ui::TableViewStyle::Plain);
  table->setTableFooterView(std::make_shared<View>());
  setTableView(table);
  VXLabelCell::registerCells(*table);
  table->registerClassForCellReuseIdentifier<VXIntervalOverviewCell>(
      VXIntervalOverviewCell::kReuseIdentifier);
  // Model for the zones row, built once. tableViewCellForRowAtIndexPath dereferences it without a
  // test, so it has to exist before the table asks for cells.
  zonesSettingCell = VXSettingsCell::initWithType(0);
  zonesSettingCell->title = VXTrainingLocalized("Interval Zones");
  zonesSettingCell->showDisclosureIcon = true;
  // This first fetch has no delegate: it supplies rows, but changes are not reported until
  // viewWillAppear replaces it.
  fetchedResultsController = requestFetchedResultsController(false);

  auto sheet = VXStyleSheet::globalStyleSheet();
  table->setBackgroundColor(sheet->bgColorMain());
  // The button handlers hold a weak pointer, since a strong one would let the controller's own
  // buttons keep it alive.
  std::weak_ptr<VXIntervalOverviewViewController> weak =
      sharedAs<VXIntervalOverviewViewController>();
  const Color white = sheet->colorWhite().value_or(Color::whiteColor());
  if (contextType_ == 0) {
    VXTrainingShowDrawerButton(*this, [weak] {
      if (auto s = weak.lock())
        s->drawerButtonTapped();
    });
  }
  navigationItem()->setRightBarButtonItem(platform::ui::barButtonItemWithSystemItem(
      platform::ui::BarButtonSystemItem::Add, [weak](platform::ui::BarButtonItem&) {
        if (auto s = weak.lock())
          s->addIntervalTrainingButtonTapped();
      }));
  table->setAlwaysBounceVertical(false);
  table->setBounces(false);
  setTitle(VXTrainingLocalized("Interval Training"));
  VXTrainingSetLocalizedBackItem(*this);
  VXSettings::settings()->addObserverForSetting(
      settings::isMetric, sharedAs<VXIntervalOverviewViewController>(),
      &VXIntervalOverviewViewController::metricSettingChanged);
  // Connected last, when the cell classes are registered and the zones model and first fetch are
  // in place.
  table->setDataSource(weak);
  table->setDelegate(weak);
}

// Returns null when the predicate does not parse or the fetch fails; the rest of the class treats
// that as a list with no workout sections.
std::shared_ptr<platform::coredata::FetchedResultsController>
VXIntervalOverviewViewController::requestFetchedResultsController(bool withDelegate) {
  // Workouts of system 0 are listed under either setting. With metric on, the filter lets through
  // 1 and 0 and leaves out 2; with metric off, it lets through 2 and 0. Workouts tied to a session
  // or a training plan are left out as well.
  const std::int64_t system = VXSettings::settings()->get(settings::isMetric) ? 1 : 2;
  auto predicate = platform::coredata::Predicate::parse(
      "workoutTypeEnum == %@ && sessionObjectId == nil && trainingPlanWorkout == nil && "
      "(measurementSystemEnum == %@ || measurementSystemEnum == %@)",
      {platform::Value(std::int64_t{VXWorkoutTypeInterval}), platform::Value(system),
       platform::Value(std::int64_t{0})});
  if (!predicate)
    return nullptr;
  std::weak_ptr<platform::coredata::FetchedResultsControllerDelegate> delegate;
  if (withDelegate)
    delegate = sharedAs<VXIntervalOverviewViewController>();
  // Ascending isDefault puts false first, so the user's own workouts form section 0 when there are
  // any. It is also the section key, so it must stay the leading sort key, and the editing rules
  // below depend on this order.
  auto controller = VXDatabaseWorkout::fetchAllByPredicate(*predicate, "isDefault,sortOrder", true,
                                                           "isDefault", delegate);
  return controller ? *controller : nullptr;
}

void VXIntervalOverviewViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  // The old fetch is silenced before it is replaced, so it cannot send index paths to a table that
  // already shows the new one.
  if (fetchedResultsController)
    fetchedResultsController->setDelegate({});
  // A new fetch also reads the unit setting again, so a change of system made elsewhere alters
  // which workouts are listed.
  fetchedResultsController = requestFetchedResultsController(true);
  if (auto table = tableView())
    table->reloadData();
}

void VXIntervalOverviewViewController::viewDidDisappear(bool animated) {
  VXKestravonBaseViewController::viewDidDisappear(animated);
  // Changes made while the screen is hidden are not animated; the fetch and reload in
  // viewWillAppear catch up with them.
  if (fetchedResultsController)
    fetchedResultsController->setDelegate({});
}

int VXIntervalOverviewViewController::fetchedSectionCount() const {
  return fetchedResultsController ? static_cast<int>(fetchedResultsController->sections().size())
                                  : 0;
}

// Sections come from isDefault, so two of them mean that own and default workouts are both
// present. A single section is read as default workouts alone.
bool VXIntervalOverviewViewController::hasOwnWorkouts() const {
  return fetchedSectionCount() > 1;
}

// Gives null for the zones row, for a path outside the fetched data and for an object of another
// type, so callers can pass any table path and test the result.
std::shared_ptr<VXDatabaseWorkout> VXIntervalOverviewViewController::workoutAt(
    const IndexPath& p) const {
  if (!fetchedResultsController || p.section < 0 || p.section >= fetchedSectionCount() || p.row < 0)
    return nullptr;
  const auto& section = fetchedResultsController->sections()[static_cast<size_t>(p.section)];
  if (static_cast<size_t>(p.row) >= section.numberOfObjects())
    return nullptr;
  return std::dynamic_pointer_cast<VXDatabaseWorkout>(section.objects[static_cast<size_t>(p.row)]);
}

int VXIntervalOverviewViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  // The zones section is appended after the fetched ones. With own and default workouts present,
  // the sections are 0 own, 1 default and 2 zones; with nothing fetched, the zones row is section
  // 0.
  return fetchedSectionCount() + (contextType_ == 0 ? 1 : 0);
}

int VXIntervalOverviewViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                     int section) {
  if (section < fetchedSectionCount())
    return static_cast<int>(
        fetchedResultsController->sections()[static_cast<size_t>(section)].numberOfObjects());
  return contextType_ == 0 && section == fetchedSectionCount() ? 1 : 0;
}

void VXIntervalOverviewViewController::configureCell(VXIntervalOverviewCell& cell,
                                                     const IndexPath& p) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  cell.setBackgroundColor(sheet->tableBgColor());
  if (auto l = cell.titleLabel.lock())
    setStyleSheetFont(*l, sheet->tableCellLabelFont());
  if (auto l = cell.valueLabel.lock())
    setStyleSheetFont(*l, sheet->tableCellLabelFont());
  // Fonts are set beforehand because the value's natural width, which layoutSubviews measures,
  // depends on them.
  cell.setWorkout(workoutAt(p));
  cell.setAccessoryType(contextType_ == 0
                            ? platform::ui::TableViewCellAccessoryType::DisclosureIndicator
                            : platform::ui::TableViewCellAccessoryType::None);
  // Without the disclosure indicator the content would run to the row's edge, so 15 points are
  // kept free. setWorkout does not know these values, hence the further layout request below.
  const double trailing = contextType_ == 0 ? 0 : 15;
  cell.valueLabelTrailingSpace = trailing;
  cell.intervalsViewTrailingSpace = trailing;
  cell.setNeedsLayout();
}

std::shared_ptr<platform::ui::TableViewCell>
VXIntervalOverviewViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                 const IndexPath& indexPath) {
  // An index equal to the number of fetched sections means the zones row. With contextType_ 1 no
  // such section is reported to the table.
  if (indexPath.section == fetchedSectionCount()) {
    auto cell = std::dynamic_pointer_cast<VXLabelCell>(
        table.dequeueReusableCellWithIdentifier("VXLabelCell", indexPath));
    if (!cell)
      return std::make_shared<platform::ui::TableViewCell>();
    cell->updateWithModel(*zonesSettingCell);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<VXIntervalOverviewCell>(
      table.dequeueReusableCellWithIdentifier(VXIntervalOverviewCell::kReuseIdentifier, indexPath));
  // A plain empty cell stands in when the dequeued one is missing or of another class, so the
  // table still gets a cell.
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  configureCell(*cell, indexPath);
  return cell;
}

std::optional<double> VXIntervalOverviewViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath& indexPath) {
  if (indexPath.section == fetchedSectionCount())
    return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(45);
  return kWorkoutRowHeight;
}

std::optional<double> VXIntervalOverviewViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  // Only the first section gets the top margin; the others leave the header height to the table.
  if (section == 0)
    return VXStyleSheet::globalStyleSheet()->minimumTopMargin().value_or(10);
  return std::nullopt;
}

// Only own workouts can be deleted. Section 0 alone does not prove that: once the last own workout
// is gone, the default ones move up from section 1 to 0, and the section count is what keeps them
// from being edited.
bool VXIntervalOverviewViewController::tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                                                      const IndexPath& indexPath) {
  return indexPath.section == 0 && hasOwnWorkouts();
}

platform::ui::TableViewCellEditingStyle
VXIntervalOverviewViewController::tableViewEditingStyleForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  return tableViewCanEditRowAtIndexPath(table, indexPath)
             ? platform::ui::TableViewCellEditingStyle::Delete
             : platform::ui::TableViewCellEditingStyle::None;
}

void VXIntervalOverviewViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    platform::ui::TableView& table,
    platform::ui::TableViewCellEditingStyle style,
    const IndexPath& indexPath) {
  // The permission is tested again here, so a commit for a default workout or the zones row ends
  // without touching the database.
  if (style != platform::ui::TableViewCellEditingStyle::Delete ||
      !tableViewCanEditRowAtIndexPath(table, indexPath))
    return;
  auto workout = workoutAt(indexPath);
  if (!workout)
    return;
  // Set before the deletion because the fetch callbacks read it to choose the animation and to
  // decide whether to reload.
  deletedByUI = true;
  // A store that refused the deletion reports no change; the flag must not outlive it.
  if (!workout->deleteObject())
    deletedByUI = false;
  notifications::postNotificationName(kNotifyIntervalWorkoutDeleted);
}

void VXIntervalOverviewViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  if (indexPath.section == fetchedSectionCount()) {
    performIntervalSegue("OpenIntervalZoneSetting");
  } else if (auto workout = workoutAt(indexPath)) {
    // When picking a workout for a session, the id travels by notification, so this screen needs
    // no link to the one that receives it.
    if (contextType_ == 1) {
      notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                          platform::Value(workout->objectId()));
      if (auto* navigation = navigationController())
        navigation->popToRootViewControllerAnimated(true);
    } else {
      // Held just for the length of the call, in which prepareForSegue picks it up; clearing it
      // afterwards keeps a later segue from opening a stale workout.
      selectedWorkout_ = workout;
      performIntervalSegue("OpenIntervalDetail");
      selectedWorkout_.reset();
    }
  }
  // Done last, because prepareForSegue can fall back on the table's selected row.
  table.deselectRowAtIndexPath(indexPath, true);
}

// Screens are set up in prepareForSegue, which compares the same identifier strings, so rename an
// identifier in both places. The zone settings have no branch there and open without any setup.
void VXIntervalOverviewViewController::performIntervalSegue(const std::string& identifier) {
  auto self = sharedAs<VXIntervalOverviewViewController>();
  (void)VXTrainingPerformSegue(*this, self, kVXIntervalStoryboardName, identifier, self);
}

void VXIntervalOverviewViewController::showAddIntervalViewWithNewItem() {
  performIntervalSegue("OpenNewIntervalDetailInEditingMode");
}

// Opens nothing itself; it announces which workout the editor is about to show. A default workout
// with sort order 3 opened with type 0 is reported as 3, while an own workout or a new one (type
// 1) is reported as -1.
void VXIntervalOverviewViewController::openWorkoutInEditor(
    const std::shared_ptr<VXDatabaseWorkout>& workout,
    long type) {
  notifications::postNotificationName(
      kNotifyIntervalDetailShownWithOptions,
      platform::Value(workout->isDefault() && type == 0 ? workout->sortOrder() : std::int64_t{-1}));
}

void VXIntervalOverviewViewController::prepareForSegue(platform::ui::StoryboardSegue& segue,
                                                       const std::shared_ptr<platform::Object>&) {
  if (segue.identifier() == "OpenIntervalDetail") {
    auto editor = std::dynamic_pointer_cast<VXIntervalDetailViewController>(
        segue.destinationViewController());
    // The workout remembered by the row tap comes first; the selected row serves a segue started
    // without one.
    auto workout = selectedWorkout_;
    if (!workout)
      if (auto selected = tableView()->indexPathForSelectedRow())
        workout = workoutAt(*selected);
    if (!editor || !workout)
      return;
    editor->intervalWorkout = workout;
    editor->type = 0;
    openWorkoutInEditor(workout, 0);
  } else if (segue.identifier() == "OpenNewIntervalDetailInEditingMode") {
    // Detached before the new workout is saved, so the insertion does not animate in the list
    // behind the editor. The fetched objects stay readable, and newSavedDefaultIntervalWorkout
    // needs them for the sort order. viewWillAppear connects a new fetch later.
    if (fetchedResultsController)
      fetchedResultsController->setDelegate({});
    // This destination is a navigation controller with the editor on top, unlike the plain editor
    // in the branch above.
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        segue.destinationViewController());
    auto editor = navigation ? std::dynamic_pointer_cast<VXIntervalDetailViewController>(
                                   navigation->topViewController())
                             : nullptr;
    auto workout = newSavedDefaultIntervalWorkout();
    if (!editor || !workout)
      return;
    editor->intervalWorkout = workout;
    editor->type = 1;
    editor->setEditing(true);
    openWorkoutInEditor(workout, 1);
  }
}

// The new workout goes after every own one: one more than the highest sort order, so that
// deletions never leave two with the same place.
std::shared_ptr<VXDatabaseWorkout>
VXIntervalOverviewViewController::newSavedDefaultIntervalWorkout() {
  // Own workouts with orders 0, 1 and 4 give 5, not 3; with none of them the new workout gets 0.
  // Default workouts are skipped because they are sorted in their own section.
  std::int64_t sortOrder = 0;
  if (fetchedResultsController)
    for (const auto& object : fetchedResultsController->fetchedObjects())
      if (auto w = std::dynamic_pointer_cast<VXDatabaseWorkout>(object); w && !w->isDefault())
        sortOrder = std::max(sortOrder, w->sortOrder() + 1);
  auto workout = VXWorkoutHelper::createNewIntervalWorkoutWithPresets();
  if (!workout)
    return nullptr;
  // Set before saving so that the stored workout already has its place.
  workout->setSortOrder(sortOrder);
  (void)workout->save();
  return workout;
}

void VXIntervalOverviewViewController::drawerButtonTapped() {
  VXTrainingNavigation::openDrawerMenu();
}

void VXIntervalOverviewViewController::metricSettingChanged() {
  // Cached texts still carry the old units, so the cache has to be emptied before the reload asks
  // for them again.
  VXWorkoutHelper::sharedInstance()->clearFormatterCache();
  if (auto table = tableView())
    table->reloadData();
}

void VXIntervalOverviewViewController::controllerWillChangeContent(
    platform::coredata::FetchedResultsController&) {
  // Opens a batch that controllerDidChangeContent closes; the section and row changes reported in
  // between are applied to the table together.
  tableView()->beginUpdates();
}

void VXIntervalOverviewViewController::controllerDidChangeSection(
    platform::coredata::FetchedResultsController&,
    const platform::coredata::FetchedResultsSectionInfo&,
    size_t sectionIndex,
    platform::coredata::FetchedResultsChangeType type) {
  auto table = tableView();
  const int section = static_cast<int>(sectionIndex);
  using Change = platform::coredata::FetchedResultsChangeType;
  // Sections come and go with their rows: deleting the last own workout removes section 0 as well
  // as its row. Other change types need no section update.
  if (type == Change::Insert)
    (void)table->insertSections({section}, TableViewRowAnimation::Fade);
  else if (type == Change::Delete)
    (void)table->deleteSections(
        {section}, deletedByUI ? TableViewRowAnimation::Fade : TableViewRowAnimation::None);
}

void VXIntervalOverviewViewController::controllerDidChangeObject(
    platform::coredata::FetchedResultsController&,
    const platform::coredata::ManagedObjectPtr&,
    std::optional<platform::coredata::IndexPath> indexPath,
    platform::coredata::FetchedResultsChangeType type,
    std::optional<platform::coredata::IndexPath> newIndexPath) {
  auto table = tableView();
  // The fetch and the table have separate index path types; this converts one to the other.
  auto path = [](const platform::coredata::IndexPath& p) {
    return IndexPath::forRow(static_cast<int>(p.row), static_cast<int>(p.section));
  };
  using Change = platform::coredata::FetchedResultsChangeType;
  switch (type) {
    case Change::Insert:
      if (newIndexPath)
        (void)table->insertRowsAtIndexPaths({path(*newIndexPath)}, TableViewRowAnimation::Fade);
      break;
    case Change::Delete:
      // A deletion made by swiping in this list fades out; one that came from elsewhere disappears
      // without animation.
      if (indexPath)
        (void)table->deleteRowsAtIndexPaths({path(*indexPath)}, deletedByUI
                                                                    ? TableViewRowAnimation::Fade
                                                                    : TableViewRowAnimation::None);
      break;
    case Change::Move:
      // A move is a deletion at the old path plus an insertion at the new one, and each half runs
      // only if its path was supplied.
      if (indexPath)
        (void)table->deleteRowsAtIndexPaths({path(*indexPath)}, TableViewRowAnimation::Fade);
      if (newIndexPath)
        (void)table->insertRowsAtIndexPaths({path(*newIndexPath)}, TableViewRowAnimation::Fade);
      break;
    case Change::Update:
      if (indexPath)
        (void)table->reloadRowsAtIndexPaths({path(*indexPath)}, TableViewRowAnimation::Fade);
      break;
  }
}

void VXIntervalOverviewViewController::controllerDidChangeContent(
    platform::coredata::FetchedResultsController&) {
  auto table = tableView();
  (void)table->endUpdates();
  // After a deletion from this list, the animated update is enough and a reload would cut it
  // short, so the flag is just reset for the next change. After other changes, the full reload
  // refreshes every visible row.
  if (deletedByUI)
    deletedByUI = false;
  else
    table->reloadData();
}
