/*
 * Shows a fixed-width box over a view and sizes it from its text and state_. Loading attaches the
 * box to a view, an error reuses that attachment and schedules a hide on the main run loop, and
 * hiding detaches it. An error after a hide therefore shows nothing until loading has attached the
 * box again. Showing and hiding both drop the pending hide first; hideToken_ is 0 when there is
 * none.
 */
#include "src/uikit/readymade/vx_activity_overlay_view.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {
constexpr double kBoxWidth = 160;
constexpr double kBoxPadding = 12;
}  // namespace

VXActivityOverlayView::VXActivityOverlayView() : View(Rect(0, 0, kBoxWidth, 100)) {
  setBackgroundColor(Color::blackColor().withAlphaComponent(0.75));
  layer()->setCornerRadius(8);
  setUserInteractionEnabled(false);
  spinner_ = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::White);
  spinner_->setHidesWhenStopped(true);
  addSubview(spinner_);
  textLabel_ = std::make_shared<platform::ui::Label>();
  textLabel_->setTextColor(Color::whiteColor());
  textLabel_->setFont(platform::graphics::Font::systemFontOfSize(14));
  textLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
  textLabel_->setNumberOfLines(0);
  textLabel_->setBackgroundColor(Color::clearColor());
  addSubview(textLabel_);
  setHidden(true);
}

VXActivityOverlayView::~VXActivityOverlayView() {
  cancelHide();
}

void VXActivityOverlayView::cancelHide() {
  if (hideToken_)
    platform::RunLoop::main().cancel(hideToken_);
  hideToken_ = 0;
}

void VXActivityOverlayView::showLoadingInView(platform::ui::View& view, const std::string& text) {
  // A hide left over from an earlier error would otherwise take the new loading box away.
  cancelHide();
  if (superview() != &view) {
    removeFromSuperview();
    view.addSubview(sharedView());
  }
  view.bringSubviewToFront(this);
  // Set before layoutIfNeeded, because layoutSubviews reads the state to decide whether the
  // spinner gets room.
  state_ = State::Loading;
  textLabel_->setText(text);
  spinner_->startAnimating();
  setHidden(false);
  setNeedsLayout();
  layoutIfNeeded();
}

void VXActivityOverlayView::showErrorWithText(const std::string& text) {
  if (!superview())
    return;
  cancelHide();
  state_ = State::Error;
  textLabel_->setText(text);
  spinner_->stopAnimating();
  setHidden(false);
  setNeedsLayout();
  layoutIfNeeded();
  // Weak, so the pending hide does not keep the box alive.
  std::weak_ptr<VXActivityOverlayView> weak = sharedAs<VXActivityOverlayView>();
  hideToken_ = platform::RunLoop::main().postAfter(kErrorDisplaySeconds, [weak] {
    if (auto self = weak.lock()) {
      // The token has just fired, so it is zeroed before hide() reaches cancelHide().
      self->hideToken_ = 0;
      self->hide();
    }
  });
}

void VXActivityOverlayView::hide() {
  cancelHide();
  state_ = State::Hidden;
  spinner_->stopAnimating();
  setHidden(true);
  removeFromSuperview();
}

void VXActivityOverlayView::layoutSubviews() {
  View::layoutSubviews();
  double inner = kBoxWidth - 2 * kBoxPadding;
  Size text = textLabel_->sizeThatFits(Size{inner, 1e6});
  Size spin = spinner_->intrinsicContentSize();
  bool spinning = state_ == State::Loading;
  // With a spinner 20 high and a text 17 high this gives 12 + 20 + 8 + 17 + 12 = 69 while loading,
  // and 41 for an error.
  double height = kBoxPadding + (spinning ? spin.height + 8 : 0) + text.height + kBoxPadding;
  if (auto parent = superview()) {
    Rect p = parent->bounds();
    View::setFrame(Rect(std::round(p.midX() - kBoxWidth / 2), std::round(p.midY() - height / 2),
                        kBoxWidth, height));
  }
  double y = kBoxPadding;
  if (spinning) {
    spinner_->setFrame(Rect(kBoxWidth / 2 - spin.width / 2, y, spin.width, spin.height));
    y += spin.height + 8;
  }
  textLabel_->setFrame(Rect(kBoxPadding, y, inner, text.height));
}
