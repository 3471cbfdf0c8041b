/*
 * Runs the advantage pages inside the start screen and keeps the bar button in step with them.
 * pagesOf() wraps the strategy's pages in a pager, and attach() hooks that pager and the button
 * up. From then on a tap on Next moves the pager, the pager reports back whether its last page
 * shows, and the report sets the button's title and action anew.
 */
#include "src/screens/login/vx_start_screen_tryout_pages.h"

#include "platform/foundation/user_defaults.h"
#include "platform/ui/navigation_controller.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_terms_of_service_view_controller.h"
#include "src/user/login/vx_login_strategy.h"

// Controllers win over plain views, which are asked for only when there are no controllers. An
// empty list still counts as pages; only nullopt from both gives nullptr.
std::shared_ptr<VXStartScreenTryoutPages> VXStartScreenTryoutPages::pagesOf(
    VXLoginStrategy* strategy) {
  auto controllers = strategy ? strategy->loginTryoutContentViewControllers() : std::nullopt;
  auto views = !controllers && strategy ? strategy->loginTryoutContentViews() : std::nullopt;
  if (!controllers && !views)
    return nullptr;
  return std::make_shared<VXStartScreenTryoutPages>(
      controllers ? std::make_shared<VXTryoutViewController>(std::move(*controllers))
                  : std::make_shared<VXTryoutViewController>(std::move(*views)));
}

VXStartScreenTryoutPages::VXStartScreenTryoutPages(std::shared_ptr<VXTryoutViewController> pager)
    : pager_(std::move(pager)) {}

void VXStartScreenTryoutPages::attach(platform::ui::ViewController& parent,
                                      platform::ui::View* holder,
                                      std::weak_ptr<platform::ui::Button> rightButton) {
  parent_ = parent.sharedController();
  rightButton_ = std::move(rightButton);
  // Done here and not in the constructor, where no shared_ptr owns the object yet.
  pager_->setDelegate(std::static_pointer_cast<VXTryoutViewControllerDelegate>(
      sharedAs<VXStartScreenTryoutPages>()));
  parent.addChildViewController(pager_);
  if (holder)
    holder->addSubview(pager_->view());
  pager_->didMoveToParentViewController(&parent);
  updateRightButtonShowingLastAdvantage(false);
}

void VXStartScreenTryoutPages::fit(platform::ui::View& holder) {
  auto pagerView = pager_->view();
  if (pagerView->frame() != holder.bounds())
    pagerView->setFrame(holder.bounds());
}

// Gives nullopt when the pages are plain views, since the pager then has no page controllers to
// ask.
std::optional<std::string> VXStartScreenTryoutPages::lastVisibleTrackLabel() const {
  auto page = pager_->lastVisibleTryout();
  if (!page)
    return std::nullopt;
  return page->trackLabel();
}

void VXStartScreenTryoutPages::onSkipButton() {
  // Stored before the callback runs; from then on the button offers Skip on the first page too.
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setBool(true, kUserDefaultsDidSeeAdvantagesAlready);
  defaults->synchronize();
  if (skipped)
    skipped();
}

void VXStartScreenTryoutPages::onNextButton() {
  pager_->showNextPage();
}

void VXStartScreenTryoutPages::updateRightButtonShowingLastAdvantage(bool lastShown) {
  auto b = rightButton_.lock();
  if (!b)
    return;
  const bool skip = platform::UserDefaults::standardUserDefaults()->boolForKey(
                        kUserDefaultsDidSeeAdvantagesAlready) ||
                    lastShown;
  // Without this the old action would stay beside the new one, and a single tap could run both
  // Next and Skip. The token is -1 until the first action is added.
  if (rightButtonActionToken_ >= 0)
    b->removeTarget(rightButtonActionToken_);
  b->setTitle(
      skip ? VXLoginTools::localized("Skip", "Skip") : VXLoginTools::localized("Next", "Next"),
      platform::ui::kControlStateNormal);
  // The weak pointer keeps the button's action from holding this object alive; skip is copied, so
  // the action matches the title set with it.
  std::weak_ptr<VXStartScreenTryoutPages> weak = sharedAs<VXStartScreenTryoutPages>();
  rightButtonActionToken_ = b->addTarget(
      [weak, skip](auto&, auto) {
        auto self = weak.lock();
        if (!self)
          return;
        if (skip)
          self->onSkipButton();
        else
          self->onNextButton();
      },
      platform::ui::kControlEventTouchUpInside);
}

void VXStartScreenTryoutPages::tryoutViewDidScrollToLastView(VXTryoutViewController&, bool last) {
  updateRightButtonShowingLastAdvantage(last);
}

void VXStartScreenTryoutPages::showTermsOfServiceOnTryoutViewController(VXTryoutViewController&) {
  // The navigation controller supplies the bar in which the terms screen puts its Done button.
  if (auto parent = parent_.lock())
    parent->presentViewController(std::make_shared<platform::ui::NavigationController>(
                                      std::make_shared<VXTermsOfServiceViewController>()),
                                  true);
}
