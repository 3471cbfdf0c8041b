/*
 * Builds the views of two promotional cards in code and fills them with styled, localized content.
 * Each controller registers its buildNib function with the shared NibRegistry when it is not there
 * yet; loadView gets the contents from the registry, takes the outlets by name and sets the root
 * view. viewDidLoad then styles and fills the outlets, and viewDidLayoutSubviews rewraps the
 * labels to their real width. If no nib loads, a plain view is set and the outlets stay null,
 * which the later steps detect by a null actionButton. Taps reach the host through the stored
 * button action.
 */
#include "src/rules/cards/vx_upselling_cards.h"

#include "src/framework/helpers/tools.h"
#include "src/framework/units/vx_text_format.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "src/uikit/views/vx_layout_helpers.h"

using namespace platform;
using namespace platform::ui;
using platform::graphics::Color;

namespace {

using Attr = LayoutAttribute;

// Both nibs: a card of the phone's width, the texts between 20-point margins.
constexpr double kCardWidth = 320, kCardHeight = 480, kCardMargin = 20;

// The look both cards share.
void styleCard(Label& headline, Label& detail, Button& button, int detailSizeStep) {
  // The cards differ here only in detailSizeStep: the tracker card passes 4 and the heart-rate
  // card 5.
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto white = sheet->fontColorWhite().value_or(Color::whiteColor());
  sheet->styleBigButton(button, true);
  // Set after styleBigButton, so that this green is the last background applied.
  button.setBackgroundColor(VXStyleColorGreenDark());
  setStyleSheetFont(headline, sheet->fontWithCustomSize(24, 2, white));
  setStyleSheetFont(detail, sheet->fontWithSize(detailSizeStep, 2, white));
}

template <typename Card>
void addButtonTarget(Button& button, const std::shared_ptr<Card>& card) {
  // The card holds the button through its outlet and its view, so a strong pointer in the handler
  // would form a cycle and neither would be freed.
  std::weak_ptr<Card> weak = card;
  button.addTarget(
      [weak](Control&, const Event*) {
        if (auto self = weak.lock())
          self->onActionButtonTapped();
      },
      kControlEventTouchUpInside);
}

std::shared_ptr<View> cardRoot() {
  // The size is only a starting point; the flexible width and height let the card follow its
  // container.
  auto root = std::make_shared<View>(Rect(0, 0, kCardWidth, kCardHeight));
  root->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  // An aspect-fill picture can be larger than its view, and clipping keeps the overhang inside the
  // card.
  root->setClipsToBounds(true);
  return root;
}

std::shared_ptr<Label> cardLabel() {
  auto label = std::make_shared<Label>();
  // Zero means no line limit, so longer translations wrap onto more lines.
  label->setNumberOfLines(0);
  label->setTextAlignment(TextAlignment::Center);
  // The first estimate is 320 - 2 * 20 = 280 points; wrapAtWidth replaces it when layout has given
  // the label another width.
  label->setPreferredMaxLayoutWidth(kCardWidth - 2 * kCardMargin);
  return label;
}

template <typename V>
std::shared_ptr<V> constrained(std::shared_ptr<V> view, View& root) {
  // Left on, the autoresizing mask would be turned into constraints of its own that conflict with
  // the ones added later. The view also has to be in the root before constraints between the two
  // are activated.
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(view);
  return view;
}

// The background picture covers the whole card.
void fillCard(View& background, View& root) {
  LayoutConstraint::activateConstraints({vxPin(&background, Attr::Left, &root, Attr::Left),
                                         vxPin(&background, Attr::Right, &root, Attr::Right),
                                         vxPin(&background, Attr::Top, &root, Attr::Top),
                                         vxPin(&background, Attr::Bottom, &root, Attr::Bottom)});
}

// Below `above`: headline, text, both between the margins, and the button at
// the bottom. Returns the button's bottom constraint.
std::shared_ptr<LayoutConstraint> layoutTextBlock(View& root,
                                                  View& above,
                                                  Label& headline,
                                                  Label& detail,
                                                  Button& button,
                                                  double buttonBottom) {
  // The constraints are collected and activated together, when all three views are already
  // subviews of the root.
  std::vector<LayoutConstraintPtr> all;
  for (View* v :
       {static_cast<View*>(&headline), static_cast<View*>(&detail), static_cast<View*>(&button)}) {
    all.push_back(vxPin(v, Attr::Leading, &root, Attr::Leading, kCardMargin));
    // The root comes first here so that the margin is a positive number: in a card 320 wide the
    // view runs from 20 to 300.
    all.push_back(vxPin(&root, Attr::Trailing, v, Attr::Trailing, kCardMargin));
  }
  // Kept apart from the others because the tracker card changes this distance later through an
  // outlet.
  auto bottom = vxPin(&root, Attr::Bottom, &button, Attr::Bottom, buttonBottom);
  // The texts hang from the view above them, while the button is tied to the bottom edge. On the
  // tracker card the picture starts at 20 and is 180 high, so it ends at 200 and the headline
  // starts at 212.
  all.push_back(vxPin(&headline, Attr::Top, &above, Attr::Bottom, 12));
  all.push_back(vxPin(&detail, Attr::Top, &headline, Attr::Bottom, 8));
  all.push_back(vxFixed(&button, Attr::Height, 46));
  all.push_back(bottom);
  LayoutConstraint::activateConstraints(all);
  return bottom;
}

// Multi-line labels wrap at the width they were given, once it is known.
void wrapAtWidth(Label& label, double width) {
  // A zero width means layout has not reached the label yet, so the estimate stays. The comparison
  // avoids setting an unchanged width, which would ask for another layout from inside a layout
  // pass.
  if (width > 0 && label.preferredMaxLayoutWidth() != width)
    label.setPreferredMaxLayoutWidth(width);
}

}  // namespace

// Tarvo --------------------------------------------------------------------------------

std::shared_ptr<VXSettingsTarvoUpsellingViewController>
VXSettingsTarvoUpsellingViewController::newInstance() {
  return std::make_shared<VXSettingsTarvoUpsellingViewController>();
}

void VXSettingsTarvoUpsellingViewController::onActionButtonTapped() {
  // A card without an action ignores the tap, since calling an empty std::function throws.
  if (buttonAction_)
    buttonAction_();
}

NibContents VXSettingsTarvoUpsellingViewController::buildNib(const std::shared_ptr<Object>& owner) {
  // The shop picture fills the card; the tracker sits at the top, the texts
  // below it and the button at the bottom.
  NibContents nib;
  auto root = cardRoot();
  nib.view = root;
  // Subviews are drawn in the order they are added, so the background has to come first.
  auto background = constrained(std::make_shared<ImageView>(), *root);
  background->setContentMode(ContentMode::ScaleAspectFill);
  background->setImage(graphics::Image::imageNamed("img_tarvo_card_field.jpg"));
  auto tarvo = constrained(
      std::make_shared<ImageView>(graphics::Image::imageNamed("img_tarvo_device")), *root);
  tarvo->setContentMode(ContentMode::ScaleAspectFit);
  auto headline = constrained(cardLabel(), *root);
  auto detail = constrained(cardLabel(), *root);
  auto button = constrained(Button::buttonWithType(ButtonType::Custom), *root);
  // The nib can be built for any owner; only one of this class gets the button's target.
  if (auto card = std::dynamic_pointer_cast<VXSettingsTarvoUpsellingViewController>(owner))
    addButtonTarget(*button, card);

  // Held in a variable because it also becomes an outlet, which styleUI uses to shrink the
  // tracker.
  auto height = vxFixed(tarvo.get(), Attr::Height, 180);
  fillCard(*background, *root);
  LayoutConstraint::activateConstraints(
      {vxPin(tarvo.get(), Attr::Top, root.get(), Attr::Top, kCardMargin),
       vxPin(tarvo.get(), Attr::Leading, root.get(), Attr::Leading, kCardMargin),
       vxPin(root.get(), Attr::Trailing, tarvo.get(), Attr::Trailing, kCardMargin), height});
  auto bottom = layoutTextBlock(*root, *tarvo, *headline, *detail, *button, 20);
  // These keys are the names loadView asks for, so a rename has to be made in both places.
  nib.outlets = {{"headlineLabel", headline},
                 {"detailLabel", detail},
                 {"actionButton", button},
                 {"backgroundImageView", background},
                 {"tarvoImageViewHeightConstraint", height},
                 {"actionButtonBottomConstraint", bottom}};
  return nib;
}

void VXSettingsTarvoUpsellingViewController::loadView() {
  auto& nibs = NibRegistry::shared();
  // The registry is shared, so later cards of this class find the nib already registered.
  if (!nibs.hasNib(kNibName))
    nibs.registerNib(kNibName, &VXSettingsTarvoUpsellingViewController::buildNib);
  // The card passes itself as the owner so that buildNib can connect the button. sharedAs needs
  // the card to be held by a shared_ptr, as newInstance provides.
  auto nib = nibs.loadNib(kNibName, sharedAs<VXSettingsTarvoUpsellingViewController>());
  // A controller must leave loadView with a view, so an empty one of the card's size is set and
  // the outlets stay null.
  if (!nib)
    return setView(std::make_shared<View>(Rect(0, 0, kCardWidth, kCardHeight)));
  headlineLabel = nib->outlet<Label>("headlineLabel");
  detailLabel = nib->outlet<Label>("detailLabel");
  actionButton = nib->outlet<Button>("actionButton");
  backgroundImageView = nib->outlet<ImageView>("backgroundImageView");
  tarvoImageViewHeightConstraint = nib->outlet<LayoutConstraint>("tarvoImageViewHeightConstraint");
  actionButtonBottomConstraint = nib->outlet<LayoutConstraint>("actionButtonBottomConstraint");
  setView(nib->view);
}

void VXSettingsTarvoUpsellingViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  styleUI();
  localizeUI();
}

void VXSettingsTarvoUpsellingViewController::styleUI() {
  // The outlets are assigned together in loadView, so this one check stands for all of them.
  if (!actionButton)
    return;
  styleCard(*headlineLabel, *detailLabel, *actionButton, 4);
  // When isIphone5() is false the tracker drops from 180 to 120 points and the button's bottom
  // distance from 20 to 6. The headline then starts at 20 + 120 + 12 = 152 instead of 212, and the
  // texts gain 74 points in height.
  if (!Tools::isIphone5()) {
    vxSetConstant(tarvoImageViewHeightConstraint, 120);
    vxSetConstant(actionButtonBottomConstraint, 6);
  }
}

void VXSettingsTarvoUpsellingViewController::localizeUI() {
  if (!actionButton)
    return;
  headlineLabel->setText(vxLocalized("Kestravon Tarvo"));
  detailLabel->setText(
      vxLocalized("Track daily movements, reach personal goals & view real-time Kestravon app "
                  "activity stats on "
                  "your Tarvo!"));
  actionButton->setTitle(vxLocalized("Get your Tarvo"), kControlStateNormal);
}

void VXSettingsTarvoUpsellingViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  if (!actionButton)
    return;
  // The label widths come from the layout just done, so this cannot be moved to viewDidLoad.
  wrapAtWidth(*headlineLabel, headlineLabel->bounds().width());
  wrapAtWidth(*detailLabel, detailLabel->bounds().width());
}

// Heart rate ----------------------------------------------------------------------------

std::shared_ptr<VXHeartRateUpsellingViewController>
VXHeartRateUpsellingViewController::newInstance() {
  return std::make_shared<VXHeartRateUpsellingViewController>();
}

void VXHeartRateUpsellingViewController::onActionButtonTapped() {
  if (buttonAction_)
    buttonAction_();
}

NibContents VXHeartRateUpsellingViewController::buildNib(const std::shared_ptr<Object>& owner) {
  // The blurred picture behind everything; the gear centred at the top in its
  // own size, the texts below it and the button at the bottom.
  NibContents nib;
  auto root = cardRoot();
  nib.view = root;
  auto background = constrained(std::make_shared<VXBlurredBackgroundImageView>(), *root);
  auto gear = constrained(std::make_shared<ImageView>(), *root);
  gear->setContentMode(ContentMode::ScaleAspectFit);
  auto headline = constrained(cardLabel(), *root);
  auto detail = constrained(cardLabel(), *root);
  auto button = constrained(Button::buttonWithType(ButtonType::Custom), *root);
  // As on the tracker card, an owner of another class leaves the button without a target.
  if (auto card = std::dynamic_pointer_cast<VXHeartRateUpsellingViewController>(owner))
    addButtonTarget(*button, card);

  // Both sizes are starting values; viewDidLoad replaces them with those of the picture.
  auto width = vxFixed(gear.get(), Attr::Width, 120);
  auto height = vxFixed(gear.get(), Attr::Height, 120);
  fillCard(*background, *root);
  LayoutConstraint::activateConstraints(
      {vxPin(gear.get(), Attr::Top, root.get(), Attr::Top, kCardMargin),
       vxPin(gear.get(), Attr::CenterX, root.get(), Attr::CenterX), width, height});
  // The returned bottom constraint is not needed, because this card keeps its button 20 points
  // above the edge.
  layoutTextBlock(*root, *gear, *headline, *detail, *button, 20);
  nib.outlets = {{"blurredBackgroundImageView", background},
                 {"mainImageView", gear},
                 {"headlineLabel", headline},
                 {"detailLabel", detail},
                 {"actionButton", button},
                 {"imageHeightConstraint", height},
                 {"imageWidthConstraint", width}};
  return nib;
}

void VXHeartRateUpsellingViewController::loadView() {
  auto& nibs = NibRegistry::shared();
  if (!nibs.hasNib(kNibName))
    nibs.registerNib(kNibName, &VXHeartRateUpsellingViewController::buildNib);
  auto nib = nibs.loadNib(kNibName, sharedAs<VXHeartRateUpsellingViewController>());
  if (!nib)
    return setView(std::make_shared<View>(Rect(0, 0, kCardWidth, kCardHeight)));
  blurredBackgroundImageView =
      nib->outlet<VXBlurredBackgroundImageView>("blurredBackgroundImageView");
  mainImageView = nib->outlet<ImageView>("mainImageView");
  headlineLabel = nib->outlet<Label>("headlineLabel");
  detailLabel = nib->outlet<Label>("detailLabel");
  actionButton = nib->outlet<Button>("actionButton");
  imageHeightConstraint = nib->outlet<LayoutConstraint>("imageHeightConstraint");
  imageWidthConstraint = nib->outlet<LayoutConstraint>("imageWidthConstraint");
  setView(nib->view);
}

void VXHeartRateUpsellingViewController::setupBackground() {
  double width = view()->bounds().width();
  // Only a new width needs a new picture; setting one lays the card out again.
  if (!blurredBackgroundImageView || width == backgroundWidth_)
    return;
  // Stored before the picture is set, so a layout pass caused by the new picture finds the same
  // width and returns above instead of repeating the work.
  backgroundWidth_ = width;
  // The host's picture is read only when the width is new; one assigned later at the same width is
  // not picked up.
  auto source = backgroundImage ? backgroundImage
                                : graphics::Image::imageNamed("img_emotion_running_red.jpg");
  // Without a source or a positive width there is nothing to scale, and the unscaled source is
  // used, which may itself be null.
  auto resized = source && width > 0 ? resizedImageWithWidth(*source, width) : nullptr;
  blurredBackgroundImageView->setBaseImage(resized ? resized : source);
  // A card taller than the picture at its width is still covered by it.
  blurredBackgroundImageView->setContentMode(ContentMode::ScaleAspectFill);
}

void VXHeartRateUpsellingViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  if (!actionButton)
    return;
  // The view may not have its final width yet; viewDidLayoutSubviews calls this again and replaces
  // the picture if the width has changed.
  setupBackground();
  auto picture = mainImage ? mainImage : graphics::Image::imageNamed("img_settings_btle");
  mainImageView->setImage(picture);
  Size size = picture ? picture->size() : Size{0, 0};
  // The gear is shown at its own size: a picture of 200 by 150 gives a width of 200 and a height
  // of 150. With no picture both become 0, and the headline moves up to 20 + 0 + 12 = 32.
  vxSetConstant(imageHeightConstraint, size.height);
  vxSetConstant(imageWidthConstraint, size.width);
  styleUI();
  localizeUI();
}

void VXHeartRateUpsellingViewController::styleUI() {
  // No null check is needed here or in localizeUI, because viewDidLoad calls them only after its
  // own check.
  styleCard(*headlineLabel, *detailLabel, *actionButton, 5);
}

void VXHeartRateUpsellingViewController::localizeUI() {
  // Texts from the host are shown as given; only the defaults are localized.
  headlineLabel->setText(headlineText ? *headlineText : vxLocalized("Heart Rate Connect"));
  // The test is whether a text was given, not whether it has content, so an empty string from the
  // host shows an empty label.
  detailLabel->setText(
      detailText ? *detailText
                 : vxLocalized("Take tracking to a new level with Kestravon heart rate gear."));
  actionButton->setTitle(buttonText ? *buttonText : vxLocalized("Start Tracking Heart Rate"),
                         kControlStateNormal);
}

void VXHeartRateUpsellingViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  if (!actionButton)
    return;
  // Runs on each layout pass but returns at once while the width is unchanged, so a rotation or
  // resize costs one new picture.
  setupBackground();
  wrapAtWidth(*headlineLabel, headlineLabel->bounds().width());
  wrapAtWidth(*detailLabel, detailLabel->bounds().width());
}
