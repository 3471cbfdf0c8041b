#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"

class VXDatabaseTrainingPlanCategory;
class VXImageLoader;
class VXStyleSheetFont;
namespace platform::graphics {
class Color;
}

// What the plan screens show alike: icons, texts and dates, text heights, the start button.

// Shows the default plan icon in the image view, then the category's icon of 60 or 86 pixels
// once loaded (a failed load keeps the default). The returned loader answers cancel.
std::shared_ptr<VXImageLoader> VXTrainingPlanShowCategoryIcon(
    const std::shared_ptr<VXDatabaseTrainingPlanCategory>& category,
    int size,
    const std::weak_ptr<platform::ui::ImageView>& imageView);

// "%d Weeks / %d Trainings Per Week" of a plan; trainings per week rounded, 0 without weeks.
std::string VXTrainingPlanWeeksText(std::int64_t weeks, std::int64_t trainingDays);

// The date in the short style, empty without one.
std::string VXTrainingPlanShortDate(const std::optional<platform::Date>& date);
// The image of the name in the colour, grey without one.
std::shared_ptr<const platform::graphics::Image> VXTrainingPlanTintedImage(
    const std::string& name,
    const std::optional<platform::graphics::Color>& color);
std::shared_ptr<const platform::graphics::Image> VXTrainingPlanDefaultIcon();
// The height the text takes wrapped at the width; 0 for no text.
double VXTrainingPlanTextHeight(const std::string& text,
                                const std::optional<VXStyleSheetFont>& font,
                                double width);

inline constexpr double kVXTrainingPlanStartButtonHeight = 50;
// "Select this training" along the bottom of the root, and its look.
std::shared_ptr<platform::ui::Button> VXTrainingPlanMakeStartButton(platform::ui::View& root,
                                                                    std::function<void()> action);
void VXTrainingPlanStyleStartButton(platform::ui::Button& button);
