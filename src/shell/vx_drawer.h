#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "src/shell/vx_shell_notifications.h"

// A main screen that keeps part of itself from starting the edge swipe.
class VXDrawerIgnoredAreaProtocol {
 public:
  virtual ~VXDrawerIgnoredAreaProtocol() = default;
  // In the drawer container view's coordinates.
  virtual platform::graphics::Rect ignoredArea() const = 0;
};

// A screen outside the app's screen base that answers whether the edge swipe may open the
// drawer over it.
class VXDrawerEnabledScreen {
 public:
  virtual ~VXDrawerEnabledScreen() = default;
  virtual bool isDrawerEnabled() const = 0;
};

class VXDrawer;

// The drawer container a controller sits in (its first ancestor that is one), or nullptr.
VXDrawer* VXDrawerOfViewController(const platform::ui::ViewController& controller);
// Whether the edge swipe may open the drawer over the controller.
bool VXViewControllerIsDrawerEnabled(const platform::ui::ViewController& controller);

// The window's root container: one main screen filling it and, over it, the menu panel that slides
// in from the left edge. Right of the panel a black layer darkens the main screen as the panel
// comes out. Main thread.
class VXDrawer : public platform::ui::ViewController,
                 public platform::ui::GestureRecognizerDelegate {
 public:
  enum Direction : unsigned { kDirectionLeft = 0, kDirectionRight = 1 };
  static constexpr double kEdgeStripWidth = 35;
  static constexpr double kMinimumReleaseVelocity = 300;
  static constexpr double kDefaultAnimationDuration = 0.3;

  VXDrawer();
  ~VXDrawer() override;
  std::string className() const override { return "VXDrawer"; }

  bool slidingEnabled() const { return slidingEnabled_; }
  void setSlidingEnabled(bool enabled);
  bool isOpen() const { return isOpen_; }
  double drawerViewWidth() const { return drawerViewWidth_; }
  void setDrawerViewWidth(double width) { drawerViewWidth_ = width; }
  double darkenViewAlpha() const { return darkenViewAlpha_; }
  void setDarkenViewAlpha(double alpha) { darkenViewAlpha_ = alpha; }

  std::shared_ptr<platform::ui::ViewController> drawerViewController() const {
    return drawerViewController_;
  }
  void setDrawerViewController(std::shared_ptr<platform::ui::ViewController> controller) {
    drawerViewController_ = std::move(controller);
  }
  std::shared_ptr<platform::ui::ViewController> mainViewController() const {
    return mainViewController_;
  }
  void setMainViewController(std::shared_ptr<platform::ui::ViewController> controller);
  void addMainViewControllerAsChildViewController();

  std::shared_ptr<const platform::graphics::Image> backgroundPatternImage() const {
    return backgroundPatternImage_;
  }
  void setBackgroundPatternImage(std::shared_ptr<const platform::graphics::Image> image);

  void setOpen(bool open, bool animated) { setOpen(open, animated, 0, {}); }
  void setOpen(bool open, bool animated, std::function<void(bool)> completion) {
    setOpen(open, animated, 0, std::move(completion));
  }
  void setOpenWithVelocity(bool open, double velocity) { setOpen(open, true, velocity, {}); }
  // Escape closes the open menu, as a tap beside it does.
  bool accessibilityPerformEscape() override {
    if (!isOpen_)
      return false;
    setOpen(false, true);
    return true;
  }
  void setOpen(bool open, bool animated, double velocity, std::function<void(bool)> completion);
  // Places the panel at x (kept within -width...0) and the black layer at its right edge.
  void setDrawerViewToX(double x);

  void setDrawerEnabledViewControllers(
      std::vector<std::shared_ptr<platform::ui::ViewController>> controllers) {
    drawerEnabledViewControllers_ = std::move(controllers);
  }
  const std::vector<std::shared_ptr<platform::ui::ViewController>>& drawerEnabledViewControllers()
      const {
    return drawerEnabledViewControllers_;
  }

  // Views and recognizers (after the view loaded).
  std::shared_ptr<platform::ui::View> mainViewContainer() const { return mainViewContainer_; }
  std::shared_ptr<platform::ui::View> blackView() const { return blackView_; }
  std::shared_ptr<platform::ui::PanGestureRecognizer> panRecognizer() const {
    return panRecognizer_;
  }
  std::shared_ptr<platform::ui::TapGestureRecognizer> tapRecognizer() const {
    return tapRecognizer_;
  }
  unsigned direction() const { return direction_; }

  void panDetected(platform::ui::GestureRecognizer& recognizer);
  void tapDetected(platform::ui::GestureRecognizer& recognizer);

  // ViewController.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool prefersStatusBarHidden() const override;
  platform::ui::ViewController* childViewControllerForStatusBarStyle() const override {
    return mainViewController_.get();
  }

  // GestureRecognizerDelegate.
  bool gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;
  bool gestureRecognizerShouldRecognizeSimultaneously(
      platform::ui::GestureRecognizer& recognizer,
      platform::ui::GestureRecognizer& other) override;

 private:
  void applyBackgroundPattern();
  double blackViewAlphaForPanelX(double x) const;

  bool slidingEnabled_ = true;
  bool isOpen_ = false;
  double drawerViewWidth_ = 0;
  // The single-precision 0.4 widened, as the panel's darkening was always stored.
  double darkenViewAlpha_ = static_cast<double>(0.4f);
  std::shared_ptr<platform::ui::ViewController> drawerViewController_;
  std::shared_ptr<platform::ui::ViewController> mainViewController_;
  std::shared_ptr<const platform::graphics::Image> backgroundPatternImage_;
  std::shared_ptr<platform::ui::View> blackView_;
  std::shared_ptr<platform::ui::View> mainViewContainer_;
  double originX_ = 0;
  double lastX_ = 0;
  unsigned direction_ = kDirectionLeft;
  std::shared_ptr<platform::ui::PanGestureRecognizer> panRecognizer_;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tapRecognizer_;
  std::vector<std::shared_ptr<platform::ui::ViewController>> drawerEnabledViewControllers_;
};
