#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/graphics/context.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text.h"
#include "platform/ui/dirty_region.h"
#include "platform/ui/types.h"

namespace platform::ui {

class Animation;
class Layer;

// Who draws a layer's contents and picks its implicit animations (a view for its
// own layer).
class LayerDelegate {
 public:
  virtual ~LayerDelegate() = default;
  // Draws in the layer's bounds coordinates; false when nothing was drawn.
  virtual bool drawLayerInContext(Layer& layer, graphics::Context& ctx) { return false; }
  // False when drawLayerInContext is known to draw nothing: no bitmap is made for it.
  virtual bool drawsLayerContents(const Layer& layer) const { return true; }
  // The animation for a property change, or nullptr for none; `handled` false lets
  // the layer decide itself.
  virtual std::shared_ptr<Animation> actionForLayer(Layer& layer,
                                                    const std::string& key,
                                                    const AnimValue& oldValue,
                                                    bool& handled) {
    handled = false;
    return nullptr;
  }
  // Lays out the layer's sublayers (a view lays out its subviews here).
  virtual void layoutSublayersOfLayer(Layer& layer) {}
};

inline constexpr const char* kGravityResize = "resize";
inline constexpr const char* kGravityResizeAspect = "resizeAspect";
inline constexpr const char* kGravityResizeAspectFill = "resizeAspectFill";
inline constexpr const char* kGravityCenter = "center";
inline constexpr const char* kGravityTop = "top";
inline constexpr const char* kGravityBottom = "bottom";
inline constexpr const char* kGravityLeft = "left";
inline constexpr const char* kGravityRight = "right";
inline constexpr const char* kGravityTopLeft = "topLeft";
inline constexpr const char* kGravityTopRight = "topRight";
inline constexpr const char* kGravityBottomLeft = "bottomLeft";
inline constexpr const char* kGravityBottomRight = "bottomRight";

// Where an image of `imageSize` points goes in `bounds` for a contents gravity.
Rect rectForGravity(const std::string& gravity, Size imageSize, const Rect& bounds);

// A Core Animation layer: geometry, appearance, sublayers and animations. Property
// values are the model; what is on screen at a time is the presentation value
// (model with running animations applied).
class Layer : public Object {
 public:
  static std::shared_ptr<Layer> layer();
  Layer();
  ~Layer() override;

  // Geometry.
  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& r);
  Point position() const { return position_; }
  void setPosition(Point p);
  Point anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(Point p);
  AffineTransform transform() const { return transform_; }
  void setTransform(const AffineTransform& t);
  double zPosition() const { return zPosition_; }
  void setZPosition(double z);
  // Derived from bounds, position, anchor point and transform.
  Rect frame() const;
  void setFrame(const Rect& r);

  // Appearance.
  double opacity() const { return opacity_; }
  void setOpacity(double o);
  bool isHidden() const { return hidden_; }
  void setHidden(bool h);
  std::optional<Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> c);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w);
  Color borderColor() const { return borderColor_; }
  void setBorderColor(const Color& c);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool m);
  Color shadowColor() const { return shadowColor_; }
  void setShadowColor(const Color& c);
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double o);
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size s);
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double r);
  const std::optional<graphics::Path>& shadowPath() const { return shadowPath_; }
  void setShadowPath(std::optional<graphics::Path> p);
  std::shared_ptr<Layer> mask() const { return mask_; }
  void setMask(std::shared_ptr<Layer> mask);
  // What is drawn beneath the layer shows through its bounds blurred (box blur of
  // `blurRadius` points) and washed with `tint`, like the phone's blur effect.
  // Only what the same picture drew before the layer counts: under a faded or
  // masked ancestor that is the ancestor's own drawing.
  struct Backdrop {
    double blurRadius = 0;
    Color tint = Color::clearColor();
    bool operator==(const Backdrop&) const = default;
  };
  const std::optional<Backdrop>& backdrop() const { return backdrop_; }
  void setBackdrop(std::optional<Backdrop> b);
  // The layers with a backdrop in the tree of `root` (a renderer redraws all of
  // one when anything beneath it changed). Main thread only.
  static std::vector<Layer*> backdropLayersUnder(const Layer& root);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool o) { opaque_ = o; }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }

  // Contents: an image laid out by gravity, or what the delegate/drawInContext draws.
  std::shared_ptr<const Image> contents() const { return contents_; }
  void setContents(std::shared_ptr<const Image> image);
  double contentsScale() const { return contentsScale_; }
  void setContentsScale(double s);
  const std::string& contentsGravity() const { return contentsGravity_; }
  void setContentsGravity(std::string g);
  virtual void setNeedsDisplay();
  // Only the rectangle (bounds coordinates) changed; the whole layer redraws
  // unless the layer keeps its drawing in parts.
  virtual void setNeedsDisplayInRect(const Rect& rect);
  bool needsDisplay() const { return needsDisplay_; }
  // The largest side of a drawn bitmap, in pixels. A layer drawn larger is
  // clipped to it from its bounds' origin (logged once per layer): a tiled layer
  // is the way to draw more.
  static constexpr int kMaxBitmapSide = 16383;
  // Where drawn contents cover only part of the bounds (clipped, see above);
  // null when they cover all of it.
  Rect clippedContentsRect() const { return clippedContents_; }
  void displayIfNeeded();
  // Draws the layer's own contents in bounds coordinates; false when it draws nothing.
  virtual bool drawInContext(graphics::Context& ctx);
  // Area its drawing may cover, in its own coordinates (bounds unless it draws outside).
  virtual Rect drawingBounds() const { return bounds_; }
  virtual void setDelegate(LayerDelegate* d) { delegate_ = d; }
  LayerDelegate* delegate() const { return delegate_; }

  // Layout: layoutSublayers runs in the layout pass at the end of the run-loop turn
  // after setNeedsLayout, or now from layoutIfNeeded; sublayers follow, parents first.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // True while its own layoutSublayers runs.
  bool isLayingOut() const { return inLayout_; }
  void layoutIfNeeded();
  // The default asks the delegate.
  virtual void layoutSublayers();

  // The tree.
  Layer* superlayer() const { return superlayer_; }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  void addSublayer(std::shared_ptr<Layer> layer);
  void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
  void insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
  void insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
  void removeFromSuperlayer();
  Layer* rootLayer();

  // Points between layers (nullptr: the root layer's space).
  Point convertPointToLayer(Point p, const Layer* layer) const;
  Point convertPointFromLayer(Point p, const Layer* layer) const;
  Rect convertRectToLayer(const Rect& r, const Layer* layer) const;
  Rect convertRectFromLayer(const Rect& r, const Layer* layer) const;
  // This layer's space to its superlayer's (model or presentation values).
  AffineTransform transformToSuperlayer(bool presentation = false) const;
  // What motion effects add to the presented position (the model stays where it is).
  Point motionOffset() const { return motionOffset_; }
  void setMotionOffset(Point offset);
  bool containsPoint(Point p) const { return bounds_.contains(p); }
  // The deepest visible layer containing the point (superlayer coordinates).
  Layer* hitTest(Point p);

  // Key-value access to animatable properties ("opacity", "position.x",
  // "bounds.size", "transform.scale", ... and custom keys).
  virtual AnimValue valueForKey(const std::string& key) const;
  virtual void setValueForKey(const std::string& key, const AnimValue& value);
  // The value on screen now: the model value with running animations applied.
  AnimValue presentationValueForKey(const std::string& key) const;
  template <typename T>
  T presented(const std::string& key, T model) const {
    if (animations_.empty())
      return model;
    return valueOr<T>(presentationValueForKey(key), model);
  }

  // Animations, by key (an empty key gets a unique one). Adding under a key that is
  // in use stops the old animation (finished false).
  void addAnimation(std::shared_ptr<Animation> animation, std::string key = {});
  void removeAnimationForKey(const std::string& key);
  void removeAllAnimations();
  std::shared_ptr<Animation> animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  bool hasAnimations() const { return !animations_.empty(); }

  // The action for a property change: the delegate's, else for a layer in a tree
  // the implicit animation of an animatable property, with the duration and
  // timing of the current transaction (the run-loop turn's when none is open),
  // unless actions are disabled; nullptr for none.
  virtual std::shared_ptr<Animation> actionForKey(const std::string& key,
                                                  const AnimValue& oldValue);

  // Areas of the root layer's space that changed since they were last taken. Changes
  // anywhere in the tree collect at its root.
  DirtyRegion takeDirtyRegion();
  // The box around them (null when none).
  Rect takeDirtyRect();
  // Box of the layer and its sublayers (shadows included) in the root's space.
  Rect subtreeBoundsInRoot(bool presentation = true) const;
  // The same in the layer's own coordinates.
  Rect subtreeBounds(bool presentation = true) const;
  void invalidate();  // marks the subtree's area dirty
  // Told of every layer that marks an area dirty (diagnostics: what keeps the screen
  // redrawing); nullptr for none. Main thread.
  static void setDirtyObserver(void (*observer)(Layer& layer));

  // Internal: the animation engine steps finished animations.
  void stepAnimations(double now, bool final);
  struct AnimationEntry {
    std::string key;
    std::shared_ptr<Animation> animation;
    bool stopped = false;
    // Added in this run-loop turn: it begins when the turn's transaction commits.
    bool pending = false;
  };
  // Internal: the turn's transaction commits; pending animations begin at `now`.
  void beginPendingAnimations(double now);
  // The time at which an entry's timing is read: a pending one is at its start.
  static double timingTime(const AnimationEntry& entry, double now);
  const std::vector<AnimationEntry>& animationEntries() const { return animations_; }

 protected:
  // Called around a property change; runs the action.
  void willChange(const std::string& key);
  void didChange(const std::string& key, const AnimValue& oldValue);
  void markDirty(const Rect& rootRect);
  // Sets a property through willChange/didChange when it differs.
  template <typename T>
  void change(const char* key, T& field, const T& value) {
    if (field == value)
      return;
    AnimValue old = asAnimValue(field);
    willChange(key);
    field = value;
    didChange(key, old);
  }
  template <typename T>
  static AnimValue asAnimValue(const T& v) {
    if constexpr (std::is_same_v<T, bool>)
      return AnimValue(v ? 1.0 : 0.0);
    else if constexpr (std::is_same_v<T, std::optional<Color>>)
      return AnimValue(v.value_or(Color::clearColor()));
    else if constexpr (std::is_constructible_v<AnimValue, T>)
      return AnimValue(v);
    else
      return AnimValue();
  }

 private:
  void attach(std::shared_ptr<Layer> layer, size_t index);
  void stopAnimation(size_t index, bool finished);
  void markAncestorsForLayout();

  Rect bounds_;
  Point position_;
  Point motionOffset_;
  Point anchorPoint_{0.5, 0.5};
  AffineTransform transform_;
  double zPosition_ = 0;
  double opacity_ = 1;
  bool hidden_ = false;
  std::optional<Color> backgroundColor_;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::blackColor();
  bool masksToBounds_ = false;
  Color shadowColor_ = Color::blackColor();
  double shadowOpacity_ = 0;
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  std::optional<graphics::Path> shadowPath_;
  std::shared_ptr<Layer> mask_;
  std::optional<Backdrop> backdrop_;
  bool opaque_ = false;
  std::string name_;
  std::shared_ptr<const Image> contents_;
  Rect clippedContents_ = Rect::null();
  bool loggedOversize_ = false;
  double contentsScale_ = 1;
  std::string contentsGravity_ = kGravityResize;
  bool needsDisplay_ = false;
  LayerDelegate* delegate_ = nullptr;
  Layer* superlayer_ = nullptr;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::map<std::string, AnimValue> custom_;
  std::vector<AnimationEntry> animations_;
  DirtyRegion dirty_;
  Rect changeBefore_ = Rect::null();
  int changeDepth_ = 0;
  std::uint64_t nextKey_ = 0;
  bool needsLayout_ = true;
  bool subtreeNeedsLayout_ = false;  // a sublayer somewhere below needs layout
  bool inLayout_ = false;
};

// A layer that draws a path: fill and stroke, even-odd rule, stroke start and end.
class ShapeLayer : public Layer {
 public:
  static std::shared_ptr<ShapeLayer> layer();

  const std::optional<graphics::Path>& path() const { return path_; }
  void setPath(std::optional<graphics::Path> p);
  std::optional<Color> fillColor() const { return fillColor_; }  // nullopt: no fill
  void setFillColor(std::optional<Color> c);
  std::optional<Color> strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<Color> c);
  graphics::FillRule fillRule() const { return fillRule_; }
  void setFillRule(graphics::FillRule r);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w);
  graphics::LineCap lineCap() const { return lineCap_; }
  void setLineCap(graphics::LineCap c);
  graphics::LineJoin lineJoin() const { return lineJoin_; }
  void setLineJoin(graphics::LineJoin j);
  std::vector<double> lineDashPattern() const { return dashes_; }
  void setLineDashPattern(std::vector<double> d);
  double strokeStart() const { return strokeStart_; }
  void setStrokeStart(double s);
  double strokeEnd() const { return strokeEnd_; }
  void setStrokeEnd(double e);

  bool drawInContext(graphics::Context& ctx) override;
  Rect drawingBounds() const override;
  AnimValue valueForKey(const std::string& key) const override;
  void setValueForKey(const std::string& key, const AnimValue& value) override;

 private:
  std::optional<graphics::Path> path_;
  std::optional<Color> fillColor_ = Color::blackColor();
  std::optional<Color> strokeColor_;
  graphics::FillRule fillRule_ = graphics::FillRule::NonZero;
  double lineWidth_ = 1;
  graphics::LineCap lineCap_ = graphics::LineCap::Butt;
  graphics::LineJoin lineJoin_ = graphics::LineJoin::Miter;
  std::vector<double> dashes_;
  double strokeStart_ = 0;
  double strokeEnd_ = 1;
};

// The part of a path between two fractions of its length (curves flattened).
graphics::Path trimPath(const graphics::Path& path, double start, double end);

// A layer that draws a string.
class TextLayer : public Layer {
 public:
  static std::shared_ptr<TextLayer> layer();

  const std::string& string() const { return string_; }
  void setString(std::string s);
  graphics::Font font() const { return font_; }
  void setFont(const graphics::Font& f);
  double fontSize() const { return font_.pointSize(); }
  void setFontSize(double s);
  Color foregroundColor() const { return foregroundColor_; }
  void setForegroundColor(const Color& c);
  graphics::TextAlignment alignmentMode() const { return alignment_; }
  void setAlignmentMode(graphics::TextAlignment a);
  bool isWrapped() const { return wrapped_; }
  void setWrapped(bool w);
  bool drawInContext(graphics::Context& ctx) override;

 private:
  std::string string_;
  graphics::Font font_ = graphics::Font::systemFontOfSize(36);
  Color foregroundColor_ = Color::whiteColor();
  graphics::TextAlignment alignment_ = graphics::TextAlignment::Natural;
  bool wrapped_ = false;
};

// A layer filled with an axial gradient between two unit points of its bounds.
class GradientLayer : public Layer {
 public:
  static std::shared_ptr<GradientLayer> layer();

  const std::vector<Color>& colors() const { return colors_; }
  void setColors(std::vector<Color> c);
  const std::vector<double>& locations() const { return locations_; }
  void setLocations(std::vector<double> l);
  Point startPoint() const { return startPoint_; }
  void setStartPoint(Point p);
  Point endPoint() const { return endPoint_; }
  void setEndPoint(Point p);
  bool drawInContext(graphics::Context& ctx) override;

 private:
  std::vector<Color> colors_;
  std::vector<double> locations_;
  Point startPoint_{0.5, 0};
  Point endPoint_{0.5, 1};
};

}  // namespace platform::ui
