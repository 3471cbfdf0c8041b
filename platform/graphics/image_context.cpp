/*
 * Keeps a stack of drawing contexts per thread, plus one screen scale for the whole process. Each
 * entry is marked as an image context or a pushed one; endImageContext and popContext remove the
 * top entry only if it is of their own kind, so begins and pushes must be closed in reverse order.
 */
#include "platform/graphics/image_context.h"

#include <atomic>
#include <vector>

#include "platform/graphics/image.h"

namespace platform::graphics {

namespace {
// Atomic because, unlike the stacks, it is shared between threads.
std::atomic<double> gScreenScale{2.0};

struct Entry {
  std::shared_ptr<Context> context;
  bool imageContext;
};

std::vector<Entry>& stack() {
  thread_local std::vector<Entry> s;
  return s;
}
}  // namespace

double mainScreenScale() {
  return gScreenScale.load();
}

void setMainScreenScale(double scale) {
  // Zero, negative and NaN values leave the old scale in place.
  if (scale > 0)
    gScreenScale.store(scale);
}

void beginImageContext(Size size) {
  beginImageContextWithOptions(size, false, 1.0);
}

void beginImageContextWithOptions(Size size, bool opaque, double scale) {
  if (scale <= 0)
    scale = mainScreenScale();
  stack().push_back({Context::createImageContext(size, scale, opaque), true});
}

std::shared_ptr<Image> imageFromCurrentImageContext() {
  auto& s = stack();
  if (s.empty() || !s.back().imageContext)
    return nullptr;
  const auto& ctx = s.back().context;
  if (ctx->pixelWidth() == 0 || ctx->pixelHeight() == 0)
    return nullptr;
  return ctx->makeImage();
}

void endImageContext() {
  auto& s = stack();
  if (!s.empty() && s.back().imageContext)
    s.pop_back();
}

std::shared_ptr<Context> currentContext() {
  auto& s = stack();
  return s.empty() ? nullptr : s.back().context;
}

void pushContext(std::shared_ptr<Context> ctx) {
  if (ctx)
    stack().push_back({std::move(ctx), false});
}

void popContext() {
  auto& s = stack();
  if (!s.empty() && !s.back().imageContext)
    s.pop_back();
}

}  // namespace platform::graphics
