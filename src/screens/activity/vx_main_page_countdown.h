#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

class VXSessionCountdownViewController;

// The countdown overlay over the Activity section: it fades in over a still of the window and
// starts the session's countdown once it covers the screen; a tap on it skips the rest of the
// countdown and starts the session at once.
class VXMainPageCountdown : public platform::Object {
 public:
  // The overlay becomes a child of `parent`; `started` runs once the countdown runs.
  VXMainPageCountdown(std::weak_ptr<platform::ui::ViewController> parent,
                      std::function<void()> started);
  ~VXMainPageCountdown() override;
  std::string className() const override { return "VXMainPageCountdown"; }

  // Covers `host` with the overlay, `front` (the start control) staying above it; once only
  // while an overlay is up.
  void show(const std::shared_ptr<platform::ui::View>& host, platform::ui::View* front);
  // Skips the rest: the session starts now, the overlay goes once it has faded.
  void abortTapped();
  // Drops the overlay.
  void reset() { overlay_.reset(); }

  const std::shared_ptr<VXSessionCountdownViewController>& overlay() const { return overlay_; }

 private:
  std::weak_ptr<platform::ui::ViewController> parent_;
  std::function<void()> started_;
  std::shared_ptr<VXSessionCountdownViewController> overlay_;
};
