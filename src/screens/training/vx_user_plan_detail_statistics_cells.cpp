/*
 * Draws two table cells for the statistics of a user's training plan: one with icon, dates,
 * percentage and progress bar, one with the completed and missed counts. The constructors create
 * and style the subviews, the update methods fill them, and layoutSubviews computes the frames
 * from the current width. The day counts and the fraction come from the caller; nothing is counted
 * here. The cells keep weak references to their subviews, which the view hierarchy owns.
 */
#include "src/screens/training/vx_user_plan_detail_statistics_cells.h"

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
#include "src/screens/training/vx_training_texts.h"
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
using platform::ui::View;

namespace {

// The label is added to its parent before it is returned. Callers that store the result in a weak
// member depend on this, since the parent is then its only owner.
std::shared_ptr<platform::ui::Label> addLabel(View& parent) {
  auto l = std::make_shared<platform::ui::Label>();
  parent.addSubview(l);
  return l;
}

// Does nothing for a label that is gone or already in place, so a repeated layout pass sets no
// frames anew.
void place(const std::weak_ptr<platform::ui::Label>& weak, const Rect& r) {
  if (auto l = weak.lock(); l && l->frame() != r)
    l->setFrame(r);
}

}  // namespace

// Only the icon has its final frame here; the labels and the bar get theirs in layoutSubviews. The
// labels can be locked and dereferenced without a test because the content view has owned them
// since addLabel.
VXUserPlanDetailStatisticsOverviewCell::VXUserPlanDetailStatisticsOverviewCell(
    platform::ui::TableViewCellStyle style,
    std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {
  auto content = contentView();
  auto icon = std::make_shared<platform::ui::ImageView>(Rect(15, 17, 60, 60));
  icon->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  content->addSubview(icon);
  iconImageView = icon;
  titleLabel = addLabel(*content);
  dateLabel = addLabel(*content);
  remainingLabel = addLabel(*content);
  auto percent = addLabel(*content);
  percent->setTextAlignment(platform::ui::TextAlignment::Right);
  percentLabel = percent;
  auto background = std::make_shared<View>();
  auto bar = std::make_shared<View>();
  // The bar is a child of the track, so its frame is measured from the track's corner and not from
  // the cell's.
  background->addSubview(bar);
  content->addSubview(background);
  progressBackgroundView = background;
  progressView = bar;
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->tableBgColor());
  setStyleSheetFont(*titleLabel.lock(),
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanTitleFont));
  setStyleSheetFont(*dateLabel.lock(),
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSubtitleFont));
  setStyleSheetFont(*percent,
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanDescriptionFont));
  setStyleSheetFont(*remainingLabel.lock(),
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanDescriptionFont));
  background->setBackgroundColor(sheet->bgColorMain());
  bar->setBackgroundColor(sheet->colorGreenLight());
  // The separator starts at the style sheet's minimum padding, or 10 points in when it names none.
  setSeparatorInset(platform::graphics::EdgeInsets{0, sheet->minimumPadding().value_or(10), 0, 0});
}

// The fraction is a share of one: 0.375 is shown as 38%, because lround rounds 37.5 away from
// zero. The same value is stored unrounded for the bar.
void VXUserPlanDetailStatisticsOverviewCell::updateWithTrainingPlan(
    const VXDatabaseUserTrainingPlan& plan,
    int remainingDays,
    float fraction) {
  // The result is kept in the cell, so filling the cell for another plan replaces the one from
  // before.
  iconLoader_ = VXTrainingPlanShowCategoryIcon(plan.category(), 60, iconImageView);
  if (auto l = titleLabel.lock())
    l->setText(VXTrainingPlanWeeksText(plan.sumTrainingWeeks(), plan.sumTrainingDays()));
  if (auto l = dateLabel.lock())
    l->setText(VXTrainingPlanShortDate(plan.beginDate()) + " - " +
               VXTrainingPlanShortDate(plan.endDate()));
  if (auto l = remainingLabel.lock())
    l->setText(VXTrainingLocalized("Remaining Trainings") + ": " + std::to_string(remainingDays));
  if (auto l = percentLabel.lock())
    l->setText(std::to_string(std::lround(static_cast<double>(fraction) * 100)) + "%");
  progressPercentage = fraction;
  // The bar's width is computed only in layoutSubviews, so a new fraction needs a layout pass to
  // become visible.
  setNeedsLayout();
}

// The text column starts at 90: the icon's left margin of 15, its width of 60 and a gap of 15. At
// a width of 320 the title and the track are 215 wide, and the percentage ends at 305, level with
// them.
void VXUserPlanDetailStatisticsOverviewCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width;
  const double left = 90;
  place(titleLabel, Rect(left, 12, w - left - 15, 22));
  place(dateLabel, Rect(left, 34, w - left - 15, 18));
  place(remainingLabel, Rect(left, 70, w - left - 70, 18));
  place(percentLabel, Rect(w - 15 - 60, 70, 60, 18));
  auto background = progressBackgroundView.lock();
  auto bar = progressView.lock();
  if (!background || !bar)
    return;
  // The lower limit of zero keeps the track from getting a negative width in a cell narrower than
  // 105 points.
  const Rect track(left, 58, std::max(0.0, w - left - 15), 8);
  if (background->frame() != track)
    background->setFrame(track);
  // The bar is the track shortened by the share still ahead.
  const double W = track.size.width;
  // For a track of 215 and a fraction of 0.5 this is 215 - (215 - 107.5) = 107.5; at 0 the bar has
  // no width and at 1 it fills the track.
  const Rect filled(0, 0, W - (W - W * progressPercentage), track.size.height);
  if (bar->frame() != filled)
    bar->setFrame(filled);
}

// The image views stay without a picture until updateWithTrainingPlan, and all frames wait for
// layoutSubviews, as the cell's size is not settled here.
VXUserPlanDetailStatisticsDaysCell::VXUserPlanDetailStatisticsDaysCell(
    platform::ui::TableViewCellStyle style,
    std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {
  auto content = contentView();
  auto completedImage = std::make_shared<platform::ui::ImageView>();
  auto missedImage = std::make_shared<platform::ui::ImageView>();
  content->addSubview(completedImage);
  content->addSubview(missedImage);
  completedImageView = completedImage;
  missedImageView = missedImage;
  completedLabel = addLabel(*content);
  completedValueLabel = addLabel(*content);
  missedLabel = addLabel(*content);
  missedValueLabel = addLabel(*content);
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->tableBgColor());
  for (auto& weak : {completedLabel, missedLabel})
    setStyleSheetFont(*weak.lock(),
                      VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSmallDetailFont));
  for (auto& weak : {completedValueLabel, missedValueLabel})
    setStyleSheetFont(*weak.lock(),
                      VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanDescriptionFont));
}

// The plan itself is not read; both numbers are shown as given. The icons are tinted on each
// update, so they take the style sheet's colours of that moment.
void VXUserPlanDetailStatisticsDaysCell::updateWithTrainingPlan(const VXDatabaseUserTrainingPlan&,
                                                                int completed,
                                                                int missed) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (auto v = completedImageView.lock())
    v->setImage(VXTrainingPlanTintedImage("ic_checkmark", sheet->colorGreenLight()));
  if (auto l = completedLabel.lock())
    l->setText(VXTrainingLocalized("Completed"));
  if (auto l = completedValueLabel.lock())
    l->setText(std::to_string(completed));
  if (auto v = missedImageView.lock())
    v->setImage(VXTrainingPlanTintedImage("ic_exclamation_mark", sheet->colorRed()));
  if (auto l = missedLabel.lock())
    l->setText(VXTrainingLocalized("Missed"));
  if (auto l = missedValueLabel.lock())
    l->setText(std::to_string(missed));
  setNeedsLayout();
}

// Splits the cell into two equal halves, completed on the left and missed on the right, with the
// same offsets in each. At a width of 320 the right half has its icon at 175 and its number from
// 265 to 305.
void VXUserPlanDetailStatisticsDaysCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width;
  const double h = contentView()->bounds().size.height;
  const double half = w / 2;
  for (int i = 0; i < 2; ++i) {
    const double x = half * i + 15;
    auto image = i ? missedImageView.lock() : completedImageView.lock();
    // Centres the 20-point row: in a cell 44 high it starts at 12. The labels use the same sum, so
    // icon, text and number stay on one line.
    const Rect iconFrame(x, (h - 20) / 2, 20, 20);
    if (image && image->frame() != iconFrame)
      image->setFrame(iconFrame);
    place(i ? missedLabel : completedLabel, Rect(x + 28, (h - 20) / 2, half - 28 - 60, 20));
    place(i ? missedValueLabel : completedValueLabel,
          Rect(half * (i + 1) - 15 - 40, (h - 20) / 2, 40, 20));
  }
  // Right alignment lets numbers of different length end at the same distance from the edge of
  // their half.
  for (auto& weak : {completedValueLabel, missedValueLabel})
    if (auto l = weak.lock())
      l->setTextAlignment(platform::ui::TextAlignment::Right);
}
