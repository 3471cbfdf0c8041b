/*
 * Free functions that plan screens call to build shared pieces of their look; none keeps state
 * between calls. The text helpers turn week counts, dates and fonts into strings or heights. The
 * icon helper puts a placeholder in the view at once and lets a later callback replace it. The
 * start button takes two calls, one to create and place it and one to style it.
 */
#include "src/screens/training/vx_training_plan_look.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/foundation/date_formatter.h"
#include "platform/graphics/text.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/workouts/vx_training_plan_category_images.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

std::string VXTrainingPlanWeeksText(std::int64_t weeks, std::int64_t trainingDays) {
  // Zero weeks is caught before the division. lround takes halves away from zero, so 10 training
  // days over 4 weeks give 2.5 and show as 3.
  const long perWeek =
      weeks == 0 ? 0 : std::lround(static_cast<float>(trainingDays) / static_cast<float>(weeks));
  return VXTrainingFormatNumber(VXTrainingLocalized("%d Weeks"), weeks) + " / " +
         VXTrainingFormatNumber(VXTrainingLocalized("%d Trainings Per Week"), perWeek);
}

std::shared_ptr<VXImageLoader> VXTrainingPlanShowCategoryIcon(
    const std::shared_ptr<VXDatabaseTrainingPlanCategory>& category,
    int size,
    const std::weak_ptr<platform::ui::ImageView>& imageView) {
  // Set before the category check, so a view that showed another icon falls back to the default
  // even when there is nothing to load.
  if (auto icon = imageView.lock())
    icon->setImage(VXTrainingPlanDefaultIcon());
  if (!category)
    return nullptr;
  // The weak capture keeps a pending load from extending the view's life; if the view is gone by
  // then, the result is dropped.
  auto show = [imageView](std::shared_ptr<platform::graphics::Image> image) {
    if (auto icon = imageView.lock(); icon && image)
      icon->setImage(image);
  };
  // Any size other than 60 takes the 86 variant.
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
  // The height limit of 1e9 is in effect unbounded, so only the width constrains the text. The
  // result is not rounded here.
  return platform::graphics::boundingRectWithSize(
             text, {width, 1e9}, platform::graphics::kStringDrawingUsesLineFragmentOrigin,
             attributes)
      .size.height;
}

void VXTrainingPlanStyleStartButton(platform::ui::Button& button) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  sheet->styleBigButton(button, true);
  // Set after styleBigButton so that this colour and the square corners win over whatever the
  // sheet applied.
  button.setBackgroundColor(VXStyleColorGreenDark());
  button.layer()->setCornerRadius(0);
}

std::shared_ptr<platform::ui::Button> VXTrainingPlanMakeStartButton(View& root,
                                                                    std::function<void()> action) {
  auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  // With a root 600 high the button starts at 550. The flexible top margin and width keep it at
  // the bottom edge, full width, when the root resizes.
  button->setFrame(Rect(0, root.bounds().size.height - kVXTrainingPlanStartButtonHeight,
                        root.bounds().size.width, kVXTrainingPlanStartButtonHeight));
  button->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleTopMargin);
  // The handler holds its own copy of the action and calls it unchecked; an empty std::function
  // would throw on tap.
  button->addTarget([action](platform::ui::Control&, const platform::ui::Event*) { action(); },
                    platform::ui::kControlEventTouchUpInside);
  root.addSubview(button);
  return button;
}

