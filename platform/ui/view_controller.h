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

// Orientations of the interface and their masks, with the phone's values.
enum class InterfaceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeRight = 3,
  LandscapeLeft = 4,
};
enum InterfaceOrientationMask : unsigned {
  kInterfaceOrientationMaskPortrait = 1 << 1,
  kInterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
  kInterfaceOrientationMaskLandscapeRight = 1 << 3,
  kInterfaceOrientationMaskLandscapeLeft = 1 << 4,
  kInterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
  kInterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
  kInterfaceOrientationMaskAllButUpsideDown = (1 << 1) | (1 << 3) | (1 << 4),
};

// Edges of a rectangle, with the phone's bit values.
enum RectEdge : unsigned {
  kRectEdgeNone = 0,
  kRectEdgeTop = 1 << 0,
  kRectEdgeLeft = 1 << 1,
  kRectEdgeBottom = 1 << 2,
  kRectEdgeRight = 1 << 3,
  kRectEdgeAll = 15,
};

// A layout guide of a controller: an invisible view of no width along the top
// (or bottom) of the controller's view, as long as the bars that cover the
// view there. Constraints and visual formats name it like any view
// ("V:[topLayoutGuide]-0-[info]").
class LayoutGuide : public View {
 public:
  LayoutGuide();
  double length() const { return length_; }
  // Internal: the controller places it.
  void setLength(double length, bool atBottom, const Rect& in);

 private:
  double length_ = 0;
};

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

  // Orientation questions, with the phone's answers. The screen never turns here: the
  // interface stays portrait whatever they answer.
  virtual bool shouldAutorotate() const { return true; }
  virtual unsigned supportedInterfaceOrientations() const {
    return kInterfaceOrientationMaskAllButUpsideDown;
  }
  virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const {
    return InterfaceOrientation::Portrait;
  }
  InterfaceOrientation interfaceOrientation() const { return InterfaceOrientation::Portrait; }

  // Navigation and tabs.
  std::shared_ptr<NavigationItem> navigationItem();
  NavigationController* navigationController() const;
  TabBarController* tabBarController() const;
  std::shared_ptr<TabBarItem> tabBarItem();
  void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }
  bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
  void setHidesBottomBarWhenPushed(bool h) { hidesBottomBar_ = h; }
  // Extended layout: the container lays the view out under its translucent bars
  // on these edges (all by default), and under opaque ones too when asked.
  unsigned edgesForExtendedLayout() const { return extendedEdges_; }
  void setEdgesForExtendedLayout(unsigned edges);
  bool extendedLayoutIncludesOpaqueBars() const { return includesOpaqueBars_; }
  void setExtendedLayoutIncludesOpaqueBars(bool b);
  // True when the view goes under a bar on the edge, as these settings say.
  bool extendsUnderBar(RectEdge edge, bool barTranslucent) const;
  // The guides along the bottom of the top bars (status bar, navigation bar) and the
  // top of the bottom bars (toolbar, tab bar) that cover the view; they join the
  // view's subviews when first asked for.
  std::shared_ptr<LayoutGuide> topLayoutGuide();
  std::shared_ptr<LayoutGuide> bottomLayoutGuide();
  // When the view (or its first subview) is a scroll view, its content and
  // indicator insets grow by the guides' lengths, so content starts below the
  // bars that cover it (on by default).
  bool automaticallyAdjustsScrollViewInsets() const { return adjustsInsets_; }
  void setAutomaticallyAdjustsScrollViewInsets(bool a);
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
  // Internal: before the view's layout: the guides' lengths from the bars over
  // the view, and the scroll view's insets.
  void updateBarInsets();
  // Internal: containers call it when their bars moved; the view is laid out
  // again when what covers it changed.
  void barsChanged();
  // The lengths of the top and bottom bars over the view now (in its coordinates).
  double topBarsLength() const;
  double bottomBarsLength() const;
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
  unsigned extendedEdges_ = kRectEdgeAll;
  bool includesOpaqueBars_ = false;
  std::shared_ptr<LayoutGuide> topGuide_;
  std::shared_ptr<LayoutGuide> bottomGuide_;
  double appliedTop_ = 0;  // inset added to the scroll view for the bars
  double appliedBottom_ = 0;
  double lastTopBars_ = -1;  // bar lengths at the last layout
  double lastBottomBars_ = -1;
  Size preferredContentSize_;
  std::weak_ptr<Storyboard> storyboard_;
  std::string sceneId_;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace platform::ui
