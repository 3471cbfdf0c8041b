/*
 * Draws the shown windows and the status bar into one picture by one of two paths. With at most
 * one window a kept Renderer redraws what changed; with several, everything is painted afresh into
 * an image context. render() records the path in usedComposite, which bitmap() reads to return the
 * matching picture, so bitmap() and drawnRegion() describe the latest render.
 */
#include "platform/ui/window_host.h"

#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/ui/application.h"
#include "platform/ui/render.h"
#include "platform/ui/screen.h"
#include "platform/ui/screen_trace.h"
#include "platform/ui/settling.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/window.h"

namespace platform::ui {

struct ScreenCompositor::Impl {
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<graphics::Context> composite;
  // Only compared by address, never dereferenced.
  Window* lastSingle = nullptr;
  bool usedComposite = false;
  DirtyRegion drawn;
};

ScreenCompositor::ScreenCompositor() : impl_(std::make_unique<Impl>()) {}
ScreenCompositor::~ScreenCompositor() = default;

void ScreenCompositor::invalidate() {
  if (impl_->renderer)
    impl_->renderer->setNeedsFullRedraw();
  impl_->lastSingle = nullptr;
}

bool ScreenCompositor::render() {
  Window::layoutAllWindows();
  traceVisibleControllers();
  auto& screen = Screen::mainScreen();
  Size size = screen.bounds().size;
  if (!impl_->renderer || impl_->renderer->size() != size ||
      impl_->renderer->scale() != screen.scale()) {
    impl_->renderer = std::make_unique<Renderer>(size, screen.scale());
    impl_->lastSingle = nullptr;
  }
  auto bar = Application::shared().statusBar();
  Rect barFrame(0, 0, size.width, StatusBar::kHeight);
  if (bar->frame() != barFrame)
    bar->setFrame(barFrame);
  bar->updateTime();
  bar->updateContentColor();
  bar->layoutIfNeeded();
  auto windows = Window::windows();
  if (windows.size() <= 1) {
    Window* w = windows.empty() ? nullptr : windows.front();
    // The renderer's picture shows another window or missed the frames drawn into the composite,
    // so its partial updates would leave stale areas.
    if (w != impl_->lastSingle || impl_->usedComposite)
      impl_->renderer->setNeedsFullRedraw();
    impl_->lastSingle = w;
    impl_->usedComposite = false;
    // The picture of several windows is not needed with one.
    impl_->composite.reset();
    // With no window an empty layer stands in, so the status bar is still drawn.
    auto empty = w ? nullptr : Layer::layer();
    const bool drawn = impl_->renderer->render(w ? *w->layer() : *empty, bar->layer().get());
    impl_->drawn = impl_->renderer->lastDrawnRegion();
    return drawn;
  }
  // Several windows: draw them all, bottom up.
  impl_->usedComposite = true;
  impl_->lastSingle = nullptr;
  if (!impl_->composite)
    impl_->composite = graphics::Context::createImageContext(size, screen.scale(), true);
  auto& ctx = *impl_->composite;
  ctx.setFillColor(Color::blackColor());
  ctx.fillRect(Rect(0, 0, size.width, size.height));
  // The status bar lies between the normal windows and those above its level.
  bool barDrawn = false;
  // The result is dropped: everything is painted here anyway, and taking it clears the pending
  // area.
  bar->layer()->takeDirtyRect();
  for (auto* w : windows) {
    // With levels 0, 0 and 2000 the bar is painted before the third window. A window at exactly
    // the status bar level covers it too.
    if (!barDrawn && w->windowLevel() >= kWindowLevelStatusBar) {
      renderLayer(ctx, *bar->layer(), true);
      barDrawn = true;
    }
    w->layer()->takeDirtyRect();
    renderLayer(ctx, *w->layer(), true);
  }
  if (!barDrawn)
    renderLayer(ctx, *bar->layer(), true);
  impl_->drawn.clear();
  impl_->drawn.add(Rect(0, 0, size.width, size.height));
  return true;
}

const DirtyRegion& ScreenCompositor::drawnRegion() const {
  return impl_->drawn;
}

const graphics::Bitmap& ScreenCompositor::bitmap() const {
  if (impl_->usedComposite && impl_->composite)
    return impl_->composite->bitmap();
  static const graphics::Bitmap empty;
  return impl_->renderer ? impl_->renderer->bitmap() : empty;
}

Status writeScreenshot(const std::string& path) {
  RunLoop::main().runUntilIdle();
  ScreenCompositor compositor;
  compositor.render();
  // Drawing the screen queues tiles; the picture waits for them.
  waitForPendingDrawing(5.0);
  // Work posted meanwhile runs first, so its changes reach the second render.
  RunLoop::main().runUntilIdle();
  compositor.render();
  return writePng(compositor.bitmap(), path);
}

}  // namespace platform::ui
