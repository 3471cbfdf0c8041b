/*
 * Shows a single workout of a plan day with its icon, title, pace and description, and lets the
 * user select it for a session. viewDidLoad builds the views first, then fills, styles and labels
 * them, as the later steps reach the views through weak pointers set while building. Each layout
 * pass then fits the panel to the description. Tapping the button announces the workout by
 * notification and leaves for the root of the navigation stack.
 */
#include "src/screens/training/vx_user_plan_workout_detail_view_controller.h"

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
#include "src/screens/training/vx_training_plan_day_workout.h"
#include "src/screens/training/vx_training_plan_look.h"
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
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;
using platform::ui::View;

namespace {

constexpr double kPlanIconSize = 86;

}  // namespace

// Works on the screen passed in instead of on its own members. The workout travels only as its
// object id in the notification, so whoever listens has to look it up.
void VXUserPlanWorkoutDetailViewController::startWorkout(platform::ui::ViewController& screen,
                                                         VXDatabaseWorkout& workout,
                                                         long contextType) {
  notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                      platform::Value(workout.objectId()));
  // Only context 0 opens the setup page; with other values the user simply returns to the root
  // screen.
  if (contextType == 0)
    VXTrainingNavigation::openActivitySetupPage();
  // A screen outside a navigation stack has nothing to pop, so the last step is skipped.
  if (auto* navigation = screen.navigationController())
    navigation->popToRootViewControllerAnimated(true);
}

// Creates the views with a mix of frames and constraints: icon, title and pace use frames and
// resizing masks, while the panel and description use constraints because their heights change
// with the text. The parent views own what is added; the members only refer to it.
void VXUserPlanWorkoutDetailViewController::buildView() {
  auto root = view();
  const double w = root->bounds().size.width;
  // Centred by its frame: at a width of 375 the left edge is (375 - 86) / 2 = 144.5. The flexible
  // margins keep it centred when the width changes.
  auto icon = std::make_shared<platform::ui::ImageView>(
      Rect((w - kPlanIconSize) / 2, 20, kPlanIconSize, kPlanIconSize));
  icon->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                            platform::ui::kAutoresizingFlexibleRightMargin);
  icon->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  root->addSubview(icon);
  iconImageView = icon;
  // Made at its first size so that its labels stretch with it from there.
  auto panel = std::make_shared<View>(Rect(0, 20 + kPlanIconSize + 20, w, 100));
  // Without this the starting frame would be turned into constraints of its own, which would
  // conflict with those activated below.
  panel->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(panel);
  descriptionView = panel;
  // Makes a equal to b plus c. With a null b and NotAnAttribute, c is a fixed size.
  auto make = [](View* a, LayoutAttribute aa, View* b, LayoutAttribute ba, double c) {
    return LayoutConstraint::constraintWithItem(a, aa, LayoutRelation::Equal, b, ba, 1, c);
  };
  auto panelHeight =
      make(panel.get(), LayoutAttribute::Height, nullptr, LayoutAttribute::NotAnAttribute, 100);
  // Kept so that updatePanelHeight can replace the starting height of 100.
  descriptionViewHeightConstraint = panelHeight;
  LayoutConstraint::activateConstraints(
      {make(panel.get(), LayoutAttribute::Top, root.get(), LayoutAttribute::Top,
            20 + kPlanIconSize + 20),
       make(panel.get(), LayoutAttribute::Leading, root.get(), LayoutAttribute::Leading, 0),
       make(panel.get(), LayoutAttribute::Trailing, root.get(), LayoutAttribute::Trailing, 0),
       panelHeight});
  auto topLine = std::make_shared<VXHairlineView>(Rect(0, 0, w, 1));
  topLine->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  panel->addSubview(topLine);
  // The flexible top margin ties the line to the panel's lower edge: it sits at 99 in a panel of
  // 100 and moves to 149 when the panel grows to 150.
  auto bottomLine = std::make_shared<VXHairlineView>(Rect(0, 99, w, 1));
  bottomLine->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleTopMargin);
  panel->addSubview(bottomLine);
  // Adds each label to the panel before returning it, so the panel keeps it alive once the local
  // pointer is gone.
  auto label = [&](double y, double h) {
    auto l = std::make_shared<platform::ui::Label>(Rect(15, y, w - 30, h));
    l->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
    l->setTextAlignment(platform::ui::TextAlignment::Center);
    panel->addSubview(l);
    return l;
  };
  auto title = label(15, 26);
  auto pace = label(43, 22);
  // Shares the pace label's place; styleUI hides it, so the two do not overlap on screen.
  auto repetitions = label(43, 22);
  auto description = std::make_shared<platform::ui::Label>();
  description->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Zero means no limit on lines, so a long description wraps instead of being cut off.
  description->setNumberOfLines(0);
  description->setTextAlignment(platform::ui::TextAlignment::Center);
  panel->addSubview(description);
  // Starts at 0 and receives the measured text height in the first layout pass with all views in
  // place.
  auto descriptionHeight =
      make(description.get(), LayoutAttribute::Height, nullptr, LayoutAttribute::NotAnAttribute, 0);
  descriptionLabelHeightConstraint = descriptionHeight;
  // Held as a member because the distance from the panel's top depends on whether a pace text is
  // shown.
  descriptionTop_ = make(description.get(), LayoutAttribute::Top, panel.get(), LayoutAttribute::Top,
                         kDescriptionTop);
  LayoutConstraint::activateConstraints(
      {descriptionTop_,
       make(description.get(), LayoutAttribute::Leading, panel.get(), LayoutAttribute::Leading, 15),
       make(description.get(), LayoutAttribute::Trailing, panel.get(), LayoutAttribute::Trailing,
            -15),
       descriptionHeight});
  workoutTitleLabel = title;
  paceLabel = pace;
  repetitionsLabel = repetitions;
  descriptionLabel = description;
  std::weak_ptr<VXUserPlanWorkoutDetailViewController> weak =
      sharedAs<VXUserPlanWorkoutDetailViewController>();
  // The button lives in this controller's view, so a strong pointer in its handler would form a
  // cycle. A tap after the controller is gone does nothing.
  startButton = VXTrainingPlanMakeStartButton(*root, [weak] {
    if (auto s = weak.lock())
      s->startButtonTapped();
  });
}

void VXUserPlanWorkoutDetailViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("trainingplan_user_workout_simple"));
  // Must run before the three calls below: they lock the weak view pointers and silently skip
  // views that do not exist yet.
  buildView();
  initialize();
  styleUI();
  localizeUI();
}

// Resolves the plan day to its workout and category and fills the labels. If the day has no
// workout, the texts become empty and the start button later has no effect.
void VXUserPlanWorkoutDetailViewController::initialize() {
  const auto day = VXTrainingPlanDayWorkoutOf(trainingDay);
  workout = day.workout;
  category = day.category;
  auto first = workout ? workout->firstWorkoutItem() : nullptr;
  auto constraint = first ? first->anyConstraint() : nullptr;
  // A workout already done can be looked at but not started again from here.
  if (day.planWorkout && day.planWorkout->alreadyAccomplished())
    if (auto b = startButton.lock())
      b->setHidden(true);
  // The returned loader is stored so that it stays alive after this method ends.
  iconLoader_ = VXTrainingPlanShowCategoryIcon(category, 86, iconImageView);
  if (auto l = workoutTitleLabel.lock())
    l->setText(workout ? VXWorkoutTitleWithIntensity(*workout) : std::string());
  // The pace comes from the first item alone, which is enough here because the plan screen opens
  // this one for workouts with a single item.
  if (auto l = paceLabel.lock())
    l->setText(constraint ? VXWorkoutItemConstraintDescriptionString(*constraint) : std::string());
  if (auto l = descriptionLabel.lock())
    l->setText(workout ? VXWorkoutDescriptionText(*workout).value_or("") : std::string());
}

void VXUserPlanWorkoutDetailViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  // Measured on each layout pass, since the line breaks and so the text height depend on the
  // current width.
  updatePanelHeight();
}

// The panel grows with the description; without a pace text the description moves up.
void VXUserPlanWorkoutDetailViewController::updatePanelHeight() {
  auto description = descriptionLabel.lock();
  auto pace = paceLabel.lock();
  auto panelHeight = descriptionViewHeightConstraint.lock();
  auto labelHeight = descriptionLabelHeightConstraint.lock();
  // A layout pass can come before the views exist or after they are released; nothing is changed
  // then.
  if (!description || !pace || !panelHeight || !labelHeight || !descriptionTop_)
    return;
  const double width = view()->bounds().size.width - 30;
  const float h = static_cast<float>(VXTrainingPlanTextHeight(
      description->text(), VXStyleSheet::globalStyleSheet()->fontBodyText(), width));
  // An empty pace text frees its label's height: with the frame of 22 set in buildView, the
  // description starts 22 points higher.
  const double offset = kDescriptionTop - (pace->text().empty() ? pace->frame().size.height : 0);
  const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(10);
  // Constants are written only when they differ. Writing them anew during layout could ask for
  // another pass, which would end up here again.
  if (descriptionTop_->constant() != offset)
    descriptionTop_->setConstant(offset);
  if (labelHeight->constant() != h)
    labelHeight->setConstant(h);
  // A text 40 high at an offset of 70 with a padding of 10 makes a panel 120 high, so the padding
  // stays free below the text.
  const double total = static_cast<double>(h + static_cast<float>(offset)) + padding;
  if (panelHeight->constant() != total)
    panelHeight->setConstant(total);
}

void VXUserPlanWorkoutDetailViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  view()->setBackgroundColor(sheet->bgColorMain());
  if (auto b = startButton.lock())
    VXTrainingPlanStyleStartButton(*b);
  // The fonts must match those used for measuring: the description below takes fontBodyText, as
  // updatePanelHeight does, or its height would not fit.
  if (auto l = workoutTitleLabel.lock())
    setStyleSheetFont(*l, VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanTitleFont));
  if (auto l = paceLabel.lock())
    setStyleSheetFont(*l, VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSubtitleFont));
  if (auto l = descriptionLabel.lock())
    setStyleSheetFont(*l, sheet->fontBodyText());
  if (auto l = repetitionsLabel.lock())
    l->setHidden(true);
  if (auto panel = descriptionView.lock()) {
    panel->setBackgroundColor(sheet->tableBgColor());
    // The two lines have no members of their own, so they are found among the panel's subviews.
    // The class name check leaves out subclasses that report another name.
    for (const auto& sub : panel->subviews())
      if (auto line = std::dynamic_pointer_cast<VXHairlineView>(sub);
          line && line->className() == "VXHairlineView") {
        line->setHairlineColor(sheet->tableCellSeparatorColor());
        line->setDisableOriginAdjustment(true);
      }
  }
}

// Reads the day again instead of relying on initialize, so the title depends only on trainingDay;
// without a plan workout it is empty.
void VXUserPlanWorkoutDetailViewController::localizeUI() {
  const auto day = VXTrainingPlanDayWorkoutOf(trainingDay);
  setTitle(day.planWorkout ? VXTrainingPlanWorkoutTitle(*day.planWorkout) : std::string());
  if (auto b = startButton.lock())
    b->setTitle(VXTrainingLocalized("Select this training"), platform::ui::kControlStateNormal);
}

void VXUserPlanWorkoutDetailViewController::startButtonTapped() {
  // The workout may be null when the day did not resolve to one; the tap is then ignored.
  if (workout)
    startWorkout(*this, *workout, contextType);
}
