#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/layer.h"
#include "platform/ui/responder.h"

namespace platform::ui {

class GestureRecognizer;
class MotionEffect;
class ViewController;
class Window;

enum AutoresizingMask : unsigned {
  kAutoresizingNone = 0,
  kAutoresizingFlexibleLeftMargin = 1 << 0,
  kAutoresizingFlexibleWidth = 1 << 1,
  kAutoresizingFlexibleRightMargin = 1 << 2,
  kAutoresizingFlexibleTopMargin = 1 << 3,
  kAutoresizingFlexibleHeight = 1 << 4,
  kAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Redraw,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

// Options of block animations, with the phone's bit values.
enum AnimationOptions : unsigned {
  kAnimationOptionLayoutSubviews = 1 << 0,
  kAnimationOptionAllowUserInteraction = 1 << 1,
  kAnimationOptionBeginFromCurrentState = 1 << 2,
  kAnimationOptionRepeat = 1 << 3,
  kAnimationOptionAutoreverse = 1 << 4,
  kAnimationOptionOverrideInheritedDuration = 1 << 5,
  kAnimationOptionOverrideInheritedCurve = 1 << 6,
  kAnimationOptionAllowAnimatedContent = 1 << 7,
  kAnimationOptionShowHideTransitionViews = 1 << 8,
  kAnimationOptionCurveEaseInOut = 0 << 16,
  kAnimationOptionCurveEaseIn = 1 << 16,
  kAnimationOptionCurveEaseOut = 2 << 16,
  kAnimationOptionCurveLinear = 3 << 16,
  kAnimationOptionTransitionNone = 0 << 20,
  kAnimationOptionTransitionCrossDissolve = 5 << 20,
};

inline constexpr double kViewNoIntrinsicMetric = -1;

// A rectangle on screen backed by a layer: geometry, appearance, subviews in
// order, layout, drawing, hit testing and block animations.
class View : public Responder, public LayerDelegate {
 public:
  View();
  explicit View(const Rect& frame);
  // A view over a layer of another kind (a shape or gradient layer).
  View(const Rect& frame, std::shared_ptr<Layer> layer);
  ~View() override;

  const std::shared_ptr<Layer>& layer() const { return layer_; }

  // Geometry (the frame is in the superview's coordinates).
  Rect frame() const { return layer_->frame(); }
  void setFrame(const Rect& r);
  Rect bounds() const { return layer_->bounds(); }
  void setBounds(const Rect& r);
  Point center() const { return layer_->position(); }
  void setCenter(Point p);
  AffineTransform transform() const { return layer_->transform(); }
  void setTransform(const AffineTransform& t);

  // Appearance.
  double alpha() const { return layer_->opacity(); }
  void setAlpha(double a);
  bool isHidden() const { return layer_->isHidden(); }
  void setHidden(bool h);
  bool isOpaque() const { return layer_->isOpaque(); }
  void setOpaque(bool o) { layer_->setOpaque(o); }
  std::optional<Color> backgroundColor() const { return layer_->backgroundColor(); }
  void setBackgroundColor(std::optional<Color> c);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool c) { layer_->setMasksToBounds(c); }
  // Inherited from the superview when not set; the default is the phone's blue.
  Color tintColor() const;
  void setTintColor(std::optional<Color> c);
  virtual void tintColorDidChange() {}
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode m);
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool e) { userInteractionEnabled_ = e; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool e) { multipleTouchEnabled_ = e; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool e) { exclusiveTouch_ = e; }
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned m) { autoresizingMask_ = m; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool t) { translatesMask_ = t; }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string s) { accessibilityIdentifier_ = std::move(s); }
  // What a screen reader says for the view (and what window tests find it by); empty for its
  // own title or text.
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string s) { accessibilityLabel_ = std::move(s); }

  // The tree.
  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  Window* window() const;
  void addSubview(std::shared_ptr<View> view);
  void insertSubviewAtIndex(std::shared_ptr<View> view, size_t index);
  void insertSubviewAboveSubview(std::shared_ptr<View> view, const View* sibling);
  void insertSubviewBelowSubview(std::shared_ptr<View> view, const View* sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  void exchangeSubviewAtIndex(size_t a, size_t b);
  bool isDescendantOfView(const View* view) const;
  // This view or the first descendant (depth first) with the tag.
  View* viewWithTag(int tag);
  std::shared_ptr<View> sharedView() { return sharedAs<View>(); }

  // Hooks of the tree.
  virtual void willMoveToSuperview(View* newSuperview) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* newWindow) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* subview) {}
  virtual void willRemoveSubview(View* subview) {}

  // Layout: layoutSubviews runs in the next layout pass after setNeedsLayout, or
  // now from layoutIfNeeded. Auto Layout attaches here. The layer drives it:
  // layoutSublayersOfLayer of the view's layer runs the controller's hooks, the
  // layout engine and layoutSubviews.
  virtual void layoutSubviews();
  void setNeedsLayout();
  bool needsLayout() const { return layer_->needsLayout(); }
  void layoutIfNeeded();
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();
  virtual Size intrinsicContentSize() const;
  void invalidateIntrinsicContentSize();
  // A subview's intrinsic size changed (a view whose own size follows it passes it on).
  virtual void subviewIntrinsicContentSizeDidChange(View& subview) {}
  // Called when intrinsic size changed; the layout engine installs one.
  static void setIntrinsicSizeObserver(std::function<void(View&)> observer);
  // Runs in layoutIfNeeded before layoutSubviews; the layout engine installs one
  // to write solved frames into the subviews.
  static void setLayoutEngineHook(std::function<void(View&)> hook);

  // Drawing: a subclass overrides drawRect to draw its contents in its own
  // coordinates; the result is kept until setNeedsDisplay.
  virtual void drawRect(const Rect& rect);
  void setNeedsDisplay();
  void setNeedsDisplayInRect(const Rect& r);

  // Coordinates (nullptr: the window's, or the root of a tree without window).
  Point convertPointToView(Point p, const View* view) const;
  Point convertPointFromView(Point p, const View* view) const;
  Rect convertRectToView(const Rect& r, const View* view) const;
  Rect convertRectFromView(const Rect& r, const View* view) const;

  // Hit testing (point in this view's coordinates): hidden, nearly transparent
  // and non-interactive views are skipped, subviews front to back; a point on none of
  // the subviews is this view's when it takes touches itself.
  virtual View* hitTest(Point p, const Event* event);
  virtual bool pointInside(Point p, const Event* event) const;
  // Whether touches that land on the view itself stop here: a view with a touch handler (a
  // gesture recognizer, touch methods of its own or of its controller) or something drawn
  // behind its subviews (a background colour, layer contents) takes them; a clear container
  // without a handler lets them through to what lies under it.
  virtual bool takesTouches() const;

  // The mouse wheel turned over the view by (dx, dy) points (positive dy asks for what lies
  // further down) at `location` (this view's coordinates); true when the view took it. The
  // desktop offers it to the view under the pointer and then up the superviews.
  virtual bool scrollWheel(Point location, double dx, double dy) { return false; }

  // Snapshot of the hierarchy (after layout) at a scale (0: the screen's).
  std::shared_ptr<Image> snapshotImage(double scale = 0);

  // Gesture recognizers attached to this view.
  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return recognizers_;
  }
  // A recognizer on this view may start; false keeps it from beginning.
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) { return true; }
  // Seconds a touch that begins in one of this view's descendants waits before
  // the descendant sees it (0: at once). A touch whose view stopped receiving it
  // meanwhile (a recognizer took it) never reaches the view.
  virtual double delayForContentTouches() const { return 0; }

  // Motion effects: with a tilt set (MotionEffect::setViewerOffset) the view shows moved by
  // what its effects ask for "center.x" and "center.y"; its frame stays. Adding an effect
  // the view has, or removing one it lacks, does nothing.
  void addMotionEffect(std::shared_ptr<MotionEffect> effect);
  void removeMotionEffect(const std::shared_ptr<MotionEffect>& effect);
  std::vector<std::shared_ptr<MotionEffect>> motionEffects() const;

  // The controller whose view this is (set by the controller).
  ViewController* viewController() const { return controller_; }
  void setViewController(ViewController* c) { controller_ = c; }
  Responder* nextResponder() const override;

  // Block animations: property changes inside `animations` animate over the
  // duration on the run loop's clock; completion gets finished false when one
  // of them was interrupted (replaced or removed) before its end.
  static void animateWithDuration(double duration,
                                  std::function<void()> animations,
                                  std::function<void(bool)> completion = {});
  static void animateWithDuration(double duration,
                                  double delay,
                                  unsigned options,
                                  std::function<void()> animations,
                                  std::function<void(bool)> completion = {});
  // The spring form: damping ratio 0..1, initial velocity.
  static void animateWithDuration(double duration,
                                  double delay,
                                  double dampingRatio,
                                  double velocity,
                                  unsigned options,
                                  std::function<void()> animations,
                                  std::function<void(bool)> completion = {});
  // Changes made in `animations` appear through a transition of the view
  // (cross-dissolve: a fade of the whole view).
  static void transitionWithView(const std::shared_ptr<View>& view,
                                 double duration,
                                 unsigned options,
                                 std::function<void()> animations,
                                 std::function<void(bool)> completion = {});
  static void performWithoutAnimation(const std::function<void()>& changes);
  static bool areAnimationsEnabled();
  static void setAnimationsEnabled(bool enabled);
  static bool isInAnimationBlock();
  // True while a block animation that does not allow interaction moves the view.
  bool isInteractionBlockedByAnimation() const;

  // Hooks of the layout pass (the window runs them).
  static void scheduleLayoutPass();

  // LayerDelegate.
  bool drawLayerInContext(Layer& layer, graphics::Context& ctx) override;
  bool drawsLayerContents(const Layer& layer) const override;
  std::shared_ptr<Animation> actionForLayer(Layer& layer,
                                            const std::string& key,
                                            const AnimValue& oldValue,
                                            bool& handled) override;
  // Subclasses that override it call this first.
  void layoutSublayersOfLayer(Layer& layer) override;

 protected:
  void resizeSubviews(Size oldSize);
  void notifyTint();
  void setWindowHooks(Window* oldWindow, Window* newWindow, bool did);

 private:
  void attachSubview(std::shared_ptr<View> view, size_t index);
  void syncLayerOrder();

  std::shared_ptr<Layer> layer_;
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  ViewController* controller_ = nullptr;
  std::optional<Color> tintColor_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  int tag_ = 0;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  bool exclusiveTouch_ = false;
  unsigned autoresizingMask_ = kAutoresizingNone;
  bool autoresizesSubviews_ = true;
  bool translatesMask_ = true;
  std::string accessibilityIdentifier_;
  std::string accessibilityLabel_;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace platform::ui
