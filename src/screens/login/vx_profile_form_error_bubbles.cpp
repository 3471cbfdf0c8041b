/*
 * Makes the error buttons and turns a tap on one into a message bubble. The button's tag carries
 * the error item from creation to the tap, where the model supplies the text. Delayed showing
 * sends the button a tap event, so both ways meet in the same handler. The displayed bubble is the
 * shared state: it holds back delayed requests and is cleared on dismissal. The object must be
 * owned by a shared pointer, as its callbacks take weak references from it.
 */
#include "src/screens/login/vx_profile_form_error_bubbles.h"

#include "platform/foundation/dispatch_queue.h"
#include "src/screens/login/vx_profile_form_model.h"

using platform::graphics::Color;

VXProfileFormErrorBubbles::VXProfileFormErrorBubbles(std::weak_ptr<platform::ui::View> container,
                                                     std::weak_ptr<platform::ui::View> screen)
    : container_(std::move(container)), screen_(std::move(screen)) {}

std::shared_ptr<platform::ui::Button> VXProfileFormErrorBubbles::buttonForError(int item) {
  auto button = std::make_shared<platform::ui::Button>(platform::graphics::Rect(0, 0, 44, 44));
  button->setImage(platform::graphics::Image::imageNamed("ic_exclamation_mark_multi"),
                   platform::ui::kControlStateNormal);
  button->setTag(item);
  std::weak_ptr<VXProfileFormErrorBubbles> weak = sharedAs<VXProfileFormErrorBubbles>();
  button->addTarget(
      [weak](platform::ui::Control& sender, auto) {
        if (auto self = weak.lock())
          self->onButtonTapped(static_cast<platform::ui::Button&>(sender));
      },
      platform::ui::kControlEventTouchUpInside);
  return button;
}

void VXProfileFormErrorBubbles::showSoon(const std::shared_ptr<platform::ui::Button>& button) {
  std::weak_ptr<VXProfileFormErrorBubbles> weak = sharedAs<VXProfileFormErrorBubbles>();
  std::weak_ptr<platform::ui::Button> weakButton = button;
  platform::DispatchQueue::main()->after(0.2, [weak, weakButton] {
    auto self = weak.lock();
    auto b = weakButton.lock();
    // The button may have left its window during the delay, and a bubble needs a visible button to
    // point at.
    if (self && b && !self->displayed_ && b->window())
      b->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  });
}

void VXProfileFormErrorBubbles::onButtonTapped(platform::ui::Button& button) {
  // The old bubble goes first, even if no new one can follow.
  dismiss();
  auto message = VXProfileFormModel::errorMessageForErrorItem(button.tag());
  auto container = container_.lock();
  auto screen = screen_.lock();
  if (!message || !container || !screen)
    return;
  auto bubble = std::make_shared<VXPopTipView>(*message);
  bubble->setBackgroundColor(Color::white(0, static_cast<float>(0.8)));
  bubble->setTextColor(Color::whiteColor());
  bubble->setHas3DStyle(false);
  // As delegate, this object learns of the user's own dismissal and clears displayed_; otherwise
  // showSoon would stay blocked.
  bubble->setDelegate(
      std::static_pointer_cast<VXPopTipViewDelegate>(sharedAs<VXProfileFormErrorBubbles>()));
  auto centre = button.convertPointToView(
      {button.bounds().width() / 2, button.bounds().height() / 2}, screen.get());
  // Measured in the screen's coordinates: a button centred at 120 gets a bubble above it pointing
  // down, while one at 50 has too little room there and keeps the default direction.
  if (centre.y > 80)
    bubble->setPreferredPointDirection(VXPopTipView::PointDirection::Down);
  bubble->presentPointingAtView(button, *container, true);
  displayed_ = bubble;
}

void VXProfileFormErrorBubbles::dismiss() {
  if (displayed_)
    displayed_->dismissAnimated(true);
  displayed_.reset();
}

void VXProfileFormErrorBubbles::popTipViewWasDismissedByUser(VXPopTipView&) {
  displayed_.reset();
}
