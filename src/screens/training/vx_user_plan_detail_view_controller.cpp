/*
 * Shows one followed plan as a table: section 0 holds two statistics rows, and each later section
 * lists the training days of one plan week. viewDidLoad hands the plan to the schedule, and the
 * table callbacks then answer from that schedule, so section numbers mean the same in both.
 * Tapping a day picks one of two workout screens by the shape of the workout, and prepareForSegue
 * passes the day and contextType on. The plan has to be set before the view loads, because the
 * schedule is filled there.
 */
#include "src/screens/training/vx_user_plan_detail_view_controller.h"
#include "src/screens/training/vx_user_plan_schedule.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/coredata/fetched_results_controller.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/text.h"
#include "platform/graphics/text.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/screens/training/vx_training_notifications.h"
#include "src/screens/training/vx_training_plan_look.h"
#include "src/screens/training/vx_training_plan_progress.h"
#include "src/screens/training/vx_training_plan_screens.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/screens/training/vx_user_plan_detail_statistics_cells.h"
#include "src/screens/training/vx_user_plan_workout_detail_view_controller.h"
#include "src/screens/training/vx_user_plan_workout_interval_detail_view_controller.h"
#include "src/shell/vx_app_sections.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/vx_user_module.h"
#include "src/workouts/vx_training_plan_category_images.h"
#include "src/workouts/vx_training_plan_module.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::View;

namespace {

constexpr double kStatisticsRowHeight = 95;
constexpr double kWeekHeaderHeight = 35;
constexpr double kWeekLabelWidth = 150;
constexpr double kWeekLabelInset = 12;
// Both header labels end at this height, so texts in different font sizes share a bottom edge, 8
// points above the end of the 35-point header.
constexpr double kWeekLabelBottom = 27;

// Measures a single label text. Empty text is measured as a space, so the label keeps the height
// of a line instead of collapsing; without a font the default text attributes apply.
double lineHeight(const std::string& text, const std::optional<VXStyleSheetFont>& font) {
  platform::graphics::TextAttributes attributes;
  if (font)
    attributes.font = font->font();
  return platform::graphics::sizeWithAttributes(text.empty() ? " " : text, attributes).height;
}

}  // namespace

void VXUserPlanDetailViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("trainingplan_user_overview"));
  setLocalyticsScreenName(std::string("Training Plans - Plan Details"));
  auto root = view();
  auto table = VXTrainingAddTable(*root, platform::ui::TableViewStyle::Plain);
  table->setTableFooterView(std::make_shared<View>());
  setTableView(table);
  VXLabelCell::registerCells(*table);
  table->registerClassForCellReuseIdentifier<VXUserPlanDetailStatisticsOverviewCell>(
      VXUserPlanDetailStatisticsOverviewCell::kReuseIdentifier);
  table->registerClassForCellReuseIdentifier<VXUserPlanDetailStatisticsDaysCell>(
      VXUserPlanDetailStatisticsDaysCell::kReuseIdentifier);
  // The schedule is filled before the data source is attached below, so the table's first
  // questions already find the weeks. A null plan gives zero weeks, which leaves only the
  // statistics section.
  schedule.setPlan(trainingPlan);
  table->setBackgroundColor(VXStyleSheet::globalStyleSheet()->bgColorMain());
  setTitle(trainingPlan ? trainingPlan->name() : std::string());
  VXTrainingSetLocalizedBackItem(*this);
  // The table gets a weak pointer because this controller already holds the table through its
  // view; a strong pointer back would keep both alive for good.
  std::weak_ptr<VXUserPlanDetailViewController> weak = sharedAs<VXUserPlanDetailViewController>();
  table->setDataSource(weak);
  table->setDelegate(weak);
}

void VXUserPlanDetailViewController::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  if (!trainingPlan)
    return;
  // Only a running plan scrolls: it must not be accomplished and must have an end date still
  // ahead. A plan without an end date stays at the top. The notification below goes out in either
  // case, on each appearance.
  if (!trainingPlan->accomplishedAt() && trainingPlan->validTo() &&
      *trainingPlan->validTo() > platform::Date::now())
    scrollToLastActiveDay();
  notifications::postNotificationName(kNotifyTrainigPlanUserDetailViewedWithObject,
                                      platform::Value(trainingPlan->referenceId()));
}

// Brings the latest completed or missed day to the middle of the table. With no such day, as in a
// plan just begun, the table is left as it is.
void VXUserPlanDetailViewController::scrollToLastActiveDay() {
  auto target = schedule.lastActiveDay(platform::Date::now());
  auto table = tableView();
  if (!target || !table)
    return;
  // Reloading first makes the table's sections and rows match the schedule, which the target path
  // is taken from; scrolling to a row the table does not know would be invalid.
  table->reloadData();
  table->scrollToRowAtIndexPath(*target, platform::ui::TableViewScrollPosition::Middle, true);
}

std::string VXUserPlanDetailViewController::weekdayStringForDate(platform::Date date) {
  platform::DateFormatter formatter;
  const auto symbols = formatter.shortWeekdaySymbols();
  const auto weekday =
      platform::Calendar::current().components(platform::kCalendarUnitWeekday, date).weekday;
  // Calendar weekdays count from 1 while the symbols are indexed from 0, so weekday 4 reads
  // symbols[3]. A value outside the list gives an empty string instead of an invalid access.
  if (weekday < 1 || weekday > static_cast<std::int64_t>(symbols.size()))
    return {};
  return symbols[static_cast<size_t>(weekday - 1)];
}

int VXUserPlanDetailViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  // One more than the weeks, for the statistics: a plan with 8 weeks has 9 sections, and week
  // sections run from 1 to 8.
  return schedule.weekCount() + 1;
}

int VXUserPlanDetailViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                   int section) {
  return section == 0 ? 2 : schedule.dayCount(section);
}

// Builds a statistics cell or a day cell. Each path ends in a non-null cell, with a plain one
// standing in when the dequeued cell is missing or of another type.
std::shared_ptr<platform::ui::TableViewCell>
VXUserPlanDetailViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                               const IndexPath& indexPath) {
  if (indexPath.section == 0) {
    std::shared_ptr<platform::ui::TableViewCell> cell;
    if (indexPath.row == 0) {
      auto overview = std::dynamic_pointer_cast<VXUserPlanDetailStatisticsOverviewCell>(
          table.dequeueReusableCellWithIdentifier(
              VXUserPlanDetailStatisticsOverviewCell::kReuseIdentifier, indexPath));
      // The counts come from the schedule as last counted; nothing is recounted while cells are
      // built. Without a plan the cell is shown unfilled.
      if (overview && trainingPlan)
        overview->updateWithTrainingPlan(*trainingPlan, schedule.remainingDays, schedule.progress);
      cell = overview;
    } else {
      auto days = std::dynamic_pointer_cast<VXUserPlanDetailStatisticsDaysCell>(
          table.dequeueReusableCellWithIdentifier(
              VXUserPlanDetailStatisticsDaysCell::kReuseIdentifier, indexPath));
      if (days && trainingPlan)
        days->updateWithTrainingPlan(*trainingPlan, schedule.completedDays, schedule.missedDays);
      cell = days;
    }
    if (!cell)
      cell = std::make_shared<platform::ui::TableViewCell>();
    // Taps on statistics rows do nothing in tableViewDidSelectRowAtIndexPath, so these rows show
    // no highlight either.
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    return cell;
  }
  auto day = schedule.dayAt(indexPath);
  auto cell = std::dynamic_pointer_cast<VXLabelCell>(
      table.dequeueReusableCellWithIdentifier("VXLabelCell", indexPath));
  // The schedule returns null for a path outside its weeks, and the cell is then returned without
  // day data.
  if (!cell || !day)
    return cell ? cell : std::make_shared<platform::ui::TableViewCell>();
  VXSettingsCell model(0);
  const auto workouts = day->workouts();
  const std::string name = workouts.empty() ? std::string() : workouts.front()->name();
  const auto scheduled = day->scheduledAt();
  // Only the weekday is put in capitals. In English, a Monday with the workout "Easy Run" on
  // training day 3 reads "MON: Easy Run (Day 3)". The name is that of the day's first workout; a
  // missing date or workout leaves its part empty.
  model.title =
      platform::text::uppercased(scheduled ? weekdayStringForDate(*scheduled) : std::string()) +
      ": " + name + " (" + VXTrainingLocalized("Day") + " " +
      std::to_string(day->trainingDayNumber()) + ")";
  auto sheet = VXStyleSheet::globalStyleSheet();
  // The same classification feeds the schedule's counters, so the icons follow the rule behind the
  // statistics. It is applied with the current time whenever a cell is built.
  switch (VXClassifyTrainingDay(*day, platform::Date::now())) {
    case VXTrainingDayClass::Completed:
      model.image = VXTrainingPlanTintedImage("ic_checkmark", sheet->colorGreenLight());
      break;
    case VXTrainingDayClass::Missed:
      model.image = VXTrainingPlanTintedImage("ic_exclamation_mark", sheet->colorRed());
      break;
    // A day still to come gets no icon; the model is new for each call, so no image is carried
    // over from another row.
    case VXTrainingDayClass::Remaining:
      break;
  }
  model.showDisclosureIcon = true;
  if (auto title = cell->titleLabel())
    setStyleSheetFont(*title, VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanTitleFont));
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::Default);
  cell->updateWithModel(model);
  return cell;
}

std::optional<double> VXUserPlanDetailViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath& indexPath) {
  // Only the overview row has the tall fixed height. The days row and the day rows share the style
  // sheet's cell height, or 45 if the sheet gives none.
  if (indexPath.section == 0 && indexPath.row == 0)
    return kStatisticsRowHeight;
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(45);
}

std::optional<double> VXUserPlanDetailViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  // Section 0 gets a 15-point gap: the method below returns no view for it.
  return section == 0 ? 15 : kWeekHeaderHeight;
}

// Builds a new header on each call: the week number on the left, its dates on the right. The
// frames are computed from the table's current width and carry no resizing mask.
std::shared_ptr<View> VXUserPlanDetailViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView& table,
    int section) {
  if (section == 0)
    return nullptr;
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double w = table.bounds().size.width;
  auto header = std::make_shared<View>(Rect(0, 0, w, kWeekHeaderHeight));
  const auto weekText = schedule.weekText(section);
  const auto dateText = schedule.weekDatesText(section);
  const auto weekFont = sheet->tableHeaderFont();
  const auto dateFont = VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSmallDetailFont);
  const double weekHeight = lineHeight(weekText, weekFont);
  const double dateHeight = lineHeight(dateText, dateFont);
  // The top is derived from the text height so that the bottom lands on 27: a text 17 high starts
  // at 10, one 14 high at 13.
  auto week = std::make_shared<platform::ui::Label>(
      Rect(kWeekLabelInset, kWeekLabelBottom - weekHeight, kWeekLabelWidth, weekHeight));
  setStyleSheetFont(*week, weekFont);
  week->setText(weekText);
  // Placed from the right edge: in a table 375 wide the label starts at 375 - 12 - 150 = 213 and
  // ends 12 points before the edge.
  auto dates = std::make_shared<platform::ui::Label>(Rect(w - kWeekLabelInset - kWeekLabelWidth,
                                                          kWeekLabelBottom - dateHeight,
                                                          kWeekLabelWidth, dateHeight));
  setStyleSheetFont(*dates, dateFont);
  dates->setTextAlignment(platform::ui::TextAlignment::Right);
  dates->setText(dateText);
  header->addSubview(week);
  header->addSubview(dates);
  return header;
}

// Opens the first workout of the tapped day. Statistics rows are ignored, and a day that cannot be
// resolved to a workout is only deselected.
void VXUserPlanDetailViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  if (indexPath.section == 0)
    return;
  auto day = schedule.dayAt(indexPath);
  const auto workouts =
      day ? day->workouts() : std::vector<std::shared_ptr<VXDatabaseTrainingPlanWorkout>>{};
  auto workout = workouts.empty() ? nullptr : workouts.front()->workout();
  if (!workout) {
    // A day whose workout did not arrive has nothing to open.
    table.deselectRowAtIndexPath(indexPath, true);
    return;
  }
  const auto groups = foldedWorkoutItemGroups(*workout);
  // Exactly one group with exactly one item counts as a simple workout. Two groups, one group of
  // several items, or no group at all lead to the interval screen.
  const bool single = groups.size() == 1 && groups.front().size() == 1;
  // Has to be set before the segue starts, since prepareForSegue reads the day from here rather
  // than from an argument.
  selectedDay_ = day;
  VXTrainingPlanPerformSegue(
      *this, sharedAs<VXUserPlanDetailViewController>(),
      single ? "OpenUserPlanWorkoutDetail" : "OpenUserPlanWorkoutIntervalDetail");
  // Cleared so that a later segue cannot pick up this day; prepareForSegue then falls back to the
  // selected row.
  selectedDay_.reset();
}

// Hands the day and contextType to the destination. The two segue names match those chosen in
// tableViewDidSelectRowAtIndexPath, so renaming one means renaming both.
void VXUserPlanDetailViewController::prepareForSegue(platform::ui::StoryboardSegue& segue,
                                                     const std::shared_ptr<platform::Object>&) {
  // The call clears the selection and returns the row that was selected, so its result must be
  // kept for the fallback on the next line.
  auto selected = VXTrainingDeselectSelectedRow(tableView());
  // The day stored by the tap wins; otherwise the row just deselected is looked up. With neither,
  // the destination receives a null day.
  auto day = selectedDay_ ? selectedDay_ : (selected ? schedule.dayAt(*selected) : nullptr);
  if (segue.identifier() == "OpenUserPlanWorkoutDetail") {
    if (auto d = std::dynamic_pointer_cast<VXUserPlanWorkoutDetailViewController>(
            segue.destinationViewController())) {
      d->trainingDay = day;
      d->contextType = contextType;
    }
  } else if (segue.identifier() == "OpenUserPlanWorkoutIntervalDetail") {
    if (auto d = std::dynamic_pointer_cast<VXUserPlanWorkoutIntervalDetailViewController>(
            segue.destinationViewController())) {
      d->trainingDay = day;
      d->contextType = contextType;
    }
  }
}
