#pragma once

#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class ViewController;

inline constexpr double kWindowLevelNormal = 0;
inline constexpr double kWindowLevelStatusBar = 1000;
inline constexpr double kWindowLevelAlert = 2000;

// The root of a view tree on the screen: level, key status, root view controller
// and touch delivery (hit testing, gesture recognizers, then the views).
class Window : public View {
 public:
  Window();  // the screen's bounds
  explicit Window(const Rect& frame);
  ~Window() override;

  double windowLevel() const { return level_; }
  void setWindowLevel(double level) { level_ = level; }
  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  // Installs the controller's view filling the window; a visible window runs the
  // appearance callbacks of the old and the new root.
  void setRootViewController(std::shared_ptr<ViewController> controller);

  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  virtual void becomeKeyWindow() {}
  virtual void resignKeyWindow() {}
  // Shown windows (not hidden) from the lowest level up.
  static std::vector<Window*> windows();
  static Window* keyWindow();
  // The window a touch at the screen point lands in: the topmost shown one whose views take it
  // (a system alert's window over the app's), else the key window.
  static Window* windowForTouchAt(Point p);
  // Lays out every window whose views asked for it.
  static void layoutAllWindows();

  // Touch input in window coordinates; touches move through hit testing,
  // gesture recognizers and the views.
  void sendTouches(const TouchSet& touches, TouchPhase phase);
  const TouchSet& activeTouches() const { return active_; }

  Responder* nextResponder() const override { return nullptr; }
  // A touch on no view of the window still lands in it.
  bool takesTouches() const override { return true; }
  void didAppearAsRoot();

 private:
  void visibilityChanged(bool visible);
  // A view whose touches wait (see View::delayForContentTouches) gets touchesBegan later.
  void holdTouchBegan(const TouchPtr& touch, double delay);
  void beginHeldTouch(const TouchPtr& touch, const Event& event);
  double level_ = kWindowLevelNormal;
  std::shared_ptr<ViewController> root_;
  TouchSet active_;
  Point lastTapPoint_;
  double lastTapTime_ = -1;
  int lastTapCount_ = 0;
  bool rootAppeared_ = false;
};

// Synthetic touch sequences for tests and for the desktop host: fingers go down,
// move and lift at window points; between steps a virtual clock is advanced.
class TouchSynthesizer {
 public:
  explicit TouchSynthesizer(Window& window) : window_(window) {}
  TouchPtr down(Point p);
  TouchSet down(const std::vector<Point>& points);
  void move(const TouchPtr& t, Point p);
  void move(const TouchSet& touches, const std::vector<Point>& points);
  void up(const TouchPtr& t);
  void up(const TouchSet& touches);
  void cancel(const TouchPtr& t);
  // Down and up at one point.
  void tap(Point p);
  // Down at `from`, `steps` moves to `to` spread over `seconds`, up.
  void drag(Point from, Point to, int steps = 10, double seconds = 0.2);
  // Time passes (advances the virtual clock when one is installed).
  static void wait(double seconds);

 private:
  Window& window_;
};

}  // namespace platform::ui
