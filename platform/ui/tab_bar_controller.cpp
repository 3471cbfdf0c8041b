#include "platform/ui/tab_bar_controller.h"

#include "platform/ui/screen.h"

namespace platform::ui {

constexpr double kTabBarHeight = 49;

std::shared_ptr<View> TabBarController::tabBar() {
  if (!tabBar_) {
    Rect b = Screen::mainScreen().bounds();
    tabBar_ = std::make_shared<View>(Rect(0, b.height() - kTabBarHeight, b.width(), kTabBarHeight));
    tabBar_->setBackgroundColor(Color::white(0.97));
    tabBar_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleTopMargin);
  }
  return tabBar_;
}

void TabBarController::loadView() {
  auto v = std::make_shared<View>(Screen::mainScreen().bounds());
  setView(v);
  v->addSubview(tabBar());
  if (selected_ < tabs_.size())
    show(selected_, SIZE_MAX);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  return selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> list) {
  auto old = selectedViewController();
  bool visible = appearanceState() == AppearanceState::Appeared;
  if (old && visible)
    old->beginAppearanceTransition(false, false);
  if (old && old->isViewLoaded())
    old->view()->removeFromSuperview();
  if (old && visible)
    old->endAppearanceTransition();
  for (auto& c : tabs_) {
    c->willMoveToParentViewController(nullptr);
    c->removeFromParentViewController();
  }
  tabs_ = std::move(list);
  for (auto& c : tabs_) {
    addChildViewController(c);
    c->didMoveToParentViewController(this);
  }
  selected_ = 0;
  if (isViewLoaded() && !tabs_.empty())
    show(0, SIZE_MAX);
}

void TabBarController::setSelectedIndex(size_t index) {
  if (index >= tabs_.size() || index == selected_)
    return;
  size_t previous = selected_;
  selected_ = index;
  if (isViewLoaded())
    show(index, previous);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& c) {
  for (size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i] == c)
      return setSelectedIndex(i);
}

void TabBarController::selectTabByUser(size_t index) {
  if (index >= tabs_.size())
    return;
  auto d = delegate_.lock();
  if (d && !d->tabBarControllerShouldSelectViewController(*this, *tabs_[index]))
    return;
  setSelectedIndex(index);
  if (d)
    d->tabBarControllerDidSelectViewController(*this, *tabs_[index]);
}

void TabBarController::show(size_t index, size_t previous) {
  bool visible = appearanceState() == AppearanceState::Appeared;
  auto from = previous < tabs_.size() ? tabs_[previous] : nullptr;
  auto to = tabs_[index];
  to->loadViewIfNeeded();
  if (visible) {
    if (from)
      from->beginAppearanceTransition(false, false);
    to->beginAppearanceTransition(true, false);
  }
  auto v = view();
  Rect b = v->bounds();
  auto tv = to->view();
  tv->setFrame(Rect(0, 0, b.width(), b.height() - kTabBarHeight));
  tv->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  v->insertSubviewBelowSubview(tv, tabBar_.get());
  if (from && from->isViewLoaded())
    from->view()->removeFromSuperview();
  if (visible) {
    if (from)
      from->endAppearanceTransition();
    to->endAppearanceTransition();
  }
}

}  // namespace platform::ui
