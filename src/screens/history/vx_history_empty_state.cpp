/*
 * Puts a placeholder screen in a container over the list and takes it away again. The container
 * lives as long as this object, whereas the child controller exists only between show and hide.
 * That pointer doubles as the state, so repeated calls to either do nothing.
 */
#include "src/screens/history/vx_history_empty_state.h"

#include "src/screens/history/cells/vx_history_texts.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"

VXHistoryEmptyState::VXHistoryEmptyState(const platform::graphics::Rect& frame)
    : container_(std::make_shared<platform::ui::View>(frame)) {
  container_->setHidden(true);
}

VXHistoryEmptyState::~VXHistoryEmptyState() = default;

void VXHistoryEmptyState::show(platform::ui::ViewController& parent,
                               const platform::ui::View* keepInFront) {
  if (controller_)
    return;
  controller_ = std::make_shared<VXEmptyTableViewController>();
  parent.addChildViewController(controller_);
  auto placeholder = controller_->view();
  placeholder->setFrame(container_->bounds());
  placeholder->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                   platform::ui::kAutoresizingFlexibleHeight);
  container_->addSubview(placeholder);
  // Completes the child's adoption, after its view is in the container.
  controller_->didMoveToParentViewController(&parent);
  controller_->setPlaceholderImage(platform::graphics::Image::imageNamed("img_empty_session_list"));
  controller_->setTitleText(historyLocalized("Make it happen"));
  controller_->setDescriptionText(
      historyLocalized("You've got the app, now get to work. Track your first activity today!"));
  // The description wraps within the placeholder's margins (20 points each side).
  if (auto description = controller_->descriptionLabel())
    description->setPreferredMaxLayoutWidth(container_->bounds().width() - 40);
  // The order matters: the container is raised first, so keepInFront, raised second, ends above
  // it.
  parent.view()->bringSubviewToFront(container_.get());
  if (keepInFront)
    parent.view()->bringSubviewToFront(keepInFront);
  container_->setHidden(false);
}

void VXHistoryEmptyState::hide(platform::ui::ViewController& parent) {
  if (!controller_)
    return;
  // Mirrors show: the child is told it is leaving before its view and then the controller are
  // detached. The hidden container stays behind the others for the next show.
  controller_->willMoveToParentViewController(nullptr);
  controller_->view()->removeFromSuperview();
  controller_->removeFromParentViewController();
  parent.view()->sendSubviewToBack(container_.get());
  container_->setHidden(true);
  controller_.reset();
}
