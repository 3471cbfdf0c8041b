#include "platform/ui/window_host.h"

#include "platform/foundation/run_loop.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/animation.h"
#include "platform/ui/screen_trace.h"

namespace platform::ui {
namespace {

// Draws frames into memory only: tests and headless runs.

constexpr double kOffscreenFrameSeconds = 1.0 / 60;

class OffscreenHost : public WindowHost {
 public:
  bool step() override {
    RunLoop::main().runUntilIdle();
    const bool drawn = compositor_.render();
    if (drawn)
      ++frames_;
    traceStep(frames_, drawn);
    return !stopped_;
  }
  void run() override {
    stopped_ = false;
    // Asleep until there is work: a frame while something moves, else posted work
    // or the next timer.
    while (step()) {
      const bool moving = AnimationEngine::shared().hasRunningAnimations();
      if (!moving)
        graphics::releaseKeptPixelBuffers();
      RunLoop::main().waitForWork(moving ? kOffscreenFrameSeconds : -1);
    }
  }
  void stop() override { stopped_ = true; }
  const graphics::Bitmap& frame() const override { return compositor_.bitmap(); }
  int framesDrawn() const override { return frames_; }

 private:
  ScreenCompositor compositor_;
  bool stopped_ = false;
  int frames_ = 0;
};

}  // namespace

std::unique_ptr<WindowHost> WindowHost::createOffscreen() {
  return std::make_unique<OffscreenHost>();
}

}  // namespace platform::ui
