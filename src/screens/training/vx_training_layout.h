#pragma once

#include <memory>

#include "platform/ui/view.h"

// Adds the view to the container, pinned to its four edges ("H:|-(0)-[view]-(0)-|" and
// "V:|-(0)-[view]-(0)-|").
void VXTrainingAddFillingSubview(platform::ui::View& container,
                                 const std::shared_ptr<platform::ui::View>& view);

namespace platform::ui {
class ViewController;
}
// The back button of screens pushed above this one, titled in the user's language.
void VXTrainingSetLocalizedBackItem(platform::ui::ViewController& screen);
