/*
 * Translates touch recognizer states into the numbered phases of the map's step callbacks. The
 * constructor builds five recognizers, whose handlers share one Steps object through weak
 * pointers, and adds them to the view. Pan, pinch and turn report a running total since the
 * gesture began, not a difference from the last call. A delegate lets pinch and turn run side by
 * side, while a single tap has to wait for the double tap to fail.
 */
#include "platform/maps/map_gesture_recognizers.h"

#include <cmath>

#include "platform/maps/detail/map_view_parts.h"
#include "platform/ui/gesture_recognizer.h"

namespace platform::maps {

namespace {

// Two fingers turning: the angle between them since they came down.
class RotationRecognizer : public ui::GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  double rotation() const { return rotation_; }

  void touchesBegan(const ui::TouchSet& touches, const ui::Event& e) override {
    GestureRecognizer::touchesBegan(touches, e);
    // A third finger does not take the starting angle again, so a turn under way keeps its zero.
    if (numberOfTouches() == 2)
      start_ = angle();
  }
  void touchesMoved(const ui::TouchSet& touches, const ui::Event& e) override {
    GestureRecognizer::touchesMoved(touches, e);
    if (numberOfTouches() < 2)
      return;
    // The remainder lies within half a turn either way, so crossing the seam of atan2 makes no
    // jump: from 3.1 to -3.1 the raw difference is -6.2, which becomes about 0.08.
    rotation_ = std::remainder(angle() - start_, 2 * kMapPi);
    if (state() == ui::GestureRecognizerState::Possible) {
      // A turn has to pass 0.1 radians, nearly 6 degrees, before it begins, so a plain pinch does
      // not twist the map. The angle is not zeroed then, so the first report already holds it.
      if (std::abs(rotation_) > 0.1)
        setState(ui::GestureRecognizerState::Began);
    } else if (isActive()) {
      setState(ui::GestureRecognizerState::Changed);
    }
  }
  void touchesEnded(const ui::TouchSet& touches, const ui::Event& e) override {
    GestureRecognizer::touchesEnded(touches, e);
    // An active turn ends as soon as a finger lifts. One that never began stays Possible until the
    // last finger is up and then fails.
    if (isActive())
      setState(ui::GestureRecognizerState::Ended);
    else if (state() == ui::GestureRecognizerState::Possible && allTouchesUp())
      setState(ui::GestureRecognizerState::Failed);
  }
  void touchesCancelled(const ui::TouchSet& touches, const ui::Event& e) override {
    GestureRecognizer::touchesCancelled(touches, e);
    setState(isActive() ? ui::GestureRecognizerState::Cancelled
                        : ui::GestureRecognizerState::Failed);
  }
  void reset() override {
    GestureRecognizer::reset();
    rotation_ = start_ = 0;
  }

 private:
  double angle() const {
    Point a = locationOfTouch(0, nullptr), b = locationOfTouch(1, nullptr);
    return std::atan2(b.y - a.y, b.x - a.x);
  }
  double start_ = 0;
  double rotation_ = 0;
};

// Pinching and turning go together.
class TogetherDelegate : public ui::GestureRecognizerDelegate {
 public:
  bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& a,
                                                      ui::GestureRecognizer& b) override {
    auto twoFinger = [](ui::GestureRecognizer& g) {
      return dynamic_cast<ui::PinchGestureRecognizer*>(&g) || dynamic_cast<RotationRecognizer*>(&g);
    };
    // Both have to be two-finger recognizers; any other pair gets false here.
    return twoFinger(a) && twoFinger(b);
  }
};

}  // namespace

MapGestureRecognizers::MapGestureRecognizers(ui::View& view, Steps steps)
    : steps_(std::make_shared<Steps>(std::move(steps))) {
  // A touch under way may outlive the map: its steps then go nowhere.
  std::weak_ptr<Steps> weak = steps_;
  ui::View* in = &view;
  using ui::GestureRecognizer;
  using ui::GestureRecognizerState;
  // Whatever is neither Began nor Changed counts as the end, so a cancelled gesture closes its
  // step just as a finished one does.
  auto phase = [](GestureRecognizerState s) {
    switch (s) {
      case GestureRecognizerState::Began:
        return 0;
      case GestureRecognizerState::Changed:
        return 1;
      default:
        return 2;
    }
  };
  auto pan = std::make_shared<ui::PanGestureRecognizer>([weak, in, phase](GestureRecognizer& g) {
    auto step = weak.lock();
    if (!step)
      return;
    auto& p = static_cast<ui::PanGestureRecognizer&>(g);
    int ph = phase(p.state());
    // Began makes two calls: phase 0 with no movement, to mark the start, then phase 1 with the
    // distance the finger had already covered before the pan was recognized. Pinch and turn below
    // do the same, with 1 and 0 as their neutral values.
    if (ph == 0)
      step->pan(0, {});
    step->pan(ph == 0 ? 1 : ph, p.translationInView(in));
  });
  auto pinch = std::make_shared<ui::PinchGestureRecognizer>([weak, phase](GestureRecognizer& g) {
    auto step = weak.lock();
    if (!step)
      return;
    auto& p = static_cast<ui::PinchGestureRecognizer&>(g);
    int ph = phase(p.state());
    if (ph == 0)
      step->pinch(0, 1);
    step->pinch(ph == 0 ? 1 : ph, p.scale());
  });
  auto doubleTap = std::make_shared<ui::TapGestureRecognizer>([weak, in](GestureRecognizer& g) {
    auto step = weak.lock();
    if (!step)
      return;
    if (g.state() == ui::GestureRecognizerState::Ended)
      step->doubleTap(g.locationInView(in));
  });
  doubleTap->setNumberOfTapsRequired(2);
  auto tap = std::make_shared<ui::TapGestureRecognizer>([weak, in](GestureRecognizer& g) {
    auto step = weak.lock();
    if (!step)
      return;
    if (g.state() == ui::GestureRecognizerState::Ended)
      step->tap(g.locationInView(in));
  });
  // Without this the first tap of a double tap would also select.
  tap->requireGestureRecognizerToFail(doubleTap);
  // With a second finger the touches belong to pinch and turn.
  pan->setMaximumNumberOfTouches(1);
  auto rotation = std::make_shared<RotationRecognizer>([weak, phase](GestureRecognizer& g) {
    auto step = weak.lock();
    if (!step)
      return;
    auto& r = static_cast<RotationRecognizer&>(g);
    int ph = phase(r.state());
    if (ph == 0)
      step->rotate(0, 0);
    step->rotate(ph == 0 ? 1 : ph, r.rotation());
  });
  together_ = std::make_shared<TogetherDelegate>();
  pinch->setDelegate(together_);
  rotation->setDelegate(together_);
  for (std::shared_ptr<GestureRecognizer> g :
       {std::shared_ptr<GestureRecognizer>(pan), std::shared_ptr<GestureRecognizer>(pinch),
        std::shared_ptr<GestureRecognizer>(rotation), std::shared_ptr<GestureRecognizer>(doubleTap),
        std::shared_ptr<GestureRecognizer>(tap)})
    view.addGestureRecognizer(g);
}

}  // namespace platform::maps
