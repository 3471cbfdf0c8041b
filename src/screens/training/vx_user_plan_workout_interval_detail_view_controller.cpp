/*
 * Presents one plan day's workout as a three-section table with a start button laid over its foot.
 * viewDidLoad makes the table and button, has initialize turn the stored workout into finished row
 * texts, and then connects the data source and delegate, so the table callbacks find their state
 * ready. Row heights are computed apart from the cells, so the sums here have to agree with the
 * cells' own layout. The category icon comes in through a callback and is kept in iconImage for
 * later cells. A tap on the button hands the workout to startWorkout of the single-step screen.
 */
#include "src/screens/training/vx_user_plan_workout_interval_detail_view_controller.h"

#include <algorithm>
#include <memory>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/graphics/text.h"
#include "platform/ui/navigation_controller.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/training/vx_interval_workout_visualization_view_controller.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/screens/training/vx_training_plan_day_workout.h"
#include "src/screens/training/vx_training_plan_look.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/screens/training/vx_user_plan_workout_detail_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/workouts/vx_training_plan_category_images.h"
#include "src/workouts/vx_training_plan_module.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::View;

void VXUserPlanWorkoutIntervalDetailViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("trainingplan_user_workout_interval"));
  auto root = view();
  auto table = VXTrainingAddTable(*root, platform::ui::TableViewStyle::Plain);
  setTableView(table);
  table->registerClassForCellReuseIdentifier<VXTrainingPlanWorkoutIntervalDetailsCell>(
      VXTrainingPlanWorkoutIntervalDetailsCell::kReuseIdentifier);
  table->registerClassForCellReuseIdentifier<VXTrainingPlanWorkoutIntervalVisualizationCell>(
      VXTrainingPlanWorkoutIntervalVisualizationCell::kReuseIdentifier);
  table->registerClassForCellReuseIdentifier<VXTrainingPlanWorkoutIntervalItemCell>(
      VXTrainingPlanWorkoutIntervalItemCell::kReuseIdentifier);
  // The button's action and the table get a weak pointer. A strong one in the action would let the
  // view tree keep its own controller alive.
  std::weak_ptr<VXUserPlanWorkoutIntervalDetailViewController> weak =
      sharedAs<VXUserPlanWorkoutIntervalDetailViewController>();
  startButton = VXTrainingPlanMakeStartButton(*root, [weak] {
    if (auto s = weak.lock())
      s->startButtonTapped();
  });
  // This has to follow the creation of the button, because initialize hides it through startButton
  // for an accomplished workout. It also has to precede setDataSource, because the row count comes
  // from intervalCells.
  initialize();
  auto sheet = VXStyleSheet::globalStyleSheet();
  table->setBackgroundColor(sheet->bgColorMain());
  table->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
  // The bottom inset equals the button's height, so the last row can be scrolled clear of the
  // button covering the end of the table.
  table->setContentInset(platform::graphics::EdgeInsets{0, 0, kVXTrainingPlanStartButtonHeight, 0});
  if (auto b = startButton.lock()) {
    VXTrainingPlanStyleStartButton(*b);
    b->setTitle(VXTrainingLocalized("Select this training"), platform::ui::kControlStateNormal);
  }
  // The day is looked up again because initialize keeps only the workout and the category, while
  // the title comes from the plan workout. A day without one gets an empty title.
  const auto day = VXTrainingPlanDayWorkoutOf(trainingDay);
  setTitle(day.planWorkout ? VXTrainingPlanWorkoutTitle(*day.planWorkout) : std::string());
  table->setDataSource(weak);
  table->setDelegate(weak);
}

// Reads trainingDay once and derives the state behind the table from it: workout, category, the
// duration line and the step rows. A missing day or workout leaves the rows empty and the duration
// line at zero.
void VXUserPlanWorkoutIntervalDetailViewController::initialize() {
  const auto day = VXTrainingPlanDayWorkoutOf(trainingDay);
  if (day.planWorkout && day.planWorkout->alreadyAccomplished())
    if (auto b = startButton.lock())
      b->setHidden(true);
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  VXDurationFormatter formatter(1, metric);
  // A distance step shows its distance; the value of a duration step is milliseconds.
  VXDistanceFormatter distanceFormatter(1, metric, true);
  workout = day.workout;
  category = day.category;
  intervalCells.clear();
  // Converts milliseconds to whole seconds by integer division, dropping the remainder: 90500
  // becomes 90.
  const auto seconds = [](double ms) {
    return platform::Value(static_cast<std::int64_t>(ms) / 1000);
  };
  workoutDuration =
      VXTrainingLocalized("Overall duration") + ": " +
      formatter.stringForObjectValue(seconds(workout ? workout->totalDuration() : 0)).value_or("");
  if (!workout)
    return;
  // Rows follow the plan's groups, not the repetitions carried out. A group of two steps repeated
  // four times adds two rows, the first with "4x" and the second with an empty count.
  for (const auto& group : foldedWorkoutItemGroups(*workout))
    for (size_t i = 0; i < group.size(); ++i) {
      const auto& step = group[i];
      VXWorkoutIntervalItemCellData data;
      data.isFirstCell = i == 0;
      data.isAdditionalCell = !data.isFirstCell;
      data.repeatCountString =
          data.isFirstCell ? std::to_string(step->groupRepeatCount()) + "x" : std::string();
      const double value = step->value().value_or(0);
      // Item type 1 is a duration and goes through the seconds conversion; other types are
      // formatted as distances from the raw value. A missing value counts as 0, and a failed
      // format gives an empty text.
      data.durationString =
          (step->itemType() == 1 ? formatter.stringForObjectValue(seconds(value))
                                 : distanceFormatter.stringForObjectValue(platform::Value(value)))
              .value_or("");
      data.intensityString = VXWorkoutItemIntensityString(*step);
      data.descriptionString = VXWorkoutItemDescriptionString(*step);
      intervalCells.push_back(std::move(data));
    }
}

int VXUserPlanWorkoutIntervalDetailViewController::tableViewNumberOfRowsInSection(
    platform::ui::TableView&,
    int section) {
  return section == 2 ? static_cast<int>(intervalCells.size()) : 1;
}

std::shared_ptr<platform::ui::TableViewCell>
VXUserPlanWorkoutIntervalDetailViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  std::shared_ptr<platform::ui::TableViewCell> result;
  if (indexPath.section == 0) {
    auto cell = std::dynamic_pointer_cast<VXTrainingPlanWorkoutIntervalDetailsCell>(
        table.dequeueReusableCellWithIdentifier(
            VXTrainingPlanWorkoutIntervalDetailsCell::kReuseIdentifier, indexPath));
    if (cell) {
      const std::string title = workout ? VXWorkoutTitle(*workout) : std::string();
      const std::string description =
          workout ? VXWorkoutDescriptionText(*workout).value_or("") : std::string();
      // The default icon is stored before the load begins, so later requests for this row take the
      // else branch and start no second load.
      if (!iconImage) {
        iconImage = VXTrainingPlanDefaultIcon();
        cell->updateWithIconImage(iconImage, title, workoutDuration, description);
        if (category) {
          std::weak_ptr<VXUserPlanWorkoutIntervalDetailViewController> weak =
              sharedAs<VXUserPlanWorkoutIntervalDetailViewController>();
          std::weak_ptr<VXTrainingPlanWorkoutIntervalDetailsCell> weakCell = cell;
          iconLoader_ = VXTrainingPlanCategoryImages::loadImageWithSize86(
              *category, VXNewResourceRequesterToken(),
              [weak, weakCell, title,
               description](std::shared_ptr<platform::graphics::Image> image) {
                auto self = weak.lock();
                auto c = weakCell.lock();
                // A failed load leaves the default icon in place. A loaded image is stored even
                // when the cell is gone, so the next details cell can show it.
                if (!self || !image)
                  return;
                self->iconImage = image;
                if (c)
                  c->updateWithIconImage(image, title, self->workoutDuration, description);
              });
        }
      } else {
        cell->updateWithIconImage(iconImage, title, workoutDuration, description);
      }
    }
    result = cell;
  } else if (indexPath.section == 1) {
    auto cell = std::dynamic_pointer_cast<VXTrainingPlanWorkoutIntervalVisualizationCell>(
        table.dequeueReusableCellWithIdentifier(
            VXTrainingPlanWorkoutIntervalVisualizationCell::kReuseIdentifier, indexPath));
    if (cell)
      cell->setWorkout(workout);
    result = cell;
  } else if (indexPath.row >= 0 && indexPath.row < static_cast<int>(intervalCells.size())) {
    auto cell = std::dynamic_pointer_cast<VXTrainingPlanWorkoutIntervalItemCell>(
        table.dequeueReusableCellWithIdentifier(
            VXTrainingPlanWorkoutIntervalItemCell::kReuseIdentifier, indexPath));
    if (cell) {
      const auto& data = intervalCells[static_cast<size_t>(indexPath.row)];
      cell->updateWithCellData(data);
      // The separator marks the start of a group, except at the very first row. Both branches are
      // needed because a reused cell keeps the state of its former row.
      if (data.isFirstCell && indexPath.row != 0)
        cell->showSeparator();
      else
        cell->hideSeparator();
    }
    result = cell;
  }
  // The table must get a cell in every case, so an out-of-range row or a failed cast ends in a
  // plain one.
  if (!result)
    result = std::make_shared<platform::ui::TableViewCell>();
  result->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  return result;
}

std::optional<double>
VXUserPlanWorkoutIntervalDetailViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  const double width = table.bounds().size.width;
  const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(10);
  if (indexPath.section == 0) {
    // The 82 points taken off are the details cell's text start: 15 margin, 60 icon and 7 gap.
    // Another width here would wrap the text differently from the cell.
    const float h = static_cast<float>(VXTrainingPlanTextHeight(
        workout ? VXWorkoutDescriptionText(*workout).value_or("") : std::string(),
        VXStyleSheet::globalStyleSheet()->fontBodyText(), width - 82));
    return static_cast<double>(h) + 55 + padding;
  }
  if (indexPath.section == 1)
    return 20;
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(intervalCells.size()))
    return 0;
  const auto& data = intervalCells[static_cast<size_t>(indexPath.row)];
  // Without a description the height is constant. The 10 points between 35 and 25 are the top
  // space that only the first step of a group has.
  if (data.descriptionString.empty())
    return data.isAdditionalCell ? 25 : 35;
  const float h1 = static_cast<float>(VXTrainingPlanTextHeight(
      data.intensityString, VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanDescriptionFont),
      width - 150));
  const float h2 = static_cast<float>(VXTrainingPlanTextHeight(
      data.descriptionString,
      VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSmallDetailFont), width - 150));
  // With an intensity text of 18 and a description of 14 the row is 54 high, or 44 for a later
  // step of the group.
  const float height = h1 + 20 + h2 + 2;
  return static_cast<double>(data.isAdditionalCell ? height - 10 : height);
}

std::optional<double>
VXUserPlanWorkoutIntervalDetailViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  return section == 1 ? 35 : 15;
}

std::shared_ptr<View>
VXUserPlanWorkoutIntervalDetailViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView& table,
    int section) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double w = table.bounds().size.width;
  const double h = section == 1 ? 35 : 15;
  auto header = std::make_shared<View>(Rect(0, 0, w, h));
  if (section == 1) {
    auto label =
        std::make_shared<platform::ui::Label>(Rect(sheet->minimumPadding().value_or(10), 0, w, 35));
    setStyleSheetFont(*label, sheet->tableHeaderFont());
    label->setText(platform::text::uppercased(VXTrainingLocalized("Training Details")));
    header->addSubview(label);
  }
  // The line takes the last point of the header, at 34 of 35 or 14 of 15, so it has to move with
  // the heights returned above.
  auto line = std::make_shared<View>(Rect(0, section == 1 ? 34 : 14, w, 1));
  line->setBackgroundColor(sheet->tableCellSeparatorColor());
  header->addSubview(line);
  return header;
}

std::shared_ptr<View>
VXUserPlanWorkoutIntervalDetailViewController::tableViewViewForFooterInSection(
    platform::ui::TableView& table,
    int) {
  auto line = std::make_shared<View>(Rect(0, 0, table.bounds().size.width, 1));
  line->setBackgroundColor(VXStyleSheet::globalStyleSheet()->tableCellSeparatorColor());
  return line;
}

// Does nothing for a day that yielded no workout.
void VXUserPlanWorkoutIntervalDetailViewController::startButtonTapped() {
  if (workout)
    VXUserPlanWorkoutDetailViewController::startWorkout(*this, *workout, contextType);
}
