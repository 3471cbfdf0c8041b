#include "platform/maps/map_view.h"

// The map view's gestures: pan, pinch, turn, double tap to zoom in, tap to select.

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
    if (numberOfTouches() == 2)
      start_ = angle();
  }
  void touchesMoved(const ui::TouchSet& touches, const ui::Event& e) override {
    GestureRecognizer::touchesMoved(touches, e);
    if (numberOfTouches() < 2)
      return;
    rotation_ = std::remainder(angle() - start_, 2 * kMapPi);
    if (state() == ui::GestureRecognizerState::Possible) {
      if (std::abs(rotation_) > 0.1)
        setState(ui::GestureRecognizerState::Began);
    } else if (isActive()) {
      setState(ui::GestureRecognizerState::Changed);
    }
  }
  void touchesEnded(const ui::TouchSet& touches, const ui::Event& e) override {
    GestureRecognizer::touchesEnded(touches, e);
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
    return twoFinger(a) && twoFinger(b);
  }
};

}  // namespace

// Gestures.

void MapView::installGestures() {
  using ui::GestureRecognizer;
  using ui::GestureRecognizerState;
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
  std::weak_ptr<int> alive = alive_;
  auto pan = std::make_shared<ui::PanGestureRecognizer>([this, alive, phase](GestureRecognizer& g) {
    if (alive.expired())
      return;
    auto& p = static_cast<ui::PanGestureRecognizer&>(g);
    int ph = phase(p.state());
    if (ph == 0)
      panGesture(0, {});
    panGesture(ph == 0 ? 1 : ph, p.translationInView(this));
  });
  auto pinch =
      std::make_shared<ui::PinchGestureRecognizer>([this, alive, phase](GestureRecognizer& g) {
        if (alive.expired())
          return;
        auto& p = static_cast<ui::PinchGestureRecognizer&>(g);
        int ph = phase(p.state());
        if (ph == 0)
          pinchGesture(0, 1);
        pinchGesture(ph == 0 ? 1 : ph, p.scale());
      });
  auto doubleTap = std::make_shared<ui::TapGestureRecognizer>([this, alive](GestureRecognizer& g) {
    if (!alive.expired() && g.state() == ui::GestureRecognizerState::Ended)
      doubleTapAt(g.locationInView(this));
  });
  doubleTap->setNumberOfTapsRequired(2);
  auto tap = std::make_shared<ui::TapGestureRecognizer>([this, alive](GestureRecognizer& g) {
    if (!alive.expired() && g.state() == ui::GestureRecognizerState::Ended)
      tapAt(g.locationInView(this));
  });
  tap->requireGestureRecognizerToFail(doubleTap);
  pan->setMaximumNumberOfTouches(1);
  auto rotation = std::make_shared<RotationRecognizer>([this, alive, phase](GestureRecognizer& g) {
    if (alive.expired())
      return;
    auto& r = static_cast<RotationRecognizer&>(g);
    int ph = phase(r.state());
    if (ph == 0)
      rotationGesture(0, 0);
    rotationGesture(ph == 0 ? 1 : ph, r.rotation());
  });
  gestureDelegate_ = std::make_shared<TogetherDelegate>();
  pinch->setDelegate(gestureDelegate_);
  rotation->setDelegate(gestureDelegate_);
  for (std::shared_ptr<GestureRecognizer> g :
       {std::shared_ptr<GestureRecognizer>(pan), std::shared_ptr<GestureRecognizer>(pinch),
        std::shared_ptr<GestureRecognizer>(rotation), std::shared_ptr<GestureRecognizer>(doubleTap),
        std::shared_ptr<GestureRecognizer>(tap)})
    addGestureRecognizer(g);
}

// A gesture reports will-change when it begins and did-change when it ends;
// each step moves the camera from where it began.
bool MapView::gestureStep(int phase, const std::function<void()>& move) {
  if (phase == 0) {
    animator_.finish(false);
    gesture_.begin(viewport_);
    reportWillChange(false);
    return true;
  }
  if (!gesture_.isUnderWay())
    return false;
  move();
  if (phase == 2) {
    gesture_.end();
    reportDidChange(false);
  }
  return true;
}

void MapView::panGesture(int phase, Point translation) {
  if (!scrollEnabled_)
    return;
  gestureStep(phase, [&] {
    if (auto to = gesture_.pan(translation, viewport_))
      applyCamera(to->center, to->zoom, to->heading);
  });
}

void MapView::pinchGesture(int phase, double scale) {
  if (!zoomEnabled_)
    return;
  gestureStep(phase, [&] {
    if (auto to = gesture_.pinch(scale, viewport_))
      applyCamera(to->center, to->zoom, to->heading);
  });
}

void MapView::rotationGesture(int phase, double radians) {
  if (!rotateEnabled_)
    return;
  gestureStep(phase, [&] {
    if (auto to = gesture_.rotate(radians, viewport_))
      applyCamera(to->center, to->zoom, to->heading);
  });
}

void MapView::doubleTapAt(Point point) {
  if (!zoomEnabled_)
    return;
  // One level in, keeping the tapped place under the finger.
  double zoom = MapViewport::clampZoom(viewport_.zoom() * 2);
  MapPoint tapped = mapPointForPoint(point);
  Point d =
      rotateByHeading({point.x - bounds().midX(), point.y - bounds().midY()}, viewport_.heading());
  changeCamera({tapped.x - d.x / zoom, tapped.y - d.y / zoom}, zoom, viewport_.heading(), true);
}

}  // namespace platform::maps
