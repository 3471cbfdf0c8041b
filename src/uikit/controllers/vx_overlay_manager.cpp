/*
 * Keeps one shared weak slot for the current overlay: registering is ignored while a live overlay
 * holds it, and unregistering works for that holder alone.
 */
#include "src/uikit/controllers/vx_overlay_manager.h"

std::shared_ptr<VXOverlayManager> VXOverlayManager::sharedInstance() {
  static const auto instance = std::make_shared<VXOverlayManager>();
  return instance;
}

void VXOverlayManager::registerOverlay(const std::shared_ptr<platform::Object>& overlay) {
  if (overlay && canShowOverlay())
    currentOverlay_ = overlay;
}

void VXOverlayManager::unregisterOverlay(const std::shared_ptr<platform::Object>& overlay) {
  auto current = currentOverlay_.lock();
  if (current && current == overlay)
    currentOverlay_.reset();
}
