#include "src/rules/cards/vx_upselling_cards.h"

#include "src/framework/helpers/tools.h"
#include "src/framework/units/vx_text_format.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"

using namespace platform;
using namespace platform::ui;
using platform::graphics::Color;

namespace {

// The look both cards share.
void styleCard(Label& headline, Label& detail, Button& button, int detailSizeStep) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto white = sheet->fontColorWhite().value_or(Color::whiteColor());
  sheet->styleBigButton(button, true);
  if (auto green = sheet->colorGreenLight())
    button.setBackgroundColor(*green);
  setStyleSheetFont(headline, sheet->fontWithCustomSize(24, 2, white));
  setStyleSheetFont(detail, sheet->fontWithSize(detailSizeStep, 2, white));
  headline.setNumberOfLines(0);
  detail.setNumberOfLines(0);
  headline.setTextAlignment(TextAlignment::Center);
  detail.setTextAlignment(TextAlignment::Center);
}

template <typename Card>
void addButtonTarget(Button& button, const std::shared_ptr<Card>& card) {
  std::weak_ptr<Card> weak = card;
  button.addTarget(
      [weak](Control&, const Event*) {
        if (auto self = weak.lock())
          self->onActionButtonTapped();
      },
      kControlEventTouchUpInside);
}

}  // namespace

// Tarvo --------------------------------------------------------------------------------

std::shared_ptr<VXSettingsTarvoUpsellingViewController>
VXSettingsTarvoUpsellingViewController::newInstance() {
  return std::make_shared<VXSettingsTarvoUpsellingViewController>();
}

void VXSettingsTarvoUpsellingViewController::onActionButtonTapped() {
  if (buttonAction_)
    buttonAction_();
}

void VXSettingsTarvoUpsellingViewController::loadView() {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
  backgroundImageView = std::make_shared<ImageView>();
  backgroundImageView->setContentMode(ContentMode::ScaleAspectFill);
  backgroundImageView->setImage(graphics::Image::imageNamed("img_tarvo_start_with_tarvo.jpg"));
  tarvoImageView = std::make_shared<ImageView>(graphics::Image::imageNamed("ic_tarvo"));
  tarvoImageView->setContentMode(ContentMode::ScaleAspectFit);
  headlineLabel = std::make_shared<Label>();
  detailLabel = std::make_shared<Label>();
  actionButton = Button::buttonWithType(ButtonType::Custom);
  addButtonTarget(*actionButton, sharedAs<VXSettingsTarvoUpsellingViewController>());
  for (auto& v : std::vector<std::shared_ptr<View>>{backgroundImageView, tarvoImageView, headlineLabel,
                                                    detailLabel, actionButton})
    root->addSubview(v);
  setView(root);
}

void VXSettingsTarvoUpsellingViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  styleUI();
  localizeUI();
}

void VXSettingsTarvoUpsellingViewController::styleUI() {
  styleCard(*headlineLabel, *detailLabel, *actionButton, 4);
  if (!Tools::isIphone5()) {
    tarvoImageViewHeight = 120;
    actionButtonBottom = 6;
  }
}

void VXSettingsTarvoUpsellingViewController::localizeUI() {
  headlineLabel->setText(vxLocalized("Kestravon Tarvo"));
  detailLabel->setText(vxLocalized(
      "Track daily movements, reach personal goals & view real-time Kestravon app activity stats on "
      "your Tarvo!"));
  actionButton->setTitle(vxLocalized("Get your Tarvo"), kControlStateNormal);
}

void VXSettingsTarvoUpsellingViewController::viewDidLayoutSubviews() {
  Rect b = view()->bounds();
  backgroundImageView->setFrame(b);
  tarvoImageView->setFrame(Rect(20, 20, b.width() - 40, tarvoImageViewHeight));
  double y = 20 + tarvoImageViewHeight + 12;
  headlineLabel->setFrame(Rect(20, y, b.width() - 40, 30));
  detailLabel->setFrame(Rect(20, y + 36, b.width() - 40, 60));
  actionButton->setFrame(Rect(20, b.height() - actionButtonBottom - 46, b.width() - 40, 46));
}

// Heart rate ----------------------------------------------------------------------------

std::shared_ptr<VXHeartRateUpsellingViewController> VXHeartRateUpsellingViewController::newInstance() {
  return std::make_shared<VXHeartRateUpsellingViewController>();
}

void VXHeartRateUpsellingViewController::onActionButtonTapped() {
  if (buttonAction_)
    buttonAction_();
}

void VXHeartRateUpsellingViewController::loadView() {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
  blurredBackgroundImageView = std::make_shared<VXBlurredBackgroundImageView>();
  mainImageView = std::make_shared<ImageView>();
  headlineLabel = std::make_shared<Label>();
  detailLabel = std::make_shared<Label>();
  actionButton = Button::buttonWithType(ButtonType::Custom);
  addButtonTarget(*actionButton, sharedAs<VXHeartRateUpsellingViewController>());
  for (auto& v : std::vector<std::shared_ptr<View>>{blurredBackgroundImageView, mainImageView,
                                                    headlineLabel, detailLabel, actionButton})
    root->addSubview(v);
  setView(root);
}

void VXHeartRateUpsellingViewController::setupBackground() {
  auto source = backgroundImage ? backgroundImage
                                : graphics::Image::imageNamed("img_emotion_running_red.jpg");
  double width = view()->bounds().width();
  auto resized = source && width > 0 ? resizedImageWithWidth(*source, width) : nullptr;
  blurredBackgroundImageView->setBaseImage(resized ? resized : source);
  blurredBackgroundImageView->setContentMode(ContentMode::Center);
}

void VXHeartRateUpsellingViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setupBackground();
  auto picture = mainImage ? mainImage : graphics::Image::imageNamed("img_settings_btle");
  mainImageView->setImage(picture);
  imageSize = picture ? picture->size() : Size{0, 0};
  styleUI();
  localizeUI();
}

void VXHeartRateUpsellingViewController::styleUI() {
  styleCard(*headlineLabel, *detailLabel, *actionButton, 5);
}

void VXHeartRateUpsellingViewController::localizeUI() {
  // Texts from the host are shown as given; only the defaults are localized.
  headlineLabel->setText(headlineText ? *headlineText : vxLocalized("Heart Rate Connect"));
  detailLabel->setText(detailText ? *detailText
                                  : vxLocalized("Take tracking to a new level with Kestravon heart rate gear."));
  actionButton->setTitle(buttonText ? *buttonText : vxLocalized("Start Tracking Heart Rate"),
                         kControlStateNormal);
}

void VXHeartRateUpsellingViewController::viewDidLayoutSubviews() {
  setupBackground();
  Rect b = view()->bounds();
  blurredBackgroundImageView->setFrame(b);
  mainImageView->setFrame(Rect((b.width() - imageSize.width) / 2, 20, imageSize.width, imageSize.height));
  double y = 20 + imageSize.height + 12;
  headlineLabel->setFrame(Rect(20, y, b.width() - 40, 30));
  detailLabel->setFrame(Rect(20, y + 36, b.width() - 40, 60));
  actionButton->setFrame(Rect(20, b.height() - 66, b.width() - 40, 46));
}
