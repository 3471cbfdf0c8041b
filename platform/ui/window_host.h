#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/error.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/dirty_region.h"
#include "platform/ui/types.h"

namespace platform::ui {

class Window;

// Draws the shown windows (lowest level first) into one picture of the screen
// at its scale. With one window only its changed areas are redrawn.
class ScreenCompositor {
 public:
  ScreenCompositor();
  ~ScreenCompositor();
  // Lays out the windows and draws; false when nothing changed.
  bool render();
  const graphics::Bitmap& bitmap() const;
  // Areas (points) the last render drew; a window shows only them again.
  const DirtyRegion& drawnRegion() const;
  // Forces the next render to draw everything.
  void invalidate();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Shows the screen somewhere: a desktop window (SDL2) or nowhere (off-screen,
// for tests and headless runs). Input arrives as touches on the key window and
// text for the first responder.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // The desktop host, or nullptr (with the reason) when no display can be opened.
  static std::unique_ptr<WindowHost> createDesktop(std::string* error = nullptr);
  static std::unique_ptr<WindowHost> createOffscreen();

  // Takes pending input and draws a frame when something changed; false once the
  // user closed the window.
  virtual bool step() = 0;
  // Runs the main run loop with input and frames until stop() or the window closes.
  virtual void run() = 0;
  virtual void stop() = 0;
  virtual const graphics::Bitmap& frame() const = 0;
  virtual int framesDrawn() const = 0;
};

// The shown windows as a PNG file at the screen's scale (the headless screenshot).
Status writeScreenshot(const std::string& path);

}  // namespace platform::ui
