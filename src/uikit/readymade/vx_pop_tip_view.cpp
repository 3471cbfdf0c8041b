/*
 * Places a text bubble with an arrow beside a target view and takes it away again after a tap, a
 * delay or a direct call. Presenting measures the text, chooses the side, and sets the frame,
 * pointDirection_ and arrowTip_ together, because drawing builds the outline from all three.
 * Dismissal clears presented_ at once but detaches the view only after the fade, so presenting
 * again during the fade keeps the tip. autoDismissToken_ is 0 when no delayed dismissal is
 * pending.
 */
#include "src/uikit/readymade/vx_pop_tip_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text.h"
#include "platform/ui/event.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {
constexpr double kArrowHeight = 10;
constexpr double kArrowHalfWidth = 9;
constexpr double kCornerRadius = 8;
constexpr double kTextPadding = 10;
constexpr double kSideMargin = 10;
constexpr double kFadeSeconds = 0.2;
}  // namespace

// Covers the container behind the tip and turns a tap into a dismissal.
class VXPopTipView::TapCatcher : public platform::ui::View {
 public:
  TapCatcher(const Rect& frame, std::weak_ptr<VXPopTipView> tip) : View(frame), tip_(tip) {
    setBackgroundColor(Color::clearColor());
  }
  // Clear, yet every tap on it is the user's tap away from the tip.
  bool handlesTouches() const override { return true; }
  void touchesEnded(const platform::ui::TouchSet&, const platform::ui::Event*) override {
    if (auto tip = tip_.lock())
      tip->dismissByUser();
  }

 private:
  // Weak, because the tip owns its catcher; an owning pointer back would keep both alive.
  std::weak_ptr<VXPopTipView> tip_;
};

VXPopTipView::VXPopTipView(std::string message)
    : message_(std::move(message)),
      bubbleColor_(Color::rgba(0.2, 0.2, 0.2, 0.9)),
      textColor_(Color::whiteColor()),
      borderColor_(Color::blackColor()),
      font_(platform::graphics::Font::systemFontOfSize(14)) {
  // Calls the base version on purpose: the class's own setter colours the bubble, while the view
  // behind it must stay clear around the corners and arrow.
  View::setBackgroundColor(Color::clearColor());
  setOpaque(false);
}

VXPopTipView::~VXPopTipView() {
  cancelAutoDismiss();
}

void VXPopTipView::setBackgroundColor(const Color& c) {
  bubbleColor_ = c;
  setNeedsDisplay();
}
void VXPopTipView::setTextColor(const Color& c) {
  textColor_ = c;
  setNeedsDisplay();
}
void VXPopTipView::setBorderColor(const Color& c) {
  borderColor_ = c;
  setNeedsDisplay();
}
void VXPopTipView::setBorderWidth(double w) {
  borderWidth_ = std::isfinite(w) ? std::max(0.0, w) : 0;
  setNeedsDisplay();
}
void VXPopTipView::setHas3DStyle(bool s) {
  has3DStyle_ = s;
  setNeedsDisplay();
}
void VXPopTipView::setFont(const platform::graphics::Font& f) {
  // The frame was measured with the font in use at presentation, so a later change redraws the
  // text in the same box until the tip is presented again.
  font_ = f;
  setNeedsDisplay();
}

void VXPopTipView::presentPointingAtView(platform::ui::View& target,
                                         platform::ui::View& container,
                                         bool animated) {
  Rect area = container.bounds();
  // The target's bounds are converted because the tip's frame is set in the container's
  // coordinates.
  Rect aim = target.convertRectToView(target.bounds(), &container);
  // Tested before anything changes, so an unusable container leaves the tip and its pending
  // dismissal as they were.
  if (area.width() <= 2 * kSideMargin || area.height() <= 0 || aim.isNull())
    return;
  cancelAutoDismiss();
  double maxText = area.width() - 2 * kSideMargin - 2 * kTextPadding;
  Rect text = platform::graphics::boundingRectWithSize(
      message_, Size{maxText, 1e6}, platform::graphics::kStringDrawingUsesLineFragmentOrigin,
      platform::graphics::TextAttributes{font_, std::nullopt, std::nullopt, std::nullopt});
  // Rounded up so the text keeps at least its measured size. A text of 100.3 x 16.7 gives width
  // 121 and bubble height 37, or 47 with the arrow.
  double width = std::ceil(text.width()) + 2 * kTextPadding;
  double bubbleHeight = std::ceil(text.height()) + 2 * kTextPadding;
  double height = bubbleHeight + kArrowHeight;

  bool roomBelow = aim.maxY() + height <= area.maxY();
  bool roomAbove = aim.minY() - height >= area.minY();
  // A preferred direction is taken even if there is no room. Otherwise the bubble goes below with
  // the arrow up, and goes above only when it fits there and not below.
  if (preferredPointDirection_ == PointDirection::Down)
    pointDirection_ = PointDirection::Down;
  else if (preferredPointDirection_ == PointDirection::Up)
    pointDirection_ = PointDirection::Up;
  else
    pointDirection_ = roomBelow || !roomAbove ? PointDirection::Up : PointDirection::Down;

  // Centred on the target, then pushed inside the margins. In a container 320 wide, a target
  // centred at 300 with a tip 121 wide wants 239.5 and gets 189. The inner max keeps the upper
  // limit from falling below the lower one.
  double x = std::clamp(aim.midX() - width / 2, area.minX() + kSideMargin,
                        std::max(area.minX() + kSideMargin, area.maxX() - kSideMargin - width));
  double y = pointDirection_ == PointDirection::Up ? aim.maxY() : aim.minY() - height;
  setFrame(Rect(std::round(x), std::round(y), width, height));
  // The tip's x is in the bubble's own coordinates and held 17 from either side, clear of the
  // corners. In the example above, 300 - 189 = 111 becomes 104.
  double tipX = std::clamp(aim.midX() - frame().minX(), kCornerRadius + kArrowHalfWidth,
                           width - kCornerRadius - kArrowHalfWidth);
  arrowTip_ = pointDirection_ == PointDirection::Up ? Point{tipX, 0} : Point{tipX, height};

  // An earlier catcher goes first, so presenting twice does not stack them or leave one in another
  // container.
  if (catcher_)
    catcher_->removeFromSuperview();
  catcher_.reset();
  if (dismissTapAnywhere_) {
    catcher_ = std::make_shared<TapCatcher>(area, sharedAs<VXPopTipView>());
    // Added before the tip, so the tip lies above it and receives its own taps.
    container.addSubview(catcher_);
  }
  removeFromSuperview();
  container.addSubview(sharedView());
  // Also tells the completion of a fade-out still running to leave the tip in place.
  presented_ = true;
  setNeedsDisplay();
  if (animated) {
    setAlpha(0);
    auto self = sharedView();
    View::animateWithDuration(kFadeSeconds, [self] { self->setAlpha(1); });
  } else {
    setAlpha(1);
  }
}

void VXPopTipView::dismissAnimated(bool animated) {
  // Done even when the tip is not presented, so a call here also drops a pending delayed
  // dismissal.
  cancelAutoDismiss();
  if (!presented_)
    return;
  // Cleared before the fade, so further taps or calls during it do not dismiss a second time.
  presented_ = false;
  // Removed at once rather than after the fade, so it no longer takes the container's touches.
  if (catcher_)
    catcher_->removeFromSuperview();
  catcher_.reset();
  if (!animated) {
    finishDismissal();
    return;
  }
  std::weak_ptr<VXPopTipView> weak = sharedAs<VXPopTipView>();
  auto self = sharedView();
  View::animateWithDuration(
      kFadeSeconds, [self] { self->setAlpha(0); },
      [weak](bool) {
        // Checks both that the tip still exists and that it was not presented again during the
        // fade.
        if (auto tip = weak.lock())
          if (!tip->presented_)
            tip->finishDismissal();
      });
}

void VXPopTipView::finishDismissal() {
  removeFromSuperview();
  setAlpha(1);
}

void VXPopTipView::autoDismissAnimated(bool animated, double delaySeconds) {
  cancelAutoDismiss();
  // A NaN or infinite delay cancels the earlier dismissal and schedules none; a negative one
  // counts as 0.
  if (!std::isfinite(delaySeconds))
    return;
  std::weak_ptr<VXPopTipView> weak = sharedAs<VXPopTipView>();
  autoDismissToken_ =
      platform::RunLoop::main().postAfter(std::max(0.0, delaySeconds), [weak, animated] {
        if (auto tip = weak.lock()) {
          // Zeroed first because the token is spent and dismissAnimated cancels whatever is
          // pending.
          tip->autoDismissToken_ = 0;
          tip->dismissAnimated(animated);
        }
      });
}

void VXPopTipView::cancelAutoDismiss() {
  if (autoDismissToken_)
    platform::RunLoop::main().cancel(autoDismissToken_);
  autoDismissToken_ = 0;
}

void VXPopTipView::dismissByUser() {
  if (!presented_)
    return;
  auto self = sharedAs<VXPopTipView>();  // the delegate may drop the tip
  dismissAnimated(true);
  // The delegate hears of it as the fade begins, and only for taps; delayed and direct dismissals
  // do not come through here.
  if (auto d = delegate())
    d->popTipViewWasDismissedByUser(*this);
}

void VXPopTipView::touchesEnded(const platform::ui::TouchSet& touches,
                                const platform::ui::Event* e) {
  // dismissTapAnywhere_ outweighs disableTapToDismiss_: with both set, a tap on the tip still
  // dismisses it.
  if (disableTapToDismiss_ && !dismissTapAnywhere_) {
    View::touchesEnded(touches, e);
    return;
  }
  dismissByUser();
}

// The bounds without the 10-high strip on the arrow's side.
Rect VXPopTipView::bubbleRect() const {
  Rect b = bounds();
  if (pointDirection_ == PointDirection::Up)
    return Rect(b.minX(), b.minY() + kArrowHeight, b.width(), b.height() - kArrowHeight);
  return Rect(b.minX(), b.minY(), b.width(), b.height() - kArrowHeight);
}

void VXPopTipView::drawRect(const Rect&) {
  auto ctx = platform::graphics::currentContext();
  if (!ctx || bounds().width() <= 0)
    return;
  Rect r = bubbleRect();
  // A stroke is centred on its path, so moving the outline in by half the border width keeps the
  // border within the bounds.
  double inset = borderWidth_ / 2;
  r = Rect(r.minX() + inset, r.minY() + inset, r.width() - 2 * inset, r.height() - 2 * inset);
  bool up = pointDirection_ == PointDirection::Up;
  double edge = up ? r.minY() : r.maxY();
  double tipY = up ? arrowTip_.y + inset : arrowTip_.y - inset;
  double rad = std::min(kCornerRadius, std::min(r.width(), r.height()) / 2);

  // The outline: rounded box with the arrow cut into its top or bottom edge.
  platform::graphics::Path path;
  path.moveTo({r.minX() + rad, r.minY()});
  // The outline runs clockwise, so the arrow is entered from its left on the top edge and from its
  // right on the bottom edge.
  if (up) {
    path.lineTo({arrowTip_.x - kArrowHalfWidth, edge});
    path.lineTo({arrowTip_.x, tipY});
    path.lineTo({arrowTip_.x + kArrowHalfWidth, edge});
  }
  path.addArcToPoint({r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, rad);
  path.addArcToPoint({r.maxX(), r.maxY()}, {r.minX(), r.maxY()}, rad);
  if (!up) {
    path.lineTo({arrowTip_.x + kArrowHalfWidth, edge});
    path.lineTo({arrowTip_.x, tipY});
    path.lineTo({arrowTip_.x - kArrowHalfWidth, edge});
  }
  path.addArcToPoint({r.minX(), r.maxY()}, {r.minX(), r.minY()}, rad);
  path.addArcToPoint({r.minX(), r.minY()}, {r.maxX(), r.minY()}, rad);
  path.closeSubpath();

  ctx->setFillColor(bubbleColor_);
  ctx->fill(path);
  if (has3DStyle_) {
    // Clipping to the outline makes the lighter upper half follow the rounded corners; restoring
    // the state frees the border from that clip.
    ctx->saveGState();
    ctx->addPath(path);
    ctx->clip();
    ctx->setFillColor(Color::whiteColor().withAlphaComponent(0.15));
    ctx->fillRect(Rect(r.minX(), r.minY(), r.width(), r.height() / 2));
    ctx->restoreGState();
  }
  if (borderWidth_ > 0) {
    ctx->setStrokeColor(borderColor_);
    ctx->setLineWidth(borderWidth_);
    ctx->stroke(path);
  }
  // Subtracting the inset cancels the one in r, so the text keeps 10 from the bubble's edge
  // whatever the border width, matching the size measured at presentation.
  Rect textArea(r.minX() + kTextPadding - inset, r.minY() + kTextPadding - inset,
                r.width() - 2 * (kTextPadding - inset), r.height() - 2 * (kTextPadding - inset));
  platform::graphics::TextAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = textColor_;
  platform::graphics::ParagraphStyle paragraph;
  paragraph.alignment = platform::graphics::TextAlignment::Center;
  attributes.paragraphStyle = paragraph;
  platform::graphics::drawInRect(*ctx, message_, textArea, attributes);
}
