#pragma once

#include <memory>

#include "platform/ui/nib_registry.h"

// The start screen's views, its constraints and its buttons' actions, wired to the owner (a
// VXMainLoginViewController) and its layout.
platform::ui::NibContents VXBuildStartScreenNib(const std::shared_ptr<platform::Object>& owner);
