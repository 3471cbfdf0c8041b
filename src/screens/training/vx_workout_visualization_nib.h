#pragma once

#include <memory>

#include "platform/ui/nib_registry.h"

// The header's distance from the top of what shows of the page.
inline constexpr double kVXWorkoutVisualizationGoalLabelTop = 22;

// The workout page as the live session screen's goals tab shows it: the progress bar along the
// top, the labels in the middle, the second bar, pace band or interval row at the bottom. The
// views and constraints go to the owner's outlets when it is the page.
platform::ui::NibContents VXWorkoutVisualizationNib(const std::shared_ptr<platform::Object>& owner);
