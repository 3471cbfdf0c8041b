/*
 * Shows a promotional card as a child controller at the bottom of a screen and takes it away
 * again. The first successful show() makes the card and later ones reuse it; parent_ tells whether
 * it is on a screen. The stored constraints let hide() remove the same ones that show() added.
 */
#include "src/screens/settings/vx_settings_tarvo_card.h"

#include "platform/foundation/log.h"
#include "platform/ui/layout/layout_constraint.h"
#include "src/rules/cards/vx_upselling_cards.h"

double VXSettingsTarvoCard::heightForSizeClass(int sizeClass) {
  switch (sizeClass) {
    case 0:
      return 290;
    case 1:
      return 362;
    case 2:
      return 424;
    default:
      return 468;
  }
}

bool VXSettingsTarvoCard::show(platform::ui::ViewController& screen,
                               double height,
                               std::function<void()> onButton) {
  if (!controller_) {
    auto card = VXSettingsTarvoUpsellingViewController::newInstance();
    if (!card) {
      platform::logInfo("The tracker card is not available");
      return false;
    }
    // Only the call that makes the card stores onButton; later calls keep that first action.
    card->setButtonAction(std::move(onButton));
    controller_ = card;
  }
  // While the card is up, a further call changes nothing, not even the height.
  if (parent_)
    return true;
  using platform::ui::LayoutAttribute;
  using platform::ui::LayoutConstraint;
  auto root = screen.view();
  auto cardView = controller_->view();
  cardView->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The card laid itself out on its own before; it must forget its frame pins first.
  cardView->setNeedsLayout();
  cardView->layoutIfNeeded();
  screen.addChildViewController(controller_);
  root->addSubview(cardView);
  controller_->didMoveToParentViewController(&screen);
  constraints_.clear();
  constraints_.push_back(LayoutConstraint::constraintWithItem(
      cardView.get(), LayoutAttribute::Bottom, platform::ui::LayoutRelation::Equal, root.get(),
      LayoutAttribute::Bottom, 1, 0));
  if (auto horizontal = LayoutConstraint::constraintsWithVisualFormat(
          "H:|[upsellingView]|", 0, {}, {{"upsellingView", cardView}}))
    for (const auto& c : *horizontal)
      constraints_.push_back(c);
  constraints_.push_back(LayoutConstraint::constraintWithItem(
      cardView.get(), LayoutAttribute::Height, platform::ui::LayoutRelation::Equal, nullptr,
      LayoutAttribute::NotAnAttribute, 1, height));
  // Added after addSubview, since constraints between two views need them in one hierarchy. Bottom
  // edge and height together fix the top.
  platform::ui::addConstraints(*root, constraints_);
  // A plain pointer that owns nothing: the screen must still exist when hide() uses it.
  parent_ = &screen;
  return true;
}

void VXSettingsTarvoCard::hide() {
  if (!controller_ || !parent_)
    return;
  controller_->willMoveToParentViewController(nullptr);
  platform::ui::removeConstraints(*parent_->view(), constraints_);
  constraints_.clear();
  controller_->view()->removeFromSuperview();
  controller_->removeFromParentViewController();
  // Cleared last, as the constraints are removed through parent_; controller_ stays for the next
  // show().
  parent_ = nullptr;
}
