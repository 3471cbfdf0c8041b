/*
 * Keeps a tree of views in step with a matching tree of layers. Geometry and most of the look live
 * in the layer, so setters pass values down, and the layer calls back through its delegate methods
 * for layout, drawing and the animation of a changed property. Adding and removing views share one
 * pattern: "will" hooks, then the change to both trees, then "did" hooks. Animation blocks put
 * their settings on a file-wide stack that actionForLayer reads while the block's property changes
 * arrive. A second piece of shared state remembers which view types draw nothing, so that they are
 * not asked to draw again and again.
 */
#include "platform/ui/view.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <typeindex>

#include "platform/foundation/thread_checks.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/render.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

// Settings of one running animation block. runAnimationBlock puts it on the stack, and
// actionForLayer turns it into an animation for each property that changes meanwhile.
struct AnimationContext {
  double duration = 0;
  double delay = 0;
  unsigned options = 0;
  bool spring = false;
  double damping = 1;
  double velocity = 0;
  std::shared_ptr<CompletionGroup> group;
};

// The stack of running blocks, innermost at the back. Only the back entry is consulted, so a
// nested block uses its own duration, curve and completion group and inherits nothing from the
// outer one.
std::vector<AnimationContext>& contexts() {
  static auto* c = new std::vector<AnimationContext>();
  return *c;
}

bool g_animationsEnabled = true;
// A depth rather than a flag, so that the end of an inner performWithoutAnimation does not switch
// animations back on for the outer one.
int g_withoutAnimation = 0;
// Set by the base drawRect and read by drawLayerInContext right after the call. Each thread has
// its own, so tiles drawn at the same time do not overwrite each other's answer.
thread_local bool g_baseDrawRectCalled = false;
std::function<void(View&)> g_intrinsicObserver;
std::function<void(View&)> g_layoutEngineHook;

// Types whose drawRect turned out not to be overridden. Tiled layers draw on
// worker threads while the main thread marks types as drawing again, hence the lock.
class NonDrawingTypes {
 public:
  size_t count(std::type_index t) const {
    std::lock_guard lock(mutex_);
    return types_.count(t);
  }
  void insert(std::type_index t) {
    std::lock_guard lock(mutex_);
    types_.insert(t);
  }
  void erase(std::type_index t) {
    std::lock_guard lock(mutex_);
    types_.erase(t);
  }

 private:
  mutable std::mutex mutex_;
  // Keyed by the dynamic type: what one instance finds out holds for all views of that type until
  // setNeedsDisplay on any of them erases the entry.
  std::set<std::type_index> types_;
};

NonDrawingTypes& nonDrawingTypes() {
  static auto* s = new NonDrawingTypes();  // views may die during exit
  return *s;
}

// The properties a block can animate. actionForLayer tests this first, so a change of another key
// neither starts an animation nor removes one running under that key.
bool isViewAnimatableKey(const std::string& key) {
  return key == "bounds" || key == "position" || key == "transform" || key == "opacity" ||
         key == "backgroundColor";
}

TimingFunction curveFor(unsigned options) {
  // The curve sits in bits 16 to 19 of the options: kAnimationOptionCurveEaseOut is 2 << 16, which
  // shifts down to 2. Ease-in-out is 0 and so shares the default with unknown values.
  switch ((options >> 16) & 0xf) {
    case 1:
      return TimingFunction::named(kTimingEaseIn);
    case 2:
      return TimingFunction::named(kTimingEaseOut);
    case 3:
      return TimingFunction::named(kTimingLinear);
    default:
      return TimingFunction::named(kTimingEaseInEaseOut);
  }
}

std::string gravityFor(ContentMode m) {
  switch (m) {
    case ContentMode::ScaleToFill:
    // Redraw has no gravity of its own; old contents are stretched like ScaleToFill, and the
    // setters of the size ask for a new drawing.
    case ContentMode::Redraw:
      return kGravityResize;
    case ContentMode::ScaleAspectFit:
      return kGravityResizeAspect;
    case ContentMode::ScaleAspectFill:
      return kGravityResizeAspectFill;
    case ContentMode::Center:
      return kGravityCenter;
    case ContentMode::Top:
      return kGravityTop;
    case ContentMode::Bottom:
      return kGravityBottom;
    case ContentMode::Left:
      return kGravityLeft;
    case ContentMode::Right:
      return kGravityRight;
    case ContentMode::TopLeft:
      return kGravityTopLeft;
    case ContentMode::TopRight:
      return kGravityTopRight;
    case ContentMode::BottomLeft:
      return kGravityBottomLeft;
    case ContentMode::BottomRight:
      return kGravityBottomRight;
  }
  return kGravityResize;
}

// Shares a change of `delta` among the flexible parts of (margin, size, margin).
void distribute(double delta, bool f0, bool f1, bool f2, double& m0, double& s, double& m2) {
  // Fixed parts count as 0, so flexible ones grow in proportion to their present length. With
  // delta 30, a flexible margin of 10 and a flexible size of 50, the total is 60: the margin gains
  // 5 and the size 25.
  double total = (f0 ? m0 : 0) + (f1 ? s : 0) + (f2 ? m2 : 0);
  int n = f0 + f1 + f2;
  if (n == 0)
    return;
  auto share = [&](bool f, double len) {
    if (!f)
      return 0.0;
    // When the flexible parts have no length to be proportional to, they share equally, which also
    // avoids dividing by zero.
    return total > 0 ? delta * len / total : delta / n;
  };
  double d0 = share(f0, m0), d1 = share(f1, s), d2 = share(f2, m2);
  m0 += d0;
  s += d1;
  m2 += d2;
}

}  // namespace

View::View() : View(Rect()) {}

View::View(const Rect& frame) : View(frame, nullptr) {}

View::View(const Rect& frame, std::shared_ptr<Layer> layer)
    : layer_(layer ? std::move(layer) : Layer::layer()) {
  // The layer gets a plain pointer to this view, which the destructor has to clear.
  layer_->setDelegate(this);
  layer_->setContentsScale(graphics::mainScreenScale());
  // A view created inside an animation block must appear at its frame at once instead of growing
  // from an empty rectangle.
  performWithoutAnimation([&] { setFrame(frame); });
  // Goes to the layer directly. View::setNeedsDisplay would also erase an entry from the
  // non-drawing types, and during construction typeid(*this) names View itself, not the subclass.
  layer_->setNeedsDisplay();
}

View::~View() {
  // The layer and the subviews are shared and may outlive this view, so their plain pointers back
  // to it are cleared here.
  layer_->setDelegate(nullptr);
  for (auto& s : subviews_)
    s->superview_ = nullptr;
}

// --- geometry ---

void View::setFrame(const Rect& r) {
  // Compares bounds sizes, so a pure move skips the resizing, layout and redrawing below. The old
  // size must be taken before the layer changes, because resizeSubviews works out the margins from
  // it.
  Size old = bounds().size;
  layer_->setFrame(r);
  if (bounds().size != old) {
    resizeSubviews(old);
    setNeedsLayout();
    // A type not yet known to draw nothing is redrawn at each change of size, whatever its content
    // mode. Known non-drawing types are marked only in Redraw mode.
    if (contentMode_ == ContentMode::Redraw || !nonDrawingTypes().count(typeid(*this)))
      layer_->setNeedsDisplay();
  }
}

void View::setBounds(const Rect& r) {
  Size old = bounds().size;
  layer_->setBounds(r);
  // A change of the origin alone, as in scrolling, leaves subview frames and drawn contents as
  // they are.
  if (bounds().size != old) {
    resizeSubviews(old);
    setNeedsLayout();
    if (contentMode_ == ContentMode::Redraw || !nonDrawingTypes().count(typeid(*this)))
      layer_->setNeedsDisplay();
  }
}

void View::setCenter(Point p) {
  layer_->setPosition(p);
}

void View::setTransform(const AffineTransform& t) {
  layer_->setTransform(t);
}

// Applies the autoresizing masks after a change of size. The subviews still have the frames that
// fitted `old`, so the right and bottom margins are measured against it. Each setFrame here can
// change a subview's size and so carry the resizing further down the tree.
void View::resizeSubviews(Size old) {
  if (!autoresizesSubviews_)
    return;
  Size now = bounds().size;
  double dw = now.width - old.width, dh = now.height - old.height;
  if (dw == 0 && dh == 0)
    return;
  for (auto& s : subviews_) {
    unsigned m = s->autoresizingMask_;
    if (m == kAutoresizingNone)
      continue;
    Rect f = s->frame();
    double left = f.minX(), w = f.width(), right = old.width - f.maxX();
    double top = f.minY(), h = f.height(), bottom = old.height - f.maxY();
    // Say the width goes from 100 to 150 and a subview has x 10 and width 80, so its right margin
    // is 10. With only the width flexible it becomes 130 wide. With both margins flexible each
    // gains 25, so x becomes 35 and the width stays 80. The new right margin is not stored; it
    // follows from the other two.
    distribute(dw, m & kAutoresizingFlexibleLeftMargin, m & kAutoresizingFlexibleWidth,
               m & kAutoresizingFlexibleRightMargin, left, w, right);
    distribute(dh, m & kAutoresizingFlexibleTopMargin, m & kAutoresizingFlexibleHeight,
               m & kAutoresizingFlexibleBottomMargin, top, h, bottom);
    s->setFrame(Rect(left, top, w, h));
  }
}

// --- appearance ---

void View::setAlpha(double a) {
  layer_->setOpacity(a);
}

void View::setHidden(bool h) {
  layer_->setHidden(h);
}

void View::setBackgroundColor(std::optional<Color> c) {
  layer_->setBackgroundColor(c);
}

Color View::tintColor() const {
  if (tintColor_)
    return *tintColor_;
  if (superview_)
    return superview_->tintColor();
  // The system blue a shade darker: titles in it read at 4.5:1 on the light bars and sheets.
  return Color::rgba(0, 100 / 255.0, 215 / 255.0);
}

void View::setTintColor(std::optional<Color> c) {
  // Compares the view's own setting, not the resolved colour, so going from a set colour to none
  // notifies even if the inherited colour is the same.
  if (tintColor_ == c)
    return;
  tintColor_ = c;
  notifyTint();
}

void View::notifyTint() {
  tintColorDidChange();
  // A subview with its own colour shields its whole subtree, since nothing below it inherits
  // through this view.
  for (auto& s : subviews_)
    if (!s->tintColor_)
      s->notifyTint();
}

void View::setContentMode(ContentMode m) {
  if (contentMode_ == m)
    return;
  contentMode_ = m;
  layer_->setContentsGravity(gravityFor(m));
}

// --- tree ---

Window* View::window() const {
  // The search starts at the view itself, so a window is its own window.
  for (const View* v = this; v; v = v->superview_)
    if (auto* w = dynamic_cast<const Window*>(v))
      return const_cast<Window*>(w);
  return nullptr;
}

// Runs twice for each move: with `did` false before the trees change and with `did` true after.
// Both calls need the same old and new window, so callers read them beforehand. A view hears of
// the move before its subviews do.
void View::setWindowHooks(Window* oldWindow, Window* newWindow, bool did) {
  // The controller is told only about visible windows. A move from one visible window to another
  // counts as entering, not leaving, and a move between hidden ones is not reported to it.
  bool entering = newWindow && !newWindow->isHidden();
  bool leaving = oldWindow && !oldWindow->isHidden() && !entering;
  if (did)
    didMoveToWindow();
  else
    willMoveToWindow(newWindow);
  if (controller_ && (entering || leaving))
    controller_->viewWindowChanged(entering, did);
  // Iterates over a copy, because a hook may add or remove subviews; the copy also keeps them
  // alive until their turn.
  auto subs = subviews_;
  for (auto& s : subs)
    s->setWindowHooks(oldWindow, newWindow, did);
}

// All ways of adding a view end here. `index` means "before the subview now at this position", and
// a larger value means the end. A view that comes from another parent is taken out of it here,
// with that parent's willRemoveSubview called first.
void View::attachSubview(std::shared_ptr<View> view, size_t index) {
  platform::assertMainThread("View: adding a subview");
  if (!view || view.get() == this)
    return;
  // Both windows are read before the tree changes; afterwards the view's old window could no
  // longer be found.
  Window* oldWindow = view->window();
  Window* newWindow = window();
  if (view->superview_ == this) {
    // Reordering within this view: no hooks.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    size_t cur = static_cast<size_t>(it - subviews_.begin());
    subviews_.erase(it);
    // Erasing shifts the later subviews down by one. Moving A to index 2 in [A, B, C] leaves [B,
    // C], and the index drops to 1, giving [B, A, C]: A lands before C, as asked.
    if (index > cur)
      --index;
    subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())),
                     view);
    syncLayerOrder();
    return;
  }
  view->willMoveToSuperview(this);
  if (oldWindow != newWindow)
    view->setWindowHooks(oldWindow, newWindow, false);
  if (view->superview_) {
    View* old = view->superview_;
    old->willRemoveSubview(view.get());
    // The old parent may have held the last other reference; the by-value `view` parameter keeps
    // the view alive from here on.
    std::erase(old->subviews_, view);
    view->superview_ = nullptr;
  }
  // Clamped only now, because the hooks called above may have changed subviews_ since the caller
  // worked out the index.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<long>(index), view);
  view->superview_ = this;
  syncLayerOrder();
  // A view without its own colour now inherits from a different parent, so it may resolve to
  // another colour. This runs after superview_ is set, or the view would look it up without the
  // new parent.
  if (!view->tintColor_)
    view->notifyTint();
  view->didMoveToSuperview();
  if (oldWindow != newWindow)
    view->setWindowHooks(oldWindow, newWindow, true);
  didAddSubview(view.get());
  view->setNeedsLayout();
}

void View::syncLayerOrder() {
  // Subview layers keep the subviews' order; other sublayers stay where they are
  // relative to the first subview layer.
  for (size_t i = 0; i < subviews_.size(); ++i) {
    auto& l = subviews_[i]->layer_;
    if (i == 0) {
      // The first subview's layer serves as the anchor: it is added if it belongs elsewhere but
      // otherwise not moved, and the others are placed relative to it.
      if (l->superlayer() != layer_.get())
        layer_->addSublayer(l);
      continue;
    }
    const auto& prev = subviews_[i - 1]->layer_;
    // Looked up anew in each round, since an insertion changes positions. With subviews [A, B, C]
    // and layers [A, C, B], B is already above A and stays, then C is found below B and is put
    // above it, giving [A, B, C].
    const auto& subs = layer_->sublayers();
    auto pi = std::find(subs.begin(), subs.end(), prev);
    auto li = std::find(subs.begin(), subs.end(), l);
    if (li == subs.end() || li < pi)
      layer_->insertSublayerAbove(l, prev.get());
  }
}

void View::addSubview(std::shared_ptr<View> view) {
  attachSubview(std::move(view), subviews_.size());
}

void View::insertSubviewAtIndex(std::shared_ptr<View> view, size_t index) {
  attachSubview(std::move(view), index);
}

void View::insertSubviewAboveSubview(std::shared_ptr<View> view, const View* sibling) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
  // One past the sibling, because attachSubview inserts before the given index. An unknown sibling
  // puts the view in front of all the others.
  attachSubview(std::move(view), it == subviews_.end()
                                     ? subviews_.size()
                                     : static_cast<size_t>(it - subviews_.begin()) + 1);
}

void View::insertSubviewBelowSubview(std::shared_ptr<View> view, const View* sibling) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
  // An unknown sibling puts the view behind all the others, the opposite of
  // insertSubviewAboveSubview.
  attachSubview(std::move(view),
                it == subviews_.end() ? 0 : static_cast<size_t>(it - subviews_.begin()));
}

void View::removeFromSuperview() {
  platform::assertMainThread("View::removeFromSuperview");
  View* parent = superview_;
  if (!parent)
    return;
  // The parent's list may hold the last reference. Without this one the view could be destroyed by
  // the erase below, before its "did" hooks run.
  auto self = sharedView();
  // Must be read while superview_ is still set, because window() climbs through it.
  Window* oldWindow = window();
  willMoveToSuperview(nullptr);
  if (oldWindow)
    setWindowHooks(oldWindow, nullptr, false);
  parent->willRemoveSubview(this);
  // Gives up first responder while the view is still linked to its superview, which nextResponder
  // needs to climb further.
  if (isFirstResponder())
    resignFirstResponder();
  std::erase_if(parent->subviews_, [&](auto& s) { return s.get() == this; });
  superview_ = nullptr;
  layer_->removeFromSuperlayer();
  didMoveToSuperview();
  if (oldWindow)
    setWindowHooks(oldWindow, nullptr, true);
}

void View::bringSubviewToFront(const View* view) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
  if (it == subviews_.end())
    return;
  // A copy of the pointer, so that the erase does not destroy the view.
  auto v = *it;
  subviews_.erase(it);
  subviews_.push_back(v);
  layer_->addSublayer(v->layer_);
}

void View::sendSubviewToBack(const View* view) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
  if (it == subviews_.end())
    return;
  auto v = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), v);
  // Index 0 puts the layer below sublayers that belong to no subview as well, unlike
  // syncLayerOrder, which leaves those in place.
  layer_->insertSublayer(v->layer_, 0);
}

void View::exchangeSubviewAtIndex(size_t a, size_t b) {
  if (a >= subviews_.size() || b >= subviews_.size() || a == b)
    return;
  std::swap(subviews_[a], subviews_[b]);
  // Adds all subview layers again in subview order, so the layer order follows the swap.
  for (auto& s : subviews_)
    layer_->addSublayer(s->layer_);
}

bool View::isDescendantOfView(const View* view) const {
  // A view counts as a descendant of itself; nullptr gives false.
  for (const View* v = this; v; v = v->superview_)
    if (v == view)
      return true;
  return false;
}

View* View::viewWithTag(int tag) {
  // Tags start at 0, so a search for 0 returns this view itself unless it was given another tag.
  if (tag_ == tag)
    return this;
  for (auto& s : subviews_)
    if (View* v = s->viewWithTag(tag))
      return v;
  return nullptr;
}

// --- layout ---

void View::layoutSubviews() {}

void View::setNeedsLayout() {
  platform::assertMainThread("View::setNeedsLayout");
  // Only marks the layer. The work comes back later through layoutSublayersOfLayer, so several
  // calls before a pass cost one layout.
  layer_->setNeedsLayout();
}

void View::layoutIfNeeded() {
  platform::assertMainThread("View::layoutIfNeeded");
  layer_->layoutIfNeeded();
}

// The layer's callback for a layout pass. The order matters: bar insets are updated before the
// controller's "will" hook, the layout engine writes its frames next, and layoutSubviews runs
// after it so that an override sees and can adjust those frames. The controller's "did" hook sees
// the final result.
void View::layoutSublayersOfLayer(Layer& layer) {
  if (&layer != layer_.get())
    return;
  // Gives an empty pointer, and does not throw, for a view not owned by a shared_ptr.
  auto self = weak_from_this().lock();  // layout code may release this view
  if (controller_) {
    controller_->updateBarInsets();
    controller_->viewWillLayoutSubviews();
  }
  if (g_layoutEngineHook)
    g_layoutEngineHook(*this);
  layoutSubviews();
  // Tested again, because the layout code above may have detached the controller.
  if (controller_)
    controller_->viewDidLayoutSubviews();
}

Size View::sizeThatFits(Size) const {
  // The base answers with the current size, so sizeToFit changes the size only for types that
  // override this.
  return bounds().size;
}

void View::sizeToFit() {
  Size s = sizeThatFits(bounds().size);
  Rect f = frame();
  setFrame(Rect(f.origin, s));
}

Size View::intrinsicContentSize() const {
  return Size{kViewNoIntrinsicMetric, kViewNoIntrinsicMetric};
}

void View::invalidateIntrinsicContentSize() {
  // The observer hears of the change before the superview is marked for layout, so the layout
  // engine can update itself ahead of the next pass.
  if (g_intrinsicObserver)
    g_intrinsicObserver(*this);
  if (superview_) {
    superview_->setNeedsLayout();
    superview_->subviewIntrinsicContentSizeDidChange(*this);
  }
}

void View::setIntrinsicSizeObserver(std::function<void(View&)> observer) {
  // There is one slot for all views: a new observer replaces the last, and an empty function turns
  // it off. The layout hook below works the same way.
  g_intrinsicObserver = std::move(observer);
}

void View::setLayoutEngineHook(std::function<void(View&)> hook) {
  g_layoutEngineHook = std::move(hook);
}

// --- drawing ---

void View::drawRect(const Rect&) {
  // Reaching this body is how a type is found not to draw. An override must not call it, or
  // drawLayerInContext discards the drawing and records the type as non-drawing.
  g_baseDrawRectCalled = true;
}

void View::setNeedsDisplay() {
  platform::assertMainThread("View::setNeedsDisplay");
  // Gives drawRect another try. If the type still does not draw, the next drawing enters it again.
  nonDrawingTypes().erase(typeid(*this));
  layer_->setNeedsDisplay();
}

void View::setNeedsDisplayInRect(const Rect& r) {
  platform::assertMainThread("View::setNeedsDisplayInRect");
  nonDrawingTypes().erase(typeid(*this));
  layer_->setNeedsDisplayInRect(r);
}

bool View::drawsLayerContents(const Layer&) const {
  // True until a drawing has shown otherwise, so drawRect is tried at least once for a type.
  return !nonDrawingTypes().count(typeid(*this));
}

bool View::drawLayerInContext(Layer&, graphics::Context& ctx) {
  if (nonDrawingTypes().count(typeid(*this)))
    return false;
  // Cleared first, since an earlier view drawn on this thread may have left it set.
  g_baseDrawRectCalled = false;
  // The area the bitmap holds: all of the bounds unless the drawing is clipped.
  drawRect(bounds().intersection(ctx.clipBoundingBox()));
  if (g_baseDrawRectCalled) {
    nonDrawingTypes().insert(typeid(*this));
    return false;
  }
  return true;
}

// --- coordinates ---

Point View::convertPointToView(Point p, const View* view) const {
  return layer_->convertPointToLayer(p, view ? view->layer_.get() : nullptr);
}

Point View::convertPointFromView(Point p, const View* view) const {
  return layer_->convertPointFromLayer(p, view ? view->layer_.get() : nullptr);
}

Rect View::convertRectToView(const Rect& r, const View* view) const {
  return layer_->convertRectToLayer(r, view ? view->layer_.get() : nullptr);
}

Rect View::convertRectFromView(const Rect& r, const View* view) const {
  return layer_->convertRectFromLayer(r, view ? view->layer_.get() : nullptr);
}

// --- hit testing ---

bool View::pointInside(Point p, const Event*) const {
  return bounds().contains(p);
}

View* View::hitTest(Point p, const Event* event) {
  // These tests rule out the whole subtree, not just this view. An alpha of 0.005 is skipped,
  // while exactly 0.01 still takes touches.
  if (!userInteractionEnabled_ || isHidden() || alpha() < 0.01 || isInteractionBlockedByAnimation())
    return nullptr;
  // Subviews are not asked about a point outside, so a part of a subview that sticks out of this
  // view gets no touches unless pointInside is overridden here.
  if (!pointInside(p, event))
    return nullptr;
  // Overridden hitTest methods may change the subviews, so a copy is walked. It runs from the back
  // of the list, where the frontmost view is.
  auto subs = subviews_;
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    Point q = (*it)->convertPointFromView(p, this);
    if (View* hit = (*it)->hitTest(q, event))
      return hit;
  }
  // Returning nullptr lets the superview's loop go on to the siblings behind this view.
  return takesTouches() ? this : nullptr;
}

bool View::takesTouches() const {
  if (handlesTouches() || (controller_ && controller_->handlesTouches()))
    return true;
  // A view whose recognizers are all disabled does not take touches on their account.
  for (const auto& r : recognizers_)
    if (r->isEnabled())
      return true;
  if (auto color = backgroundColor(); color && color->alpha() > 0.01)
    return true;
  return layer_->contents() != nullptr;
}

bool View::isInteractionBlockedByAnimation() const {
  // Asked of the layer's animations, not counted: an animation that never ran cannot block.
  for (const auto& e : layer_->animationEntries())
    if (!e.stopped && e.animation->blocksInteraction())
      return true;
  return false;
}

std::shared_ptr<Image> View::snapshotImage(double scale) {
  layoutIfNeeded();
  return snapshotLayer(*layer_, scale > 0 ? scale : graphics::mainScreenScale());
}

// --- gestures ---

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  if (!recognizer)
    return;
  // A recognizer belongs to one view at a time, so it leaves its old one first.
  if (auto old = recognizer->view(); old && old != this)
    old->removeGestureRecognizer(recognizer.get());
  if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end())
    return;
  recognizer->setView(this);
  recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                         [&](auto& r) { return r.get() == recognizer; });
  if (it == recognizers_.end())
    return;
  (*it)->setView(nullptr);
  // Comes after the recognizer's view pointer is cleared, since this may destroy the recognizer.
  recognizers_.erase(it);
}

Responder* View::nextResponder() const {
  // A controller's own view passes events to the controller before they reach the superview.
  if (controller_)
    return controller_;
  return superview_;
}

// --- animations ---

std::shared_ptr<Animation> View::actionForLayer(Layer& layer,
                                                const std::string& key,
                                                const AnimValue& oldValue,
                                                bool& handled) {
  // Set ahead of every return, so that a null result also counts as the view's answer: the change
  // happens without an animation.
  handled = true;
  if (!isViewAnimatableKey(key))
    return nullptr;
  if (contexts().empty() || !g_animationsEnabled || g_withoutAnimation > 0) {
    // A change outside an animation ends a running block animation of the property.
    if (layer.animationForKey(key))
      layer.removeAnimationForKey(key);
    return nullptr;
  }
  const AnimationContext& c = contexts().back();
  // The changes of a block with no duration apply at once, and nothing joins its completion group.
  if (c.duration <= 0)
    return nullptr;
  std::shared_ptr<BasicAnimation> a;
  // A spring is shaped by its damping and velocity, so the curve bits in the options have no
  // effect on it.
  if (c.spring) {
    auto s = SpringAnimation::animationWithKeyPath(key);
    s->setDampingRatio(c.damping);
    s->setInitialVelocity(c.velocity);
    a = s;
  } else {
    a = BasicAnimation::animationWithKeyPath(key);
    a->setTimingFunction(curveFor(c.options));
  }
  a->setDuration(c.duration);
  if (c.delay > 0) {
    a->setDelay(c.delay);
    // The layer already has its new value, so without this fill it would show the end state during
    // the delay and then jump back to start.
    a->setFillMode(FillMode::Backwards);
  }
  if (c.options & kAnimationOptionRepeat)
    a->setRepeatCount(std::numeric_limits<double>::infinity());
  if (c.options & kAnimationOptionAutoreverse)
    a->setAutoreverses(true);
  // Say an opacity is running from 0 to 1, stands at 0.5 and is now set to 0. With the option the
  // new animation starts at the visible 0.5, without it at the old value 1. If nothing is running
  // for the key, the old value is used either way.
  bool fromCurrent =
      (c.options & kAnimationOptionBeginFromCurrentState) && layer.animationForKey(key);
  a->setFromValue(fromCurrent ? layer.presentationValueForKey(key) : oldValue);
  // Read from the layer, so the layer must already hold the new value when it asks for the action.
  a->setToValue(layer.valueForKey(key));
  c.group->join(a);
  // Interaction is blocked unless the option allows it; hitTest finds this flag through
  // isInteractionBlockedByAnimation.
  a->setBlocksInteraction(!(c.options & kAnimationOptionAllowUserInteraction));
  return a;
}

void View::animateWithDuration(double duration,
                               std::function<void()> animations,
                               std::function<void(bool)> completion) {
  animateWithDuration(duration, 0, 0, std::move(animations), std::move(completion));
}

namespace {

// Runs the block with its changes joined to one completion group.
void runAnimationBlock(AnimationContext c,
                       const std::function<void()>& animations,
                       std::function<void(bool)> completion) {
  // Each block gets its own group, so a nested block's animations do not hold up the outer
  // completion.
  c.group = std::make_shared<CompletionGroup>(std::move(completion));
  contexts().push_back(c);
  if (animations)
    animations();
  contexts().pop_back();
  // Closed only after the block has run, when all its animations have joined; closing earlier
  // could complete the group too soon.
  c.group->close();
}

}  // namespace

void View::animateWithDuration(double duration,
                               double delay,
                               unsigned options,
                               std::function<void()> animations,
                               std::function<void(bool)> completion) {
  AnimationContext c;
  c.duration = duration;
  c.delay = delay;
  c.options = options;
  runAnimationBlock(c, animations, std::move(completion));
}

void View::animateWithDuration(double duration,
                               double delay,
                               double dampingRatio,
                               double velocity,
                               unsigned options,
                               std::function<void()> animations,
                               std::function<void(bool)> completion) {
  AnimationContext c;
  c.duration = duration;
  c.delay = delay;
  c.options = options;
  c.spring = true;
  c.damping = dampingRatio;
  c.velocity = velocity;
  runAnimationBlock(c, animations, std::move(completion));
}

void View::transitionWithView(const std::shared_ptr<View>& view,
                              double duration,
                              unsigned options,
                              std::function<void()> animations,
                              std::function<void(bool)> completion) {
  CompletionGroup group(std::move(completion));
  // The transition takes its picture of the old look before the changes.
  if (view && duration > 0 && g_animationsEnabled && g_withoutAnimation == 0 &&
      (options & (7u << 20)) != 0) {
    // Any nonzero value in bits 20 to 22 leads here, and all of them give the same transition.
    // kAnimationOptionTransitionNone is 0 there, so the changes are simply made.
    auto t = Transition::animation();
    t->setDuration(duration);
    group.join(t);
    view->layer()->addAnimation(t, "transition");
  }
  // The property changes jump to their end values, so that only the transition is seen. This also
  // ends running animations of the changed properties, through actionForLayer.
  performWithoutAnimation([&] {
    if (animations)
      animations();
  });
  group.close();
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
  ++g_withoutAnimation;
  if (changes)
    changes();
  --g_withoutAnimation;
}

bool View::areAnimationsEnabled() {
  return g_animationsEnabled;
}

void View::setAnimationsEnabled(bool enabled) {
  // A plain switch, not a count: the last call wins. Blocks still run while it is off, but their
  // changes apply at once.
  g_animationsEnabled = enabled;
}

bool View::isInAnimationBlock() {
  // The same conditions under which actionForLayer considers animating. It is also true in a block
  // of zero duration, where no animation results.
  return !contexts().empty() && g_animationsEnabled && g_withoutAnimation == 0;
}

}  // namespace platform::ui
