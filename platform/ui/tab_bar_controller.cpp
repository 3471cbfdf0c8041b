/*
 * Keeps the selected child's view in the container, below a tab bar whose items come from the
 * children. A tap travels from the bar to tabBarDidSelectItem, then selectTabByUser, where the
 * delegate may refuse, then setSelectedIndex and show. The index selected_ decides what is shown,
 * and updateItems copies it to the bar. Before the view is loaded only the index and the bar's
 * items change; loadView then shows the chosen child.
 */
#include "platform/ui/tab_bar_controller.h"

#include <algorithm>

#include "platform/ui/screen.h"

namespace platform::ui {

std::shared_ptr<TabBar> TabBarController::tabBar() {
  if (!tabBar_) {
    Rect b = Screen::mainScreen().bounds();
    tabBar_ =
        std::make_shared<TabBar>(Rect(0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight));
    tabBar_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleTopMargin);
    // Must follow the assignment of tabBar_, as updateItems returns at once while there is no bar.
    // Children set earlier reach the bar here.
    updateItems();
  }
  return tabBar_;
}

void TabBarController::updateItems() {
  if (!tabBar_)
    return;
  std::vector<std::shared_ptr<TabBarItem>> items;
  for (auto& c : tabs_)
    items.push_back(c->tabBarItem());
  tabBar_->setItems(items);
  tabBar_->setSelectedItem(selected_ < items.size() ? items[selected_] : nullptr);
}

void TabBarController::loadView() {
  auto v = std::make_shared<View>(Screen::mainScreen().bounds());
  setView(v);
  // Creates the bar if needed. It has to exist before show, which uses tabBar_ unchecked, both
  // directly and through contentFrameFor.
  v->addSubview(tabBar());
  tabBar_->setDelegate(std::static_pointer_cast<TabBarController>(sharedController()));
  // SIZE_MAX is past the end of any list, so show finds no outgoing child.
  if (selected_ < tabs_.size())
    show(selected_, SIZE_MAX);
}

// A null controller gets the area that stops at the bar. With bounds of 320 x 480 and the bar's
// top at 431, that is 320 x 431; a bar above the top edge gives height 0, not a negative one.
Rect TabBarController::contentFrameFor(const ViewController* c) {
  Rect b = view()->bounds();
  if (tabBar_->isHidden() || (c && c->extendsUnderBar(kRectEdgeBottom, tabBar_->isTranslucent())))
    return b;
  return Rect(b.minX(), b.minY(), b.width(), std::max(0.0, tabBar_->frame().minY() - b.minY()));
}

void TabBarController::viewDidLayoutSubviews() {
  Rect b = view()->bounds();
  // The bar is placed first because contentFrameFor reads its frame. Children not selected get
  // their frame when show brings them in.
  tabBar_->setFrame(Rect(b.minX(), b.maxY() - TabBar::kHeight, b.width(), TabBar::kHeight));
  if (auto c = selectedViewController(); c && c->isViewLoaded()) {
    c->view()->setFrame(contentFrameFor(c.get()));
    c->barsChanged();
  }
}

// The bar has already moved its own selection when this runs, so updateItems at the end is needed
// to set it back to selected_ after a refusal.
void TabBarController::tabBarDidSelectItem(TabBar&, TabBarItem& item) {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i]->tabBarItem().get() != &item)
      continue;
    selectTabByUser(i);
    break;
  }
  // A refused choice leaves the bar showing the tab that stays.
  updateItems();
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  return selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> list) {
  auto old = selectedViewController();
  bool visible = appearanceState() == AppearanceState::Appeared;
  // The old child finishes disappearing while it is still a child; only then are the old children
  // detached. That is also why show below is given no previous index.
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
  updateItems();
  if (isViewLoaded() && !tabs_.empty())
    show(0, SIZE_MAX);
}

void TabBarController::setSelectedIndex(size_t index) {
  if (index >= tabs_.size() || index == selected_)
    return;
  size_t previous = selected_;
  // Stored before the calls below, since updateItems reads selected_ to mark the item.
  selected_ = index;
  updateItems();
  if (isViewLoaded())
    show(index, previous);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& c) {
  for (size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i] == c)
      return setSelectedIndex(i);
}

// The delegate is held for the whole call. Tapping the tab already shown still asks and tells it,
// though setSelectedIndex then does nothing.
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
  // Both transitions begin before the views are touched and end after the swap, so the callbacks
  // bracket the change. They are skipped unless this controller has itself appeared.
  if (visible) {
    if (from)
      from->beginAppearanceTransition(false, false);
    to->beginAppearanceTransition(true, false);
  }
  auto v = view();
  auto tv = to->view();
  tv->setFrame(contentFrameFor(to.get()));
  tv->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  // Going in below the bar keeps the bar on top, even for a child whose frame reaches under it.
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
