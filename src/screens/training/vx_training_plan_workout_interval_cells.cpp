/*
 * Builds and fills the table rows for a plan's interval workout: a head row with icon and texts, a
 * chart row and one row per step. The two text cells create their labels in the constructor, take
 * their content in an update method and position everything by hand in layoutSubviews. Updates end
 * with setNeedsLayout, so new texts and spacing reach the frames in the next layout pass. The
 * chart cell delegates its drawing to a child controller that it creates on first use.
 */
#include "src/screens/training/vx_training_plan_workout_interval_cells.h"

#include <algorithm>
#include <memory>

#include "platform/foundation/notification_center.h"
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
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/workouts/vx_training_plan_category_images.h"
#include "src/workouts/vx_training_plan_module.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Rect;

namespace {

// Enters the icon's frame, the labels' left edge and the measured text width, so the three stay in
// step when it changes.
constexpr double kDetailsIconSize = 60;

}  // namespace

VXTrainingPlanWorkoutIntervalDetailsCell::VXTrainingPlanWorkoutIntervalDetailsCell(
    platform::ui::TableViewCellStyle style,
    std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {
  auto content = contentView();
  auto icon =
      std::make_shared<platform::ui::ImageView>(Rect(15, 15, kDetailsIconSize, kDetailsIconSize));
  icon->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  content->addSubview(icon);
  // The content view owns the subviews; the cell's own pointers to them are weak, which is why
  // each use locks them first.
  iconImageView = icon;
  auto title = std::make_shared<platform::ui::Label>();
  auto duration = std::make_shared<platform::ui::Label>();
  auto description = std::make_shared<platform::ui::Label>();
  // 0 lines means no limit, as the description wraps over as many lines as it needs.
  description->setNumberOfLines(0);
  for (auto& l : {title, duration, description})
    content->addSubview(l);
  workoutTypeLabel = title;
  overallDurationLabel = duration;
  descriptionLabel = description;
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->tableBgColor());
  setStyleSheetFont(*title, VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanTitleFont));
  setStyleSheetFont(*duration,
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSubtitleFont));
  setStyleSheetFont(*description, sheet->fontBodyText());
}

void VXTrainingPlanWorkoutIntervalDetailsCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width;
  // 15 + 60 + 7 = 82. In a content view 320 wide the title and duration get 320 - 82 - 15 = 223
  // points, the description 238.
  const double left = 15 + kDetailsIconSize + 7;
  // Sets a frame only if it differs, so a repeated layout pass causes no further frame changes.
  auto place = [](const std::weak_ptr<platform::ui::Label>& weak, const Rect& r) {
    if (auto l = weak.lock(); l && l->frame() != r)
      l->setFrame(r);
  };
  // The row is the description's height plus 55 and the padding: the text starts at 52.
  place(workoutTypeLabel, Rect(left, 8, w - left - 15, 22));
  place(overallDurationLabel, Rect(left, 30, w - left - 15, 20));
  // The height comes from the last updateWithIconImage call, measured for the same width formula,
  // so line breaks and height agree while the content width stays the same.
  place(descriptionLabel, Rect(left, 52, w - left, descriptionHeight));
}

void VXTrainingPlanWorkoutIntervalDetailsCell::updateWithIconImage(
    std::shared_ptr<const platform::graphics::Image> icon,
    const std::string& title,
    const std::string& subtitle,
    const std::string& description) {
  if (auto v = iconImageView.lock())
    v->setImage(std::move(icon));
  if (auto l = workoutTypeLabel.lock())
    l->setText(title);
  if (auto l = overallDurationLabel.lock())
    l->setText(subtitle);
  if (auto l = descriptionLabel.lock()) {
    l->setText(description);
    // Must match the description's width in layoutSubviews. The height limit of 1e9 is in effect
    // none, so the full wrapped text is measured.
    const double width = contentView()->bounds().size.width - (15 + kDetailsIconSize + 7);
    descriptionHeight = l->sizeThatFits({width, 1e9}).height;
  }
  // The measured height takes effect only through a new layout pass.
  setNeedsLayout();
}

VXTrainingPlanWorkoutIntervalVisualizationCell::VXTrainingPlanWorkoutIntervalVisualizationCell(
    platform::ui::TableViewCellStyle style,
    std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {}

void VXTrainingPlanWorkoutIntervalVisualizationCell::setWorkout(
    const std::shared_ptr<VXDatabaseWorkout>& w) {
  // A null workout or one of another type is ignored, and the cell goes on showing what it had.
  if (!w || w->workoutType() != VXWorkoutTypeInterval)
    return;
  // Created once and kept, so a reused cell only swaps the workout items instead of stacking
  // another chart view.
  if (!visualizationController) {
    visualizationController = std::make_shared<VXIntervalWorkoutVisualizationViewController>();
    auto v = visualizationController->view();
    // Fills the cell now and follows later size changes through the flexible width and height.
    v->setFrame(bounds());
    v->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                           platform::ui::kAutoresizingFlexibleHeight);
    visualizationController->setSelectable(false);
    visualizationController->setUsePaceBoundsFromSettings(true);
    addSubview(v);
  }
  // The cell shares ownership of the workout whose items are on display.
  workout = w;
  visualizationController->setWorkoutItems(w->workoutItems());
}

VXTrainingPlanWorkoutIntervalItemCell::VXTrainingPlanWorkoutIntervalItemCell(
    platform::ui::TableViewCellStyle style,
    std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {
  auto content = contentView();
  // Adds a label to the content view, which owns it, stores it in the weak outlet and returns a
  // strong pointer for the set-up below.
  auto make = [&](std::weak_ptr<platform::ui::Label>& outlet) {
    auto l = std::make_shared<platform::ui::Label>();
    content->addSubview(l);
    outlet = l;
    return l;
  };
  auto repetition = make(repetitionLabel);
  auto duration = make(durationLabel);
  auto intensity = make(intensityLabel);
  auto description = make(descriptionLabel);
  // Both texts may wrap; layoutSubviews measures them and moves the description down accordingly.
  description->setNumberOfLines(0);
  intensity->setNumberOfLines(0);
  auto line = std::make_shared<VXHairlineView>();
  content->addSubview(line);
  topHairlineView = line;
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->tableBgColor());
  line->setHairlineColor(sheet->tableCellSeparatorColor());
  setStyleSheetFont(*repetition,
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSubtitleFont));
  setStyleSheetFont(*duration,
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanDescriptionFont));
  setStyleSheetFont(*intensity,
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanDescriptionFont));
  setStyleSheetFont(*description,
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSmallDetailFont));
}

void VXTrainingPlanWorkoutIntervalItemCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width;
  const double top = referenceTopSpace;
  auto place = [](const std::weak_ptr<platform::ui::Label>& weak, const Rect& r) {
    if (auto l = weak.lock(); l && l->frame() != r)
      l->setFrame(r);
  };
  // Repetitions and duration on the left; intensity and its advice in the 150 points less.
  const double textLeft = 135;
  // The text starts at 135 and ends 15 short of the right edge: a width of 320 gives 170 points,
  // from 135 to 305. The lower bound of 0 keeps a cell that has no width yet from getting a
  // negative one.
  const double textWidth = std::max(0.0, w - 150);
  auto intensity = intensityLabel.lock();
  auto description = descriptionLabel.lock();
  // Measured anew in each pass, so a changed width or text is taken into account without a stored
  // height.
  const double h1 = intensity ? intensity->sizeThatFits({textWidth, 1e9}).height : 0;
  const double h2 = description ? description->sizeThatFits({textWidth, 1e9}).height : 0;
  place(repetitionLabel, Rect(15, top, 40, 20));
  place(durationLabel, Rect(55, top, 75, 20));
  place(intensityLabel, Rect(textLeft, top, textWidth, std::max(20.0, h1)));
  // The intensity counts as at least 20 high, level with the labels on its left. With top 10, a
  // measured 17 puts the description at 10 + 20 + 2 = 32, and a measured 44 puts it at 56.
  place(descriptionLabel, Rect(textLeft, top + std::max(20.0, h1) + 2, textWidth, h2));
  // One point high at the very top, indented 15 on the left and running to the right edge.
  if (auto line = topHairlineView.lock(); line && line->frame() != Rect(15, 0, w - 15, 1))
    line->setFrame(Rect(15, 0, w - 15, 1));
}

void VXTrainingPlanWorkoutIntervalItemCell::updateWithCellData(
    const VXWorkoutIntervalItemCellData& data) {
  if (auto l = repetitionLabel.lock())
    l->setText(data.repeatCountString);
  if (auto l = durationLabel.lock())
    l->setText(data.durationString);
  if (auto l = intensityLabel.lock())
    l->setText(data.intensityString);
  if (auto l = descriptionLabel.lock())
    l->setText(data.descriptionString);
  // The outlet is typed as a plain view, so the hairline's own setting needs the cast.
  if (auto line = std::dynamic_pointer_cast<VXHairlineView>(topHairlineView.lock()))
    line->setDisableOriginAdjustment(true);
  // An additional row drops the gap of 10 and so moves up against the row before it. The value is
  // set on each update, so a reused cell does not keep the other kind's spacing.
  referenceTopSpace = data.isAdditionalCell ? 0 : 10;
  setNeedsLayout();
}

// updateWithCellData leaves the line's visibility alone, so a reused cell keeps its last state
// until this or hideSeparator is called.
void VXTrainingPlanWorkoutIntervalItemCell::showSeparator() {
  if (auto line = topHairlineView.lock())
    line->setHidden(false);
}

void VXTrainingPlanWorkoutIntervalItemCell::hideSeparator() {
  if (auto line = topHairlineView.lock())
    line->setHidden(true);
}
