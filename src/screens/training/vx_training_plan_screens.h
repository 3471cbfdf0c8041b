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
class VXDatabaseTrainingPlanDay;
class VXDatabaseTrainingPlanWorkout;
class VXDatabaseWorkout;
class VXImageLoader;
class VXStyleSheetFont;
namespace platform {
class Object;
}
namespace platform::graphics {
class Color;
}
namespace platform::ui {
class ViewController;
}

inline constexpr const char* kVXTrainingPlanStoryboardName = "TrainingPlanStoryboard";
// Asks the session setup to close (no object, no user object).
inline constexpr const char* kNotifyDismissSessionSetup = "kNotifyDismissSessionSetup";

// Registers the storyboard "TrainingPlanStoryboard". Once per process.
void VXRegisterTrainingPlanScreens();

// A training day is completed once accomplished, missed once its scheduled instant has passed,
// and remaining otherwise.
enum class VXTrainingDayClass { Completed, Missed, Remaining };
VXTrainingDayClass VXClassifyTrainingDay(const VXDatabaseTrainingPlanDay& day, platform::Date now);
// The share of the plan that is behind the user, 0…1: 1 − remaining / sumTrainingDays; a plan
// without training days shows none.
float VXTrainingPlanProgress(int remainingDays, std::int64_t sumTrainingDays);
// Shows the default plan icon in the image view, then the category's icon of 60 or 86 pixels
// once loaded (a failed load keeps the default). The returned loader answers cancel.
std::shared_ptr<VXImageLoader> VXTrainingPlanShowCategoryIcon(
    const std::shared_ptr<VXDatabaseTrainingPlanCategory>& category,
    int size,
    const std::weak_ptr<platform::ui::ImageView>& imageView);

// "%d Weeks / %d Trainings Per Week" of a plan; trainings per week rounded, 0 without weeks.
std::string VXTrainingPlanWeeksText(std::int64_t weeks, std::int64_t trainingDays);

// What the plan screens share: dates, icons, text heights, the start button and segues.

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
// Performs a segue of the plan storyboard from the screen.
void VXTrainingPlanPerformSegue(platform::ui::ViewController& source,
                                const std::shared_ptr<platform::ui::ViewController>& self,
                                const std::string& identifier);

// The day's first plan workout, its workout and the plan's category.
struct VXTrainingPlanDayWorkout {
  std::shared_ptr<VXDatabaseTrainingPlanWorkout> planWorkout;
  std::shared_ptr<VXDatabaseWorkout> workout;
  std::shared_ptr<VXDatabaseTrainingPlanCategory> category;
};
VXTrainingPlanDayWorkout VXTrainingPlanDayWorkoutOf(
    const std::shared_ptr<VXDatabaseTrainingPlanDay>& day);

inline constexpr double kVXTrainingPlanStartButtonHeight = 50;
// "Select this training" along the bottom of the root, and its look.
std::shared_ptr<platform::ui::Button> VXTrainingPlanMakeStartButton(platform::ui::View& root,
                                                                    std::function<void()> action);
void VXTrainingPlanStyleStartButton(platform::ui::Button& button);
