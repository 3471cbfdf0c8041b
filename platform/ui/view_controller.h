#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/bar_items.h"
#include "platform/ui/responder.h"
#include "platform/ui/view.h"

namespace platform::ui {

class NavigationController;
class Storyboard;
class StoryboardSegue;
class TabBarController;

enum class ModalPresentationStyle {
  FullScreen = 0,
  PageSheet = 1,
  FormSheet = 2,
  CurrentContext = 3,
  Custom = 4,
  OverFullScreen = 5,
  OverCurrentContext = 6,
};

enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2 };

enum class StatusBarStyle { Default = 0, LightContent = 1 };

// Where a controller is in its appearance cycle.
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

// Duration of animated pushes, pops, presentations and dismissals.
inline constexpr double kTransitionDuration = 0.35;

// Manages a view: loading (builder, nib or loadView), the appearance callbacks in
// the phone's order, child controllers, modal presentation, status-bar
// preferences and navigation item.
class ViewController : public Responder {
 public:
  ViewController() = default;
  // A controller whose view comes from the nib registered under the name.
  explicit ViewController(std::string nibName);
  ~ViewController() override;

  // The view, loaded on first use.
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { view(); }
  void setView(std::shared_ptr<View> view);
  // Builds the view: from the nib when one is registered, else a plain view of
  // the screen's size.
  virtual void loadView();
  virtual void viewDidLoad() {}
  const std::string& nibName() const { return nibName_; }
  std::string title() const { return title_; }
  void setTitle(std::string title);

  // Appearance callbacks (call the base version in overrides).
  virtual void viewWillAppear(bool animated) {}
  virtual void viewDidAppear(bool animated) {}
  virtual void viewWillDisappear(bool animated) {}
  virtual void viewDidDisappear(bool animated) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  // Drives the callbacks (containers and manual forwarding); repeated calls in
  // the same direction do nothing.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
  AppearanceState appearanceState() const { return appearance_; }
  bool isMovingToParentViewController() const { return movingToParent_; }
  bool isMovingFromParentViewController() const { return movingFromParent_; }
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  // Containment (call the base version in overrides of the two hooks).
  ViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
    return children_;
  }
  void addChildViewController(std::shared_ptr<ViewController> child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* parent);
  virtual void didMoveToParentViewController(ViewController* parent);

  // Modal presentation: presents from the controller that owns the context.
  void presentViewController(std::shared_ptr<ViewController> controller,
                             bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this controller presents, or this controller when it was presented.
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  ViewController* presentingViewController() const { return presenting_; }
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
  bool definesPresentationContext() const { return definesContext_; }
  void setDefinesPresentationContext(bool d) { definesContext_ = d; }

  // Status bar.
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
  virtual bool prefersStatusBarHidden() const { return false; }
  virtual ViewController* childViewControllerForStatusBarStyle() const { return nullptr; }
  virtual ViewController* childViewControllerForStatusBarHidden() const { return nullptr; }
  void setNeedsStatusBarAppearanceUpdate();

  // Navigation and tabs.
  std::shared_ptr<NavigationItem> navigationItem();
  NavigationController* navigationController() const;
  TabBarController* tabBarController() const;
  std::shared_ptr<TabBarItem> tabBarItem();
  void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }
  bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
  void setHidesBottomBarWhenPushed(bool h) { hidesBottomBar_ = h; }
  bool automaticallyAdjustsScrollViewInsets() const { return adjustsInsets_; }
  void setAutomaticallyAdjustsScrollViewInsets(bool a) { adjustsInsets_ = a; }
  Size preferredContentSize() const { return preferredContentSize_; }
  void setPreferredContentSize(Size s) { preferredContentSize_ = s; }

  // Storyboards.
  std::shared_ptr<Storyboard> storyboard() const { return storyboard_.lock(); }
  const std::string& storyboardIdentifier() const { return sceneId_; }
  void setStoryboard(std::weak_ptr<Storyboard> sb, std::string sceneId);
  virtual bool shouldPerformSegueWithIdentifier(const std::string& identifier,
                                                const std::shared_ptr<Object>& sender) {
    return true;
  }
  virtual void prepareForSegue(StoryboardSegue& segue, const std::shared_ptr<Object>& sender) {}
  // False when the storyboard has no such segue from this scene or it was refused.
  bool performSegueWithIdentifier(const std::string& identifier,
                                  const std::shared_ptr<Object>& sender);

  Responder* nextResponder() const override;
  std::shared_ptr<ViewController> sharedController() { return sharedAs<ViewController>(); }

  // Internal: the view enters or leaves a shown window (before and after the move);
  // a child of an appeared container appears or disappears with it.
  void viewWindowChanged(bool entering, bool didPhase);
  // The controller whose view hosts presentations for this one.
  ViewController* presentationContextController();

 protected:
  // Containers: the children whose views lie inside this controller's view.
  virtual std::vector<ViewController*> childrenForAppearanceForwarding();

 private:
  void finishPresentation(std::shared_ptr<ViewController> presented,
                          bool covers,
                          bool animated,
                          std::function<void()> completion);

  std::shared_ptr<View> view_;
  std::string nibName_;
  std::string title_;
  bool loading_ = false;
  bool hookDriven_ = false;
  bool lastAnimated_ = false;
  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool movingToParent_ = false;
  bool movingFromParent_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  bool definesContext_ = false;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::shared_ptr<TabBarItem> tabBarItem_;
  bool hidesBottomBar_ = false;
  bool adjustsInsets_ = true;
  Size preferredContentSize_;
  std::weak_ptr<Storyboard> storyboard_;
  std::string sceneId_;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace platform::ui
