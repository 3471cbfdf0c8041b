#pragma once

#include <memory>

#include "platform/foundation/object.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/session/vx_session_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"

// Internal to the Activity screens: what the first-use prompts' rules ask before they show.
namespace activity_prompts {

inline bool sessionActive() {
  auto module = VXSessionModule::sharedModule();
  return module && module->sessionIsActive();
}

inline bool drawerOpen() {
  auto shell = VXActivityServices::shell();
  return shell && shell->isDrawerOpen();
}

// One overlay at a time: every prompt asks before it shows.
inline bool overlaySlotFree() {
  auto overlays = VXOverlayManager::sharedInstance();
  return !overlays || overlays->canShowOverlay();
}

inline void registerOverlay(const std::shared_ptr<platform::Object>& overlay) {
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(overlay);
}

inline void unregisterOverlay(const std::shared_ptr<platform::Object>& overlay) {
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(overlay);
}

}  // namespace activity_prompts
