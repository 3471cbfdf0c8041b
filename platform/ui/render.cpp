#include "platform/ui/render.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/foundation/clock.h"
#include "platform/graphics/box_blur.h"
#include "platform/graphics/image_io.h"
#include "platform/ui/animation.h"

namespace platform::ui {
namespace {

using graphics::Bitmap;
using graphics::Context;
using graphics::Path;

Path boundsPath(const Rect& b, double radius) {
  return radius > 0 ? Path::withRoundedRect(b, radius) : Path::withRect(b);
}

// A transparent context over the device pixels `area` of ctx (whole pixels), with
// the same user space.
std::shared_ptr<Context> offscreenLike(Context& ctx, const Rect& area) {
  double s = ctx.scale();
  auto off = Context::createImageContext(Size{area.width() / s, area.height() / s}, s, false);
  off->scaleCTM(1 / s, 1 / s);
  off->translateCTM(-area.minX(), -area.minY());
  off->concatCTM(ctx.getCTM());
  return off;
}

// Device pixels of ctx that drawing of `local` (user space) can touch.
Rect deviceArea(Context& ctx, const Rect& local) {
  Rect all(0, 0, ctx.pixelWidth(), ctx.pixelHeight());
  Rect clip = ctx.getCTM().apply(ctx.clipBoundingBox());
  Rect r = ctx.getCTM().apply(local).intersection(clip);
  if (r.isNull())
    return r;
  r = r.integral().intersection(all);
  return r;
}

// Draws device pixels onto ctx at a device offset.
void compositeDevice(Context& ctx, const Bitmap& bm, double dx, double dy) {
  auto image = Image::withBitmap(bm, 1);
  ctx.saveGState();
  ctx.concatCTM(ctx.getCTM().inverted());
  image->drawInRect(ctx, Rect(dx, dy, bm.width(), bm.height()));
  ctx.restoreGState();
}

void scalePixels(Bitmap& bm, const Bitmap* mask, double factor) {
  std::uint32_t* p = bm.data();
  const std::uint32_t* m = mask ? mask->data() : nullptr;
  size_t n = static_cast<size_t>(bm.width()) * bm.height();
  for (size_t i = 0; i < n; ++i) {
    double f = factor * (m ? graphics::alphaOf(m[i]) / 255.0 : 1.0);
    if (f >= 1)
      continue;
    std::uint32_t v = p[i];
    auto ch = [&](int shift) {
      return static_cast<std::uint32_t>(std::lround(((v >> shift) & 0xff) * f)) << shift;
    };
    p[i] = ch(24) | ch(16) | ch(8) | ch(0);
  }
}

void drawContent(Context& ctx, Layer& l);

void drawShadow(Context& ctx, Layer& l, const Bitmap& content, const Rect& area, double opacity) {
  Color color = l.presented<Color>("shadowColor", l.shadowColor());
  auto c = color.rgbaComponents();
  double alpha = opacity * c.a;
  Bitmap shape;
  if (l.shadowPath()) {
    auto off = offscreenLike(ctx, area);
    off->setFillColor(Color::blackColor());
    off->fill(*l.shadowPath());
    shape = off->bitmap();
  } else {
    shape = content;
  }
  Bitmap sh(shape.width(), shape.height());
  for (int y = 0; y < shape.height(); ++y) {
    const std::uint32_t* src = shape.row(y);
    std::uint32_t* dst = sh.row(y);
    for (int x = 0; x < shape.width(); ++x) {
      double a = graphics::alphaOf(src[x]) / 255.0 * alpha;
      if (a <= 0)
        continue;
      dst[x] = graphics::argb(std::lround(a * 255), std::lround(c.r * a * 255),
                              std::lround(c.g * a * 255), std::lround(c.b * a * 255));
    }
  }
  double radius = l.presented<double>("shadowRadius", l.shadowRadius()) * ctx.scale();
  if (radius >= 1)
    sh = graphics::boxBlur(sh, static_cast<int>(std::lround(radius)), 3);
  Size off = l.presented<Size>("shadowOffset", l.shadowOffset());
  AffineTransform ctm = ctx.getCTM();
  Size d = ctm.apply(off);
  compositeDevice(ctx, sh, area.minX() + std::round(d.width), area.minY() + std::round(d.height));
}

void drawLayerInSpace(Context& ctx, Layer& l) {
  double opacity = l.presented<double>("opacity", l.opacity());
  double shadow = l.presented<double>("shadowOpacity", l.shadowOpacity());
  bool group = opacity < 1 || l.mask() || shadow > 0;
  if (!group)
    return drawContent(ctx, l);
  Rect local = l.subtreeBounds(true);
  if (shadow > 0) {
    // The shadow comes from the content: leave room for its offset and blur.
    double r = l.shadowRadius() * 3 + 2;
    Size o = l.shadowOffset();
    local = local.unionWith(local.offsetBy(o.width, o.height)).insetBy(-r, -r);
  }
  Rect area = deviceArea(ctx, local);
  if (area.isNull() || area.isEmpty())
    return;
  auto off = offscreenLike(ctx, area);
  drawContent(*off, l);
  Bitmap& bm = off->mutableBitmap();
  if (auto mask = l.mask()) {
    auto maskCtx = offscreenLike(ctx, area);
    renderLayer(*maskCtx, *mask, true);
    scalePixels(bm, &maskCtx->bitmap(), 1);
  }
  if (opacity < 1)
    scalePixels(bm, nullptr, opacity);
  if (shadow > 0)
    drawShadow(ctx, l, bm, area, shadow);
  compositeDevice(ctx, bm, area.minX(), area.minY());
}

void drawContent(Context& ctx, Layer& l) {
  Rect b = l.presented<Rect>("bounds", l.bounds());
  double radius = l.presented<double>("cornerRadius", l.cornerRadius());
  if (auto bg = l.backgroundColor()) {
    Color c = l.presented<Color>("backgroundColor", *bg);
    if (c.alpha() > 0 || c.space() == Color::Space::Pattern) {
      ctx.setFillColor(c);
      if (radius > 0)
        ctx.fill(boundsPath(b, radius));
      else
        ctx.fillRect(b);
    }
  }
  ctx.saveGState();
  if (l.masksToBounds()) {
    if (radius > 0) {
      ctx.beginPath();
      ctx.addPath(boundsPath(b, radius));
      ctx.clip();
    } else {
      ctx.clipToRect(b);
    }
  }
  if (!ctx.clipBoundingBox().isEmpty()) {
    l.displayIfNeeded();
    if (auto img = l.contents()) {
      double cs = l.contentsScale() > 0 ? l.contentsScale() : 1;
      Size natural{img->pixelWidth() / cs, img->pixelHeight() / cs};
      img->drawInRect(ctx, rectForGravity(l.contentsGravity(), natural, b));
    }
    ctx.saveGState();
    l.drawInContext(ctx);
    ctx.restoreGState();
    auto subs = l.sublayers();  // a snapshot: drawing must not see the list change
    std::stable_sort(subs.begin(), subs.end(),
                     [](auto& x, auto& y) { return x->zPosition() < y->zPosition(); });
    for (auto& s : subs)
      renderLayer(ctx, *s, true);
  }
  ctx.restoreGState();
  double bw = l.presented<double>("borderWidth", l.borderWidth());
  if (bw > 0) {
    ctx.saveGState();
    ctx.setStrokeColor(l.presented<Color>("borderColor", l.borderColor()));
    ctx.setLineWidth(bw);
    ctx.stroke(boundsPath(b.insetBy(bw / 2, bw / 2), std::max(0.0, radius - bw / 2)));
    ctx.restoreGState();
  }
}

// A running fade shows the old look over the new one, fading out.
void drawTransitions(Context& ctx, Layer& l) {
  if (!l.hasAnimations())
    return;
  double now = Clock::current().monotonic();
  for (auto& e : l.animationEntries()) {
    auto* t = dynamic_cast<Transition*>(e.animation.get());
    double p;
    if (!t || !t->startImage() || e.stopped || !t->progressAt(Layer::timingTime(e, now), p))
      continue;
    t->startImage()->drawInRect(ctx, l.bounds(), graphics::BlendMode::Normal, 1 - p);
  }
}

}  // namespace

void renderLayer(Context& ctx, Layer& l, bool withGeometry) {
  if (l.presented<double>("hidden", l.isHidden() ? 1 : 0) > 0.5)
    return;
  if (l.presented<double>("opacity", l.opacity()) <= 0)
    return;
  ctx.saveGState();
  if (withGeometry)
    ctx.concatCTM(l.transformToSuperlayer(true));
  drawLayerInSpace(ctx, l);
  drawTransitions(ctx, l);
  ctx.restoreGState();
}

std::shared_ptr<Image> snapshotLayer(Layer& layer, double scale) {
  Rect b = layer.bounds();
  auto ctx = Context::createImageContext(b.size, scale, false);
  ctx->translateCTM(-b.minX(), -b.minY());
  renderLayer(*ctx, layer, false);
  return ctx->makeImage();
}

Status writePng(const graphics::Bitmap& bitmap, const std::string& path) {
  auto data = graphics::encodePng(bitmap);
  if (!data)
    return data.error();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data->data()),
            static_cast<std::streamsize>(data->size()));
  out.close();
  if (!out)
    return Error("platform.ui", 1, "cannot write " + path);
  return {};
}

Renderer::Renderer(Size size, double scale)
    : size_(size), scale_(scale), ctx_(Context::createImageContext(size, scale, true)) {}

bool Renderer::render(Layer& root, Layer* overlay) {
  Rect dirty = root.takeDirtyRect();
  if (overlay) {
    Rect over = overlay->takeDirtyRect();
    dirty = dirty.isNull() ? over : over.isNull() ? dirty : dirty.unionWith(over);
  }
  bool animating = AnimationEngine::shared().hasRunningAnimations();
  Rect all(0, 0, size_.width, size_.height);
  if (full_ || animating || wasAnimating_)
    dirty = all;
  wasAnimating_ = animating;
  full_ = false;
  if (dirty.isNull() || dirty.isEmpty()) {
    lastDrawn_ = Rect::null();
    return false;
  }
  dirty = dirty.intersection(all);
  if (dirty.isNull() || dirty.isEmpty()) {
    lastDrawn_ = Rect::null();
    return false;
  }
  // Whole device pixels, so no half-covered edge pixel keeps a stale colour.
  Rect px(dirty.minX() * scale_, dirty.minY() * scale_, dirty.width() * scale_,
          dirty.height() * scale_);
  px = px.integral();
  dirty = Rect(px.minX() / scale_, px.minY() / scale_, px.width() / scale_, px.height() / scale_);
  ctx_->saveGState();
  ctx_->clipToRect(dirty);
  ctx_->setFillColor(Color::blackColor());
  ctx_->fillRect(dirty);
  renderLayer(*ctx_, root, true);
  if (overlay)
    renderLayer(*ctx_, *overlay, true);
  ctx_->restoreGState();
  lastDrawn_ = dirty;
  return true;
}

}  // namespace platform::ui
