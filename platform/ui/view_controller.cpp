/*
 * Drives a controller's life from lazy view loading through appearance callbacks, containment,
 * modal presentation and the measuring of bars over its view. Begin and end calls move one
 * appearance state around a cycle and pass the change to children whose loaded views lie inside
 * this one, and presentation and dismissal are built on those same pairs. Parents own children and
 * presenters own what they present, while the links back are raw pointers that are cleared on
 * removal, dismissal or destruction. Bar lengths are measured in the coordinates of the tree's
 * root, then turned into guide frames and scroll view insets.
 */
#include "platform/ui/view_controller.h"

#include <algorithm>

#include "platform/foundation/thread_checks.h"
#include "platform/ui/application.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

// Decides whether the presenter gets disappear and appear callbacks. The two Over styles leave it
// showing, so its appearance state must not change; the sheet styles count as covering.
bool coversPresenter(ModalPresentationStyle s) {
  return s != ModalPresentationStyle::OverFullScreen &&
         s != ModalPresentationStyle::OverCurrentContext;
}

// These styles present from the nearest ancestor that defines a context and take its rectangle;
// the others go to the topmost parent and fill the window.
bool usesContext(ModalPresentationStyle s) {
  return s == ModalPresentationStyle::CurrentContext ||
         s == ModalPresentationStyle::OverCurrentContext;
}

// A view's rectangle in the space of the root of its tree: the window's, which
// is the screen's.
Rect rectInTreeRoot(const View& v) {
  return v.convertRectToView(v.bounds(), nullptr);
}

// The scroll view whose insets follow the bars: the view itself, else its first
// subview (layout guides aside). A child controller's view is the child's to adjust.
ScrollView* insetScrollView(View& view) {
  if (auto* sv = dynamic_cast<ScrollView*>(&view))
    return sv;
  // Only the first subview that is not a guide is examined, so a scroll view behind another
  // subview is not adjusted. Guides must be skipped because they are inserted at index 0, ahead of
  // the content.
  for (auto& s : view.subviews()) {
    if (dynamic_cast<LayoutGuide*>(s.get()))
      continue;
    if (s->viewController())
      return nullptr;
    return dynamic_cast<ScrollView*>(s.get());
  }
  return nullptr;
}

}  // namespace

// --- layout guides ---

LayoutGuide::LayoutGuide() {
  View::performWithoutAnimation([&] { setHidden(true); });
  setUserInteractionEnabled(false);
}

void LayoutGuide::setLength(double length, bool atBottom, const Rect& in) {
  length_ = length;
  // The bottom guide hangs from the lower edge: with bounds ending at 568 and a length of 49 it
  // starts at 519.
  Rect f(in.minX(), atBottom ? in.maxY() - length : in.minY(), 0, length);
  if (frame() != f)
    View::performWithoutAnimation([&] { setFrame(f); });
}

ViewController::ViewController(std::string nibName) : nibName_(std::move(nibName)) {}

// Clears the raw pointers that others hold to this controller, since the view, children and
// presented controller may be shared and outlive it. The view is released only if it still names
// this controller, as another may have taken it over.
ViewController::~ViewController() {
  if (view_ && view_->viewController() == this)
    view_->setViewController(nullptr);
  for (auto& c : children_)
    c->parent_ = nullptr;
  if (presented_)
    presented_->presenting_ = nullptr;
}

// --- view ---

std::shared_ptr<View> ViewController::view() {
  // While loadView runs, loading_ makes a nested call return the current view, possibly null,
  // instead of recursing.
  if (!view_ && !loading_) {
    platform::assertMainThread("ViewController: loading the view");
    loading_ = true;
    loadView();
    // An override of loadView may set nothing; the fallback ensures viewDidLoad has a view to work
    // with.
    if (!view_)
      setView(std::make_shared<View>(Screen::mainScreen().bounds()));
    loading_ = false;
    viewDidLoad();
  }
  return view_;
}

// Passing null unloads the view, so the next call to view() loads again and repeats viewDidLoad.
void ViewController::setView(std::shared_ptr<View> view) {
  if (view_ && view_->viewController() == this)
    view_->setViewController(nullptr);
  view_ = std::move(view);
  if (view_)
    view_->setViewController(this);
}

void ViewController::loadView() {
  if (!nibName_.empty() && NibRegistry::shared().hasNib(nibName_)) {
    auto contents = NibRegistry::shared().loadNib(nibName_, sharedAs<Object>());
    if (contents && contents->view)
      return setView(contents->view);
  }
  setView(std::make_shared<View>(Screen::mainScreen().bounds()));
}

void ViewController::setTitle(std::string title) {
  title_ = std::move(title);
  // The navigation item is created here if needed, but a tab bar item is only updated if it
  // exists; one created later starts with title_.
  navigationItem()->title = title_;
  if (tabBarItem_)
    tabBarItem_->setTitle(title_);
}

// --- appearance ---

std::vector<ViewController*> ViewController::childrenForAppearanceForwarding() {
  // Returns a separate list, so callbacks that add or remove children do not disturb the caller's
  // loop over children_. Children without a loaded view are skipped rather than made to load one.
  std::vector<ViewController*> out;
  if (!view_)
    return out;
  for (auto& c : children_)
    if (c->view_ && c->view_->isDescendantOfView(view_.get()))
      out.push_back(c.get());
  return out;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  // Holds a shared reference, when one exists, so a callback that drops the last owner does not
  // destroy the controller midway.
  auto keep = weak_from_this().lock();
  if (appearing) {
    if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared)
      return;
    loadViewIfNeeded();
    // The state changes before the callback, so a nested call in the same direction returns at
    // once. The opposite direction is accepted midway: Appearing can turn to Disappearing without
    // viewDidAppear being called.
    appearance_ = AppearanceState::Appearing;
    lastAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == AppearanceState::Disappearing || appearance_ == AppearanceState::Disappeared)
      return;
    appearance_ = AppearanceState::Disappearing;
    lastAnimated_ = animated;
    viewWillDisappear(animated);
  }
  if (shouldAutomaticallyForwardAppearanceMethods())
    for (auto* c : childrenForAppearanceForwarding())
      c->beginAppearanceTransition(appearing, animated);
  // Layout waits until this controller and its children have had viewWillAppear, so changes made
  // there are included.
  if (appearing && view_ && view_->window())
    view_->layoutIfNeeded();
}

void ViewController::endAppearanceTransition() {
  auto keep = weak_from_this().lock();
  // Copied first because a callback may begin another transition and overwrite lastAnimated_.
  bool animated = lastAnimated_;
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(animated);
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(animated);
  } else {
    // No transition is open, so an unmatched end call does nothing and is not forwarded to
    // children.
    return;
  }
  if (shouldAutomaticallyForwardAppearanceMethods())
    for (auto* c : childrenForAppearanceForwarding())
      c->endAppearanceTransition();
  // Cleared after the callbacks, so viewDidAppear and viewDidDisappear can still ask whether a
  // presentation or dismissal caused them.
  if (appearance_ == AppearanceState::Appeared)
    beingPresented_ = false;
  else
    beingDismissed_ = false;
}

void ViewController::viewWindowChanged(bool entering, bool didPhase) {
  if (!didPhase) {
    // Acts only under an appeared parent that forwards automatically; otherwise the parent's own
    // transition or manual forwarding drives the child.
    if (!parent_ || !parent_->shouldAutomaticallyForwardAppearanceMethods() ||
        parent_->appearance_ != AppearanceState::Appeared)
      return;
    if (entering && appearance_ == AppearanceState::Disappeared) {
      // Records that the first phase opened this transition, so the second phase closes only that
      // one and leaves a transition begun by a container alone.
      hookDriven_ = true;
      beginAppearanceTransition(true, false);
    } else if (!entering && appearance_ == AppearanceState::Appeared) {
      hookDriven_ = true;
      beginAppearanceTransition(false, false);
    }
  } else if (hookDriven_) {
    hookDriven_ = false;
    endAppearanceTransition();
  }
}

// --- containment ---

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
  platform::assertMainThread("ViewController::addChildViewController");
  if (!child || child.get() == this || child->parent_ == this)
    return;
  if (child->parent_)
    child->removeFromParentViewController();
  // Stays set until didMoveToParentViewController is called with a parent. That call is not made
  // here, so the container makes it once the move is complete.
  child->movingToParent_ = true;
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
  if (!parent_)
    return;
  // Erasing the entry from the parent's list may drop the last owner, and the members are still
  // used afterwards.
  auto keep = sharedController();
  ViewController* p = parent_;
  std::erase_if(p->children_, [&](auto& c) { return c.get() == this; });
  parent_ = nullptr;
  didMoveToParentViewController(nullptr);
}

void ViewController::willMoveToParentViewController(ViewController* parent) {
  if (!parent)
    movingFromParent_ = true;
}

void ViewController::didMoveToParentViewController(ViewController* parent) {
  if (parent)
    movingToParent_ = false;
  else
    movingFromParent_ = false;
}

// --- presentation ---

ViewController* ViewController::presentationContextController() {
  // Climbs to the nearest controller, itself included, that defines a context, or else ends at the
  // topmost parent.
  ViewController* c = this;
  while (c->parent_) {
    if (c->definesContext_)
      return c;
    c = c->parent_;
  }
  return c;
}

void ViewController::presentViewController(std::shared_ptr<ViewController> vc,
                                           bool animated,
                                           std::function<void()> completion) {
  platform::assertMainThread("ViewController::presentViewController");
  if (!vc || vc->presenting_ || vc.get() == this)
    return;
  ViewController* ctx = this;
  if (usesContext(vc->presentationStyle_)) {
    ctx = presentationContextController();
  } else {
    while (ctx->parent_)
      ctx = ctx->parent_;
  }
  // A refused request returns without calling the completion, as do the earlier checks.
  if (ctx->presented_)
    return;  // already presenting: the phone refuses too
  ctx->presented_ = vc;
  vc->presenting_ = ctx;
  vc->beingPresented_ = true;
  bool covers = coversPresenter(vc->presentationStyle_);
  auto ctxView = ctx->view();
  Window* w = ctxView->window();
  View* host = w ? static_cast<View*>(w) : ctxView->superview();
  Rect frame = w ? w->bounds() : Screen::mainScreen().bounds();
  if (usesContext(vc->presentationStyle_) && w)
    frame = ctxView->convertRectToView(ctxView->bounds(), w);
  // Appearance callbacks and animation happen only when the context is really on screen. Otherwise
  // no transition is begun here and the view is just placed.
  bool visible = w && !w->isHidden() && ctx->appearance_ == AppearanceState::Appeared;
  auto view = vc->view();
  view->setFrame(frame);
  view->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  if (visible) {
    // Order matters: the covered presenter starts to disappear first, then the new controller
    // starts to appear, both before its view joins the host.
    if (covers)
      ctx->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);
  }
  if (host)
    host->addSubview(view);
  bool animate = animated && visible && View::areAnimationsEnabled();
  if (!animate)
    return finishPresentation(vc, covers && visible, false, std::move(completion));
  auto style = vc->transitionStyle_;
  // Sets the starting point outside the animation. A dissolve starts transparent; any other style
  // starts one height lower, so a frame at y 0 and 568 high slides up from y 568.
  View::performWithoutAnimation([&] {
    if (style == ModalTransitionStyle::CrossDissolve)
      view->setAlpha(0);
    else
      view->setFrame(frame.offsetBy(0, frame.height()));
  });
  // The animation does not keep the presented controller alive; if it has gone by the end, the
  // finishing step and the completion are skipped.
  std::weak_ptr<ViewController> weak = vc;
  View::animateWithDuration(
      kTransitionDuration, 0, kAnimationOptionCurveEaseOut,
      [&] {
        view->setAlpha(1);
        view->setFrame(frame);
      },
      [this, weak, covers, completion](bool) {
        if (auto p = weak.lock())
          finishPresentation(p, covers, true, completion);
      });
}

void ViewController::finishPresentation(std::shared_ptr<ViewController> vc,
                                        bool covers,
                                        bool,
                                        std::function<void()> completion) {
  // Read from the presented controller because the context may be an ancestor of the one asked to
  // present. It is null if a dismissal has already cut the link.
  ViewController* ctx = vc->presenting_;
  vc->endAppearanceTransition();
  if (covers && ctx)
    ctx->endAppearanceTransition();
  vc->beingPresented_ = false;
  Application::shared().updateStatusBarAppearance();
  if (completion)
    completion();
}

void ViewController::dismissViewControllerAnimated(bool animated,
                                                   std::function<void()> completion) {
  platform::assertMainThread("ViewController::dismissViewControllerAnimated");
  ViewController* presenter = nullptr;
  std::shared_ptr<ViewController> target;
  // What this controller presents takes priority over its own dismissal; with neither, the request
  // climbs to the parent.
  if (presented_) {
    presenter = this;
    target = presented_;
  } else if (presenting_) {
    presenter = presenting_;
    target = sharedController();
  } else if (parent_) {
    return parent_->dismissViewControllerAnimated(animated, std::move(completion));
  } else {
    return;
  }
  // A second request during a running dismissal is dropped along with its completion.
  if (target->beingDismissed_)
    return;
  // Controllers presented above the target go first, without animation.
  if (target->presented_)
    target->dismissViewControllerAnimated(false);
  bool covers = coversPresenter(target->presentationStyle_);
  // Must be read after the controllers above are gone: a target hidden under a full-screen one is
  // Disappeared until that dismissal makes it Appeared again.
  bool visible = target->appearance_ == AppearanceState::Appeared;
  target->beingDismissed_ = true;
  if (visible) {
    target->beginAppearanceTransition(false, animated);
    if (covers)
      presenter->beginAppearanceTransition(true, animated);
  }
  std::weak_ptr<ViewController> weakPresenter =
      std::static_pointer_cast<ViewController>(presenter->weak_from_this().lock());
  // The closure owns the target, since clearing presented_ may drop its last other owner, but
  // holds the presenter only weakly.
  auto finish = [target, weakPresenter, covers, visible, completion](bool) {
    auto p = weakPresenter.lock();
    target->endAppearanceTransition();
    if (target->view_) {
      target->view_->removeFromSuperview();
      // Undoes the dissolve, so a reused controller presented without animation is not left
      // transparent.
      View::performWithoutAnimation([&] { target->view_->setAlpha(1); });
    }
    if (p && covers && visible)
      p->endAppearanceTransition();
    // The link lasts until here, so the presenter refuses new presentations during the animation;
    // the completion runs later and may present again.
    if (p && p->presented_ == target)
      p->presented_ = nullptr;
    target->presenting_ = nullptr;
    target->beingDismissed_ = false;
    Application::shared().updateStatusBarAppearance();
    if (completion)
      completion();
  };
  bool animate = animated && visible && View::areAnimationsEnabled() && target->view_;
  if (!animate)
    return finish(true);
  auto view = target->view_;
  Rect frame = view->frame();
  auto style = target->transitionStyle_;
  View::animateWithDuration(
      kTransitionDuration, 0, kAnimationOptionCurveEaseIn,
      [&] {
        if (style == ModalTransitionStyle::CrossDissolve)
          view->setAlpha(0);
        else
          view->setFrame(frame.offsetBy(0, frame.height()));
      },
      finish);
}

// --- bars over the view ---

void ViewController::setEdgesForExtendedLayout(unsigned edges) {
  if (extendedEdges_ == edges)
    return;
  extendedEdges_ = edges;
  // The parent's view is laid out, not this one, because the container decides how far the child
  // extends. An unloaded parent view is not forced to load.
  if (parent_ && parent_->isViewLoaded())
    parent_->view()->setNeedsLayout();
}

void ViewController::setExtendedLayoutIncludesOpaqueBars(bool b) {
  if (includesOpaqueBars_ == b)
    return;
  includesOpaqueBars_ = b;
  if (parent_ && parent_->isViewLoaded())
    parent_->view()->setNeedsLayout();
}

bool ViewController::extendsUnderBar(RectEdge edge, bool barTranslucent) const {
  // With the default edges, a translucent bar at the top gives true and an opaque one false until
  // opaque bars are included.
  return (extendedEdges_ & edge) && (barTranslucent || includesOpaqueBars_);
}

void ViewController::setAutomaticallyAdjustsScrollViewInsets(bool a) {
  if (adjustsInsets_ == a)
    return;
  adjustsInsets_ = a;
  if (view_)
    view_->setNeedsLayout();
}

std::shared_ptr<LayoutGuide> ViewController::topLayoutGuide() {
  if (!topGuide_) {
    // Stored before view() is called, because loading may run a viewDidLoad that asks for this
    // guide and must receive the same one.
    topGuide_ = std::make_shared<LayoutGuide>();
    auto v = view();
    topGuide_->setLength(topBarsLength(), false, v->bounds());
    v->insertSubviewAtIndex(topGuide_, 0);
  }
  return topGuide_;
}

std::shared_ptr<LayoutGuide> ViewController::bottomLayoutGuide() {
  if (!bottomGuide_) {
    bottomGuide_ = std::make_shared<LayoutGuide>();
    auto v = view();
    bottomGuide_->setLength(bottomBarsLength(), true, v->bounds());
    v->insertSubviewAtIndex(bottomGuide_, 0);
  }
  return bottomGuide_;
}

double ViewController::topBarsLength() const {
  if (!view_)
    return 0;
  Rect r = rectInTreeRoot(*view_);
  double edge = Application::shared().statusBarFrame().maxY();
  for (ViewController* p = parent_; p; p = p->parent_) {
    auto* nav = dynamic_cast<NavigationController*>(p);
    if (!nav || !nav->isViewLoaded() || nav->isNavigationBarHidden())
      continue;
    auto bar = nav->navigationBar();
    if (bar->superview())
      edge = std::max(edge, rectInTreeRoot(*bar).maxY());
  }
  // A view from y 0 under a bar ending at 64 gives 64; a view that starts at 64 gives 0. The clamp
  // keeps the result between zero and the view's height.
  return std::clamp(edge - r.minY(), 0.0, r.height());
}

double ViewController::bottomBarsLength() const {
  if (!view_)
    return 0;
  Rect r = rectInTreeRoot(*view_);
  // Starts at the view's own lower edge and takes the highest bar among all ancestors: an edge of
  // 568 and a bar starting at 519 give 49.
  double edge = r.maxY();
  for (ViewController* p = parent_; p; p = p->parent_) {
    if (!p->isViewLoaded())
      continue;
    std::shared_ptr<View> bar;
    if (auto* nav = dynamic_cast<NavigationController*>(p); nav && !nav->isToolbarHidden())
      bar = nav->toolbar();
    else if (auto* tabs = dynamic_cast<TabBarController*>(p))
      bar = tabs->tabBar();
    if (bar && bar->superview() && !bar->isHidden())
      edge = std::min(edge, rectInTreeRoot(*bar).minY());
  }
  return std::clamp(r.maxY() - edge, 0.0, r.height());
}

void ViewController::updateBarInsets() {
  if (!view_)
    return;
  double top = topBarsLength(), bottom = bottomBarsLength();
  // Kept for barsChanged, which asks for layout only when the lengths differ from these.
  lastTopBars_ = top;
  lastBottomBars_ = bottom;
  Rect b = view_->bounds();
  if (topGuide_)
    topGuide_->setLength(top, false, b);
  if (bottomGuide_)
    bottomGuide_->setLength(bottom, true, b);
  ScrollView* sv = adjustsInsets_ ? insetScrollView(*view_) : nullptr;
  if (!sv)
    return;
  // The part of each guide that lies over the scroll view.
  Rect f = sv == view_.get() ? b : sv->frame();
  // Only the overlap counts: with bounds from 0, bars of 64 and a scroll view starting at 44, the
  // top inset is 20.
  double wantTop = std::max(0.0, b.minY() + top - f.minY());
  double wantBottom = std::max(0.0, f.maxY() - (b.maxY() - bottom));
  if (wantTop == appliedTop_ && wantBottom == appliedBottom_)
    return;
  EdgeInsets inset = sv->contentInset(), indicators = sv->scrollIndicatorInsets();
  // Adds just the difference, so insets set by others survive: 30, of which 20 came from bars,
  // becomes 74 when the bars need 64.
  inset.top += wantTop - appliedTop_;
  inset.bottom += wantBottom - appliedBottom_;
  indicators.top += wantTop - appliedTop_;
  indicators.bottom += wantBottom - appliedBottom_;
  appliedTop_ = wantTop;
  appliedBottom_ = wantBottom;
  sv->setScrollIndicatorInsets(indicators);
  sv->setContentInset(inset);
}

void ViewController::barsChanged() {
  // The last lengths start at -1, which no measured length can equal, so a call before the first
  // layout always requests one.
  if (view_ && (topBarsLength() != lastTopBars_ || bottomBarsLength() != lastBottomBars_))
    view_->setNeedsLayout();
}

// --- status bar, navigation ---

void ViewController::setNeedsStatusBarAppearanceUpdate() {
  Application::shared().updateStatusBarAppearance();
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
  if (!navigationItem_)
    navigationItem_ = std::make_shared<NavigationItem>(title_);
  return navigationItem_;
}

NavigationController* ViewController::navigationController() const {
  // The search starts at the parent, so a navigation controller does not find itself.
  for (ViewController* p = parent_; p; p = p->parent_)
    if (auto* n = dynamic_cast<NavigationController*>(p))
      return n;
  return nullptr;
}

TabBarController* ViewController::tabBarController() const {
  for (ViewController* p = parent_; p; p = p->parent_)
    if (auto* t = dynamic_cast<TabBarController*>(p))
      return t;
  return nullptr;
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
  if (!tabBarItem_)
    tabBarItem_ = std::make_shared<TabBarItem>(title_);
  return tabBarItem_;
}

void ViewController::setStoryboard(std::weak_ptr<Storyboard> sb, std::string sceneId) {
  storyboard_ = std::move(sb);
  sceneId_ = std::move(sceneId);
}

Responder* ViewController::nextResponder() const {
  // Events pass to the view's superview first, then to the parent, and to the presenter only when
  // neither exists.
  if (view_ && view_->superview())
    return view_->superview();
  if (parent_)
    return parent_;
  return presenting_;
}

}  // namespace platform::ui
