#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/view_controller.h"

inline constexpr const char* kVXSettingsStoryboardName = "VXSettingsStoryboard";
inline constexpr const char* kVXSettingsKestravonStoryboardName = "VXSettingsKestravonStoryboard";

// Registers the settings storyboards (the root list with its topic screens, and the product
// page with like, support and about) and the cell nibs they use. Once per process; later calls
// only add what other files contributed since.
void VXRegisterSettingsScreens();

// Lets another file add scenes and segues to a settings storyboard without touching this
// library's own scenes: the contribution is applied now (when the storyboard is registered) and
// to every later registration of it.
void VXAddSettingsStoryboardContent(
    const std::string& storyboard,
    std::function<void(platform::ui::StoryboardDescription&)> contribution);

// Performs a segue of the source's storyboard (the registered one once the scene's own is
// gone); false when the storyboard has no such segue, so the row opens nothing.
bool VXPerformSettingsSegue(platform::ui::ViewController& source,
                            const std::string& storyboard,
                            const std::string& identifier,
                            const std::shared_ptr<platform::Object>& sender);
