/*
 * Places a content screen in a white box beside an anchor rectangle, over a clear backdrop in the
 * host's view, and takes it down again. presentFromRect asks boxFrame for the position, then
 * either moves the box already shown or builds both views and makes the content a child of the
 * host. The visible_ flag picks between those two paths and turns a second dismissal into a no-op.
 * A tap on the backdrop dismisses first and then tells the owner through popoverDidDismiss.
 */
#include "src/screens/login/vx_login_photo_popover.h"

#include <algorithm>

#include "platform/graphics/color.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

using platform::graphics::Color;
using platform::graphics::Rect;

VXLoginPhotoPopover::VXLoginPhotoPopover(std::shared_ptr<platform::ui::ViewController> content)
    : content_(std::move(content)) {}

VXLoginPhotoPopover::~VXLoginPhotoPopover() {
  // The backdrop's tap handler captures this, so the views have to leave the host before the
  // object goes.
  if (visible_)
    dismissPopoverAnimated(false);
}

Rect VXLoginPhotoPopover::boxFrame(const Rect& anchor,
                                   const Rect& bounds,
                                   VXPopoverArrowDirection* arrow) {
  const double w = std::min(kContentWidth, std::max(0.0, bounds.width() - 2 * kMargin));
  const double h = std::min(kContentHeight, std::max(0.0, bounds.height() - 2 * kMargin));
  // std::clamp needs a lower limit that is not above the upper one. The max keeps that true in
  // bounds narrower than both margins, where w is 0.
  auto clampX = [&](double x) {
    return std::clamp(x, bounds.minX() + kMargin,
                      std::max(bounds.minX() + kMargin, bounds.maxX() - kMargin - w));
  };
  auto clampY = [&](double y) {
    return std::clamp(y, bounds.minY() + kMargin,
                      std::max(bounds.minY() + kMargin, bounds.maxY() - kMargin - h));
  };
  const double midX = anchor.minX() + anchor.width() / 2;
  const double midY = anchor.minY() + anchor.height() / 2;
  VXPopoverArrowDirection dir;
  Rect frame;
  // With bounds of 1024 x 768 and an anchor at (20, 100) sized 80 x 80, 100 + 13 + 320 + 10 = 443
  // fits, so x is 113. The centred y, 140 - 240 = -100, is clamped to 10.
  if (anchor.maxX() + kArrow + w + kMargin <= bounds.maxX()) {
    dir = VXPopoverArrowDirection::Left;
    frame = Rect(anchor.maxX() + kArrow, clampY(midY - h / 2), w, h);
  } else if (anchor.minX() - kArrow - w - kMargin >= bounds.minX()) {
    dir = VXPopoverArrowDirection::Right;
    frame = Rect(anchor.minX() - kArrow - w, clampY(midY - h / 2), w, h);
  } else if (anchor.maxY() + kArrow + h + kMargin <= bounds.maxY()) {
    dir = VXPopoverArrowDirection::Up;
    frame = Rect(clampX(midX - w / 2), anchor.maxY() + kArrow, w, h);
  } else {
    // This last case is taken even when there is no room above, and clampY may then push the box
    // over the anchor.
    dir = VXPopoverArrowDirection::Down;
    frame = Rect(clampX(midX - w / 2), clampY(anchor.minY() - kArrow - h), w, h);
  }
  if (arrow)
    *arrow = dir;
  return frame;
}

void VXLoginPhotoPopover::presentFromRect(const Rect& anchor,
                                          const std::shared_ptr<platform::ui::ViewController>& host,
                                          bool animated) {
  if (!host || !content_)
    return;
  auto hostView = host->view();
  anchor_ = anchor;
  const Rect frame = boxFrame(anchor, hostView->bounds(), &arrow_);
  if (visible_) {
    backdrop_->setFrame(hostView->bounds());
    box_->setFrame(frame);
    content_->view()->setFrame(Rect(0, 0, frame.width(), frame.height()));
    return;
  }
  host_ = host;
  backdrop_ = std::make_shared<platform::ui::View>(hostView->bounds());
  backdrop_->setBackgroundColor(Color::clearColor());
  auto tap = std::make_shared<platform::ui::TapGestureRecognizer>(
      [this](platform::ui::GestureRecognizer& g) {
        if (g.state() != platform::ui::GestureRecognizerState::Ended)
          return;
        dismissPopoverAnimated(true);
        if (popoverDidDismiss)
          popoverDidDismiss();
      });
  backdrop_->addGestureRecognizer(tap);
  box_ = std::make_shared<platform::ui::View>(frame);
  box_->setBackgroundColor(Color::whiteColor());
  box_->setClipsToBounds(true);
  box_->layer()->setCornerRadius(8);
  box_->layer()->setBorderWidth(0.5);
  box_->layer()->setBorderColor(Color::white(0, 0.25));
  host->addChildViewController(content_);
  content_->view()->setFrame(Rect(0, 0, frame.width(), frame.height()));
  box_->addSubview(content_->view());
  content_->didMoveToParentViewController(host.get());
  // The backdrop goes in before the box, so the box lies on top and a touch on it does not count
  // as one outside.
  hostView->addSubview(backdrop_);
  hostView->addSubview(box_);
  visible_ = true;
  if (animated) {
    box_->setAlpha(0);
    auto box = box_;
    platform::ui::View::animateWithDuration(0.2, [box] { box->setAlpha(1); });
  }
}

void VXLoginPhotoPopover::dismissPopoverAnimated(bool animated) {
  if (!visible_)
    return;
  visible_ = false;
  // The box leaves at once; a fade would keep the picker alive past its owner's reset.
  (void)animated;
  content_->willMoveToParentViewController(nullptr);
  content_->view()->removeFromSuperview();
  content_->removeFromParentViewController();
  box_->removeFromSuperview();
  backdrop_->removeFromSuperview();
}
