/*
 * Draws one interval workout as a table row, with a title and a value on the top line and a strip
 * of bars beneath. setWorkout fills the labels, builds the embedded bar controller the first time
 * it is needed and asks for layout; layoutSubviews then places everything from the content view's
 * bounds and the two trailing spaces. A reused cell keeps its bar controller and just hands it new
 * items. The highlight and selection overrides pass the same items again to get the bars redrawn.
 */
#include "src/screens/training/vx_interval_overview_cell.h"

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
#include "src/screens/training/vx_interval_workout_visualization_view_controller.h"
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

using platform::graphics::Rect;
using platform::ui::View;

// The content view keeps the labels and the bar container alive once they are added; the members
// are weak pointers, so the other methods lock them and test the result. No frames are set here
// because layoutSubviews works them out.
VXIntervalOverviewCell::VXIntervalOverviewCell(platform::ui::TableViewCellStyle style,
                                               std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {
  auto content = contentView();
  auto title = std::make_shared<platform::ui::Label>();
  auto value = std::make_shared<platform::ui::Label>();
  value->setTextAlignment(platform::ui::TextAlignment::Right);
  auto bars = std::make_shared<View>();
  content->addSubview(title);
  content->addSubview(value);
  content->addSubview(bars);
  titleLabel = title;
  valueLabel = value;
  intervalsView = bars;
}

void VXIntervalOverviewCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const auto b = contentView()->bounds();
  auto value = valueLabel.lock();
  auto title = titleLabel.lock();
  auto bars = intervalsView.lock();
  // The value gets its natural width up to half the row, so a long value still leaves room for the
  // title. At width 320 with trailing space 15, a natural width of 200 is cut to 160: the value
  // starts at 145 and the title gets 305 - 160 - 23 = 122. The 23 is the left inset of 15 plus a
  // gap of 8.
  const double valueWidth =
      value ? std::min(b.size.width / 2, value->intrinsicContentSize().width) : 0;
  const double right = b.size.width - valueLabelTrailingSpace;
  // Frames are written only when they differ, so a layout pass over unchanged bounds and texts
  // touches nothing.
  if (value && value->frame() != Rect(right - valueWidth, 10, valueWidth, 22))
    value->setFrame(Rect(right - valueWidth, 10, valueWidth, 22));
  if (title && title->frame() != Rect(15, 10, std::max(0.0, right - valueWidth - 23), 22))
    title->setFrame(Rect(15, 10, std::max(0.0, right - valueWidth - 23), 22));
  const Rect barsFrame(15, 42, std::max(0.0, b.size.width - 15 - intervalsViewTrailingSpace), 16);
  if (bars && bars->frame() != barsFrame)
    bars->setFrame(barsFrame);
}

void VXIntervalOverviewCell::setWorkout(const std::shared_ptr<VXDatabaseWorkout>& workout) {
  if (!workout || workout->workoutType() != VXWorkoutTypeInterval)
    return;
  auto bars = intervalsView.lock();
  // Built once per cell and kept across reuse. The container may still have no size at this point;
  // the flexible mask makes the bar view follow when layoutSubviews sets the container's frame.
  if (!visualizationController && bars) {
    visualizationController = std::make_shared<VXIntervalWorkoutVisualizationViewController>();
    auto v = visualizationController->view();
    v->setFrame(bars->bounds());
    v->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                           platform::ui::kAutoresizingFlexibleHeight);
    visualizationController->setSelectable(false);
    visualizationController->setUsePaceBoundsFromSettings(true);
    bars->addSubview(v);
  }
  workout_ = workout;
  if (auto l = titleLabel.lock())
    l->setText(VXWorkoutTitle(*workout));
  // The text is set even when there is no description, so a reused cell does not keep the value of
  // its previous workout.
  if (auto l = valueLabel.lock())
    l->setText(
        VXWorkoutHelper::sharedInstance()->descriptionValueStringForWorkout(*workout).value_or(""));
  if (visualizationController)
    visualizationController->setWorkoutItems(workout->workoutItems());
  setSeparatorInset(platform::graphics::EdgeInsets{0, 15, 0, 0});
  setNeedsLayout();
}

// The bars lose their colours to the highlight's background; they are drawn again.
void VXIntervalOverviewCell::setHighlighted(bool highlighted, bool animated) {
  platform::ui::TableViewCell::setHighlighted(highlighted, animated);
  // Setting the items again is what forces the redraw; before the first workout there is nothing
  // to draw.
  if (highlighted && visualizationController && visualizationController->workoutItems())
    visualizationController->setWorkoutItems(visualizationController->workoutItems());
}

void VXIntervalOverviewCell::setSelected(bool selected, bool animated) {
  platform::ui::TableViewCell::setSelected(selected, animated);
  // Mirrors setHighlighted at the other end: the redraw comes when the selection is taken away.
  if (!selected && visualizationController && visualizationController->workoutItems())
    visualizationController->setWorkoutItems(visualizationController->workoutItems());
}
