/*
 * Shows a text bubble whose arrow points at a pulsing highlight, and takes both away on a tap or
 * on request. An init function builds the highlight from a rectangle or a view, then the bubble,
 * whose size and place calcWindowSize derives from the texts, the highlight and the window.
 * showHintBubble adds them to the root window and starts the pulse after the spring ends. Taps and
 * hideHintBubble meet in dismiss, which animates out, removes both views and then tells the
 * delegate. Drawing relies on frameOffset_ and indicatorTop_, which calcWindowSize sets.
 */
#include "src/rules/hints/vx_hint_bubble.h"

#include <algorithm>
#include <cfloat>

#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/text.h"
#include "platform/ui/window.h"
#include "src/framework/helpers/helper.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using namespace platform;
using namespace platform::ui;
using platform::graphics::Color;

namespace {

// Texts wrap at this width; with 7 points of margin on each side, a full line gives a bubble 176
// wide.
constexpr double kBubbleTextWidth = 162;
constexpr double kArrowWidth = 20;
constexpr double kArrowHeight = 12;
const double kSpringDuration = static_cast<double>(0.7f);
const double kSpringDamping = static_cast<double>(0.7f);

graphics::TextAttributes attributesFor(const std::optional<VXStyleSheetFont>& font) {
  graphics::TextAttributes a;
  if (font) {
    a.font = font->font();
    a.foregroundColor = font->fontColor();
  }
  return a;
}

// Measures with the same font that drawRect uses, so that the text fits its rectangle. The height
// is practically unlimited; only the width forces line breaks.
Size measured(const std::string& text, const std::optional<VXStyleSheetFont>& font) {
  graphics::TextAttributes a;
  if (font)
    a.font = font->font();
  return graphics::boundingRectWithSize(text, Size{kBubbleTextWidth, static_cast<double>(FLT_MAX)},
                                        graphics::kStringDrawingUsesLineFragmentOrigin, a)
      .size;
}

}  // namespace

// Highlight ----------------------------------------------------------------------

std::shared_ptr<VXHintHighlightView> VXHintHighlightView::initWithRectInWindow(const Rect& r) {
  auto h = std::make_shared<VXHintHighlightView>();
  h->referenceView = std::make_shared<View>(r);
  h->setupUI();
  return h;
}

// Takes the view's place once, in window coordinates, and does not keep the view, so later moves
// are not followed. Without a superview the frame is used as it is.
std::shared_ptr<VXHintHighlightView> VXHintHighlightView::initWithReferenceView(View& view) {
  Rect r = view.frame();
  if (auto* parent = view.superview())
    r = parent->convertRectToView(r, nullptr);
  return initWithRectInWindow(r);
}

// Leaves 8 points around the reference on each side without moving its centre. A 40 x 30 reference
// at (100, 200) gives a 56 x 46 view at (92, 192), with the inner image at (8, 8).
void VXHintHighlightView::setupUI() {
  Rect r = referenceView->frame();
  circleImageView = std::make_shared<ImageView>(Rect(0, 0, r.width() + 16, r.height() + 16));
  circleImageView->setImage(graphics::Image::imageNamed("ic_bubble_circle_multi"));
  circleImageView->setContentMode(ContentMode::ScaleToFill);
  referenceImageView = std::make_shared<ImageView>(Rect(8, 8, r.width(), r.height()));
  referenceImageView->setContentMode(ContentMode::Center);
  // The reference is an empty placeholder: its picture is transparent.
  setFrame(Rect(r.minX() - 8, r.minY() - 8, r.width() + 16, r.height() + 16));
  addSubview(circleImageView);
  addSubview(referenceImageView);
}

// Grows the circle to 1.1 and back without end, 0.8 s each way. The block holds only the circle,
// so it does not keep the highlight alive.
void VXHintHighlightView::startPulseAnimation() {
  auto circle = circleImageView;
  View::animateWithDuration(
      static_cast<double>(0.8f), 0,
      kAnimationOptionRepeat | kAnimationOptionAutoreverse | kAnimationOptionAllowUserInteraction,
      [circle] {
        double s = static_cast<double>(1.1f);
        circle->setTransform(AffineTransform::makeScale(s, s));
      });
}

// The pulse repeats without end, so it has to be removed explicitly.
void VXHintHighlightView::stopPulseAnimation() {
  circleImageView->layer()->removeAllAnimations();
}

// Bubble -------------------------------------------------------------------------

std::shared_ptr<VXHintBubble> VXHintBubble::initWithRectInWindow(const Rect& rect,
                                                                 std::string titleText,
                                                                 std::string normalText,
                                                                 bool dismissOnTap,
                                                                 bool bubbleVisible) {
  return initWithHighlight(VXHintHighlightView::initWithRectInWindow(rect), std::move(titleText),
                           std::move(normalText), dismissOnTap, bubbleVisible);
}

std::shared_ptr<VXHintBubble> VXHintBubble::initWithReferenceView(View& view,
                                                                  std::string titleText,
                                                                  std::string normalText,
                                                                  bool dismissOnTap,
                                                                  bool bubbleVisible) {
  return initWithHighlight(VXHintHighlightView::initWithReferenceView(view), std::move(titleText),
                           std::move(normalText), dismissOnTap, bubbleVisible);
}

std::shared_ptr<VXHintBubble> VXHintBubble::initWithHighlight(
    std::shared_ptr<VXHintHighlightView> highlight,
    std::string titleText,
    std::string normalText,
    bool dismissOnTap,
    bool bubbleVisible) {
  auto b = std::make_shared<VXHintBubble>();
  Rect h = highlight->frame();
  // A provisional frame: calcWindowSize replaces it at the end, once the texts and the highlight
  // it reads are in place.
  b->setFrame(Rect(h.minX(), h.minY(), 60, 20));
  b->titleText_ = std::move(titleText);
  b->normalText_ = std::move(normalText);
  // The bubble draws its texts itself: a screen reader names it by its title.
  b->setAccessibilityLabel(b->titleText_);
  b->dismissOnTap_ = dismissOnTap;
  b->bubbleVisible_ = bubbleVisible;
  b->referenceView_ = std::move(highlight);
  b->indicatorPoint_ = Point{h.midX(), h.midY()};
  // The bubble owns the recognizers and they own the action, so a strong pointer here would keep
  // the bubble alive for good.
  std::weak_ptr<VXHintBubble> weak = b;
  auto action = [weak](GestureRecognizer& recognizer) {
    if (auto self = weak.lock())
      self->didTapToDismiss(recognizer);
  };
  b->textTapGesture_ = std::make_shared<TapGestureRecognizer>(action);
  b->addGestureRecognizer(b->textTapGesture_);
  if (bubbleVisible) {
    b->bubbleTapGesture_ = std::make_shared<TapGestureRecognizer>(action);
    b->referenceView_->addGestureRecognizer(b->bubbleTapGesture_);
  }
  // Not opaque: around the arrow the screen beneath must show, not black.
  b->setOpaque(false);
  b->setBackgroundColor(Color::clearColor());
  b->calcWindowSize();
  return b;
}

Size VXHintBubble::headlineSize() const {
  return measured(titleText_, VXStyleSheet::globalStyleSheet()->bubbleTitleFont());
}

Size VXHintBubble::subTextSize() const {
  return measured(normalText_, VXStyleSheet::globalStyleSheet()->bubbleMessageFont());
}

// Centres the bubble below the highlight, then corrects for the screen's edges. frameOffset_ is
// the left end of the arrow's base and the tip lies 10 further right, so each correction of x
// needs a matching offset to keep the tip on the highlight's middle.
void VXHintBubble::calcWindowSize() {
  Size t = headlineSize(), b = subTextSize();
  auto window = VXHelper::appRootWindow();
  Rect screen = window ? window->frame() : Rect(0, 0, 320, 568);
  double W = screen.width(), H = screen.height();
  Rect h = referenceView_->frame();
  double width = std::max(t.width, b.width) + 14;
  // Room for the 12-point arrow, 4 above the title, 4 between the texts and 6 below them.
  double height = t.height + b.height + 26;
  indicatorPoint_ = Point{h.midX(), h.midY()};
  frameOffset_ = width / 2 - 10;
  double x = h.midX() - width / 2;
  // With the highlight's middle at 30 and a width of 114, x would be -27. It becomes 4 and the
  // offset 16, so the tip is still at 4 + 16 + 10 = 30.
  if (x - 4 < 0) {
    frameOffset_ = h.midX() - 14;
    x = 4;
  }
  // On a 320-wide screen with the middle at 300 and a width of 114, x becomes 202 and the offset
  // 88, which puts the tip at 202 + 88 + 10 = 300.
  if (x + width > W) {
    x = W - width - 4;
    frameOffset_ = width - (W - indicatorPoint_.x) - 6;
  }
  indicatorTop_ = true;
  double y = h.minY() + h.height() + 2;
  // Too low for the screen, so the bubble goes above with its arrow pointing down. With H = 568, a
  // highlight from 500 to 546 and a height of 66, y = 548 would end at 614; y becomes 432 and the
  // bubble ends 2 above the highlight.
  if (y + height > H) {
    indicatorTop_ = false;
    y = h.minY() - height - 2;
  }
  // Only the size and position change: a transform set by show/hide stays.
  setBounds(Rect(0, 0, width, height));
  setCenter(Point{x + width / 2, y + height / 2});
}

void VXHintBubble::drawRect(const Rect&) {
  // Must come before the bounds and the arrow's offset are read, so that the outline matches the
  // window and fonts of this moment.
  calcWindowSize();
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  auto sheet = VXStyleSheet::globalStyleSheet();
  double w = bounds().width(), ht = bounds().height();
  double o = frameOffset_;
  // Both outlines run clockwise from the top left corner. The arrow takes 12 points from the
  // height: the body starts at y = 12 when it points up and ends at ht - 12 when it points down.
  std::vector<Point> outline =
      indicatorTop_
          ? std::vector<Point>{{0, kArrowHeight}, {o, kArrowHeight}, {o + 10, 0},
                               {o + kArrowWidth, kArrowHeight}, {w, kArrowHeight}, {w, ht}, {0, ht}}
          : std::vector<Point>{{0, 0}, {w, 0}, {w, ht - kArrowHeight},
                               {o + kArrowWidth, ht - kArrowHeight}, {o + 10, ht},
                               {o, ht - kArrowHeight}, {0, ht - kArrowHeight}};
  ctx->saveGState();
  auto fill = sheet->bubbleBackgroundColor().value_or(Color::rgba(249 / 255.0, 250 / 255.0, 251 / 255.0));
  // The fill's own alpha gives way to bubbleTextBoxAlpha_; a colour without RGB parts stays as it
  // is. The border keeps its alpha.
  double r, g, bl, a;
  if (fill.getRed(&r, &g, &bl, &a))
    fill = Color::rgba(r, g, bl, bubbleTextBoxAlpha_);
  ctx->beginPath();
  ctx->addLines(outline);
  ctx->closePath();
  ctx->setFillColor(fill);
  ctx->fillPath();
  // Builds the outline anew for the border instead of counting on the path to outlast fillPath.
  ctx->beginPath();
  ctx->addLines(outline);
  ctx->closePath();
  ctx->setStrokeColor(sheet->bubbleBorderColor().value_or(Color::rgba(185 / 255.0, 185 / 255.0, 185 / 255.0)));
  ctx->setLineWidth(static_cast<double>(0.3f));
  ctx->strokePath();
  ctx->restoreGState();

  Size t = headlineSize(), b = subTextSize();
  // The text starts 4 points inside the body, which itself begins 12 lower when the arrow is on
  // top.
  double top = indicatorTop_ ? 16 : 4;
  graphics::ParagraphStyle paragraph;
  paragraph.lineBreakMode = graphics::LineBreakMode::WordWrap;
  paragraph.alignment = graphics::TextAlignment::Left;
  auto titleAttributes = attributesFor(sheet->bubbleTitleFont());
  titleAttributes.paragraphStyle = paragraph;
  auto bodyAttributes = attributesFor(sheet->bubbleMessageFont());
  bodyAttributes.paragraphStyle = paragraph;
  graphics::drawInRect(*ctx, titleText_, Rect(7, top, t.width, t.height), titleAttributes);
  graphics::drawInRect(*ctx, normalText_, Rect(7, top + t.height + 4, b.width, b.height),
                       bodyAttributes);
}

// Sets the small, transparent starting state before the animation, since the block only names the
// end state. The highlight's alpha goes back to 1 because hiding leaves it at 0.
void VXHintBubble::showHintBubble() {
  double small = static_cast<double>(0.2f);
  setAlpha(0);
  referenceView_->setAlpha(1);
  setTransform(AffineTransform::makeScale(small, small));
  if (auto window = VXHelper::appRootWindow()) {
    window->addSubview(sharedAs<View>());
    if (bubbleVisible_)
      window->addSubview(referenceView_);
  }
  std::weak_ptr<VXHintBubble> weak = sharedAs<VXHintBubble>();
  View::animateWithDuration(
      kSpringDuration, 0, kSpringDamping, 1, kAnimationOptionAllowUserInteraction,
      [weak] {
        if (auto self = weak.lock()) {
          self->setAlpha(1);
          self->setTransform(AffineTransform());
        }
      },
      [weak](bool) {
        if (auto self = weak.lock())
          self->referenceView_->startPulseAnimation();
      });
}

// Only animates the two views out; they stay in the window until the completion removes them.
void VXHintBubble::hideHintBubbleWithCompletion(std::function<void(bool)> completion) {
  std::weak_ptr<VXHintBubble> weak = sharedAs<VXHintBubble>();
  View::animateWithDuration(
      kSpringDuration, 0, kSpringDamping, 1, kAnimationOptionAllowUserInteraction,
      [weak] {
        if (auto self = weak.lock()) {
          double small = static_cast<double>(0.2f);
          self->setAlpha(0);
          self->referenceView_->setAlpha(0);
          self->setTransform(AffineTransform::makeScale(small, small));
        }
      },
      std::move(completion));
}

void VXHintBubble::dismiss(bool onHighlight) {
  // Keeps itself alive until the delegate has heard of the end.
  auto self = sharedAs<VXHintBubble>();
  // Both views leave the window before the delegate is called, so it may show another hint at
  // once. The teardown does not depend on whether the animation ran to its end.
  hideHintBubbleWithCompletion([self, onHighlight](bool) {
    self->referenceView_->stopPulseAnimation();
    self->referenceView_->removeFromSuperview();
    self->removeFromSuperview();
    if (auto d = self->delegate.lock())
      d->hintBubbleDismissedOnTap(*self, onHighlight);
  });
}

// Goes the same way as a tap, so the delegate is called here too, with onHighlight false.
void VXHintBubble::hideHintBubble() {
  dismiss(false);
}

void VXHintBubble::didTapToDismiss(GestureRecognizer& recognizer) {
  if (recognizer.state() != kGestureRecognized)
    return;
  bool onHighlight = false;
  // Both recognizers share this handler, and the view tells them apart. A tap on the bubble leaves
  // onHighlight false. On a 56 x 46 highlight the edges count as inside: (56, 10) is a hit, (57,
  // 10) is not.
  if (recognizer.view() == referenceView_.get()) {
    Point p = recognizer.locationInView(referenceView_.get());
    Rect b = referenceView_->bounds();
    onHighlight = p.x >= 0 && p.x <= b.width() && p.y >= 0 && p.y <= b.height();
  }
  dismiss(onHighlight);
}
