/*
 * Keeps a tree of drawable layers: their geometry and looks, the area to repaint, cached bitmaps,
 * layout flags and running animations. Property changes are bracketed by willChange and didChange,
 * which mark the old and new area dirty on the root layer and may start an animation under the
 * property's key. Stored values are the model; presented values are worked out on demand by
 * running the animations over it, so an animation doesn't write to the property. Children are
 * owned through shared pointers while the link to the parent is a plain pointer, so attaching,
 * removing and destroying must keep both sides in step.
 */
#include "platform/ui/layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_checks.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/animation.h"
#include "platform/ui/render.h"

namespace platform::ui {
namespace {

Rect unite(const Rect& a, const Rect& b) {
  // A null rectangle means "nothing here" and leaves the other operand as it is, so hidden layers
  // and missing sublayers add no area to a union.
  if (a.isNull())
    return b;
  if (b.isNull())
    return a;
  return a.unionWith(b);
}

struct Decomposed {
  double sx, sy, rotation, tx, ty;
};

// Splits the matrix into scale, then rotation, then translation; shear has no place in the result
// and is lost. The y scale is the determinant over the x scale, so a mirrored matrix gives a
// negative sy. For a=0, b=2, c=-3, d=0 it yields sx=2, a rotation of a quarter turn and
// sy=(0+6)/2=3. When sx is zero the division is avoided and sy is the plain length of the second
// row.
Decomposed decompose(const AffineTransform& t) {
  double sx = std::hypot(t.a, t.b);
  double rotation = std::atan2(t.b, t.a);
  double sy = sx != 0 ? (t.a * t.d - t.b * t.c) / sx : std::hypot(t.c, t.d);
  return {sx, sy, rotation, t.tx, t.ty};
}

AffineTransform compose(const Decomposed& d) {
  AffineTransform t =
      AffineTransform::makeScale(d.sx, d.sy).concat(AffineTransform::makeRotation(d.rotation));
  // The translation is written in after the product, so neither scale nor rotation changes it.
  t.tx = d.tx;
  t.ty = d.ty;
  return t;
}

// Reads a component ("x", "size", "scale", ...) of a compound value.
AnimValue getSub(const AnimValue& v, const std::string& sub) {
  if (auto* p = std::get_if<Point>(&v)) {
    if (sub == "x")
      return p->x;
    if (sub == "y")
      return p->y;
  } else if (auto* s = std::get_if<Size>(&v)) {
    if (sub == "width")
      return s->width;
    if (sub == "height")
      return s->height;
  } else if (auto* r = std::get_if<Rect>(&v)) {
    if (sub == "size")
      return r->size;
    if (sub == "origin")
      return r->origin;
    if (sub == "size.width")
      return r->size.width;
    if (sub == "size.height")
      return r->size.height;
    if (sub == "origin.x")
      return r->origin.x;
    if (sub == "origin.y")
      return r->origin.y;
  } else if (auto* t = std::get_if<AffineTransform>(&v)) {
    auto d = decompose(*t);
    // A plain "scale" reads the x scale alone, although setSub writes it to both axes.
    if (sub == "scale" || sub == "scale.x")
      return d.sx;
    if (sub == "scale.y")
      return d.sy;
    if (sub == "rotation" || sub == "rotation.z")
      return d.rotation;
    if (sub == "translation.x")
      return d.tx;
    if (sub == "translation.y")
      return d.ty;
    if (sub == "translation")
      return Size{d.tx, d.ty};
  }
  // A component that the type doesn't have gives an empty value, not a zero.
  return {};
}

AnimValue setSub(const AnimValue& v, const std::string& sub, const AnimValue& x) {
  // Numeric components take 0 when x holds no number, while "size", "origin" and "translation"
  // keep their present value when x has the wrong type.
  double n = valueOr<double>(x, 0);
  if (auto* p = std::get_if<Point>(&v)) {
    Point q = *p;
    if (sub == "x")
      q.x = n;
    if (sub == "y")
      q.y = n;
    return q;
  }
  if (auto* s = std::get_if<Size>(&v)) {
    Size q = *s;
    if (sub == "width")
      q.width = n;
    if (sub == "height")
      q.height = n;
    return q;
  }
  if (auto* r = std::get_if<Rect>(&v)) {
    Rect q = *r;
    if (sub == "size")
      q.size = valueOr<Size>(x, q.size);
    if (sub == "origin")
      q.origin = valueOr<Point>(x, q.origin);
    if (sub == "size.width")
      q.size.width = n;
    if (sub == "size.height")
      q.size.height = n;
    if (sub == "origin.x")
      q.origin.x = n;
    if (sub == "origin.y")
      q.origin.y = n;
    return q;
  }
  if (auto* t = std::get_if<AffineTransform>(&v)) {
    // Writing one part rebuilds the whole matrix from its parts, so a shear in the old transform
    // doesn't survive even a change of "translation.x".
    auto d = decompose(*t);
    if (sub == "scale")
      d.sx = d.sy = n;
    if (sub == "scale.x")
      d.sx = n;
    if (sub == "scale.y")
      d.sy = n;
    if (sub == "rotation" || sub == "rotation.z")
      d.rotation = n;
    if (sub == "translation.x")
      d.tx = n;
    if (sub == "translation.y")
      d.ty = n;
    if (sub == "translation") {
      Size s = valueOr<Size>(x, Size{d.tx, d.ty});
      d.tx = s.width, d.ty = s.height;
    }
    return compose(d);
  }
  return v;
}

const char* const kCompoundKeys[] = {"bounds", "position", "transform", "anchorPoint",
                                     "shadowOffset"};

// Splits "position.x" into ("position", "x") for the compound properties.
bool splitKey(const std::string& key, std::string& base, std::string& sub) {
  for (const char* k : kCompoundKeys) {
    size_t n = std::char_traits<char>::length(k);
    // At least one character must follow the dot, so "position." stays a plain key. Only the first
    // part is cut off: "bounds.size.width" becomes "bounds" and "size.width", which getSub and
    // setSub understand as one name.
    if (key.size() > n + 1 && key.compare(0, n, k) == 0 && key[n] == '.') {
      base = k;
      sub = key.substr(n + 1);
      return true;
    }
  }
  return false;
}

double now() {
  return Clock::current().monotonic();
}

// Properties that animate by themselves when changed on a layer in a tree.
bool hasDefaultAction(const std::string& key) {
  // Keys such as "hidden", "masksToBounds" and "backdrop" are not in the list, so they take effect
  // at once unless the delegate supplies an action.
  static const char* const kKeys[] = {
      "bounds",      "position",        "anchorPoint",  "transform",    "zPosition",
      "opacity",     "backgroundColor", "cornerRadius", "borderWidth",  "borderColor",
      "shadowColor", "shadowOpacity",   "shadowOffset", "shadowRadius", "fillColor",
      "strokeColor", "lineWidth",       "strokeStart",  "strokeEnd"};
  for (const char* k : kKeys)
    if (key == k)
      return true;
  return false;
}

}  // namespace

Rect rectForGravity(const std::string& g, Size s, const Rect& b) {
  if (g == kGravityResize || s.width <= 0 || s.height <= 0)
    return b;
  if (g == kGravityResizeAspect || g == kGravityResizeAspectFill) {
    // One factor serves both axes, which keeps the proportions. A 200 x 100 image in a 100 x 100
    // box has factors 0.5 and 1: aspect takes 0.5 and gives 100 x 50 at y 25, aspect fill takes 1
    // and gives 200 x 100 at x -50, reaching out of the box on both sides.
    double fx = b.width() / s.width, fy = b.height() / s.height;
    double f = g == kGravityResizeAspect ? std::min(fx, fy) : std::max(fx, fy);
    Size t{s.width * f, s.height * f};
    return Rect(b.midX() - t.width / 2, b.midY() - t.height / 2, t.width, t.height);
  }
  // The unscaled content starts centred, and the tests below then pin each axis on its own, so a
  // gravity naming one edge stays centred on the other axis.
  double x = b.midX() - s.width / 2, y = b.midY() - s.height / 2;
  if (g.find("Left") != std::string::npos || g == kGravityLeft)
    x = b.minX();
  if (g.find("Right") != std::string::npos || g == kGravityRight)
    x = b.maxX() - s.width;
  // The phone's gravities name edges in a flipped space: "top" is the low y edge here.
  if (g.rfind("top", 0) == 0)
    y = b.minY();
  if (g.rfind("bottom", 0) == 0)
    y = b.maxY() - s.height;
  return Rect(x, y, s.width, s.height);
}

// --- Layer ---

std::shared_ptr<Layer> Layer::layer() {
  return std::make_shared<Layer>();
}

Layer::Layer() = default;

namespace {

// Layers that have a backdrop, so renderers find them without walking every tree.
std::vector<Layer*>& backdropLayers() {
  // The pointers don't own their layers. setBackdrop adds and removes entries and the destructor
  // removes its own, which keeps dead layers out of the list.
  static std::vector<Layer*> layers;
  return layers;
}

}  // namespace

Layer::~Layer() {
  if (backdrop_)
    std::erase(backdropLayers(), this);
  AnimationEngine::shared().layerDestroyed(this);
  // Sublayers can outlive this layer when others hold them, so their plain pointers back to it
  // must be cleared.
  for (auto& s : sublayers_)
    s->superlayer_ = nullptr;
  for (auto& e : animations_) {
    // A stopped entry has already had its didStop from stepAnimations. For the rest, the posted
    // call holds the animation itself, not the layer, which is gone by the time it runs.
    if (e.stopped)
      continue;
    RunLoop::main().post([a = e.animation] { a->didStop(false); });
  }
}

void Layer::willChange(const std::string&) {
  // Changes can nest; the outermost one alone measures the area, and it must do so before the new
  // value is stored.
  if (changeDepth_++ == 0)
    changeBefore_ = subtreeBoundsInRoot();
}

void Layer::didChange(const std::string& key, const AnimValue& oldValue) {
  if (--changeDepth_ == 0) {
    // Where it was and where it is: two areas, joined when they lie close.
    markDirty(changeBefore_);
    markDirty(subtreeBoundsInRoot());
  }
  // Unlike the dirty marking, this runs for nested changes too, since they have keys of their own.
  auto action = actionForKey(key, oldValue);
  if (!action)
    return;
  // A delegate may return a half-filled animation: the missing key path and start value come from
  // this change. A given by value counts as a start of its own, so the old value isn't forced on
  // it.
  if (auto* basic = dynamic_cast<BasicAnimation*>(action.get())) {
    if (basic->keyPath().empty())
      basic->setKeyPath(key);
    if (std::holds_alternative<std::monostate>(basic->fromValue()) &&
        std::holds_alternative<std::monostate>(basic->byValue()))
      basic->setFromValue(oldValue);
  }
  // Using the property name as the key means a second change of the same property replaces the
  // animation still running from the first.
  addAnimation(action, key);
}

std::shared_ptr<Animation> Layer::actionForKey(const std::string& key, const AnimValue& oldValue) {
  if (delegate_) {
    // The flag starts as true, so the delegate's answer is final unless it clears the flag. A null
    // answer with the flag still set means no animation.
    bool handled = true;
    auto a = delegate_->actionForLayer(*this, key, oldValue, handled);
    if (handled)
      return a;
  }
  if (!superlayer_ || Transaction::disableActions() || !hasDefaultAction(key))
    return nullptr;
  // Without an old value there is nothing to animate from, so the new value shows at once.
  if (std::holds_alternative<std::monostate>(oldValue))
    return nullptr;
  auto a = BasicAnimation::animationWithKeyPath(key);
  a->setDuration(Transaction::animationDuration());
  a->setTimingFunction(Transaction::animationTimingFunction());
  return a;
}

namespace {
AffineTransform toRootTransform(const Layer* l, bool pres);
}  // namespace

namespace {
void (*g_dirtyObserver)(Layer&) = nullptr;
}  // namespace

void Layer::setDirtyObserver(void (*observer)(Layer& layer)) {
  // One observer serves all trees; setting another replaces it and null turns the calls off.
  g_dirtyObserver = observer;
}

void Layer::markDirty(const Rect& rootRect) {
  if (rootRect.isNull() || rootRect.isEmpty())
    return;
  if (g_dirtyObserver)
    g_dirtyObserver(*this);
  // A change inside a layer with a shadow changes the shadow too.
  Rect r = rootRect;
  // The walk goes from the inside out and feeds the grown area on, so an outer shadow also covers
  // the change in an inner one. With offset (0, 2) and radius 4 the blur is 13, and a change of 10
  // x 10 at (0, 0) grows to 36 x 36 at (-13, -11).
  for (Layer* a = superlayer_; a; a = a->superlayer_) {
    if (a->shadowOpacity_ <= 0 || a->hidden_)
      continue;
    AffineTransform toRoot = toRootTransform(a, false);
    Rect local = toRoot.inverted().apply(r);
    double blur = a->shadowRadius_ * 3 + 1;
    local = local.unionWith(
        local.offsetBy(a->shadowOffset_.width, a->shadowOffset_.height).insetBy(-blur, -blur));
    r = toRoot.apply(local);
  }
  rootLayer()->dirty_.add(r);
}

Rect Layer::takeDirtyRect() {
  return takeDirtyRegion().bounds();
}

DirtyRegion Layer::takeDirtyRegion() {
  // Reading empties the region, so a caller that takes it must repaint it; a second call gets an
  // empty one.
  return std::exchange(dirty_, {});
}

void Layer::invalidate() {
  markDirty(subtreeBoundsInRoot());
}

namespace {

// The box of a layer and of what it shows of its sublayers, in its own
// coordinates; a shadow falls around all of it (it takes the whole group's shape).
Rect ownSubtreeBox(const Layer& l, bool pres) {
  // The flag is read as a number, 0 or 1, and counts as hidden above one half. Returning null
  // drops the layer and its sublayers from the parent's box.
  if (l.presented<double>("hidden", l.isHidden() ? 1 : 0) > 0.5)
    return Rect::null();
  Rect b = pres ? l.presented<Rect>("bounds", l.bounds()) : l.bounds();
  Rect own = unite(l.drawingBounds(), b);
  Rect subs = Rect::null();
  for (auto& s : l.sublayers()) {
    // The child's box comes back in the child's coordinates and must be mapped into this layer's
    // before joining.
    Rect box = ownSubtreeBox(*s, pres);
    if (!box.isNull())
      subs = unite(subs, s->transformToSuperlayer(pres).apply(box));
  }
  // Clipping cuts the sublayers' part alone. The shadow is added afterwards, so it still reaches
  // outside the bounds.
  if (!subs.isNull() && l.masksToBounds())
    subs = subs.intersection(b);
  own = unite(own, subs);
  double so = pres ? l.presented<double>("shadowOpacity", l.shadowOpacity()) : l.shadowOpacity();
  if (so > 0) {
    double r = l.shadowRadius() * 3 + 1;  // the blur reaches three radii (three box passes)
    Size o = pres ? l.presented<Size>("shadowOffset", l.shadowOffset()) : l.shadowOffset();
    own = unite(own, own.offsetBy(o.width, o.height).insetBy(-r, -r));
  }
  return own;
}

AffineTransform toRootTransform(const Layer* l, bool pres) {
  AffineTransform t;
  // The loop stops at the layer without a parent, so the root's own position and transform are
  // left out: root coordinates are those inside the root. A null layer and the root itself both
  // give the identity.
  for (; l && l->superlayer(); l = l->superlayer())
    t = t.concat(l->transformToSuperlayer(pres));
  return t;
}

}  // namespace

Rect Layer::subtreeBoundsInRoot(bool presentation) const {
  Rect box = ownSubtreeBox(*this, presentation);
  return box.isNull() ? box : toRootTransform(this, presentation).apply(box);
}

Rect Layer::subtreeBounds(bool presentation) const {
  return ownSubtreeBox(*this, presentation);
}

// Geometry.

void Layer::setBounds(const Rect& r) {
  change("bounds", bounds_, r);
}

void Layer::setPosition(Point p) {
  change("position", position_, p);
}

void Layer::setMotionOffset(Point offset) {
  // This skips change(), so moving the offset starts no animation. The offset enters only the
  // presentation transform, and point conversion between layers ignores it.
  if (offset == motionOffset_)
    return;
  invalidate();
  motionOffset_ = offset;
  invalidate();
}

void Layer::setAnchorPoint(Point p) {
  change("anchorPoint", anchorPoint_, p);
}

void Layer::setTransform(const AffineTransform& t) {
  change("transform", transform_, t);
}

void Layer::setZPosition(double z) {
  change("zPosition", zPosition_, z);
}

Rect Layer::frame() const {
  Rect local(bounds_.origin, bounds_.size);
  return transformToSuperlayer().apply(local);
}

void Layer::setFrame(const Rect& r) {
  Rect f = r.standardized();
  // Untransformed, the size goes to the bounds, whose origin is kept so that scrolled content
  // stays put, and the position is where the anchor falls. A frame of 100 x 50 at (10, 20) with
  // the anchor at (0.5, 0.5) gives position (60, 45).
  if (transform_.isIdentity()) {
    setBounds(Rect(bounds_.origin, f.size));
    setPosition(
        Point{f.minX() + anchorPoint_.x * f.width(), f.minY() + anchorPoint_.y * f.height()});
  } else {
    // With a transform the frame only moves the layer (as on the phone).
    Rect cur = frame();
    setPosition(Point{position_.x + f.midX() - cur.midX(), position_.y + f.midY() - cur.midY()});
  }
}

AffineTransform Layer::transformToSuperlayer(bool pres) const {
  Rect b = pres ? presented<Rect>("bounds", bounds_) : bounds_;
  Point a = pres ? presented<Point>("anchorPoint", anchorPoint_) : anchorPoint_;
  Point p = pres ? presented<Point>("position", position_) : position_;
  if (pres) {
    p.x += motionOffset_.x;
    p.y += motionOffset_.y;
  }
  AffineTransform t = pres ? presented<AffineTransform>("transform", transform_) : transform_;
  // The steps run left to right: the anchor moves to the origin, the transform turns and scales
  // around it, then the anchor lands on the position. With bounds 100 x 50 at (0, 0), anchor (0.5,
  // 0.5), position (60, 45) and no transform, the corner (0, 0) goes to (-50, -25) and then to
  // (10, 20).
  return AffineTransform::makeTranslation(-b.minX() - a.x * b.width(), -b.minY() - a.y * b.height())
      .concat(t)
      .concat(AffineTransform::makeTranslation(p.x, p.y));
}

// Appearance.

void Layer::setOpacity(double o) {
  change("opacity", opacity_, o);
}
void Layer::setHidden(bool h) {
  change("hidden", hidden_, h);
}
void Layer::setBackgroundColor(std::optional<Color> c) {
  change("backgroundColor", backgroundColor_, c);
}
void Layer::setBackdrop(std::optional<Backdrop> b) {
  platform::assertMainThread("Layer::setBackdrop");
  // Both tests need the old backdrop_, so they come before change(). Acting only when a backdrop
  // appears or goes keeps a layer from being listed twice.
  if (b && !backdrop_)
    backdropLayers().push_back(this);
  else if (!b && backdrop_)
    std::erase(backdropLayers(), this);
  change("backdrop", backdrop_, b);
}

std::vector<Layer*> Layer::backdropLayersUnder(const Layer& root) {
  // Climbs from each listed layer to its root. The result follows the order in which backdrops
  // were set, not the drawing order.
  std::vector<Layer*> found;
  for (Layer* l : backdropLayers()) {
    const Layer* top = l;
    while (top->superlayer_)
      top = top->superlayer_;
    if (top == &root)
      found.push_back(l);
  }
  return found;
}

void Layer::setCornerRadius(double r) {
  change("cornerRadius", cornerRadius_, r);
}
void Layer::setBorderWidth(double w) {
  change("borderWidth", borderWidth_, w);
}
void Layer::setBorderColor(const Color& c) {
  change("borderColor", borderColor_, c);
}
void Layer::setMasksToBounds(bool m) {
  change("masksToBounds", masksToBounds_, m);
}
void Layer::setShadowColor(const Color& c) {
  change("shadowColor", shadowColor_, c);
}
void Layer::setShadowOpacity(double o) {
  change("shadowOpacity", shadowOpacity_, o);
}
void Layer::setShadowOffset(Size s) {
  change("shadowOffset", shadowOffset_, s);
}
void Layer::setShadowRadius(double r) {
  change("shadowRadius", shadowRadius_, r);
}
void Layer::setShadowPath(std::optional<graphics::Path> p) {
  if (shadowPath_ == p)
    return;
  Rect before = subtreeBoundsInRoot();
  shadowPath_ = std::move(p);
  markDirty(unite(before, subtreeBoundsInRoot()));
}
void Layer::setMask(std::shared_ptr<Layer> mask) {
  if (mask_ == mask)
    return;
  mask_ = std::move(mask);
  invalidate();
}
void Layer::setContents(std::shared_ptr<const Image> image) {
  if (contents_ == image)
    return;
  contents_ = std::move(image);
  // The clipped area describes a bitmap made by displayIfNeeded and doesn't apply to an image set
  // from outside.
  clippedContents_ = Rect::null();
  invalidate();
}
void Layer::setContentsScale(double s) {
  if (contentsScale_ == s)
    return;
  contentsScale_ = s;
  setNeedsDisplay();
}
void Layer::setContentsGravity(std::string g) {
  if (contentsGravity_ == g)
    return;
  contentsGravity_ = std::move(g);
  invalidate();
}

void Layer::setNeedsDisplay() {
  needsDisplay_ = true;
  invalidate();
}

void Layer::setNeedsDisplayInRect(const Rect&) {
  // The rectangle is ignored and the whole layer is redrawn.
  setNeedsDisplay();
}

void Layer::displayIfNeeded() {
  if (!needsDisplay_)
    return;
  // Cleared before drawing, so a setNeedsDisplay made while the delegate draws stays as a new
  // request.
  needsDisplay_ = false;
  if (!delegate_)
    return;
  Size size = bounds_.size;
  if (size.width <= 0 || size.height <= 0) {
    contents_.reset();
    return;
  }
  // Most views draw nothing of their own: no bitmap to clear and throw away for them.
  if (!delegate_->drawsLayerContents(*this))
    return;
  double scale = contentsScale_ > 0 ? contentsScale_ : 1;
  // The bitmap limit is in pixels and the size in points; at scale 2 a side can have half of
  // kMaxBitmapSide in points. What lies beyond is cut off at the far edges, and the kept part is
  // stored with the image.
  double most = kMaxBitmapSide / scale;
  Rect drawn = Rect::null();
  if (size.width > most || size.height > most) {
    drawn = Rect(bounds_.origin, Size{std::min(size.width, most), std::min(size.height, most)});
    size = drawn.size;
    if (!loggedOversize_) {
      loggedOversize_ = true;
      std::fprintf(stderr,
                   "Layer of %.0f x %.0f px is larger than the largest bitmap (%d px a side); "
                   "its drawing is clipped to %.0f x %.0f px\n",
                   bounds_.width() * scale, bounds_.height() * scale, kMaxBitmapSide,
                   size.width * scale, size.height * scale);
    }
  }
  auto ctx = graphics::Context::createImageContext(size, contentsScale_, opaque_);
  // Lets the delegate draw in the layer's own coordinates even when the bounds don't start at
  // zero.
  ctx->translateCTM(-bounds_.minX(), -bounds_.minY());
  graphics::pushContext(ctx);
  bool drew = delegate_->drawLayerInContext(*this, *ctx);
  graphics::popContext();
  // When the delegate reports that it drew nothing, the earlier contents stay.
  if (drew) {
    contents_ = ctx->takeImage();
    clippedContents_ = drawn;
  }
}

bool Layer::drawInContext(graphics::Context&) {
  return false;
}

// Layout.

void Layer::markAncestorsForLayout() {
  // The flags lead layoutIfNeeded down from the root to this layer; a parent without one would end
  // the descent.
  for (Layer* l = superlayer_; l; l = l->superlayer_)
    l->subtreeNeedsLayout_ = true;
  Transaction::scheduleCommit();
}

void Layer::setNeedsLayout() {
  needsLayout_ = true;
  markAncestorsForLayout();
}

void Layer::layoutIfNeeded() {
  auto self = weak_from_this().lock();  // layout code may release this layer
  // inLayout_ stops layout code that calls back in here from running itself again. needsLayout_ is
  // cleared first, so a request made during layout is kept for a later call.
  if (needsLayout_ && !inLayout_) {
    inLayout_ = true;
    needsLayout_ = false;
    layoutSublayers();
    inLayout_ = false;
  }
  if (!subtreeNeedsLayout_)
    return;
  // Cleared before the descent, so requests from sublayers during their layout can set it again.
  // The copied list stays valid, and its layers alive, when layout code adds or removes sublayers.
  subtreeNeedsLayout_ = false;
  auto subs = sublayers_;
  for (auto& s : subs)
    if (s->needsLayout_ || s->subtreeNeedsLayout_)
      s->layoutIfNeeded();
}

void Layer::layoutSublayers() {
  if (delegate_)
    delegate_->layoutSublayersOfLayer(*this);
}

// The tree.

void Layer::attach(std::shared_ptr<Layer> layer, size_t index) {
  if (!layer || layer.get() == this)
    return;
  if (layer->superlayer_ == this) {
    // Already where it would go: nothing moves, nothing is redrawn.
    auto cur = std::find(sublayers_.begin(), sublayers_.end(), layer);
    if (cur != sublayers_.end() &&
        static_cast<size_t>(cur - sublayers_.begin()) == std::min(index, sublayers_.size() - 1))
      return;
  }
  auto keep = layer;
  // Removal comes before the clamp, so the index counts positions in the list without this layer.
  // Moving A to index 2 in [A, B, C] leaves [B, C] and then gives [B, C, A].
  layer->removeFromSuperlayer();
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<long>(index), layer);
  layer->superlayer_ = this;
  // Changes the subtree collected as a tree of its own are covered by drawing it whole here.
  layer->takeDirtyRect();
  // Must follow the new parent link, or the dirty area would land on the layer itself instead of
  // the new root.
  layer->invalidate();
  // A faded layer that stops being a leaf is drawn as a group from now on.
  if (sublayers_.size() == 1 && opacity_ < 1)
    invalidate();
  // Requests made while detached never reached these ancestors, so they are passed up now.
  if (layer->needsLayout_ || layer->subtreeNeedsLayout_)
    layer->markAncestorsForLayout();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
  attach(std::move(layer), sublayers_.size());
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index) {
  attach(std::move(layer), index);
}

void Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                         [&](auto& s) { return s.get() == sibling; });
  if (it == sublayers_.end())
    return addSublayer(std::move(layer));
  size_t index = static_cast<size_t>(it - sublayers_.begin()) + 1;
  // attach takes the layer out first, which shifts later siblings down by one. To put A above B in
  // [A, B, C] the index goes from 2 to 1, and [B, C] becomes [B, A, C].
  if (layer->superlayer_ == this) {
    auto cur = std::find(sublayers_.begin(), sublayers_.end(), layer);
    if (cur - sublayers_.begin() < static_cast<long>(index))
      --index;
  }
  attach(std::move(layer), index);
}

void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                         [&](auto& s) { return s.get() == sibling; });
  if (it == sublayers_.end())
    return insertSublayer(std::move(layer), 0);
  size_t index = static_cast<size_t>(it - sublayers_.begin());
  // The same shift applies here: A below C in [A, B, C] goes from index 2 to 1 and gives [B, A,
  // C].
  if (layer->superlayer_ == this) {
    auto cur = std::find(sublayers_.begin(), sublayers_.end(), layer);
    if (cur - sublayers_.begin() < static_cast<long>(index))
      --index;
  }
  attach(std::move(layer), index);
}

void Layer::removeFromSuperlayer() {
  Layer* parent = superlayer_;
  if (!parent)
    return;
  // Runs while the parent link still stands, so the area is marked in the tree being left.
  invalidate();
  // The parent may hold the last reference, and erasing it would otherwise destroy this layer in
  // the middle of the method.
  auto self = sharedAs<Layer>();
  auto& subs = parent->sublayers_;
  auto it = std::find_if(subs.begin(), subs.end(), [&](auto& s) { return s.get() == this; });
  superlayer_ = nullptr;
  if (it != subs.end())
    subs.erase(it);
  // A faded layer that becomes a leaf fades part by part from now on.
  if (subs.empty() && parent->opacity_ < 1)
    parent->invalidate();
}

Layer* Layer::rootLayer() {
  Layer* l = this;
  while (l->superlayer_)
    l = l->superlayer_;
  return l;
}

Point Layer::convertPointToLayer(Point p, const Layer* layer) const {
  Point root = toRootTransform(this, false).apply(p);
  // A null layer means root coordinates.
  return layer ? toRootTransform(layer, false).inverted().apply(root) : root;
}

Point Layer::convertPointFromLayer(Point p, const Layer* layer) const {
  Point root = layer ? toRootTransform(layer, false).apply(p) : p;
  return toRootTransform(this, false).inverted().apply(root);
}

Rect Layer::convertRectToLayer(const Rect& r, const Layer* layer) const {
  // The transforms are joined before they touch the rectangle. Going through root coordinates
  // would box a rotated rectangle twice and make it larger than needed.
  AffineTransform t = toRootTransform(this, false);
  if (layer)
    t = t.concat(toRootTransform(layer, false).inverted());
  return t.apply(r);
}

Rect Layer::convertRectFromLayer(const Rect& r, const Layer* layer) const {
  AffineTransform t = layer ? toRootTransform(layer, false) : AffineTransform{};
  t = t.concat(toRootTransform(this, false).inverted());
  return t.apply(r);
}

Layer* Layer::hitTest(Point p) {
  // A hidden or fully transparent layer takes its sublayers out of the test as well.
  if (hidden_ || opacity_ <= 0)
    return nullptr;
  Point local = transformToSuperlayer().inverted().apply(p);
  if (masksToBounds_ && !bounds_.contains(local))
    return nullptr;
  // Takes p in the parent's coordinates and asks sublayers from last to first, so later ones win;
  // zPosition plays no part. Sublayers outside the bounds can still be hit unless the layer masks
  // them.
  for (auto it = sublayers_.rbegin(); it != sublayers_.rend(); ++it)
    if (Layer* hit = (*it)->hitTest(local))
      return hit;
  return bounds_.contains(local) ? this : nullptr;
}

// Key-value access.

AnimValue Layer::valueForKey(const std::string& key) const {
  std::string base, sub;
  if (splitKey(key, base, sub))
    return getSub(valueForKey(base), sub);
  if (key == "bounds")
    return bounds_;
  if (key == "position")
    return position_;
  if (key == "anchorPoint")
    return anchorPoint_;
  if (key == "transform")
    return transform_;
  if (key == "zPosition")
    return zPosition_;
  if (key == "opacity")
    return opacity_;
  if (key == "hidden")
    return hidden_ ? 1.0 : 0.0;
  // No colour reads as the clear colour, which gives animations a colour to start from.
  if (key == "backgroundColor")
    return backgroundColor_.value_or(Color::clearColor());
  if (key == "cornerRadius")
    return cornerRadius_;
  if (key == "borderWidth")
    return borderWidth_;
  if (key == "borderColor")
    return borderColor_;
  if (key == "shadowColor")
    return shadowColor_;
  if (key == "shadowOpacity")
    return shadowOpacity_;
  if (key == "shadowOffset")
    return shadowOffset_;
  if (key == "shadowRadius")
    return shadowRadius_;
  if (key == "contentsScale")
    return contentsScale_;
  auto it = custom_.find(key);
  return it == custom_.end() ? AnimValue{} : it->second;
}

void Layer::setValueForKey(const std::string& key, const AnimValue& v) {
  std::string base, sub;
  // A component is changed by writing the whole property back: "position.x" = 30 on (10, 20) sets
  // (30, 20). The change and its animation therefore run under "position".
  if (splitKey(key, base, sub))
    return setValueForKey(base, setSub(valueForKey(base), sub, v));
  if (key == "bounds")
    return setBounds(valueOr<Rect>(v, bounds_));
  if (key == "position")
    return setPosition(valueOr<Point>(v, position_));
  if (key == "anchorPoint")
    return setAnchorPoint(valueOr<Point>(v, anchorPoint_));
  if (key == "transform")
    return setTransform(valueOr<AffineTransform>(v, transform_));
  if (key == "zPosition")
    return setZPosition(valueOr<double>(v, zPosition_));
  if (key == "opacity")
    return setOpacity(valueOr<double>(v, opacity_));
  // Most setters here keep the present value when the type is wrong, but "hidden" falls back to
  // visible and "backgroundColor" to none.
  if (key == "hidden")
    return setHidden(valueOr<double>(v, 0) > 0.5);
  if (key == "backgroundColor") {
    if (auto* c = std::get_if<Color>(&v))
      return setBackgroundColor(*c);
    return setBackgroundColor(std::nullopt);
  }
  if (key == "cornerRadius")
    return setCornerRadius(valueOr<double>(v, cornerRadius_));
  if (key == "borderWidth")
    return setBorderWidth(valueOr<double>(v, borderWidth_));
  if (key == "borderColor")
    return setBorderColor(valueOr<Color>(v, borderColor_));
  if (key == "shadowColor")
    return setShadowColor(valueOr<Color>(v, shadowColor_));
  if (key == "shadowOpacity")
    return setShadowOpacity(valueOr<double>(v, shadowOpacity_));
  if (key == "shadowOffset")
    return setShadowOffset(valueOr<Size>(v, shadowOffset_));
  if (key == "shadowRadius")
    return setShadowRadius(valueOr<double>(v, shadowRadius_));
  if (key == "contentsScale")
    return setContentsScale(valueOr<double>(v, contentsScale_));
  auto it = custom_.find(key);
  AnimValue old = it == custom_.end() ? AnimValue{} : it->second;
  // Setting an equal custom value does nothing, while the first setting of a key counts as a
  // change. Custom keys have no default action, so only the delegate can animate them.
  if (it != custom_.end() && old == v)
    return;
  willChange(key);
  custom_[key] = v;
  didChange(key, old);
}

AnimValue Layer::presentationValueForKey(const std::string& key) const {
  AnimValue v = valueForKey(key);
  if (animations_.empty())
    return v;
  double t = now();
  // Animations apply in the order of the list, and the value from one is the base for the next
  // when they touch the same key. One whose progressAt says no at this time leaves the value
  // alone.
  for (auto& e : animations_) {
    const std::string& kp = e.animation->keyPath();
    if (kp.empty())
      continue;
    double p;
    if (!e.animation->progressAt(timingTime(e, t), p))
      continue;
    if (kp == key) {
      v = e.animation->valueAt(p, v);
    } else if (kp.size() > key.size() && kp.compare(0, key.size(), key) == 0 &&
               kp[key.size()] == '.') {
      // The animation drives a part of the asked value: for "position" with an animation of
      // "position.x", only x is replaced and y stays.
      std::string sub = kp.substr(key.size() + 1);
      v = setSub(v, sub, e.animation->valueAt(p, getSub(v, sub)));
    } else if (key.size() > kp.size() && key.compare(0, kp.size(), kp) == 0 &&
               key[kp.size()] == '.') {
      // The reverse case: "position.x" is asked while all of "position" animates, so the whole is
      // computed and the part read from it.
      v = getSub(e.animation->valueAt(p, valueForKey(kp)), key.substr(kp.size() + 1));
    }
  }
  return v;
}

// Animations.

void Layer::addAnimation(std::shared_ptr<Animation> animation, std::string key) {
  if (!animation)
    return;
  // The running number gives unnamed animations separate keys, so they don't replace one another.
  if (key.empty())
    key = "animation-" + std::to_string(++nextKey_);
  // The start image must be taken now, while the layer still shows the state that the transition
  // leaves.
  if (auto* t = dynamic_cast<Transition*>(animation.get()); t && !t->startImage())
    t->setStartImage(snapshotLayer(*this, graphics::mainScreenScale()));
  // Without a begin time of its own it begins when this turn's transaction
  // commits, so work later in the turn does not eat its start.
  bool pending = animation->beginTime() == 0 && !weak_from_this().expired();
  if (animation->beginTime() == 0)
    animation->setBeginTime(now() + animation->timeOffsetDelay());
  for (size_t i = 0; i < animations_.size(); ++i) {
    // A key names one animation at a time; the replaced one is told that it didn't finish.
    if (animations_[i].key == key) {
      stopAnimation(i, false);
      break;
    }
  }
  animations_.push_back({key, animation, false, pending});
  Transaction::noteAnimation(animation);
  if (pending)
    Transaction::notePendingAnimation(weak_from_this());
  invalidate();
  AnimationEngine::shared().layerChanged(this);
}

void Layer::beginPendingAnimations(double t) {
  bool any = false;
  for (auto& e : animations_) {
    if (!e.pending)
      continue;
    e.pending = false;
    // The provisional begin time is replaced by the commit time plus the delay, so 10 with a delay
    // of 0.2 gives 10.2. Animations waiting on this layer share t and stay in step.
    e.animation->setBeginTime(t + e.animation->timeOffsetDelay());
    any = true;
  }
  if (!any)
    return;
  invalidate();
  AnimationEngine::shared().layerChanged(this);
}

double Layer::timingTime(const AnimationEntry& e, double t) {
  // A waiting animation is held at the moment it was added, whatever t is. Added at 5 with a delay
  // of 0.2 it begins at 5.2, and it is evaluated at 5.0 until the commit.
  return e.pending ? e.animation->beginTime() - e.animation->timeOffsetDelay() : t;
}

void Layer::stopAnimation(size_t index, bool finished) {
  // The entry is copied because erasing it would leave a reference pointing at something else.
  auto entry = animations_[index];
  animations_.erase(animations_.begin() + static_cast<long>(index));
  invalidate();
  if (!entry.stopped) {
    // Stops of interrupted animations arrive on the next turn, as on the phone.
    RunLoop::main().post([a = entry.animation, finished] { a->didStop(finished); });
  }
}

void Layer::removeAnimationForKey(const std::string& key) {
  for (size_t i = 0; i < animations_.size(); ++i) {
    if (animations_[i].key == key) {
      stopAnimation(i, false);
      AnimationEngine::shared().layerChanged(this);
      return;
    }
  }
}

void Layer::removeAllAnimations() {
  while (!animations_.empty())
    stopAnimation(animations_.size() - 1, false);
  AnimationEngine::shared().layerChanged(this);
}

std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const {
  for (auto& e : animations_)
    if (e.key == key)
      return e.animation;
  return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (auto& e : animations_)
    keys.push_back(e.key);
  return keys;
}

void Layer::stepAnimations(double t, bool) {
  std::vector<std::shared_ptr<Animation>> started, done;
  for (auto& e : animations_) {
    if (e.stopped || e.pending)
      continue;
    // The small margin absorbs rounding in the times. A running animation lands in this list on
    // each step past its begin time, not just the first.
    if (e.animation->beginTime() <= t + 1e-9)
      started.push_back(e.animation);
    if (e.animation->endTime() <= t + 1e-9) {
      // Marks the entry so that it isn't finished again. One that isn't removed on completion
      // stays in the list and can go on shaping the presented value.
      e.stopped = true;
      done.push_back(e.animation);
    }
  }
  if (!done.empty()) {
    invalidate();
    std::erase_if(animations_, [](const AnimationEntry& e) {
      return e.stopped && e.animation->isRemovedOnCompletion();
    });
  }
  // Callbacks may release the layer or change its animations, so they run after the loops, from
  // separate lists and with the layer held. Starts go first, so an animation that begins and ends
  // within one step still hears them in order.
  auto self = sharedAs<Layer>();
  for (auto& a : started)
    a->didStart();
  for (auto& a : done)
    a->didStop(true);
}

}  // namespace platform::ui
