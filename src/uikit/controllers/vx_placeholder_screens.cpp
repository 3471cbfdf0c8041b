/*
 * Builds two placeholder screens in code: one for an empty list, with an optional action button,
 * and one for a missing network. Each loadView registers a builder under the nib's name and then
 * lets the base class load it; the builder creates the views and constraints and hands them to the
 * controller as outlets. Styling and localizing follow in viewDidLoad, since they work on those
 * outlets. On the empty screen, a map of tokens per target decides when the action button is
 * hidden again.
 */
#include "src/uikit/controllers/vx_placeholder_screens.h"

#include "platform/ui/nib_registry.h"
#include "src/framework/localization/vx_localization.h"
#include "src/uikit/stylesheet/vx_default_style_sheet.h"
#include "src/uikit/stylesheet/vx_readable_color.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;
using platform::ui::NibContents;
using platform::ui::View;

namespace {

constexpr const char* kEmptyNib = "VXEmptyTableViewController";
constexpr const char* kNetworkNib = "VXNetworkUnavailableViewController";

// Ties one edge or centre to another as a = b + constant, with a multiplier of 1. The order of the
// items therefore sets the direction in which a positive constant pushes.
platform::ui::LayoutConstraintPtr pin(View* a,
                                      LayoutAttribute aa,
                                      View* b,
                                      LayoutAttribute ba,
                                      double constant = 0) {
  return LayoutConstraint::constraintWithItem(a, aa, LayoutRelation::Equal, b, ba, 1, constant);
}

// Creates a view inside root that is placed by constraints alone. Autoresizing translation is
// turned off because the constraints it generates would conflict with the explicit ones.
template <typename V>
std::shared_ptr<V> constrained(const std::shared_ptr<View>& root) {
  auto v = std::make_shared<V>();
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(v);
  return v;
}

NibContents buildEmptyPlaceholder(const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
  auto image = constrained<ImageView>(root);
  auto title = constrained<Label>(root);
  auto description = constrained<Label>(root);
  auto button = constrained<Button>(root);
  // The button starts hidden and appears once a target is added, so a screen without an action
  // shows none.
  button->setHidden(true);
  auto* r = root.get();
  // Root's centre equals the image's centre plus 60, so the image sits above the middle: in a root
  // 480 high its centre is at 240 - 60 = 180. A larger constant moves it further up. It is kept in
  // a variable because the controller changes the constant later.
  auto center = pin(r, LayoutAttribute::CenterY, image.get(), LayoutAttribute::CenterY, 60);
  // The views form a chain from the image down to the button, so moving the image moves all of
  // them. Trailing pins name root first to keep their constants positive: at a width of 320 the
  // labels run from 20 to 300. The button's size constraints have no second item, which makes
  // their constants absolute.
  platform::ui::addConstraints(
      *root, {pin(image.get(), LayoutAttribute::CenterX, r, LayoutAttribute::CenterX), center,
              pin(title.get(), LayoutAttribute::Top, image.get(), LayoutAttribute::Bottom, 16),
              pin(title.get(), LayoutAttribute::Leading, r, LayoutAttribute::Leading, 20),
              pin(r, LayoutAttribute::Trailing, title.get(), LayoutAttribute::Trailing, 20),
              pin(description.get(), LayoutAttribute::Top, title.get(), LayoutAttribute::Bottom, 8),
              pin(description.get(), LayoutAttribute::Leading, r, LayoutAttribute::Leading, 20),
              pin(r, LayoutAttribute::Trailing, description.get(), LayoutAttribute::Trailing, 20),
              pin(button.get(), LayoutAttribute::Top, description.get(), LayoutAttribute::Bottom,
                  16),
              pin(button.get(), LayoutAttribute::CenterX, r, LayoutAttribute::CenterX),
              LayoutConstraint::constraintWithItem(button.get(), LayoutAttribute::Width,
                                                   LayoutRelation::Equal, nullptr,
                                                   LayoutAttribute::NotAnAttribute, 1, 200),
              LayoutConstraint::constraintWithItem(button.get(), LayoutAttribute::Height,
                                                   LayoutRelation::Equal, nullptr,
                                                   LayoutAttribute::NotAnAttribute, 1, 44)});
  title->setTextAlignment(platform::graphics::TextAlignment::Center);
  // The outlets are assigned directly only when the owner is this controller class; the named
  // outlets below are returned for any owner.
  if (auto c = std::dynamic_pointer_cast<VXEmptyTableViewController>(owner)) {
    c->noElementImageView_ = image;
    c->titleLabel_ = title;
    c->descriptionLabel_ = description;
    c->actionButton_ = button;
    c->centerConstraint_ = center;
  }
  NibContents contents;
  contents.view = root;
  contents.outlets = {{"noElementImageView", image}, {"titleLabel", title},
                      {"descriptionLabel", description}, {"actionButton", button},
                      {"noElementImageViewCenterConstraint", center}};
  return contents;
}

NibContents buildNetworkUnavailable(const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
  auto headline = constrained<Label>(root);
  auto subline = constrained<Label>(root);
  subline->setNumberOfLines(0);
  headline->setTextAlignment(platform::graphics::TextAlignment::Center);
  subline->setTextAlignment(platform::graphics::TextAlignment::Center);
  auto* r = root.get();
  // The headline's bottom lies 4 above root's centre and the subline starts 8 below that, so the
  // gap straddles the middle: with a height of 480 they meet it at 236 and 244. The subline can
  // grow downwards without moving the headline.
  platform::ui::addConstraints(
      *root, {pin(r, LayoutAttribute::CenterY, headline.get(), LayoutAttribute::Bottom, 4),
              pin(headline.get(), LayoutAttribute::Leading, r, LayoutAttribute::Leading, 20),
              pin(r, LayoutAttribute::Trailing, headline.get(), LayoutAttribute::Trailing, 20),
              pin(subline.get(), LayoutAttribute::Top, headline.get(), LayoutAttribute::Bottom, 8),
              pin(subline.get(), LayoutAttribute::Leading, r, LayoutAttribute::Leading, 20),
              pin(r, LayoutAttribute::Trailing, subline.get(), LayoutAttribute::Trailing, 20)});
  if (auto c = std::dynamic_pointer_cast<VXNetworkUnavailableViewController>(owner)) {
    c->headlineLabel_ = headline;
    c->sublineLabel_ = subline;
  }
  NibContents contents;
  contents.view = root;
  contents.outlets = {{"headlineLabel", headline}, {"sublineLabel", subline}};
  return contents;
}

// The interfaces are code; they are registered when first needed (tests may
// clear the registry between cases).
void registerNib(const char* name, platform::ui::NibRegistry::Builder builder) {
  auto& registry = platform::ui::NibRegistry::shared();
  // A name that is already registered keeps its builder, so each further screen can call this
  // again at no cost.
  if (!registry.hasNib(name))
    registry.registerNib(name, std::move(builder));
}

}  // namespace

VXEmptyTableViewController::VXEmptyTableViewController() : ViewController(kEmptyNib) {}

void VXEmptyTableViewController::loadView() {
  // Registration has to come before the base call, which loads the interface by this name.
  registerNib(kEmptyNib, buildEmptyPlaceholder);
  ViewController::loadView();
}

void VXEmptyTableViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  styleUI();
}

void VXEmptyTableViewController::setTitleText(std::optional<std::string> text) {
  titleText_ = std::move(text);
  // Without a text the label is emptied, while the stored value stays unset.
  if (auto l = titleLabel())
    l->setText(titleText_.value_or(""));
}

void VXEmptyTableViewController::setDescriptionText(std::optional<std::string> text) {
  descriptionText_ = std::move(text);
  if (auto l = descriptionLabel())
    l->setText(descriptionText_.value_or(""));
}

void VXEmptyTableViewController::setActionButtonTitle(std::optional<std::string> title) {
  actionButtonTitle_ = std::move(title);
  if (auto b = actionButton())
    b->setTitle(actionButtonTitle_, platform::ui::kControlStateNormal);
}

void VXEmptyTableViewController::setPlaceholderImage(
    std::shared_ptr<const platform::graphics::Image> image) {
  image_ = std::move(image);
  if (auto v = noElementImageView())
    v->setImage(image_);
}

void VXEmptyTableViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto tint = sheet->tintColor().value_or(Color::blackColor());
  if (auto l = titleLabel())
    setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeLarge, VXFontWeightRegular, tint));
  if (auto l = descriptionLabel()) {
    setStyleSheetFont(*l, sheet->fontSubline());
    l->setLineBreakMode(platform::graphics::LineBreakMode::WordWrap);
    l->setTextAlignment(platform::graphics::TextAlignment::Center);
    l->setNumberOfLines(0);
  }
  if (auto b = actionButton()) {
    sheet->styleBigButton(*b, true);
    // Set after styleBigButton so that this green wins over any background the general style
    // applies.
    b->setBackgroundColor(VXStyleColorGreenDark());
  }
  view()->setBackgroundColor(sheet->bgColorMain());
  // 60 is the position without an action; addTargetToActionButton raises it to 85 to make room for
  // the button.
  if (auto c = noElementImageViewCenterConstraint())
    c->setConstant(60);
  view()->layoutIfNeeded();
}

// Shows the button and binds the action to its tap. The target pointer is never dereferenced; it
// is only the key under which the token is kept, so the same pointer must be passed to remove it.
// The action must hold a callable, as the tap invokes it directly. Before the button exists the
// call has no effect.
void VXEmptyTableViewController::addTargetToActionButton(const void* target,
                                                         std::function<void()> action) {
  auto b = actionButton();
  if (!b)
    return;
  b->setHidden(false);
  // At 85 the image's centre moves 25 points further up than at 60, and the labels and button
  // follow it.
  if (auto c = noElementImageViewCenterConstraint())
    c->setConstant(85);
  view()->layoutIfNeeded();
  auto it = actionTokens_.find(target);
  // Each target has one action at most: adding again for the same target drops the old binding
  // first, otherwise a single tap would run both.
  if (it != actionTokens_.end())
    b->removeTarget(it->second);
  actionTokens_[target] = b->addTarget([action = std::move(action)](platform::ui::Control&, const platform::ui::Event*) { action(); },
                                       platform::ui::kControlEventTouchUpInside);
}

void VXEmptyTableViewController::removeTargetFromActionButton(const void* target) {
  auto b = actionButton();
  auto it = actionTokens_.find(target);
  // An unknown target changes nothing, so removing twice is harmless.
  if (!b || it == actionTokens_.end())
    return;
  b->removeTarget(it->second);
  actionTokens_.erase(it);
  // The button stays visible as long as another target is still bound.
  if (actionTokens_.empty())
    b->setHidden(true);
}

VXNetworkUnavailableViewController::VXNetworkUnavailableViewController()
    : ViewController(kNetworkNib) {}

void VXNetworkUnavailableViewController::loadView() {
  registerNib(kNetworkNib, buildNetworkUnavailable);
  ViewController::loadView();
}

void VXNetworkUnavailableViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  localizeUI();
  styleUI();
}

// The wrapping width depends on the view's final size, so it is set again after each layout pass.
// A width of 320 gives 280; below 40 the result is held at 0 instead of going negative.
void VXNetworkUnavailableViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  // The subline wraps within its 20-pt margins (a longer text, as in German, takes two lines).
  if (auto l = sublineLabel())
    l->setPreferredMaxLayoutWidth(std::max(0.0, view()->bounds().size.width - 40));
}

void VXNetworkUnavailableViewController::localizeUI() {
  auto l10n = VXLocalization::sharedLocalization();
  // The keys are the English sentences themselves, so the labels stay readable when there is no
  // localization object.
  auto text = [&](const char* key) { return l10n ? l10n->localizedStringWithKey(key, key) : key; };
  if (auto l = headlineLabel())
    l->setText(text("Network unavailable"));
  if (auto l = sublineLabel())
    l->setText(text("Please check your internet connection or try again later"));
}

void VXNetworkUnavailableViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  // It stands over the content that failed (the last page shown): drawn on the screens' own
  // ground, which also keeps the clicks from what lies beneath.
  view()->setBackgroundColor(sheet->bgColorMain());
  // Each colour is set after the font so that it has the last word; when the sheet names none, the
  // label keeps the colour it has by then.
  if (auto l = headlineLabel()) {
    setStyleSheetFont(*l, sheet->fontH2());
    if (auto c = sheet->tintColor())
      l->setTextColor(*c);
  }
  if (auto l = sublineLabel()) {
    setStyleSheetFont(*l, sheet->fontH1());
    if (auto c = sheet->fontColorGrey())
      l->setTextColor(*c);
  }
}
