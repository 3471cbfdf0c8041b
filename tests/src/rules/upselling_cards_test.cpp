#include <gtest/gtest.h>

#include "platform/ui/screen.h"
#include "src/rules/cards/vx_upselling_cards.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {
namespace {

class UpsellingCardsTest : public UikitTest {};

TEST_F(UpsellingCardsTest, TheHeartRateCardFallsBackToItsOwnContent) {
  auto card = VXHeartRateUpsellingViewController::newInstance();
  card->loadViewIfNeeded();
  EXPECT_EQ(card->headlineLabel->text(), "Heart Rate Connect");
  EXPECT_EQ(card->detailLabel->text(), "Take tracking to a new level with Kestravon heart rate gear.");
  EXPECT_EQ(card->actionButton->titleForState(platform::ui::kControlStateNormal),
            "Start Tracking Heart Rate");
  auto gear = platform::graphics::Image::imageNamed("img_settings_btle");
  ASSERT_TRUE(gear);
  EXPECT_EQ(card->imageSize.width, gear->size().width);
  ASSERT_TRUE(card->blurredBackgroundImageView->baseImage());
  EXPECT_EQ(card->blurredBackgroundImageView->baseImage()->size().width, 320);
  // The background follows the card's width.
  card->view()->setFrame({0, 0, 375, 300});
  card->view()->layoutIfNeeded();
  card->viewDidLayoutSubviews();
  EXPECT_EQ(card->blurredBackgroundImageView->baseImage()->size().width, 375);
  card->actionButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);  // no action: nothing
}

TEST_F(UpsellingCardsTest, HostTextIsShownAsGivenAndTheButtonRunsItsAction) {
  auto card = VXHeartRateUpsellingViewController::newInstance();
  card->headlineText = "%d %@ headline";
  card->buttonText = "Get Kestravon HR gear";
  int taps = 0;
  card->setButtonAction([&] { ++taps; });
  card->loadViewIfNeeded();
  EXPECT_EQ(card->headlineLabel->text(), "%d %@ headline");
  card->actionButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(taps, 1);
}

TEST_F(UpsellingCardsTest, TheTarvoCardShrinksItsPictureOnShortPhones) {
  auto& screen = platform::ui::Screen::mainScreen();
  auto saved = screen.bounds().size;
  for (auto [height, picture, bottom] : std::vector<std::tuple<double, double, double>>{
           {480, 120, 6}, {667, 180, 20}}) {
    SCOPED_TRACE(height);
    screen.setSize({320, height});
    auto card = VXSettingsTarvoUpsellingViewController::newInstance();
    card->loadViewIfNeeded();
    EXPECT_EQ(card->tarvoImageViewHeight, picture);
    EXPECT_EQ(card->actionButtonBottom, bottom);
    EXPECT_EQ(card->headlineLabel->text(), "Kestravon Tarvo");
    card->actionButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  }
  screen.setSize(saved);
}

}  // namespace
}  // namespace kv::test
