#pragma once

#include <memory>

#include "platform/ui/nib_registry.h"

// The profile form's table, loading cover, footer buttons and wheels, wired to the owner (a
// VXLoginRegisterViewController).
platform::ui::NibContents VXBuildProfileFormNib(const std::shared_ptr<platform::Object>& owner);
