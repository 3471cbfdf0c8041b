#pragma once

#include <memory>

#include "platform/foundation/object.h"

// Lets one overlay be on screen at a time. The slot is weak: an overlay released
// without unregistering frees it by itself. Main thread.
class VXOverlayManager : public platform::Object {
 public:
  static std::shared_ptr<VXOverlayManager> sharedInstance();
  bool canShowOverlay() const { return currentOverlay_.expired(); }
  // Takes the slot when it is free; nothing for nullptr or when another is current.
  void registerOverlay(const std::shared_ptr<platform::Object>& overlay);
  // Frees the slot when that very overlay holds it.
  void unregisterOverlay(const std::shared_ptr<platform::Object>& overlay);
  std::shared_ptr<platform::Object> currentOverlay() const { return currentOverlay_.lock(); }
  void setCurrentOverlay(const std::shared_ptr<platform::Object>& o) { currentOverlay_ = o; }

 private:
  std::weak_ptr<platform::Object> currentOverlay_;
};
