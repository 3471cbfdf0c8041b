#include "platform/ui/window_host.h"

#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/ui/render.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace platform::ui {

struct ScreenCompositor::Impl {
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<graphics::Context> composite;
  Window* lastSingle = nullptr;
  bool usedComposite = false;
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
  auto& screen = Screen::mainScreen();
  Size size = screen.bounds().size;
  if (!impl_->renderer || impl_->renderer->size() != size ||
      impl_->renderer->scale() != screen.scale()) {
    impl_->renderer = std::make_unique<Renderer>(size, screen.scale());
    impl_->lastSingle = nullptr;
  }
  auto windows = Window::windows();
  if (windows.size() <= 1) {
    Window* w = windows.empty() ? nullptr : windows.front();
    if (w != impl_->lastSingle || impl_->usedComposite)
      impl_->renderer->setNeedsFullRedraw();
    impl_->lastSingle = w;
    impl_->usedComposite = false;
    if (!w) {
      auto empty = Layer::layer();
      return impl_->renderer->render(*empty);
    }
    return impl_->renderer->render(*w->layer());
  }
  // Several windows: draw them all, bottom up.
  impl_->usedComposite = true;
  impl_->lastSingle = nullptr;
  if (!impl_->composite)
    impl_->composite = graphics::Context::createImageContext(size, screen.scale(), true);
  auto& ctx = *impl_->composite;
  ctx.setFillColor(Color::blackColor());
  ctx.fillRect(Rect(0, 0, size.width, size.height));
  for (auto* w : windows) {
    w->layer()->takeDirtyRect();
    renderLayer(ctx, *w->layer(), true);
  }
  return true;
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
  return writePng(compositor.bitmap(), path);
}

}  // namespace platform::ui
