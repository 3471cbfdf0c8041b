#include "platform/ui/view_controller.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

bool coversPresenter(ModalPresentationStyle s) {
  return s != ModalPresentationStyle::OverFullScreen &&
         s != ModalPresentationStyle::OverCurrentContext;
}

bool usesContext(ModalPresentationStyle s) {
  return s == ModalPresentationStyle::CurrentContext ||
         s == ModalPresentationStyle::OverCurrentContext;
}

}  // namespace

ViewController::ViewController(std::string nibName) : nibName_(std::move(nibName)) {}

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
  if (!view_ && !loading_) {
    loading_ = true;
    loadView();
    if (!view_)
      setView(std::make_shared<View>(Screen::mainScreen().bounds()));
    loading_ = false;
    viewDidLoad();
  }
  return view_;
}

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
  navigationItem()->title = title_;
}

// --- appearance ---

std::vector<ViewController*> ViewController::childrenForAppearanceForwarding() {
  std::vector<ViewController*> out;
  if (!view_)
    return out;
  for (auto& c : children_)
    if (c->view_ && c->view_->isDescendantOfView(view_.get()))
      out.push_back(c.get());
  return out;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  auto keep = weak_from_this().lock();
  if (appearing) {
    if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared)
      return;
    loadViewIfNeeded();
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
  if (appearing && view_ && view_->window())
    view_->layoutIfNeeded();
}

void ViewController::endAppearanceTransition() {
  auto keep = weak_from_this().lock();
  bool animated = lastAnimated_;
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(animated);
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(animated);
  } else {
    return;
  }
  if (shouldAutomaticallyForwardAppearanceMethods())
    for (auto* c : childrenForAppearanceForwarding())
      c->endAppearanceTransition();
  if (appearance_ == AppearanceState::Appeared)
    beingPresented_ = false;
  else
    beingDismissed_ = false;
}

void ViewController::viewWindowChanged(bool entering, bool didPhase) {
  if (!didPhase) {
    if (!parent_ || !parent_->shouldAutomaticallyForwardAppearanceMethods() ||
        parent_->appearance_ != AppearanceState::Appeared)
      return;
    if (entering && appearance_ == AppearanceState::Disappeared) {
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
  if (!child || child.get() == this || child->parent_ == this)
    return;
  if (child->parent_)
    child->removeFromParentViewController();
  child->movingToParent_ = true;
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
  if (!parent_)
    return;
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
  if (!vc || vc->presenting_ || vc.get() == this)
    return;
  ViewController* ctx = this;
  if (usesContext(vc->presentationStyle_)) {
    ctx = presentationContextController();
  } else {
    while (ctx->parent_)
      ctx = ctx->parent_;
  }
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
  bool visible = w && !w->isHidden() && ctx->appearance_ == AppearanceState::Appeared;
  auto view = vc->view();
  view->setFrame(frame);
  view->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  if (visible) {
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
  View::performWithoutAnimation([&] {
    if (style == ModalTransitionStyle::CrossDissolve)
      view->setAlpha(0);
    else
      view->setFrame(frame.offsetBy(0, frame.height()));
  });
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
  ViewController* presenter = nullptr;
  std::shared_ptr<ViewController> target;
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
  if (target->beingDismissed_)
    return;
  // Controllers presented above the target go first, without animation.
  if (target->presented_)
    target->dismissViewControllerAnimated(false);
  bool covers = coversPresenter(target->presentationStyle_);
  bool visible = target->appearance_ == AppearanceState::Appeared;
  target->beingDismissed_ = true;
  if (visible) {
    target->beginAppearanceTransition(false, animated);
    if (covers)
      presenter->beginAppearanceTransition(true, animated);
  }
  std::weak_ptr<ViewController> weakPresenter =
      std::static_pointer_cast<ViewController>(presenter->weak_from_this().lock());
  auto finish = [target, weakPresenter, covers, visible, completion](bool) {
    auto p = weakPresenter.lock();
    target->endAppearanceTransition();
    if (target->view_) {
      target->view_->removeFromSuperview();
      View::performWithoutAnimation([&] { target->view_->setAlpha(1); });
    }
    if (p && covers && visible)
      p->endAppearanceTransition();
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
  if (view_ && view_->superview())
    return view_->superview();
  if (parent_)
    return parent_;
  return presenting_;
}

}  // namespace platform::ui
