#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class NavigationController;

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void navigationControllerWillShowViewController(NavigationController&,
                                                          ViewController&,
                                                          bool animated) {}
  virtual void navigationControllerDidShowViewController(NavigationController&,
                                                         ViewController&,
                                                         bool animated) {}
};

// A stack of controllers under a navigation bar. The top controller's view fills
// the content area; pushes and pops run the appearance callbacks of the two
// controllers involved (old will-disappear, new will-appear, old did-disappear,
// new did-appear) and tell the delegate.
class NavigationController : public ViewController {
 public:
  NavigationController() = default;
  explicit NavigationController(std::shared_ptr<ViewController> root);

  std::vector<std::shared_ptr<ViewController>> viewControllers() const;
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  std::shared_ptr<ViewController> topViewController() const;
  // The top controller, or what it presents.
  std::shared_ptr<ViewController> visibleViewController() const;

  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // nullptr when only the root is left.
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
  // Empty when the controller is not on the stack.
  std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller,
                                                                   bool animated);

  std::shared_ptr<NavigationBar> navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  bool isToolbarHidden() const { return toolbarHidden_; }
  void setToolbarHidden(bool hidden, bool animated = false);
  std::shared_ptr<Toolbar> toolbar();
  void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  // The pan from the leading edge that pops the top controller.
  std::shared_ptr<ScreenEdgePanGestureRecognizer> interactivePopGestureRecognizer();
  bool isTransitioning() const { return transitioning_; }
  // Escape goes back as the bar would: the top screen's leading item where it replaces the back
  // button (a Cancel or Close; not a Save or Done, and not on the root of a section that is not
  // presented, where it opens the menu), else a pop unless the top screen hides its back button.
  bool accessibilityPerformEscape() override;

  void loadView() override;
  void viewDidLayoutSubviews() override;
  // While a class-wide style is set, every navigation controller answers it for its bars
  // and asks its top controller only while that one hands the status bar to a child of its
  // own (a map filling the screen over the bars); nullopt restores the asking.
  static void setDefaultPreferredStatusBarStyle(std::optional<StatusBarStyle> style);
  static std::optional<StatusBarStyle> defaultPreferredStatusBarStyle();
  StatusBarStyle preferredStatusBarStyle() const override;
  ViewController* childViewControllerForStatusBarStyle() const override;
  ViewController* childViewControllerForStatusBarHidden() const override;
  // The area the top controller's view fills.
  Rect contentFrame();
  // The area a controller's view fills: under the bars on the edges where its
  // extended layout reaches them, else between them.
  Rect contentFrameFor(const ViewController* controller);

 private:
  // Shows `to` in place of `from` (either may be null); `popping` says which way.
  void transition(std::shared_ptr<ViewController> from,
                  std::shared_ptr<ViewController> to,
                  bool popping,
                  bool animated,
                  std::vector<std::shared_ptr<ViewController>> removed);
  void updateBar();
  // Where the bar belongs now: right below the status bar where that covers
  // this controller's view, else at the top.
  Rect navigationBarFrame();
  void handleEdgePan(PanGestureRecognizer& pan);

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  std::shared_ptr<Toolbar> toolbar_;
  std::shared_ptr<ScreenEdgePanGestureRecognizer> popGesture_;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
  bool barHidden_ = false;
  bool toolbarHidden_ = true;
  bool transitioning_ = false;
  ObserverToken statusBarObservation_;
};

}  // namespace platform::ui
