/*
 * Builds the cards of the heart-rate search screen and the header and button views of the receiver
 * question, and runs their animations. Most views follow one path: make creates the view and sets
 * its frame, initializeUI loads a nib whose builder fills the outlets, and styleUI then applies
 * fonts, colours and images. The header view is put together directly in its make. The search card
 * keeps the most state: two flags and a set of delayed run-loop steps decide whether its rings go
 * on looping and whether its label may change while the success animation plays.
 */
#include "src/sensors/screens/vx_heart_rate_search_views.h"

#include <map>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/layer.h"
#include "src/framework/localization/vx_localization.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "src/uikit/views/vx_layout_helpers.h"

using namespace platform::ui;
using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

constexpr long kFontWeightRegular = 2;
constexpr long kFontWeightMedium = 3;
constexpr long kFontSizeStep18 = 6;
// Full size of both the heart and the check mark on the search card; the success animation swaps
// them by moving one from 50 to 0 and the other from 0 to 50.
constexpr double kIconSize = 50;
// Lowest opacity of the pulsing heart, which swings between 1 and this value.
constexpr double kPulseAlpha = 0.5;
constexpr double kPulseDuration = 0.8;
// Length of each of the two success steps; with the one-second hold after them, the completion
// runs about 0.4 + 0.4 + 1.0 = 1.8 seconds after the start.
constexpr double kSuccessStepDuration = 0.4;

std::shared_ptr<VXStyleSheet> sheet() {
  return VXStyleSheet::globalStyleSheet();
}

// The style sheet may have no value for a colour; black then stands in, so callers can pass the
// result on without a check.
Color styleColor(std::optional<Color> color) {
  return color.value_or(Color::blackColor());
}

// Adds a view that is to be placed by constraints and hands it back with its concrete type, so
// creation and adding fit in one expression. The order of calls sets the stacking: a view added
// later lies in front.
template <typename T>
std::shared_ptr<T> added(View& parent, std::shared_ptr<T> view) {
  // Must be off, or the constraints derived from the view's frame would compete with the explicit
  // ones added by the builders.
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(view);
  return view;
}

std::shared_ptr<Label> wrappingLabel(View& parent, TextAlignment alignment) {
  auto label = added(parent, std::make_shared<Label>());
  // Zero means no limit on the number of lines.
  label->setNumberOfLines(0);
  label->setLineBreakMode(LineBreakMode::WordWrap);
  label->setTextAlignment(alignment);
  // Wraps within the narrowest card (a 320-point screen less the margins).
  label->setPreferredMaxLayoutWidth(280);
  return label;
}

// Loads the view's nib (registered on first use) and fills the view with its content view.
template <typename V>
bool loadViewNib(V& view, const char* name) {
  // The registry is shared, so the builder is registered once per name and later views of the same
  // class reuse it. The view passes itself as owner, which needs a shared_ptr to it to exist
  // already; this is why make calls initializeUI after make_shared and no constructor does.
  auto& nibs = NibRegistry::shared();
  if (!nibs.hasNib(name))
    nibs.registerNib(name, &V::buildNib);
  auto nib = nibs.loadNib(name, view.template sharedAs<V>());
  // The builder leaves contentView unset when the owner has the wrong type, so a nib alone is not
  // proof of success. On false the callers return before styling.
  if (!nib || !view.contentView)
    return false;
  // Replaces the builder's design size, such as 320 by 270, with the view's real size. This is a
  // single assignment and adds no constraints between the two.
  view.contentView->setFrame(view.bounds());
  view.setBackgroundColor(Color::clearColor());
  view.addSubview(view.contentView);
  return true;
}

// Ties all four edges of the child to the parent with zero margins, so that the child follows
// later size changes. The child must already be in the parent's view tree, as both callers see to.
void pinToEdges(View& parent, const std::shared_ptr<View>& child) {
  child->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The key has to match the name inside the format strings; it is a label for the lookup and is
  // used for whichever child is passed.
  std::map<std::string, std::shared_ptr<View>> views{{"_contentView", child}};
  for (const char* format : {"H:|-(0)-[_contentView]-(0)-|", "V:|-(0)-[_contentView]-(0)-|"}) {
    // A format that yields no constraints is skipped, leaving that axis unpinned.
    if (auto c = LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views))
      addConstraints(parent, *c);
  }
}

}  // namespace

// Lies outside the unnamed namespace, so other source files can link to it, unlike the helpers
// above.
std::string vxHeartRateSearchLocalized(const std::string& key, const std::string& comment) {
  return VXLocalization::sharedLocalization()->localizedStringWithKey(key, comment);
}

// Start view -----------------------------------------------------------------------------

std::shared_ptr<VXHeartRateSearchStartView> VXHeartRateSearchStartView::make(const Rect& frame) {
  auto view = std::make_shared<VXHeartRateSearchStartView>();
  view->setFrame(frame);
  view->initializeUI();
  return view;
}

NibContents VXHeartRateSearchStartView::buildNib(const std::shared_ptr<platform::Object>& owner) {
  NibContents nib;
  nib.view = std::make_shared<View>(Rect(0, 0, 320, 270));
  // The outlets belong to the owner, so the builder needs its concrete type. With another owner it
  // returns the bare root view and sets no outlet.
  auto self = std::dynamic_pointer_cast<VXHeartRateSearchStartView>(owner);
  if (!self)
    return nib;
  View& root = *nib.view;
  auto icon = added(root, std::make_shared<ImageView>());
  icon->setContentMode(ContentMode::ScaleAspectFit);
  auto headline = wrappingLabel(root, TextAlignment::Center);
  auto description = wrappingLabel(root, TextAlignment::Center);
  using A = LayoutAttribute;
  // Kept in variables because setImage later changes these two constants to the size of the
  // picture; 40 by 40 holds until then.
  auto width = vxFixed(icon.get(), A::Width, 40);
  auto height = vxFixed(icon.get(), A::Height, 40);
  addConstraints(root, {vxPin(icon.get(), A::CenterX, &root, A::CenterX),
                        vxPin(icon.get(), A::Top, &root, A::Top, 32), width, height,
                        vxPin(headline.get(), A::Top, icon.get(), A::Bottom, 16),
                        vxPin(headline.get(), A::Leading, &root, A::Leading, 20),
                        vxPin(headline.get(), A::Trailing, &root, A::Trailing, -20),
                        vxPin(description.get(), A::Top, headline.get(), A::Bottom, 10),
                        vxPin(description.get(), A::Leading, &root, A::Leading, 20),
                        vxPin(description.get(), A::Trailing, &root, A::Trailing, -20)});
  // The outlets are set on the owner here and also listed by name in the nib below; a new outlet
  // has to be added in both places to keep them in step.
  self->contentView = nib.view;
  self->startViewIconImageView = icon;
  self->startViewHeadlineLabel = headline;
  self->startViewDescriptionLabel = description;
  self->imageWidthConstraint = width;
  self->imageHeightConstraint = height;
  nib.outlets = {{"contentView", nib.view},         {"startViewIconImageView", icon},
                 {"startViewHeadlineLabel", headline}, {"startViewDescriptionLabel", description},
                 {"imageWidthConstraint", width},   {"imageHeightConstraint", height}};
  return nib;
}

void VXHeartRateSearchStartView::initializeUI() {
  // Without a loaded nib there are no labels to style, so the view stays empty.
  if (!loadViewNib(*this, "VXHeartRateSearchStartView"))
    return;
  if (auto headline = startViewHeadlineLabel.lock()) {
    headline->setNumberOfLines(0);
    headline->setLineBreakMode(LineBreakMode::WordWrap);
  }
  styleUI();
}

void VXHeartRateSearchStartView::styleUI() {
  auto s = sheet();
  if (auto icon = startViewIconImageView.lock())
    icon->setImage(imageNamed("ic_values_heartrate", styleColor(s->colorRed())));
  if (auto headline = startViewHeadlineLabel.lock())
    setStyleSheetFont(*headline, s->fontWithSize(kFontSizeStep18, kFontWeightRegular,
                                                 styleColor(s->fontColorGreyDark())));
  if (auto description = startViewDescriptionLabel.lock())
    setStyleSheetFont(*description, s->fontBodyText());
}

// Shows the picture at its own size. An image of 60 by 48 points turns the 40 by 40 box into 60 by
// 48, and the headline, pinned below the icon, moves down by 8 points.
void VXHeartRateSearchStartView::setImage(
    const std::shared_ptr<const platform::graphics::Image>& image) {
  if (auto icon = startViewIconImageView.lock())
    icon->setImage(image);
  // A null image clears the icon but leaves the last width and height in place, so the texts below
  // do not jump.
  if (!image)
    return;
  vxSetConstant(imageWidthConstraint, image->size().width);
  vxSetConstant(imageHeightConstraint, image->size().height);
}

// Search view ----------------------------------------------------------------------------

std::shared_ptr<VXHeartRateSearchView> VXHeartRateSearchView::make(const Rect& frame) {
  auto view = std::make_shared<VXHeartRateSearchView>();
  view->setFrame(frame);
  view->initializeUI();
  return view;
}

VXHeartRateSearchView::~VXHeartRateSearchView() {
  // The delayed ring steps are queued under this object's address, so they are removed before the
  // address can belong to something else.
  platform::RunLoop::main().cancelPerforms(this);
}

NibContents VXHeartRateSearchView::buildNib(const std::shared_ptr<platform::Object>& owner) {
  NibContents nib;
  nib.view = std::make_shared<View>(Rect(0, 0, 320, 270));
  auto self = std::dynamic_pointer_cast<VXHeartRateSearchView>(owner);
  if (!self)
    return nib;
  View& root = *nib.view;
  using A = LayoutAttribute;
  // Rings from the largest (drawn first, behind) to the smallest around the heart.
  const double ringSizes[4] = {64, 92, 120, 148};
  std::shared_ptr<ImageView> rings[4];
  // The border colour is fixed here when the rings are built; styleUI does not set it again.
  const Color ringColor = styleColor(sheet()->colorRed()).withAlphaComponent(0.45);
  std::vector<LayoutConstraintPtr> constraints;
  // Counts down so that the 148-point ring is added first and lies at the back. The array index
  // still follows size, so circleOne is the 64-point ring and circleFour the 148-point one.
  for (int r = 3; r >= 0; --r) {
    rings[r] = added(root, std::make_shared<ImageView>());
    // Half the side length turns the square view into a circle, for example 32 for the 64-point
    // ring.
    rings[r]->layer()->setCornerRadius(ringSizes[r] / 2);
    rings[r]->layer()->setBorderWidth(2);
    rings[r]->layer()->setBorderColor(ringColor);
    constraints.push_back(vxPin(rings[r].get(), A::CenterX, &root, A::CenterX));
    // All rings, the heart and the check mark share the centre 100 points below the top. The
    // largest ring therefore spans 100 - 74 = 26 to 100 + 74 = 174, which leaves 22 points above
    // the label at 196.
    constraints.push_back(vxPin(rings[r].get(), A::CenterY, &root, A::Top, 100));
    constraints.push_back(vxFixed(rings[r].get(), A::Width, ringSizes[r]));
    constraints.push_back(vxFixed(rings[r].get(), A::Height, ringSizes[r]));
  }
  auto icon = added(root, std::make_shared<ImageView>());
  icon->setContentMode(ContentMode::ScaleAspectFit);
  auto check = added(root, std::make_shared<ImageView>());
  check->setContentMode(ContentMode::ScaleAspectFit);
  auto label = wrappingLabel(root, TextAlignment::Center);
  auto iconWidth = vxFixed(icon.get(), A::Width, kIconSize);
  auto iconHeight = vxFixed(icon.get(), A::Height, kIconSize);
  // The check mark starts with no size, so it stays unseen until the success animation gives it
  // one.
  auto checkWidth = vxFixed(check.get(), A::Width, 0);
  auto checkHeight = vxFixed(check.get(), A::Height, 0);
  for (auto& c : {vxPin(icon.get(), A::CenterX, &root, A::CenterX),
                  vxPin(icon.get(), A::CenterY, &root, A::Top, 100), iconWidth, iconHeight,
                  vxPin(check.get(), A::CenterX, &root, A::CenterX),
                  vxPin(check.get(), A::CenterY, &root, A::Top, 100), checkWidth, checkHeight,
                  vxPin(label.get(), A::Top, &root, A::Top, 196),
                  vxPin(label.get(), A::Leading, &root, A::Leading, 20),
                  vxPin(label.get(), A::Trailing, &root, A::Trailing, -20)})
    constraints.push_back(c);
  addConstraints(root, constraints);
  auto& v = *self;
  v.contentView = nib.view;
  v.iconImageView = icon;
  v.checkMarkImageView = check;
  v.searchLabel = label;
  v.circleOne = rings[0];
  v.circleTwo = rings[1];
  v.circleThree = rings[2];
  v.circleFour = rings[3];
  v.iconImageViewWidthConstraint = iconWidth;
  v.iconImageViewHeightConstraint = iconHeight;
  v.checkMarkWidthConstraint = checkWidth;
  v.checkMarkHeightConstraint = checkHeight;
  nib.outlets = {{"contentView", nib.view},
                 {"iconImageView", icon},
                 {"checkMarkImageView", check},
                 {"searchLabel", label},
                 {"circleOne", rings[0]},
                 {"circleTwo", rings[1]},
                 {"circleThree", rings[2]},
                 {"circleFour", rings[3]},
                 {"iconImageViewWidthConstraint", iconWidth},
                 {"iconImageViewHeightConstraint", iconHeight},
                 {"checkMarkWidthConstraint", checkWidth},
                 {"checkMarkHeightConstraint", checkHeight}};
  return nib;
}

void VXHeartRateSearchView::initializeUI() {
  if (!loadViewNib(*this, "VXHeartRateSearchView"))
    return;
  // The builder leaves the rings opaque; hiding them here keeps them out of sight until the first
  // animation round.
  resetCircles();
  styleUI();
}

void VXHeartRateSearchView::styleUI() {
  auto s = sheet();
  if (auto icon = iconImageView.lock())
    icon->setImage(imageNamed("ic_values_heartrate", styleColor(s->colorRed())));
  vxSetConstant(iconImageViewWidthConstraint, kIconSize);
  vxSetConstant(iconImageViewHeightConstraint, kIconSize);
  if (auto check = checkMarkImageView.lock())
    check->setImage(platform::graphics::Image::imageNamed("ic_invite_check_multi"));
  // Has to agree with resetSearchView: heart at full size, check mark at zero.
  vxSetConstant(checkMarkWidthConstraint, 0);
  vxSetConstant(checkMarkHeightConstraint, 0);
  if (auto label = searchLabel.lock())
    setStyleSheetFont(*label, s->fontWithSize(kFontSizeStep18, kFontWeightRegular,
                                              styleColor(s->fontColorGreyDark())));
}

void VXHeartRateSearchView::resetCircles() {
  // The outlets are weak, so the loop goes over pointers to them and locks each in turn; a ring
  // that is gone is skipped.
  for (const auto* ring : {&circleOne, &circleTwo, &circleThree, &circleFour}) {
    if (auto view = ring->lock())
      view->setAlpha(0);
  }
}

void VXHeartRateSearchView::cancelPendingSteps() {
  // Drops the queued steps of this view alone, as they are keyed by its address. A fade that has
  // already begun is not a queued step and is not touched.
  platform::RunLoop::main().cancelPerforms(this);
}

void VXHeartRateSearchView::startAnimation() {
  // Cleared first, because animateEnd starts no further round while the flag is set.
  stopAnimationFlag = false;
  // Calling start twice would otherwise leave two sets of ring steps in the queue, running out of
  // phase.
  cancelPendingSteps();
  animateCircles();
}

void VXHeartRateSearchView::stopAnimation() {
  // During the success animation the round in progress may play to its end and the flag keeps
  // animateEnd from starting another. Otherwise the queued steps are dropped at once.
  if (successfullAnimationInProgress) {
    stopAnimationFlag = true;
    return;
  }
  cancelPendingSteps();
}

// Plays one round: the rings appear from the inside out and animateEnd then fades them together.
// As animateEnd calls back here, the rounds repeat, each taking about 0.9 + 0.4 = 1.3 seconds.
void VXHeartRateSearchView::animateCircles() {
  resetCircles();
  // The queued steps hold the view weakly, so a waiting animation does not keep a discarded card
  // alive.
  std::weak_ptr<VXHeartRateSearchView> weak = sharedAs<VXHeartRateSearchView>();
  auto& loop = platform::RunLoop::main();
  // Start delays count from the beginning of the round, not from the previous ring. The second
  // ring starts at 0.2 seconds while the first, running from 0.1 to 0.4, is still fading in.
  const struct {
    const char* key;
    double delay;
    std::weak_ptr<ImageView> ring;
    double duration;
  } steps[] = {{"animateFirstRing", 0.1, circleOne, 0.3},
               {"animateSecondRing", 0.2, circleTwo, 0.4},
               {"animateThirdRing", 0.4, circleThree, 0.4},
               {"animateFourthRing", 0.6, circleFour, 0.4}};
  for (const auto& step : steps) {
    loop.performAfterDelay(this, step.key, step.delay,
                           [weak, ring = step.ring, duration = step.duration] {
                             if (auto self = weak.lock())
                               self->animateRing(ring, duration);
                           });
  }
  // Starts at 0.9 seconds, slightly before the fourth ring would finish its fade at 0.6 + 0.4 =
  // 1.0, so the fade-out overlaps the end of the fade-in.
  loop.performAfterDelay(this, "animateEnd", 0.9, [weak] {
    if (auto self = weak.lock())
      self->animateEnd();
  });
}

void VXHeartRateSearchView::animateRing(const std::weak_ptr<ImageView>& ring, double duration) {
  View::animateWithDuration(duration, [ring] {
    if (auto view = ring.lock())
      view->setAlpha(1);
  });
}

void VXHeartRateSearchView::animateEnd() {
  std::weak_ptr<VXHeartRateSearchView> weak = sharedAs<VXHeartRateSearchView>();
  View::animateWithDuration(
      0.4,
      [weak] {
        // Runs inside the animation block, so the same call that hides the rings at once elsewhere
        // becomes a 0.4-second fade here.
        if (auto self = weak.lock())
          self->resetCircles();
      },
      [weak](bool finished) {
        auto self = weak.lock();
        // An interrupted fade, a destroyed view or a raised stop flag each end the loop here.
        if (self && finished && !self->stopAnimationFlag)
          self->animateCircles();
      });
}

void VXHeartRateSearchView::setSearchLabelText(const std::string& text) {
  // Stored even when the label is left alone: the success animation shows its own text, and this
  // one is put on the label when that animation ends.
  searchLabelText = text;
  if (successfullAnimationInProgress)
    return;
  if (auto label = searchLabel.lock())
    label->setText(text);
}

void VXHeartRateSearchView::setConnectedSearchLabelText(const std::string& text) {
  // Not shown right away; doSuccessfullConnectedAnimation reads it when it starts, so set it
  // before that call.
  connectedSearchLabelText = text;
}

// Hiding and showing both put the card back to its searching look, so a check mark left from an
// earlier connection does not reappear.
void VXHeartRateSearchView::setHidden(bool hidden) {
  View::setHidden(hidden);
  resetSearchView();
}

// Restores the heart, the check mark and the label and ends the success state. The rings and their
// queued steps are not touched here; those belong to startAnimation and stopAnimation.
void VXHeartRateSearchView::resetSearchView() {
  vxSetConstant(iconImageViewWidthConstraint, kIconSize);
  vxSetConstant(iconImageViewHeightConstraint, kIconSize);
  vxSetConstant(checkMarkWidthConstraint, 0);
  vxSetConstant(checkMarkHeightConstraint, 0);
  if (auto label = searchLabel.lock())
    label->setText(searchLabelText);
  // Applies the new constants now, outside any animation block, so the sizes change without a
  // visible transition.
  layoutIfNeeded();
  successfullAnimationInProgress = false;
}

// Shrinks the heart, grows the check mark, holds it for a second and then runs the completion and
// restores the searching look. Each step starts from the end of the one before, so the closures
// pass the completion along by move.
void VXHeartRateSearchView::doSuccessfullConnectedAnimation(std::function<void()> completion) {
  // A second call during a running animation is ignored together with its completion; only the
  // first caller is told.
  if (successfullAnimationInProgress)
    return;
  // Must come before stopAnimation, which looks at this flag: with it set, the current ring round
  // fades out naturally instead of being cut off halfway.
  successfullAnimationInProgress = true;
  stopAnimation();
  // Changing a constant moves nothing by itself; the layout pass inside the animation block below
  // is what makes the shrinking visible.
  vxSetConstant(iconImageViewWidthConstraint, 0);
  vxSetConstant(iconImageViewHeightConstraint, 0);
  if (auto label = searchLabel.lock())
    label->setText(connectedSearchLabelText);
  std::weak_ptr<VXHeartRateSearchView> weak = sharedAs<VXHeartRateSearchView>();
  View::animateWithDuration(
      kSuccessStepDuration,
      [weak] {
        if (auto self = weak.lock())
          self->layoutIfNeeded();
      },
      [weak, completion = std::move(completion)](bool) mutable {
        // The finished flag is ignored in this step, so the check mark still appears after an
        // interrupted shrink. If the view is gone, the chain ends here without calling the
        // completion.
        auto self = weak.lock();
        if (!self)
          return;
        // The heart has reached zero by now, so the two pictures follow each other and do not
        // overlap.
        vxSetConstant(self->checkMarkWidthConstraint, kIconSize);
        vxSetConstant(self->checkMarkHeightConstraint, kIconSize);
        View::animateWithDuration(
            kSuccessStepDuration,
            [weak] {
              if (auto inner = weak.lock())
                inner->layoutIfNeeded();
            },
            [weak, completion = std::move(completion)](bool finished) mutable {
              if (!finished)
                return;
              // Keeps the check mark and the connected text on screen for one second before the
              // caller moves on.
              platform::DispatchQueue::main()->after(
                  1.0, [weak, completion = std::move(completion)] {
                    // Runs before the view is locked, so from this point the caller is told even
                    // if the card has been destroyed. It also runs before the reset below, so a
                    // completion that hides the card does so while the success flag is still set.
                    if (completion)
                      completion();
                    auto self = weak.lock();
                    if (!self)
                      return;
                    // The same restore as in resetSearchView; a change to the resting look has to
                    // be made in both.
                    vxSetConstant(self->iconImageViewWidthConstraint, kIconSize);
                    vxSetConstant(self->iconImageViewHeightConstraint, kIconSize);
                    vxSetConstant(self->checkMarkWidthConstraint, 0);
                    vxSetConstant(self->checkMarkHeightConstraint, 0);
                    if (auto label = self->searchLabel.lock())
                      label->setText(self->searchLabelText);
                    self->layoutIfNeeded();
                    // Lowered last, which lets setSearchLabelText write to the label again and a
                    // new success animation start.
                    self->successfullAnimationInProgress = false;
                  });
            });
      });
}

// Connected view -------------------------------------------------------------------------

std::shared_ptr<VXHeartRateSearchSuccessfulView> VXHeartRateSearchSuccessfulView::make(
    const Rect& frame) {
  auto view = std::make_shared<VXHeartRateSearchSuccessfulView>();
  view->setFrame(frame);
  view->initializeUI();
  return view;
}

NibContents VXHeartRateSearchSuccessfulView::buildNib(
    const std::shared_ptr<platform::Object>& owner) {
  NibContents nib;
  nib.view = std::make_shared<View>(Rect(0, 0, 320, 270));
  auto self = std::dynamic_pointer_cast<VXHeartRateSearchSuccessfulView>(owner);
  if (!self)
    return nib;
  View& root = *nib.view;
  using A = LayoutAttribute;
  auto device = added(root, std::make_shared<ImageView>());
  // Centres the device picture at its own size in the 120 by 80 box instead of scaling it.
  device->setContentMode(ContentMode::Center);
  auto headline = wrappingLabel(root, TextAlignment::Center);
  auto description = wrappingLabel(root, TextAlignment::Center);
  auto heart = added(root, std::make_shared<ImageView>());
  heart->setContentMode(ContentMode::ScaleAspectFit);
  auto rate = added(root, std::make_shared<Label>());
  rate->setTextAlignment(TextAlignment::Left);
  // The label is fixed at 150 points wide, so a long text such as the waiting message shrinks to
  // fit, down to the minimum scale set in styleUI.
  rate->setAdjustsFontSizeToFitWidth(true);
  addConstraints(root, {vxPin(device.get(), A::CenterX, &root, A::CenterX),
                        vxPin(device.get(), A::Top, &root, A::Top, 20),
                        vxFixed(device.get(), A::Width, 120),
                        vxFixed(device.get(), A::Height, 80),
                        vxPin(headline.get(), A::Top, device.get(), A::Bottom, 12),
                        vxPin(headline.get(), A::Leading, &root, A::Leading, 20),
                        vxPin(headline.get(), A::Trailing, &root, A::Trailing, -20),
                        vxPin(description.get(), A::Top, headline.get(), A::Bottom, 6),
                        vxPin(description.get(), A::Leading, &root, A::Leading, 20),
                        vxPin(description.get(), A::Trailing, &root, A::Trailing, -20),
                        vxPin(heart.get(), A::Top, description.get(), A::Bottom, 16),
                        vxPin(heart.get(), A::Trailing, &root, A::CenterX, -40),
                        vxFixed(heart.get(), A::Width, 28),
                        vxFixed(heart.get(), A::Height, 28),
                        vxPin(rate.get(), A::CenterY, heart.get(), A::CenterY),
                        vxPin(rate.get(), A::Leading, heart.get(), A::Trailing, 10),
                        vxFixed(rate.get(), A::Width, 150)});
  auto& v = *self;
  v.contentView = nib.view;
  v.deviceImageView = device;
  v.headlineLabel = headline;
  v.descriptionLabel = description;
  v.heartRateIconImageView = heart;
  v.heartrateLabel = rate;
  nib.outlets = {{"contentView", nib.view},   {"deviceImageView", device},
                 {"headlineLabel", headline}, {"descriptionLabel", description},
                 {"heartRateIconImageView", heart}, {"heartrateLabel", rate}};
  return nib;
}

void VXHeartRateSearchSuccessfulView::initializeUI() {
  // Set before the nib is loaded, so the flag has a known value even when loading fails.
  searchingForHeartrateAnimationRunning = false;
  if (!loadViewNib(*this, "VXHeartRateSearchSuccessfulView"))
    return;
  styleUI();
}

void VXHeartRateSearchSuccessfulView::styleUI() {
  auto s = sheet();
  if (auto heart = heartRateIconImageView.lock())
    heart->setImage(imageNamed("ic_values_heartrate", styleColor(s->colorRed())));
  if (auto rate = heartrateLabel.lock()) {
    setStyleSheetFont(*rate, s->fontWithCustomSize(24, kFontWeightMedium,
                                                   styleColor(s->fontColorGreyDark())));
    rate->setMinimumScaleFactor(0.6);
  }
  if (auto headline = headlineLabel.lock())
    setStyleSheetFont(*headline, s->fontH2());
  if (auto description = descriptionLabel.lock())
    setStyleSheetFont(*description, s->fontBodyText());
}

void VXHeartRateSearchSuccessfulView::startSearchingForHeartrateAnimation() {
  // The pulse repeats until it is removed, so the flag keeps a second call from adding another
  // animation to the same heart.
  if (searchingForHeartrateAnimationRunning)
    return;
  searchingForHeartrateAnimationRunning = true;
  std::weak_ptr<ImageView> heart = heartRateIconImageView;
  // Fades to 0.5 in 0.8 seconds and back in another 0.8, so one full pulse takes 1.6 seconds.
  View::animateWithDuration(kPulseDuration, 0,
                            kAnimationOptionAutoreverse | kAnimationOptionRepeat, [heart] {
                              if (auto view = heart.lock())
                                view->setAlpha(kPulseAlpha);
                            });
}

void VXHeartRateSearchSuccessfulView::stopSearchingForHeartrateAnimation() {
  if (auto heart = heartRateIconImageView.lock()) {
    // A repeating animation does not end by itself, so it is removed from the layer. The view's
    // own alpha was left at 0.5 by the pulse and has to be set back to 1 afterwards.
    heart->layer()->removeAllAnimations();
    heart->setAlpha(1);
  }
  searchingForHeartrateAnimationRunning = false;
}

// Picks one of three texts. A rate of 72.9 is cut to 72 and shown with the unit; 0.6 is cut to 0
// and counts as no reading, which gives the waiting text while the heart pulses and a dash with
// the unit when it does not.
void VXHeartRateSearchSuccessfulView::updateHeatrateLabelWithHeatrate(double heartRate) {
  const int value = static_cast<int>(heartRate);
  const std::string unit = vxHeartRateSearchLocalized("bpm", "unit bpm (beats per minute)");
  std::string text;
  if (value > 0) {
    // The first real reading ends the pulse. A later zero then shows the dash, unless the pulse
    // has been started again.
    stopSearchingForHeartrateAnimation();
    text = std::to_string(value) + " " + unit;
  } else if (searchingForHeartrateAnimationRunning) {
    text = vxHeartRateSearchLocalized("Waiting for data", "Waiting for data");
  } else {
    text = "- " + unit;
  }
  if (auto label = heartrateLabel.lock())
    label->setText(text);
}

// Error view -----------------------------------------------------------------------------

std::shared_ptr<VXHeartRateSearchErrorView> VXHeartRateSearchErrorView::make(const Rect& frame) {
  auto view = std::make_shared<VXHeartRateSearchErrorView>();
  view->setFrame(frame);
  view->initializeUI();
  return view;
}

NibContents VXHeartRateSearchErrorView::buildNib(const std::shared_ptr<platform::Object>& owner) {
  NibContents nib;
  nib.view = std::make_shared<View>(Rect(0, 0, 320, 270));
  auto self = std::dynamic_pointer_cast<VXHeartRateSearchErrorView>(owner);
  if (!self)
    return nib;
  View& root = *nib.view;
  using A = LayoutAttribute;
  auto headline = wrappingLabel(root, TextAlignment::Center);
  auto top = wrappingLabel(root, TextAlignment::Left);
  auto bluetooth = wrappingLabel(root, TextAlignment::Left);
  auto dongle = wrappingLabel(root, TextAlignment::Left);
  // The headline is the only label pinned to the top of the card; the others hang from the label
  // before them.
  std::vector<LayoutConstraintPtr> constraints{vxPin(headline.get(), A::Top, &root, A::Top, 24)};
  View* above = headline.get();
  // Builds a column in which each label starts 14 points below the previous one. Because the
  // labels wrap, a longer text pushes down all that follow, and a new help label needs only a
  // place in this list.
  for (View* label : {headline.get(), top.get(), bluetooth.get(), dongle.get()}) {
    if (label != headline.get())
      constraints.push_back(vxPin(label, A::Top, above, A::Bottom, 14));
    constraints.push_back(vxPin(label, A::Leading, &root, A::Leading, 20));
    constraints.push_back(vxPin(label, A::Trailing, &root, A::Trailing, -20));
    above = label;
  }
  addConstraints(root, constraints);
  auto& v = *self;
  v.contentView = nib.view;
  v.headlineLabel = headline;
  v.topHelpLabel = top;
  v.bluetoothHelpLabel = bluetooth;
  v.dongleHelpLabel = dongle;
  nib.outlets = {{"contentView", nib.view},
                 {"headlineLabel", headline},
                 {"topHelpLabel", top},
                 {"bluetoothHelpLabel", bluetooth},
                 {"dongleHelpLabel", dongle}};
  return nib;
}

void VXHeartRateSearchErrorView::initializeUI() {
  if (!loadViewNib(*this, "VXHeartRateSearchErrorView"))
    return;
  styleUI();
}

void VXHeartRateSearchErrorView::styleUI() {
  auto s = sheet();
  if (auto headline = headlineLabel.lock())
    setStyleSheetFont(*headline, s->fontWithSize(kFontSizeStep18, kFontWeightRegular,
                                                 styleColor(s->fontColorRed())));
  for (const auto* help : {&topHelpLabel, &bluetoothHelpLabel, &dongleHelpLabel}) {
    if (auto label = help->lock())
      setStyleSheetFont(*label, s->fontBodyText());
  }
  // Has to come after loadViewNib, which makes the background clear.
  setBackgroundColor(Color::whiteColor());
}

// Receiver question ----------------------------------------------------------------------

VXDongleAlertHeaderView::VXDongleAlertHeaderView(const Rect& frame) : View(frame) {}

// Adds the background before the picture so that it lies behind. The background is pinned to the
// edges, while the picture keeps a fixed 252 by 224 frame that layoutSubviews moves.
std::shared_ptr<VXDongleAlertHeaderView> VXDongleAlertHeaderView::make(const Rect& frame) {
  std::shared_ptr<VXDongleAlertHeaderView> view(new VXDongleAlertHeaderView(frame));
  view->backgroundImageView = std::make_shared<VXBlurredBackgroundImageView>();
  view->backgroundImageView->setFrame(view->bounds());
  view->addSubview(view->backgroundImageView);
  pinToEdges(*view, view->backgroundImageView);
  view->imageView = std::make_shared<ImageView>(Rect(0, 0, 252, 224));
  view->imageView->setContentMode(ContentMode::Center);
  view->addSubview(view->imageView);
  return view;
}

void VXDongleAlertHeaderView::layoutSubviews() {
  View::layoutSubviews();
  const auto size = bounds().size;
  // Places the picture 10 points below the middle: in a header of 300 by 200 its centre is at 150,
  // 110. It is recomputed on each layout pass, since no constraint holds it.
  imageView->setCenter({size.width / 2, size.height / 2 + 10});
}

void VXDongleAlertHeaderView::setImage(std::shared_ptr<const platform::graphics::Image> picture) {
  image = std::move(picture);
  imageView->setImage(image);
}

void VXDongleAlertHeaderView::setBackgroundImage(
    const std::shared_ptr<const platform::graphics::Image>& picture) {
  // Scaled to the width the header has at the time of this call, so give the view its frame first.
  // A null picture clears both the stored image and the one on screen.
  backgroundImage = picture ? resizedImageWithWidth(*picture, bounds().size.width) : nullptr;
  backgroundImageView->setBaseImage(backgroundImage);
}

std::shared_ptr<VXDongleAlertButtonView> VXDongleAlertButtonView::make(const Rect& frame) {
  auto view = std::make_shared<VXDongleAlertButtonView>();
  // Calls the base version directly, as there is no content view yet for the override to resize.
  view->View::setFrame(frame);
  view->initializeUI();
  return view;
}

NibContents VXDongleAlertButtonView::buildNib(const std::shared_ptr<platform::Object>& owner) {
  NibContents nib;
  nib.view = std::make_shared<View>(Rect(0, 0, 150, 55));
  auto self = std::dynamic_pointer_cast<VXDongleAlertButtonView>(owner);
  if (!self)
    return nib;
  View& root = *nib.view;
  using A = LayoutAttribute;
  auto title = wrappingLabel(root, TextAlignment::Center);
  auto description = wrappingLabel(root, TextAlignment::Center);
  addConstraints(root, {vxPin(title.get(), A::Top, &root, A::Top, 8),
                        vxPin(title.get(), A::Leading, &root, A::Leading, 4),
                        vxPin(title.get(), A::Trailing, &root, A::Trailing, -4),
                        vxPin(description.get(), A::Top, title.get(), A::Bottom, 2),
                        vxPin(description.get(), A::Leading, &root, A::Leading, 4),
                        vxPin(description.get(), A::Trailing, &root, A::Trailing, -4)});
  self->contentView = nib.view;
  self->titleLabel = title;
  self->descriptionLabel = description;
  nib.outlets = {{"contentView", nib.view}, {"titleLabel", title}, {"descriptionLabel", description}};
  return nib;
}

// Loads the nib without loadViewNib, because this view pins its content to the edges and leaves
// its background colour as it is.
void VXDongleAlertButtonView::initializeUI() {
  auto& nibs = NibRegistry::shared();
  if (!nibs.hasNib("VXDongleAlertButtonView"))
    nibs.registerNib("VXDongleAlertButtonView", &VXDongleAlertButtonView::buildNib);
  if (!nibs.loadNib("VXDongleAlertButtonView", sharedAs<VXDongleAlertButtonView>()) || !contentView)
    return;
  addSubview(contentView);
  pinToEdges(*this, contentView);
}

void VXDongleAlertButtonView::setFrame(const Rect& frame) {
  View::setFrame(frame);
  // The frame can be set before the nib is loaded, hence the check. Setting the content's frame
  // here gives it the new size at once, ahead of the next layout pass.
  if (contentView)
    contentView->setFrame(bounds());
}
