#pragma once

#include "platform/ui/view.h"

// The catalogue image "box_stretch", stretched with 3-point caps over the view's
// size, as the view's pattern background colour; nothing when the image is missing.
void addBoxBackground(platform::ui::View& view);
// No effect.
void addPictureBackground(platform::ui::View& view);
