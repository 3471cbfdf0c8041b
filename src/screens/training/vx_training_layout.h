#pragma once

#include <memory>

#include "platform/ui/view.h"

// Pins the view to all four edges of its superview ("H:|-(0)-[view]-(0)-|" and
// "V:|-(0)-[view]-(0)-|").
void VXTrainingPinToSuperviewEdges(const std::shared_ptr<platform::ui::View>& view);

namespace platform::ui {
class ViewController;
}
// The back button of screens pushed above this one, titled in the user's language.
void VXTrainingSetLocalizedBackItem(platform::ui::ViewController& screen);
