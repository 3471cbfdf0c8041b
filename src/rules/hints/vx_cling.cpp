/*
 * Shows a coach mark over the app's root window and leaves a full-width band open in which a
 * gesture is demonstrated. The two factories build it in a fixed order: frame and type, touch
 * views, layout, then attachment to the window, since the later steps read what the earlier ones
 * set. The caller then picks a swipe or tap and calls startCling, which starts the demonstration
 * once the entrance animation ends. The completed gesture, the close button, Escape and a touch
 * outside the light type's band all lead to stopCling. There stopping_ lets the fade, the delegate
 * report and the removal run just once.
 */
#include "src/rules/hints/vx_cling.h"

#include <algorithm>

#include "platform/ui/layer.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/window.h"
#include "src/framework/helpers/helper.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using namespace platform;
using namespace platform::ui;
using platform::graphics::Color;

namespace {

// The float literal widened to double is about 0.69999999, not exactly 0.7; both entrance
// animations wait this long.
const double kEntranceDelay = static_cast<double>(0.7f);
constexpr double kLightStripMinHeight = 70;

// The huge height leaves the label limited by width alone, so the result is the full height of the
// wrapped text.
Size fitted(const Label& label, double width) {
  return label.sizeThatFits(Size{width, 1e9});
}

}  // namespace

// Interaction views ----------------------------------------------------------------

View* VXUserInteractionView::hitTest(Point p, const Event* event) {
  // Stays null for a type 0 view hit inside its bounds, which sends the search on to the views
  // beneath it.
  View* result = nullptr;
  bool passed = false;
  if (type == 0) {
    // This branch does not ask the subviews, so a control placed in a type 0 view would get no
    // touches inside its bounds.
    if (pointInside(p, event))
      passed = true;
    else
      result = View::hitTest(p, event);
  } else if (type == 1) {
    result = View::hitTest(p, event);
  }
  // Reported on each hit test, also when nothing passed through, so the receiver has to check the
  // flag. The locked pointer keeps the delegate alive during the call even if it clears this
  // view's delegate.
  if (auto d = delegate.lock())
    d->userInteractionViewDidPassThroughInteraction(*this, passed);
  return result;
}

// Construction -------------------------------------------------------------------------

std::shared_ptr<VXCling> VXCling::make(const Rect& rect, unsigned type) {
  // The setup steps call sharedAs, which needs an object already owned by a shared_ptr; that is
  // why they run from the factories and not from a constructor.
  auto cling = std::make_shared<VXCling>();
  auto window = VXHelper::appRootWindow();
  cling->setFrame(window ? window->frame() : Rect(0, 0, 320, 568));
  cling->enclosingRect_ = rect;
  cling->type_ = type;
  // The cling itself takes no touches, so the band stays usable. Touches outside the band are
  // handled by top_ and bottom_, which are added to the window beside the cling.
  cling->setUserInteractionEnabled(false);
  return cling;
}

std::shared_ptr<VXCling> VXCling::initWithEnclosingRect(const Rect& rect,
                                                        std::string headlineText,
                                                        std::string messageText,
                                                        std::shared_ptr<graphics::Image> icon,
                                                        double darkenBackgroundAlpha) {
  auto cling = make(rect, 0);
  cling->headline_ = std::move(headlineText);
  cling->message_ = std::move(messageText);
  cling->icon_ = std::move(icon);
  cling->darkenBackgroundAlpha_ = darkenBackgroundAlpha;
  // Must come before setupDarkLayout, which places the close button inside top_ or bottom_.
  cling->setupInteractionViews();
  cling->setupDarkLayout();
  cling->finishSetup();
  return cling;
}

// The text is kept as the headline. This type gets no message, icon or close button, so
// accessibilityPerformEscape returns false for it.
std::shared_ptr<VXCling> VXCling::initLightClingWithEnclosingRect(const Rect& rect,
                                                                  std::string text) {
  auto cling = make(rect, 1);
  cling->headline_ = std::move(text);
  cling->setupInteractionViews();
  cling->setupLightLayout();
  cling->finishSetup();
  return cling;
}

void VXCling::finishSetup() {
  // Not opaque: the band shows the screen beneath.
  setOpaque(false);
  setBackgroundColor(Color::clearColor());
  gesture_ = std::make_shared<GestureRecognizer>([](GestureRecognizer&) {});
  addGestureRecognizer(gesture_);
  // Without a root window the cling is still built, but it is attached to nothing.
  if (auto window = VXHelper::appRootWindow()) {
    window->addSubview(sharedAs<View>());
    window->bringSubviewToFront(this);
    // The clear views that hold the close button lie over the dimmed picture, so the button that
    // takes the touch is the control in front where its mark is drawn (and a screen reader
    // finds it there).
    for (const auto& v : {top_, bottom_})
      if (v)
        window->bringSubviewToFront(v.get());
  }
}

// Splits the area outside the band in two. With a 320 by 568 frame and a band from y 200 to 300,
// the top view covers 0 to 200 and the bottom one 300 to 568. Both go into the window and not into
// the cling, so stopCling has to remove them separately.
void VXCling::setupInteractionViews() {
  Rect b = frame();
  top_ = std::make_shared<VXUserInteractionView>(Rect(0, 0, b.width(), enclosingRect_.minY()));
  bottom_ = std::make_shared<VXUserInteractionView>(
      Rect(0, enclosingRect_.maxY(), b.width(), b.height() - enclosingRect_.maxY()));
  for (auto& v : {top_, bottom_}) {
    // The numbering is the reverse of the cling's: a dark cling (0) gets blocking views (1), a
    // light one (1) gets views that let touches through (0).
    v->type = type_ == 0 ? 1 : 0;
    v->delegate = sharedAs<VXCling>();
    v->setBackgroundColor(Color::clearColor());
    v->setOpaque(false);
    if (auto window = VXHelper::appRootWindow())
      window->addSubview(v);
  }
}

// Lays out the texts upwards from the band, message first and headline above it, then moves them
// all below the band if they would reach too close to the top.
void VXCling::setupDarkLayout() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  Rect b(0, 0, frame().width(), frame().height());
  double iconW = icon_ ? icon_->size().width : 0;
  double iconH = icon_ ? icon_->size().height : 0;

  // The blur and the dimming lie above and below the band, each in two pieces: a mask cut
  // out of whole-screen views would be drawn anew with every frame of the demonstration.
  const Rect pieces[] = {
      Rect(0, 0, b.width(), enclosingRect_.minY()),
      Rect(0, enclosingRect_.maxY(), b.width(), b.height() - enclosingRect_.maxY())};
  // Collected here and added after the loop, so that both dimming views lie over both blurs.
  std::vector<std::shared_ptr<View>> dims;
  for (const Rect& piece : pieces) {
    // A band that touches the top or bottom edge leaves an empty piece. If the upper one is
    // skipped, the lower blur is the first one made and is stored in blurView_.
    if (piece.height() <= 0 || piece.width() <= 0)
      continue;
    auto blur = std::make_shared<VXDynamicBlurView>(piece);
    blur->setDynamic(false);
    blur->setBlurRadius(60);
    blur->setBlurredView(VXHelper::appRootWindow());
    addSubview(blur);
    (blurView_ ? lowerBlurView_ : blurView_) = blur;
    auto dim = std::make_shared<View>(piece);
    dim->setBackgroundColor(sheet->colorBlack().value_or(Color::blackColor()));
    dim->setOpaque(true);
    dim->setAlpha(darkenBackgroundAlpha_);
    dims.push_back(dim);
  }
  for (const auto& dim : dims)
    addSubview(dim);

  messageLabel_ = std::make_shared<Label>(Rect(iconW + 36, 0, b.width() - 48, 0));
  messageLabel_->setNumberOfLines(0);
  setStyleSheetFont(*messageLabel_, sheet->clingMessageFont());
  messageLabel_->setText(message_);
  Size ms = fitted(*messageLabel_, b.width() - 48);
  // The message ends 36 above the band: with the band at y 300 and a text 40 high, it starts at
  // 224.
  double messageY = enclosingRect_.minY() - ms.height - 36;
  messageLabel_->setFrame(Rect(24, messageY, ms.width, ms.height));
  addSubview(messageLabel_);

  headlineLabel_ = std::make_shared<Label>(Rect(iconW + 36, 0, b.width() - 48 - iconW, 0));
  setStyleSheetFont(*headlineLabel_, sheet->clingHeadlineFont());
  headlineLabel_->setText(headline_);
  headlineLabel_->setNumberOfLines(0);
  Size hs = fitted(*headlineLabel_, b.width() - 48 - iconW);
  // The taller of icon and headline decides the room kept above the message. With messageY 224, an
  // icon 32 wide and a headline 24 high, this gives 224 - 12 - 32 = 180.
  double headlineY = messageY - 12 - std::max(iconW, hs.height);
  // The left edge is a margin of 24, the icon and a gap of 12. An icon 32 wide puts the text at x
  // 68, and in a width of 320 it may be 240 wide, so it ends by x 308.
  headlineLabel_->setFrame(Rect(iconW + 36, headlineY, hs.width, hs.height));
  addSubview(headlineLabel_);

  iconView_ =
      std::make_shared<ImageView>(Rect(24, headlineY + hs.height / 2 - iconH / 2, iconW, iconW));
  iconView_->setContentMode(ContentMode::ScaleAspectFit);
  iconView_->setImage(icon_);
  addSubview(iconView_);

  // With the band at y 100, a message 40 high and an icon 32 wide, headlineY is 24 - 12 - 32 =
  // -20, so the texts move. If that band ends at 200, the headline goes to 224 and the message to
  // 224 + 24 + 32 = 280.
  if (headlineY <= 24) {
    // The texts do not fit above the band: they go below it.
    double y = enclosingRect_.maxY() + 24;
    headlineLabel_->setFrame(Rect(iconW + 36, y, hs.width, hs.height));
    iconView_->setFrame(Rect(24, y, iconW, iconW));
    messageLabel_->setFrame(Rect(24, y + 24 + std::max(iconW, hs.height), ms.width, ms.height));
  }

  auto closeImage = graphics::Image::imageNamed("ic_close_x");
  auto white = sheet->colorWhite().value_or(Color::whiteColor());
  auto tinted = closeImage ? colorWith(*closeImage, white) : nullptr;
  // If the picture cannot be loaded, a size of 24 by 24 still gives the button an area to touch.
  Size img = tinted ? tinted->size() : Size{24, 24};
  Rect mark(b.width() - img.width - 12, 32, img.width - 5, img.height - 5);
  // The touch area is twice the mark's size and centred on it. A 24 by 24 picture in a width of
  // 320 gives a 19 by 19 mark at (284, 32) and a 38 by 38 button at (274.5, 22.5).
  Rect button(mark.minX() - mark.width() / 2, mark.minY() - mark.height() / 2, 2 * mark.width(),
              2 * mark.height());
  closeMark_ = std::make_shared<ImageView>(mark);
  closeMark_->setContentMode(ContentMode::Center);
  closeMark_->setImage(tinted);
  closeButton_ = Button::buttonWithType(ButtonType::Custom);
  closeButton_->setUserInteractionEnabled(true);
  closeButton_->setAccessibilityLabel(VXAccessibilityText("Close"));
  // The cling owns the button and the button holds this handler; a strong capture would keep the
  // cling alive through its own button.
  std::weak_ptr<VXCling> weak = sharedAs<VXCling>();
  closeButton_->addTarget(
      [weak](Control&, const Event*) {
        if (auto self = weak.lock())
          self->stopClingWithoutCompletion();
      },
      kControlEventTouchUpInside);
  // The button takes touches only inside the view that holds it: when the band
  // starts too high for the top view, mark and button go to the top right of the
  // bottom view, or the cling could not be closed.
  auto holder = top_;
  // With a 24 by 24 picture the button ends at y 60.5, so a band that starts above that line sends
  // it to the bottom view.
  if (button.maxY() > top_->frame().maxY() || button.minY() < 0) {
    double y = enclosingRect_.maxY() + 32;
    mark = Rect(mark.minX(), y, mark.width(), mark.height());
    button = Rect(mark.minX() - mark.width() / 2, mark.minY() - mark.height() / 2, 2 * mark.width(),
                  2 * mark.height());
    holder = bottom_;
    closeMark_->setFrame(mark);
  }
  addSubview(closeMark_);
  Rect inHolder = button;
  // The button's rectangle is in the cling's coordinates, but its parent is the holder. For a band
  // ending at 140, the button at y 162.5 becomes 22.5 inside the bottom view. x needs no change
  // because both holders start at 0.
  inHolder.origin.y -= holder->frame().minY();
  closeButton_->setFrame(inHolder);
  holder->addSubview(closeButton_);
}

// Builds the bottom strip with constraints, so that its height follows the text and startCling can
// slide it by changing one constant.
void VXCling::setupLightLayout() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  double padding = sheet->minimumPadding().value_or(12);
  double w = frame().width(), h = frame().height();
  auto self = sharedAs<VXCling>();
  blurView_ = std::make_shared<VXDynamicBlurView>(
      Rect(0, h - kLightStripMinHeight, w, kLightStripMinHeight));
  blurView_->setBlurRadius(25);
  blurView_->setDynamic(false);
  blurView_->setBlurredView(VXHelper::appRootWindow());
  blurView_->setBlurTintColor(sheet->clingBlurTintColor().value_or(Color::blackColor()));
  blurView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(blurView_);
  std::vector<LayoutConstraintPtr> strip;
  auto format = [&](const char* f, const std::map<std::string, std::shared_ptr<View>>& views) {
    auto made = LayoutConstraint::constraintsWithVisualFormat(
        f, 0, {{"minBlurViewHeight", kLightStripMinHeight}}, views);
    // A format that yields no constraints is skipped without an error; the strip then lacks that
    // rule.
    if (made)
      strip.insert(strip.end(), made->begin(), made->end());
  };
  format("H:|[_blurView]|", {{"_blurView", blurView_}});
  format("V:[_blurView(>=minBlurViewHeight)]", {{"_blurView", blurView_}});
  // Kept in a member because startCling moves the strip through its constant; at 0 the strip rests
  // on the cling's bottom edge.
  blurViewBottomConstraint_ =
      vxPin(this, LayoutAttribute::Bottom, blurView_.get(), LayoutAttribute::Bottom);
  strip.push_back(blurViewBottomConstraint_);
  addConstraints(*this, strip);

  auto line = std::make_shared<VXHairlineView>(Rect(0, 0, blurView_->frame().width(), 1));
  line->setBackgroundColor(sheet->clingBlurBorderColor().value_or(Color::blackColor()));
  line->setTranslatesAutoresizingMaskIntoConstraints(false);
  blurView_->addSubview(line);
  std::vector<LayoutConstraintPtr> lineConstraints;
  for (const char* f : {"H:|[topLine]|", "V:|[topLine(==1)]"})
    if (auto made = LayoutConstraint::constraintsWithVisualFormat(f, 0, {}, {{"topLine", line}}))
      lineConstraints.insert(lineConstraints.end(), made->begin(), made->end());
  addConstraints(*blurView_, lineConstraints);

  Rect blur = blurView_->frame();
  Rect label(padding, padding, blur.width() - 2 * padding, blur.height() - 2 * padding);
  headlineLabel_ = std::make_shared<Label>(label);
  setStyleSheetFont(*headlineLabel_, sheet->clingHeadlineFont());
  // The light blue reads on the dark cling; the light strip takes a darker shade of it.
  headlineLabel_->setTextColor(
      VXStyleReadableShade(headlineLabel_->textColor(), Color::whiteColor()));
  headlineLabel_->setNumberOfLines(0);
  // A label of several lines needs a wrapping width before it can work out its height. In a width
  // of 320 with a padding of 12 this is 296.
  headlineLabel_->setPreferredMaxLayoutWidth(label.width());
  headlineLabel_->setTextAlignment(TextAlignment::Center);
  headlineLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  headlineLabel_->setText(headline_);
  addSubview(headlineLabel_);
  // The strip wraps the headline: full width, at least 70 high, growing with the text.
  View* b = blurView_.get();
  View* l = headlineLabel_.get();
  // The label is a sibling of the strip, so these four rules tie them together. With a padding of
  // 12, a text 60 high makes the strip 84 high, while a text 20 high leaves it at the minimum of
  // 70.
  addConstraints(*this, {vxPin(b, LayoutAttribute::Width, l, LayoutAttribute::Width, 2 * padding),
                         vxPin(b, LayoutAttribute::Height, l, LayoutAttribute::Height, 2 * padding),
                         vxPin(b, LayoutAttribute::CenterX, l, LayoutAttribute::CenterX),
                         vxPin(b, LayoutAttribute::CenterY, l, LayoutAttribute::CenterY)});
}

bool VXCling::useDynamicBlur() const {
  return blurView_ && blurView_->isDynamic();
}

void VXCling::setUseDynamicBlur(bool) {
  // Only systems before iOS 8 honoured it; this app behaves as the later ones.
}

// Demonstrations -------------------------------------------------------------------

VXClingRecognizers VXCling::setSwipeGestureAtStartPosition(Point start,
                                                           Point direction,
                                                           double swipeLength,
                                                           double swipeDuration,
                                                           bool tailVisible,
                                                           Color color) {
  // Only one demonstration exists at a time, so the previous one is stopped and removed before the
  // new one is made.
  resetCurrentGesture();
  auto swipe = VXClingGestureSwipe::initWithStartPosition(
      start, swipeLength, swipeDuration, direction, tailVisible, color, sharedAs<VXCling>());
  swipe->delegate = sharedAs<VXCling>();
  swipe->setFrame(enclosingRect_);
  currentGesture_ = swipe;
  addSubview(swipe);
  return swipe->createGestureRecognizer();
}

VXClingRecognizers VXCling::setTapGestureAtPosition(Point position,
                                                    double tapDuration,
                                                    unsigned tapGestureType,
                                                    Color color,
                                                    Size circleSize) {
  resetCurrentGesture();
  auto tap = VXClingGestureTap::initWithFrame(enclosingRect_, position, tapGestureType, tapDuration,
                                              color, circleSize, sharedAs<VXCling>());
  tap->delegate = sharedAs<VXCling>();
  currentGesture_ = tap;
  addSubview(tap);
  return tap->createGestureRecognizer();
}

// Does nothing without a current gesture. Afterwards there are no recognizers left to report, so
// stopCling calls it only after reading them.
void VXCling::resetCurrentGesture() {
  if (!currentGesture_)
    return;
  currentGesture_->stopAnimation();
  currentGesture_->removeFromSuperview();
  currentGesture_.reset();
}

// Called by the demonstration as its delegate. This path reports completion only, without the
// dismissal call that stopClingWithoutCompletion makes.
void VXCling::userDidCompleteGesture() {
  stopCling();
}

// Entrance and exit ----------------------------------------------------------------

void VXCling::startCling() {
  // The weak pointer keeps the pending entrance from prolonging the cling's life. The gesture is
  // looked up when the entrance ends, so one set or replaced in the meantime is the one that
  // starts.
  std::weak_ptr<VXCling> weak = sharedAs<VXCling>();
  auto start = [weak](bool) {
    if (auto self = weak.lock())
      if (self->currentGesture_)
        self->currentGesture_->startAnimation();
  };
  if (type_ == 1) {
    // The strip starts just below the bottom edge and slides up into view.
    layoutIfNeeded();
    // The strip's real height is known only after the layout above. For a strip 70 high the
    // constant is -70, which puts its bottom edge 70 below the cling's.
    blurViewBottomConstraint_->setConstant(-blurView_->frame().height());
    setHidden(false);
    // Applies the hidden position at once; without this the slide would have no starting point
    // below the edge.
    layoutIfNeeded();
    // Only changes the constant; the strip moves when layoutIfNeeded runs inside the animation
    // block.
    blurViewBottomConstraint_->setConstant(0);
    View::animateWithDuration(
        0.5, kEntranceDelay, kAnimationOptionAllowUserInteraction,
        [weak] {
          if (auto self = weak.lock())
            self->layoutIfNeeded();
        },
        start);
  } else {
    setHidden(false);
    setAlpha(0);
    View::animateWithDuration(
        0.5, kEntranceDelay, kAnimationOptionAllowUserInteraction,
        [weak] {
          if (auto self = weak.lock())
            self->setAlpha(1);
        },
        start);
  }
}

void VXCling::stopCling() {
  if (stopping_)
    return;
  // Set before the fade begins, so a second close during the half second does not start another
  // fade or report twice.
  stopping_ = true;
  if (currentGesture_)
    currentGesture_->stopAnimation();
  // The cling stays alive until its last fade has ended and been reported.
  auto self = sharedAs<VXCling>();
  View::animateWithDuration(
      0.5, [self] { self->setAlpha(0); },
      [self](bool) {
        // Read before resetCurrentGesture below drops the gesture, or the delegate would get an
        // empty list.
        VXClingRecognizers gestures;
        if (self->currentGesture_)
          gestures = self->currentGesture_->currentRecognizers();
        // At this point the cling and its touch views are still attached and the gesture is still
        // set; removal follows once the delegate returns.
        if (auto d = self->clingDelegate.lock())
          d->clingDidCompleteWithGestures(*self, gestures);
        // These views belong to the window, so removing the cling would leave them behind. Until
        // here the dark type's views keep blocking the screen, even while the cling fades.
        for (auto* v : {&self->top_, &self->bottom_}) {
          if (*v) {
            (*v)->removeFromSuperview();
            v->reset();
          }
        }
        self->resetCurrentGesture();
        self->removeFromSuperview();
      });
}

// The delegate hears twice on this path: of the dismissal right away, and of
// clingDidCompleteWithGestures when the fade ends.
void VXCling::stopClingWithoutCompletion() {
  if (stopping_)
    return;
  // Comes before the delegate call, so stopping_ is already set if the delegate tries to close the
  // cling again.
  stopCling();
  VXClingRecognizers gestures;
  if (currentGesture_)
    gestures = currentGesture_->currentRecognizers();
  if (auto d = clingDelegate.lock())
    d->clingDismissedWithoutCompletingGestures(*this, gestures);
}

bool VXCling::accessibilityPerformEscape() {
  // A cling on its way out leaves a second Escape to the screen.
  if (!closeButton_ || stopping_)
    return false;
  // Returning true after this marks the Escape as used up; the false above leaves it to others.
  stopClingWithoutCompletion();
  return true;
}

void VXCling::userInteractionViewDidPassThroughInteraction(VXUserInteractionView&, bool passed) {
  if (type_ != 1 || !passed)
    return;
  // One touch can lead to several hit tests, so the views stop reporting after the first that
  // passed. The touch itself still reaches the screen, because hitTest returns null for it.
  for (auto& v : {top_, bottom_})
    if (v)
      v->delegate.reset();
  stopClingWithoutCompletion();
}
