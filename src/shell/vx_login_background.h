#pragma once

#include <memory>

#include "platform/ui/view.h"

// The login screens' background the root controller gives them: an image view of the
// launch image (the tall one on a screen at least 568 points high, where it exists).
std::shared_ptr<platform::ui::View> VXLoginLaunchImageBackgroundView();
