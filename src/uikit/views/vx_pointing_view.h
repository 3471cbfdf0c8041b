#pragma once

#include <memory>

#include "platform/graphics/path.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"

// A view that grows a triangular pointer out of one of its edges, in its own
// background colour. The pointer lies outside the bounds: the view must not clip.
class VXPointingView : public platform::ui::View {
 public:
  enum Direction : long { Down = 0, Up = 1, Left = 2, Right = 3 };

  explicit VXPointingView(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXPointingView"; }
  void awakeFromNib();

  const std::shared_ptr<platform::ui::ShapeLayer>& pointingLayer() const { return pointingLayer_; }
  // Any value outside 0...3 points down.
  long pointingDirection() const { return direction_; }
  void setPointingDirection(long d) { direction_ = d; }
  float pointerHeight() const { return pointerHeight_; }
  void setPointerHeight(float h) { pointerHeight_ = h; }
  bool isShowingPointer() const { return showing_; }

  void showPointerWithDuration(double seconds);
  void hidePointerWithDuration(double seconds);
  // Sets the start path, then animates "path" to the end and "fillColor" to the
  // view's background colour; both keep their end state.
  void animateFromPath(const platform::graphics::Path& from,
                       const platform::graphics::Path& to,
                       double seconds);

  // The closed triangle A, B, C in the view's coordinates.
  platform::graphics::Path newPathWithPointsA(platform::graphics::Point a,
                                              platform::graphics::Point b,
                                              platform::graphics::Point c) const;
  platform::graphics::Path newPathDownClosed() const;
  platform::graphics::Path newPathDownOpen() const;
  platform::graphics::Path newPathUpClosed() const;
  platform::graphics::Path newPathUpOpen() const;
  platform::graphics::Path newPathLeftClosed() const;
  platform::graphics::Path newPathLeftOpen() const;
  platform::graphics::Path newPathRightClosed() const;
  platform::graphics::Path newPathRightOpen() const;

 private:
  void setup();
  platform::graphics::Path pathFor(bool open) const;

  std::shared_ptr<platform::ui::ShapeLayer> pointingLayer_;
  long direction_ = Down;
  float pointerHeight_ = 0;
  bool showing_ = false;
};
