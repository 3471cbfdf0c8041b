#pragma once

#include <memory>

#include "platform/ui/view.h"

// Pins the view to all four edges of its superview ("H:|-(0)-[view]-(0)-|" and
// "V:|-(0)-[view]-(0)-|").
void VXTrainingPinToSuperviewEdges(const std::shared_ptr<platform::ui::View>& view);
