#include "src/screens/training/vx_training_plan_screens.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/graphics/text.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_plan_shop_view_controller.h"
#include "src/screens/training/vx_training_plans_view_controller.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/screens/training/vx_user_plan_detail_view_controller.h"
#include "src/screens/training/vx_user_plan_workout_detail_view_controller.h"
#include "src/screens/training/vx_user_plan_workout_interval_detail_view_controller.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/workouts/vx_training_plan_category_images.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

VXTrainingDayClass VXClassifyTrainingDay(const VXDatabaseTrainingPlanDay& day, platform::Date now) {
  if (day.accomplishedAt())
    return VXTrainingDayClass::Completed;
  // A day is missed once it has passed: on its own day (stored at noon) the user can still train.
  if (auto scheduled = day.scheduledAt();
      scheduled && *scheduled < now &&
      !platform::Calendar::current().isDateInSameDay(*scheduled, now))
    return VXTrainingDayClass::Missed;
  return VXTrainingDayClass::Remaining;
}

// A plan stored without training days has no progress to show: 0 rather than a division by 0.
float VXTrainingPlanProgress(int remainingDays, std::int64_t sumTrainingDays) {
  if (sumTrainingDays <= 0)
    return 0;
  const float fraction =
      1.0f - static_cast<float>(remainingDays) / static_cast<float>(sumTrainingDays);
  return std::clamp(fraction, 0.0f, 1.0f);
}

std::string VXTrainingPlanWeeksText(std::int64_t weeks, std::int64_t trainingDays) {
  const long perWeek =
      weeks == 0 ? 0 : std::lround(static_cast<float>(trainingDays) / static_cast<float>(weeks));
  return VXTrainingFormatNumber(VXTrainingLocalized("%d Weeks"), weeks) + " / " +
         VXTrainingFormatNumber(VXTrainingLocalized("%d Trainings Per Week"), perWeek);
}

std::shared_ptr<VXImageLoader> VXTrainingPlanShowCategoryIcon(
    const std::shared_ptr<VXDatabaseTrainingPlanCategory>& category,
    int size,
    const std::weak_ptr<platform::ui::ImageView>& imageView) {
  if (auto icon = imageView.lock())
    icon->setImage(VXTrainingPlanDefaultIcon());
  if (!category)
    return nullptr;
  auto show = [imageView](std::shared_ptr<platform::graphics::Image> image) {
    if (auto icon = imageView.lock(); icon && image)
      icon->setImage(image);
  };
  return size == 60 ? VXTrainingPlanCategoryImages::loadImageWithSize60(
                          *category, VXNewResourceRequesterToken(), show)
                    : VXTrainingPlanCategoryImages::loadImageWithSize86(
                          *category, VXNewResourceRequesterToken(), show);
}

std::string VXTrainingPlanShortDate(const std::optional<platform::Date>& date) {
  if (!date)
    return {};
  platform::DateFormatter formatter;
  formatter.setDateStyle(platform::DateFormatter::Style::Short);
  formatter.setTimeStyle(platform::DateFormatter::Style::None);
  return formatter.stringFromDate(*date);
}

std::shared_ptr<const platform::graphics::Image> VXTrainingPlanTintedImage(
    const std::string& name,
    const std::optional<Color>& color) {
  return imageNamed(name, color.value_or(Color::grayColor()));
}

std::shared_ptr<const platform::graphics::Image> VXTrainingPlanDefaultIcon() {
  return platform::graphics::Image::imageNamed("ic_trainingplan_default");
}

double VXTrainingPlanTextHeight(const std::string& text,
                                const std::optional<VXStyleSheetFont>& font,
                                double width) {
  if (text.empty() || width <= 0)
    return 0;
  platform::graphics::TextAttributes attributes;
  if (font)
    attributes.font = font->font();
  return platform::graphics::boundingRectWithSize(
             text, {width, 1e9}, platform::graphics::kStringDrawingUsesLineFragmentOrigin,
             attributes)
      .size.height;
}

void VXTrainingPlanPerformSegue(platform::ui::ViewController& source,
                                const std::shared_ptr<platform::ui::ViewController>& self,
                                const std::string& identifier) {
  (void)VXTrainingPerformSegue(source, self, kVXTrainingPlanStoryboardName, identifier, self);
}

VXTrainingPlanDayWorkout VXTrainingPlanDayWorkoutOf(
    const std::shared_ptr<VXDatabaseTrainingPlanDay>& day) {
  VXTrainingPlanDayWorkout out;
  if (!day)
    return out;
  const auto workouts = day->workouts();
  if (!workouts.empty()) {
    out.planWorkout = workouts.front();
    out.workout = out.planWorkout->workout();
  }
  if (auto plan = day->trainingPlan())
    out.category = plan->category();
  return out;
}

void VXTrainingPlanStyleStartButton(platform::ui::Button& button) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  sheet->styleBigButton(button, true);
  button.setBackgroundColor(VXStyleColorGreenDark());
  button.layer()->setCornerRadius(0);
}

std::shared_ptr<platform::ui::Button> VXTrainingPlanMakeStartButton(View& root,
                                                                    std::function<void()> action) {
  auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  button->setFrame(Rect(0, root.bounds().size.height - kVXTrainingPlanStartButtonHeight,
                        root.bounds().size.width, kVXTrainingPlanStartButtonHeight));
  button->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleTopMargin);
  button->addTarget([action](platform::ui::Control&, const platform::ui::Event*) { action(); },
                    platform::ui::kControlEventTouchUpInside);
  root.addSubview(button);
  return button;
}

// Registration.

void VXRegisterTrainingPlanScreens() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (registry.hasStoryboard(kVXTrainingPlanStoryboardName))
    return;
  using platform::ui::SegueKind;
  platform::ui::StoryboardDescription board;
  board.initialScene = VXTrainingPlansViewController::kSceneName;
  board.scenes[VXTrainingPlansViewController::kSceneName] = [] {
    return std::make_shared<VXTrainingPlansViewController>();
  };
  board.scenes[VXUserPlanDetailViewController::kSceneName] = [] {
    return std::make_shared<VXUserPlanDetailViewController>();
  };
  board.scenes[VXUserPlanWorkoutDetailViewController::kSceneName] = [] {
    return std::make_shared<VXUserPlanWorkoutDetailViewController>();
  };
  board.scenes[VXUserPlanWorkoutIntervalDetailViewController::kSceneName] = [] {
    return std::make_shared<VXUserPlanWorkoutIntervalDetailViewController>();
  };
  board.scenes[VXTrainingPlanShopViewController::kSceneName] = [] {
    return std::make_shared<VXTrainingPlanShopViewController>();
  };
  board.segues.push_back({"OpenUserPlanDetails", VXTrainingPlansViewController::kSceneName,
                          VXUserPlanDetailViewController::kSceneName, SegueKind::Show});
  board.segues.push_back({"OpenShopPlans", VXTrainingPlansViewController::kSceneName,
                          VXTrainingPlanShopViewController::kSceneName, SegueKind::Show});
  board.segues.push_back({"OpenUserPlanWorkoutDetail", VXUserPlanDetailViewController::kSceneName,
                          VXUserPlanWorkoutDetailViewController::kSceneName, SegueKind::Show});
  board.segues.push_back(
      {"OpenUserPlanWorkoutIntervalDetail", VXUserPlanDetailViewController::kSceneName,
       VXUserPlanWorkoutIntervalDetailViewController::kSceneName, SegueKind::Show});
  registry.registerStoryboard(kVXTrainingPlanStoryboardName, std::move(board));
}
