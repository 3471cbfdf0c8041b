/*
 * Shows a modal alert: a header, a headline, a subtitle and one or two buttons in a box over a
 * blurred and darkened screen. The view tree is built in code under a nib name, and its
 * constraints are later resized, not rebuilt. make loads the view and sets the defaults, so a
 * caller adjusts fields and button views between make and showWithAnimation, which styles,
 * measures and presents. A button tap goes through hideWithButtonType, which plays the opening
 * backwards, dismisses the alert and tells the delegate. reverseAnimation says which direction the
 * shared animation code takes.
 */
#include "src/uikit/alert/vx_alert_view.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/text.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/window.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/localization/vx_localization.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutConstraintPtr;
using platform::ui::LayoutRelation;
using platform::ui::View;

namespace {

constexpr const char* kAlertNib = "VXAlertView";
// The interface's own values: gaps, row height, box width and text inset.
constexpr double kHeaderToHeadline = 15;
constexpr double kHeadlineToSubtitle = 8;
constexpr double kSubtitleToButtons = 20;
constexpr double kButtonRowHeight = 45;
constexpr double kDefaultBoxWidth = 270;
constexpr double kTextInset = 15;

// Builds a == b * multiplier + constant. For right-hand insets the callers put the box first: box
// trailing == label trailing + 15 keeps the constant positive, so an inset can later be set as a
// plain distance.
LayoutConstraintPtr relate(View* a,
                           LayoutAttribute aa,
                           View* b,
                           LayoutAttribute ba,
                           double constant = 0,
                           double multiplier = 1) {
  return LayoutConstraint::constraintWithItem(a, aa, LayoutRelation::Equal, b, ba, multiplier,
                                              constant);
}
LayoutConstraintPtr fixed(View* a, LayoutAttribute aa, double constant) {
  return LayoutConstraint::constraintWithItem(a, aa, LayoutRelation::Equal, nullptr,
                                              LayoutAttribute::NotAnAttribute, 1, constant);
}

// Creates a subview positioned by constraints alone. Without turning the mask translation off, the
// view's frame would become constraints too and conflict with those added later.
template <typename V>
std::shared_ptr<V> placed(View& parent) {
  auto v = std::make_shared<V>();
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(v);
  return v;
}

// Builds the view tree and hands its parts to the alert. Subviews added later lie on top, so the
// order is blur, darkening, box, and inside the box the hairlines come after the button containers
// they are drawn over. 320 by 568 is just a starting size; the blur and the darkening stretch with
// the root.
platform::ui::NibContents buildAlertNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 568));
  auto blur = std::make_shared<VXDynamicBlurView>(root->bounds());
  blur->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(blur);
  auto dark = std::make_shared<View>(root->bounds());
  dark->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  dark->setBackgroundColor(Color::blackColor());
  root->addSubview(dark);

  auto box = placed<View>(*root);
  box->setClipsToBounds(true);
  auto header = placed<View>(*box);
  auto headline = placed<Label>(*box);
  auto subtitle = placed<Label>(*box);
  auto cancelBox = placed<View>(*box);
  auto approveBox = placed<View>(*box);
  auto cancel = placed<Button>(*cancelBox);
  auto approve = placed<Button>(*approveBox);
  auto top = placed<VXHairlineView>(*box);
  auto between = placed<VXHairlineView>(*box);
  auto closeArea = placed<Button>(*box);
  auto closeIcon = placed<ImageView>(*box);
  for (auto& label : {headline, subtitle}) {
    label->setNumberOfLines(0);
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setPreferredMaxLayoutWidth(kDefaultBoxWidth - 2 * kTextInset);
  }

  View* r = root.get();
  View* b = box.get();
  auto centerX = relate(b, LayoutAttribute::CenterX, r, LayoutAttribute::CenterX);
  auto centerY = relate(b, LayoutAttribute::CenterY, r, LayoutAttribute::CenterY);
  // The box height is a plain number that nothing in the tree derives, since the button row is not
  // tied to the bottom of the box. updateUI has to add up the parts, and a new part in the column
  // must be added there too.
  auto height = fixed(b, LayoutAttribute::Height, kButtonRowHeight);
  // The box takes its width from the header, so this constant sets the width of the whole alert.
  auto headerWidth = fixed(header.get(), LayoutAttribute::Width, kDefaultBoxWidth);
  auto headerHeight = fixed(header.get(), LayoutAttribute::Height, 0);
  auto gap1 = relate(headline.get(), LayoutAttribute::Top, header.get(), LayoutAttribute::Bottom,
                     kHeaderToHeadline);
  auto gap2 = relate(subtitle.get(), LayoutAttribute::Top, headline.get(), LayoutAttribute::Bottom,
                     kHeadlineToSubtitle);
  auto gap3 = relate(approveBox.get(), LayoutAttribute::Top, subtitle.get(),
                     LayoutAttribute::Bottom, kSubtitleToButtons);
  auto headlineHeight = fixed(headline.get(), LayoutAttribute::Height, 0);
  auto subtitleHeight = fixed(subtitle.get(), LayoutAttribute::Height, 0);
  // The cancel container spans from the left edge of the box to this point. At 0 it has no width
  // and approve fills the row; at half the box width the two share it.
  auto approveLeading =
      relate(approveBox.get(), LayoutAttribute::Leading, b, LayoutAttribute::Leading, 0);
  auto rowHeight = fixed(approveBox.get(), LayoutAttribute::Height, kButtonRowHeight);
  auto iconWidth = fixed(closeIcon.get(), LayoutAttribute::Width, 15);
  auto iconHeight = fixed(closeIcon.get(), LayoutAttribute::Height, 15);
  auto iconTop = relate(closeIcon.get(), LayoutAttribute::Top, b, LayoutAttribute::Top, 15);
  auto iconTrailing =
      relate(b, LayoutAttribute::Trailing, closeIcon.get(), LayoutAttribute::Trailing, 15);
  auto areaWidth = fixed(closeArea.get(), LayoutAttribute::Width, 60);
  auto areaHeight = fixed(closeArea.get(), LayoutAttribute::Height, 60);

  std::vector<LayoutConstraintPtr> constraints = {
      centerX, centerY, height,
      relate(b, LayoutAttribute::Width, header.get(), LayoutAttribute::Width),
      relate(header.get(), LayoutAttribute::Top, b, LayoutAttribute::Top),
      relate(header.get(), LayoutAttribute::CenterX, b, LayoutAttribute::CenterX), headerWidth,
      headerHeight, gap1, gap2, gap3, headlineHeight, subtitleHeight,
      relate(headline.get(), LayoutAttribute::Leading, b, LayoutAttribute::Leading, kTextInset),
      relate(b, LayoutAttribute::Trailing, headline.get(), LayoutAttribute::Trailing, kTextInset),
      relate(subtitle.get(), LayoutAttribute::Leading, b, LayoutAttribute::Leading, kTextInset),
      relate(b, LayoutAttribute::Trailing, subtitle.get(), LayoutAttribute::Trailing, kTextInset),
      approveLeading, rowHeight,
      relate(approveBox.get(), LayoutAttribute::Trailing, b, LayoutAttribute::Trailing),
      relate(cancelBox.get(), LayoutAttribute::Leading, b, LayoutAttribute::Leading),
      relate(cancelBox.get(), LayoutAttribute::Trailing, approveBox.get(),
             LayoutAttribute::Leading),
      relate(cancelBox.get(), LayoutAttribute::Top, approveBox.get(), LayoutAttribute::Top),
      relate(cancelBox.get(), LayoutAttribute::Height, approveBox.get(), LayoutAttribute::Height),
      relate(top.get(), LayoutAttribute::Leading, b, LayoutAttribute::Leading),
      relate(top.get(), LayoutAttribute::Trailing, b, LayoutAttribute::Trailing),
      relate(top.get(), LayoutAttribute::Top, approveBox.get(), LayoutAttribute::Top),
      fixed(top.get(), LayoutAttribute::Height, 1),
      relate(between.get(), LayoutAttribute::Leading, approveBox.get(), LayoutAttribute::Leading),
      fixed(between.get(), LayoutAttribute::Width, 1),
      relate(between.get(), LayoutAttribute::Top, approveBox.get(), LayoutAttribute::Top),
      relate(between.get(), LayoutAttribute::Height, approveBox.get(), LayoutAttribute::Height),
      iconWidth, iconHeight, iconTop, iconTrailing, areaWidth, areaHeight,
      relate(closeArea.get(), LayoutAttribute::Top, b, LayoutAttribute::Top),
      relate(b, LayoutAttribute::Trailing, closeArea.get(), LayoutAttribute::Trailing)};
  for (auto& [button, container] : {std::pair{cancel, cancelBox}, {approve, approveBox}}) {
    View* bt = button.get();
    View* c = container.get();
    constraints.push_back(relate(bt, LayoutAttribute::Leading, c, LayoutAttribute::Leading));
    constraints.push_back(relate(bt, LayoutAttribute::Trailing, c, LayoutAttribute::Trailing));
    constraints.push_back(relate(bt, LayoutAttribute::Top, c, LayoutAttribute::Top));
    constraints.push_back(relate(bt, LayoutAttribute::Bottom, c, LayoutAttribute::Bottom));
  }
  platform::ui::addConstraints(*root, constraints);

  // The alert gets weak references, and the view tree holds the objects. With an owner of another
  // type the tree is still returned, just without these links.
  if (auto a = std::dynamic_pointer_cast<VXAlertView>(owner)) {
    a->blurView = blur;
    a->backgroundView = dark;
    a->alertView = box;
    a->headerView = header;
    a->headlineLabel = headline;
    a->subtitleLabel = subtitle;
    a->topSeparator = top;
    a->buttonSeparator = between;
    a->customCancelButtonView = cancelBox;
    a->customApproveButtonView = approveBox;
    a->cancelButton = cancel;
    a->approveButton = approve;
    a->closeButton = closeArea;
    a->closeIconImageView = closeIcon;
    a->alertViewCenterXConstraint = centerX;
    a->alertViewCenterYConstraint = centerY;
    a->alertViewHeightConstraint = height;
    a->headerViewWidthConstraint = headerWidth;
    a->headerViewHeightConstraint = headerHeight;
    a->verticalCustomViewHeadlineConstraint = gap1;
    a->verticalHeadlineSubtitleConstraint = gap2;
    a->verticalSubtitleButtonConstraint = gap3;
    a->approveButtonLeadingConstraint = approveLeading;
    a->approveButtonHeightConstraint = rowHeight;
    a->closeIconWidthConstraint = iconWidth;
    a->closeIconHeightConstraint = iconHeight;
    a->closeIconTopConstraint = iconTop;
    a->closeIconTrailingConstraint = iconTrailing;
    a->closeAreaWidthConstraint = areaWidth;
    a->closeAreaHeightConstraint = areaHeight;
    a->headlineHeightConstraint = headlineHeight;
    a->subtitleHeightConstraint = subtitleHeight;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  return contents;
}

// A reference that has expired or was never set reads as 0, and setConstant skips it, so the
// layout code need not test for it.
double constantOf(const std::weak_ptr<LayoutConstraint>& c) {
  auto s = c.lock();
  return s ? s->constant() : 0;
}
void setConstant(const std::weak_ptr<LayoutConstraint>& c, double value) {
  if (auto s = c.lock())
    s->setConstant(value);
}

}  // namespace

VXAlertView::VXAlertView() : ViewController(kAlertNib) {}

// The nib is registered on first use and must be there before the base class loads the view by
// that name.
void VXAlertView::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kAlertNib))
    registry.registerNib(kAlertNib, buildAlertNib);
  ViewController::loadView();
}

// The view is loaded first because the constraints and labels used below exist from then on, and
// the texts are stored before setupUI, which reads them.
std::shared_ptr<VXAlertView> VXAlertView::make(std::shared_ptr<View> header,
                                               std::weak_ptr<VXAlertViewDelegate> delegate,
                                               std::optional<std::string> headlineText,
                                               std::optional<std::string> subtitleText,
                                               std::optional<std::string> approveButtonText,
                                               std::optional<std::string> cancelButtonText,
                                               std::shared_ptr<const platform::graphics::Image>
                                                   closeIcon) {
  auto alert = std::make_shared<VXAlertView>();
  alert->loadViewIfNeeded();
  alert->delegate = std::move(delegate);
  alert->closeIcon = std::move(closeIcon);
  // The header's frame sets the size of the alert: one of 300 by 120 makes the box 300 wide and
  // adds 120 to its height. Without a header the nib's values stay, 270 wide and 0 high.
  if (header) {
    setConstant(alert->headerViewWidthConstraint, header->frame().size.width);
    setConstant(alert->headerViewHeightConstraint, header->frame().size.height);
    if (auto container = alert->headerView.lock())
      container->addSubview(header);
  }
  alert->headlineText = std::move(headlineText);
  alert->subtitleText = std::move(subtitleText);
  alert->cancelButtonText = std::move(cancelButtonText);
  alert->approveButtonText = std::move(approveButtonText);
  alert->setupUI();
  return alert;
}

// Puts the defaults into the alert's fields and connects the buttons. It overwrites what was set
// before, so a caller's changes belong after make. It needs the loaded view, since the buttons are
// used without a test, and it is meant to run once per alert, because a second run would add the
// tap targets again.
void VXAlertView::setupUI() {
  for (auto& c : {customCancelButtonView.lock(), customApproveButtonView.lock()})
    if (c)
      c->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto cancel = cancelButton.lock();
  auto approve = approveButton.lock();
  for (auto& b : {cancel, approve}) {
    b->setTranslatesAutoresizingMaskIntoConstraints(false);
    b->titleLabel()->setNumberOfLines(0);
    b->titleLabel()->setLineBreakMode(platform::graphics::LineBreakMode::WordWrap);
    b->titleLabel()->setTextAlignment(platform::graphics::TextAlignment::Center);
  }
  reverseAnimation = false;
  blurEnabled = true;
  darkenBackgroundEnabled = true;
  darkenBackgroundAlpha = 0.3;
  if (auto l = headlineLabel.lock())
    l->setText(headlineText.value_or(""));
  if (auto l = subtitleLabel.lock())
    l->setText(subtitleText.value_or(""));
  cancel->setTitle(cancelButtonText, platform::ui::kControlStateNormal);
  approve->setTitle(approveButtonText, platform::ui::kControlStateNormal);

  // A long title gets a taller row.
  auto width = [](const std::optional<std::string>& title, const Button& b) {
    return title ? platform::graphics::sizeWithFont(*title, b.titleLabel()->font()).width : 0.0;
  };
  // r is the wider title in units of 100 points, and between 1 and 2 the estimate gets half as
  // much again. With a line height of 20, a title 180 wide gives 1.8 * 20 * 1.5 = 54 and raises
  // the row; one 120 wide gives 36, and the row stays at 45.
  double r = std::max(width(approveButtonText, *approve), width(cancelButtonText, *cancel)) / 100;
  if (r > 1) {
    double line = approve->titleLabel()->font().lineHeight();
    double rowHeight = r * line * (r < 2 ? 1.5 : 1.0);
    if (rowHeight > 45)
      setConstant(approveButtonHeightConstraint, rowHeight);
  }

  alertViewBorderWidth = 0;
  alertViewBorderColor = Color::clearColor();
  auto sheet = VXStyleSheet::globalStyleSheet();
  headlineFont = sheet->alertViewTextFont();
  subtitleFont = sheet->alertViewButtonSublineFont();
  cancelButtonFont = sheet->alertViewButtonFont();
  approveButtonFont = sheet->alertViewButtonFont();
  separatorColor = sheet->alertViewSeperatorColor();
  alertViewBackgroundColor = sheet->alertViewBgColor();
  alertViewCornerRadius = sheet->alertViewCornerRadius().value_or(4);
  defaultCloseIconSize = Size{15, 15};
  closeIconSize = defaultCloseIconSize;
  closeIconEdgeInsets = {15, 0, 0, 15};
  // The gaps are read back from the nib, 15, 8 and 20, so that updateUI can drop them for missing
  // texts. The middle one counts only if there are two texts to separate.
  paddingBetweenHeadlineAndCustomView = constantOf(verticalCustomViewHeadlineConstraint);
  paddingBetweenSubtitleAndHeadline =
      headlineText && subtitleText ? constantOf(verticalHeadlineSubtitleConstraint) : 0;
  paddingBetweenSubtitleAndButton = constantOf(verticalSubtitleButtonConstraint);
  cancel->addTarget([this](auto&, auto*) { hideWithButtonType(VXAlertViewButtonTypeCancel); },
                    platform::ui::kControlEventTouchUpInside);
  approve->addTarget([this](auto&, auto*) { hideWithButtonType(VXAlertViewButtonTypeApprove); },
                     platform::ui::kControlEventTouchUpInside);
  closeButton.lock()->addTarget(
      [this](auto&, auto*) { hideWithButtonType(VXAlertViewButtonTypeClose); },
      platform::ui::kControlEventTouchUpInside);
}

// Applies colours, fonts and borders from the fields. showWithAnimation runs it before updateUI,
// which then sets blur and darkening to the caller's choices; in the other order the fixed 0.3 and
// the enabled blur here would win.
void VXAlertView::styleUI() {
  auto beneath = VXHelper::topMostViewController();
  if (auto dark = backgroundView.lock())
    dark->setAlpha(0.3);
  if (auto blur = blurView.lock()) {
    blur->setBlurEnabled(true);
    blur->setDynamic(false);
    if (beneath)
      blur->setBlurredView(beneath->view());
  }
  auto box = alertView.lock();
  box->setOpaque(true);
  for (auto& v : {box, customCancelButtonView.lock(), customApproveButtonView.lock()})
    if (v)
      v->setBackgroundColor(alertViewBackgroundColor);
  box->layer()->setBorderWidth(alertViewBorderWidth);
  box->layer()->setCornerRadius(alertViewCornerRadius);
  box->layer()->setBorderColor(alertViewBorderColor);
  for (auto& line : {topSeparator.lock(), buttonSeparator.lock()})
    if (line)
      line->setBackgroundColor(separatorColor);
  if (auto l = headlineLabel.lock())
    setStyleSheetFont(*l, headlineFont);
  if (auto l = subtitleLabel.lock())
    setStyleSheetFont(*l, subtitleFont);
  for (auto& [button, font] :
       {std::pair{cancelButton.lock(), cancelButtonFont}, {approveButton.lock(), approveButtonFont}}) {
    if (!button || !font)
      continue;
    button->titleLabel()->setFont(font->font());
    button->setTitleColor(font->fontColor(), platform::ui::kControlStateNormal);
    button->setTintColor(font->fontColor());
  }
}

// Measures a text at the inner width of the box and gives the label the same width to wrap at, so
// that measuring and drawing agree. A box 270 wide leaves 240. An absent text takes no room, and a
// height of 40.3 is rounded up to 41 to keep the last line whole.
double VXAlertView::fittedHeight(const std::shared_ptr<Label>& label,
                                 const std::optional<std::string>& text) const {
  if (!label || !text)
    return 0;
  double width = constantOf(headerViewWidthConstraint) - 2 * kTextInset;
  label->setPreferredMaxLayoutWidth(width);
  return std::ceil(label->sizeThatFits(Size{width, 10000}).height);
}

void VXAlertView::updateUI() {
  reverseAnimation = false;
  auto cancelBox = customCancelButtonView.lock();
  // The cancel container holds its button from the start. A second subview means setButtonView has
  // added a custom view, which counts as a cancel button even without a title.
  bool twoButtons = cancelButtonText || (cancelBox && cancelBox->subviews().size() >= 2);
  if (twoButtons) {
    setConstant(approveButtonLeadingConstraint, constantOf(headerViewWidthConstraint) / 2);
    if (auto line = buttonSeparator.lock())
      line->setHidden(false);
  } else {
    if (auto line = buttonSeparator.lock())
      line->setHidden(true);
    setConstant(approveButtonLeadingConstraint, 0);
  }
  auto closeArea = closeButton.lock();
  auto icon = closeIconImageView.lock();
  if (closeIcon) {
    closeArea->setHidden(false);
    icon->setHidden(false);
    icon->setImage(closeIcon);
    icon->setContentMode(platform::ui::ContentMode::Center);
    setConstant(closeIconWidthConstraint, closeIconSize.width);
    setConstant(closeIconHeightConstraint, closeIconSize.height);
    setConstant(closeIconTopConstraint, closeIconEdgeInsets.top);
    setConstant(closeIconTrailingConstraint, closeIconEdgeInsets.right);
    // The tap area is four times the inset, so with the default 15 it is 60 by 60 around an icon
    // of 15 by 15.
    setConstant(closeAreaHeightConstraint, 4 * closeIconEdgeInsets.top);
    setConstant(closeAreaWidthConstraint, 4 * closeIconEdgeInsets.right);
  } else {
    closeArea->setHidden(true);
    icon->setHidden(true);
  }
  auto beneath = VXHelper::topMostViewController();
  if (auto blur = blurView.lock()) {
    blur->setHidden(!blurEnabled);
    blur->setBlurEnabled(blurEnabled);
    // While the alert is on screen it may itself be the topmost controller, and it must not be
    // given its own view to blur.
    if (beneath && beneath.get() != this)
      blur->setBlurredView(beneath->view());
  }
  if (auto dark = backgroundView.lock()) {
    dark->setHidden(!darkenBackgroundEnabled);
    dark->setAlpha(darkenBackgroundAlpha);
  }

  const double headlineFit = fittedHeight(headlineLabel.lock(), headlineText);
  const double subtitleFit = fittedHeight(subtitleLabel.lock(), subtitleText);
  setConstant(headlineHeightConstraint, headlineFit);
  setConstant(subtitleHeightConstraint, subtitleFit);
  // Works out the height of each text with the gaps that belong to it. It is called twice: first
  // to see which sections exist, then again after unused gaps have been set to 0.
  auto sections = [&](double& headline, double& subtitle) {
    headline = headlineText ? headlineFit + paddingBetweenHeadlineAndCustomView +
                                  paddingBetweenSubtitleAndHeadline
                            : 0;
    subtitle = subtitleText ? subtitleFit + paddingBetweenSubtitleAndButton : 0;
  };
  double headline = 0, subtitle = 0;
  sections(headline, subtitle);
  // A headline alone keeps the gap the subtitle would have had above the buttons,
  // instead of sitting on their hairline.
  if (subtitle == 0 && headline == 0)
    paddingBetweenSubtitleAndButton = 0;
  // These zeros go into the fields as well as the constraints, so the sum for the box and the
  // layout use the same gaps. They are still there for a later updateUI.
  if (headline == 0)
    paddingBetweenHeadlineAndCustomView = 0;
  if (headline == 0 || subtitle == 0)
    paddingBetweenSubtitleAndHeadline = 0;
  setConstant(verticalCustomViewHeadlineConstraint, paddingBetweenHeadlineAndCustomView);
  setConstant(verticalHeadlineSubtitleConstraint, paddingBetweenSubtitleAndHeadline);
  setConstant(verticalSubtitleButtonConstraint, paddingBetweenSubtitleAndButton);

  auto approveBox = customApproveButtonView.lock();
  // The row may not have been laid out yet, with a frame still 0 high; the constraint supplies the
  // height in that case.
  double row = approveBox ? approveBox->frame().size.height : 45;
  row = std::max(row, constantOf(approveButtonHeightConstraint));
  sections(headline, subtitle);
  // Take no header, a row of 45 and the default gaps. A headline 20 high and a subtitle 40 high
  // give 15 + 20 + 8 = 43 and 40 + 20 = 60, so the box is 148 high. The headline alone gives 35,
  // plus this gap of 20, so the box is 100 high.
  const double headlineOnlyGap = subtitle == 0 ? paddingBetweenSubtitleAndButton : 0;
  setConstant(alertViewHeightConstraint,
              row + constantOf(headerViewHeightConstraint) + headline + subtitle + headlineOnlyGap);
}

double VXAlertView::alertHeight() const {
  return constantOf(alertViewHeightConstraint);
}

// The plain type presents and stops. The slide types start away from the screen and spring in, and
// other types get the fade with no block to run. The type is kept because closing plays it
// backwards.
void VXAlertView::showWithAnimation(unsigned type) {
  styleUI();
  updateUI();
  animationType = type;
  auto top = VXHelper::topMostViewController();
  if (type == VXAlertViewAnimationPlain) {
    if (top)
      top->presentViewController(sharedAs<VXAlertView>(), false, nullptr);
    return;
  }
  auto window = platform::ui::Application::shared().delegateWindow();
  double windowHeight = window ? window->bounds().size.height : view()->bounds().size.height;
  // Two window heights put the box well out of sight: in a window 800 high its centre moves from
  // 400 to 2000. This is set before presenting, so that the first layout puts the box there and
  // the spring has a distance to cover.
  if (type == VXAlertViewAnimationSlideFromBottom)
    setConstant(alertViewCenterYConstraint, 2 * windowHeight);
  else if (type == VXAlertViewAnimationSlideFromTop)
    setConstant(alertViewCenterYConstraint, -2 * windowHeight);
  startTransitionWithCompletion(nullptr);
  buildAnimation(type, VXAlertViewButtonTypeNone);
  if (animationBlock)
    animationBlock();
}

void VXAlertView::hideWithButtonType(unsigned buttonType) {
  // Only the first close counts: the spring lets taps through while the box
  // slides out, and a second tap would close the alert twice.
  if (closing_)
    return;
  closing_ = true;
  // Set before buildAnimation, which picks the closing block by this flag.
  reverseAnimation = true;
  buildAnimation(animationType, buttonType);
  if (animationBlock)
    animationBlock();
}

// Animates the constraint change made just before the call. A new constant shows no effect until
// layout runs, and running the layout inside the animation block makes the box move instead of
// jump.
void VXAlertView::runSpring() {
  std::weak_ptr<VXAlertView> weak = sharedAs<VXAlertView>();
  auto root = view();
  unsigned buttonType = pendingButtonType_;
  View::animateWithDuration(
      0.6, 0, 0.8, 0.6, platform::ui::kAnimationOptionAllowUserInteraction,
      [root] { root->layoutIfNeeded(); },
      [weak, buttonType](bool) {
        auto self = weak.lock();
        if (self && self->reverseAnimation)
          self->sendDismissDelegateNotificationWithButtonType(buttonType);
      });
}

// Prepares animationBlock and runs nothing. The blocks hold the alert weakly, because the alert
// stores the block and a strong reference would keep both alive for good.
void VXAlertView::buildAnimation(unsigned type, unsigned buttonType) {
  pendingButtonType_ = buttonType;
  std::weak_ptr<VXAlertView> weak = sharedAs<VXAlertView>();
  if (!reverseAnimation) {
    if (type == VXAlertViewAnimationSlideFromBottom || type == VXAlertViewAnimationSlideFromTop) {
      animationBlock = [weak] {
        if (auto self = weak.lock()) {
          setConstant(self->alertViewCenterYConstraint, 0);
          self->runSpring();
        }
      };
    } else {
      animationBlock = nullptr;
    }
    return;
  }
  double height = view()->bounds().size.height;
  if (type == VXAlertViewAnimationSlideFromBottom || type == VXAlertViewAnimationSlideFromTop) {
    // The box leaves by the side it came from: with a view 568 high the offset is 1136 for the
    // bottom and -1136 for the top.
    double offset = (type == VXAlertViewAnimationSlideFromBottom ? 2 : -2) * height;
    animationBlock = [weak, offset] {
      if (auto self = weak.lock()) {
        setConstant(self->alertViewCenterYConstraint, offset);
        self->runSpring();
      }
    };
  } else {
    animationBlock = [weak, buttonType] {
      if (auto self = weak.lock())
        self->sendDismissDelegateNotificationWithButtonType(buttonType);
    };
  }
}

void VXAlertView::sendDismissDelegateNotificationWithButtonType(unsigned buttonType) {
  // The completion holds the alert until the delegate has heard of it.
  auto self = sharedAs<VXAlertView>();
  startTransitionWithCompletion([self, buttonType] {
    if (auto d = self->delegate.lock())
      d->alertViewDidCloseWithButtonType(*self, buttonType);
  });
}

// Presents or dismisses the alert without a transition of its own and lays a 0.3 second fade over
// the window instead. The transaction groups the fade, the change of screen and the layout. If
// there is nothing to present on or no presenter to dismiss from, completion is called directly,
// so the delegate still hears of the closing.
void VXAlertView::startTransitionWithCompletion(std::function<void()> completion) {
  platform::ui::Transaction::begin();
  if (auto window = platform::ui::Application::shared().delegateWindow()) {
    auto fade = platform::ui::Transition::animation();
    fade->setType("fade");
    fade->setDuration(0.3);
    fade->setFillMode(platform::ui::FillMode::Forwards);
    fade->setRemovedOnCompletion(true);
    window->layer()->addAnimation(fade, "transition");
  }
  auto top = VXHelper::topMostViewController();
  if (reverseAnimation) {
    // The presenter of the topmost controller does the dismissing, so this expects the alert to be
    // on top when it closes.
    auto* presenting = top ? top->presentingViewController() : nullptr;
    if (presenting)
      presenting->dismissViewControllerAnimated(false, std::move(completion));
    else if (completion)
      completion();
  } else if (top) {
    top->presentViewController(sharedAs<VXAlertView>(), false, std::move(completion));
  } else if (completion) {
    completion();
  }
  // Layout is forced here so that a sliding box already stands at its start offset when runSpring
  // begins.
  view()->layoutIfNeeded();
  if (auto* parent = view()->superview())
    parent->layoutIfNeeded();
  platform::ui::Transaction::commit();
}

// Places a caller's view behind one of the buttons. The button stays in front with an empty title
// and goes on taking the taps. Call it after make, which sets the titles, and before
// showWithAnimation, which adds up the row height.
void VXAlertView::setButtonView(const std::shared_ptr<View>& custom, bool approve) {
  if (!custom)
    return;
  auto button = approve ? approveButton.lock() : cancelButton.lock();
  auto container = approve ? customApproveButtonView.lock() : customCancelButtonView.lock();
  if (!button || !container)
    return;
  custom->setTranslatesAutoresizingMaskIntoConstraints(false);
  custom->setFrame(Rect(button->frame().origin.x, button->frame().origin.y,
                        container->frame().size.width, custom->frame().size.height));
  // The cancel container takes its height from the approve container, so this sets the height of
  // the whole row. With two custom views the last one set decides.
  setConstant(approveButtonHeightConstraint, custom->frame().size.height);
  button->setTitle(std::string(), platform::ui::kControlStateNormal);
  container->insertSubviewBelowSubview(custom, button.get());
  std::string name = approve ? "approveButtonView" : "cancelButtonView";
  // Pins the custom view to the four edges of its container with no margin. The placeholder is
  // replaced by the name under which the view is passed in, and a format that gives no constraints
  // is skipped.
  for (const char* format : {"H:|[%s]|", "V:|[%s]|"}) {
    std::string f = format;
    f.replace(f.find("%s"), 2, name);
    if (auto constraints =
            LayoutConstraint::constraintsWithVisualFormat(f, 0, {}, {{name, custom}}))
      platform::ui::addConstraints(*container, *constraints);
  }
  container->layoutIfNeeded();
}

void VXAlertView::setApproveButtonView(const std::shared_ptr<View>& custom) {
  setButtonView(custom, true);
}

void VXAlertView::setCancelButtonView(const std::shared_ptr<View>& custom) {
  setButtonView(custom, false);
}

std::shared_ptr<VXAlertView> VXAlertHelper::networkUnavailableAlertWithDelegate(
    std::weak_ptr<VXAlertViewDelegate> delegate) {
  // The box is as wide as the sheet says, whatever the size of the picture: the
  // picture fills the header at its own height.
  auto sheet = VXStyleSheet::globalStyleSheet();
  // Falls back to 270 if there is no style sheet or it gives no width. make then takes the box
  // width from the header's frame.
  const double width = (sheet ? sheet->alertViewWidth() : std::nullopt).value_or(kDefaultBoxWidth);
  auto image = platform::graphics::Image::imageNamed("img_error_alert.jpg");
  auto header = std::make_shared<ImageView>(image);
  header->setFrame(Rect(0, 0, width, image ? image->size().height : 0));
  // Filling can make the picture larger than the header, so it is clipped: a picture of 540 by 300
  // in a header 270 wide and 300 high keeps its scale and loses 135 on either side.
  header->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  header->setClipsToBounds(true);
  auto l10n = VXLocalization::sharedLocalization();
  // The English text is both the key and the fallback, so the alert stays readable without a
  // translation.
  auto text = [&](const char* key) {
    return l10n ? l10n->localizedStringWithKey(key, key) : std::string(key);
  };
  return VXAlertView::make(header, std::move(delegate), text("Network unavailable"),
                           text("Please check your internet connection or try again later"),
                           text("Okay"), std::nullopt);
}

std::shared_ptr<VXAlertView> VXAlertHelper::showNetworkUnavailableAlertWithDelegate(
    std::weak_ptr<VXAlertViewDelegate> delegate) {
  auto alert = networkUnavailableAlertWithDelegate(std::move(delegate));
  // In place means that the fade runs and the box does not slide.
  alert->showWithAnimation(VXAlertViewAnimationInPlace);
  return alert;
}
