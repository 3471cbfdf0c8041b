#pragma once

#include <memory>
#include <string>

namespace platform::ui {
class ViewController;
}

inline constexpr const char* kVXTrainingPlanStoryboardName = "TrainingPlanStoryboard";

// Registers the storyboard "TrainingPlanStoryboard". Once per process.
void VXRegisterTrainingPlanScreens();

// Performs a segue of the plan storyboard from the screen.
void VXTrainingPlanPerformSegue(platform::ui::ViewController& source,
                                const std::shared_ptr<platform::ui::ViewController>& self,
                                const std::string& identifier);
