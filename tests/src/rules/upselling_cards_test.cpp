/*
 * Checks two upselling cards, one for heart rate gear and one for the Tarvo. Each card is made
 * with newInstance() and either embedded in a black host screen, where frames and a reference
 * picture are compared, or just loaded, where texts, constraints and button taps are read straight
 * from its views. Text set on a card before its view loads is what the labels show; without it the
 * card falls back to its own. One test changes the size of the shared main screen and puts it back
 * at its end.
 */
#include <gtest/gtest.h>

#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/rules/cards/vx_upselling_cards.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/reference_picture.h"

namespace kv::test {
namespace {

using platform::ui::Rect;

// Gives the tests embed(), which places a card in the window by the usual child controller steps.
// Tests that only read texts or constraints skip it and call loadViewIfNeeded() instead.
class UpsellingCardsTest : public UikitTest {
 protected:
  // The card as its host embeds it: a child filling a screen of the given size.
  template <typename Card>
  void embed(const std::shared_ptr<Card>& card, Rect frame) {
    auto host = std::make_shared<platform::ui::ViewController>();
    host->view()->setBackgroundColor(platform::graphics::Color::blackColor());
    host->addChildViewController(card);
    card->view()->setFrame(frame);
    host->view()->addSubview(card->view());
    // Comes after the card's view has joined the host's view, which closes the containment begun
    // by addChildViewController(). Showing the host and settling then let layout finish before a
    // test reads frames.
    card->didMoveToParentViewController(host.get());
    show(host);
    settle(1);
  }
};

TEST_F(UpsellingCardsTest, TheHeartRateCardFallsBackToItsOwnContent) {
  auto card = VXHeartRateUpsellingViewController::newInstance();
  embed(card, Rect(0, 64, 375, 440));
  EXPECT_TRUE(platform::ui::NibRegistry::shared().hasNib("VXHeartRateUpsellingViewController"));
  EXPECT_EQ(card->headlineLabel->text(), "Heart Rate Connect");
  EXPECT_EQ(card->detailLabel->text(),
            "Take tracking to a new level with Kestravon heart rate gear.");
  EXPECT_EQ(card->actionButton->titleForState(platform::ui::kControlStateNormal),
            "Start Tracking Heart Rate");
  // The gear in its own size, the running picture blurred behind it at the card's width.
  auto gear = platform::graphics::Image::imageNamed("img_settings_btle");
  // The expected size is read from the image itself, so new artwork of another size does not break
  // these checks; the reference picture would still have to match.
  ASSERT_TRUE(gear);
  ASSERT_TRUE(card->imageWidthConstraint && card->imageHeightConstraint);
  EXPECT_EQ(card->imageWidthConstraint->constant(), gear->size().width);
  EXPECT_EQ(card->imageHeightConstraint->constant(), gear->size().height);
  EXPECT_EQ(card->mainImageView->frame().size, gear->size());
  EXPECT_DOUBLE_EQ(card->mainImageView->frame().midX(), 375 / 2.0);
  EXPECT_EQ(card->blurredBackgroundImageView->frame(), Rect(0, 0, 375, 440));
  ASSERT_TRUE(card->blurredBackgroundImageView->baseImage());
  EXPECT_EQ(card->blurredBackgroundImageView->baseImage()->size().width, 375);
  // The button keeps 20 points to the sides and the bottom: y is 440 - 20 - 46 = 374 and the width
  // is 375 - 2 * 20 = 335.
  EXPECT_EQ(card->actionButton->frame(), Rect(20, 440 - 20 - 46, 335, 46));
  EXPECT_LT(card->detailLabel->frame().maxY(), card->actionButton->frame().minY());
  EXPECT_TRUE(matchesReference(picture(), "rules", "heart_rate_card.png", 6));

  // Resized: the background follows the card's width, and the card settles.
  card->view()->setFrame(Rect(0, 64, 320, 440));
  // The blurred picture is made for a certain width, so a resize needs a new one. The empty run
  // loop shows that this work ends and does not keep scheduling itself.
  settle(1);
  EXPECT_EQ(platform::RunLoop::main().pendingCount(), 0u);
  EXPECT_EQ(card->blurredBackgroundImageView->baseImage()->size().width, 320);
  card->actionButton->sendActionsForControlEvents(
      platform::ui::kControlEventTouchUpInside);  // no action: nothing
}

TEST_F(UpsellingCardsTest, HostTextIsShownAsGivenAndTheButtonRunsItsAction) {
  auto card = VXHeartRateUpsellingViewController::newInstance();
  // The texts are set before loadViewIfNeeded(), because the labels are checked straight after
  // loading. The format signs in the headline must come out unchanged, which shows that host text
  // is not used as a format string.
  card->headlineText = "%d %@ headline";
  card->buttonText = "Get Kestravon HR gear";
  int taps = 0;
  card->setButtonAction([&] { ++taps; });
  card->loadViewIfNeeded();
  EXPECT_EQ(card->headlineLabel->text(), "%d %@ headline");
  EXPECT_EQ(card->actionButton->titleForState(platform::ui::kControlStateNormal),
            "Get Kestravon HR gear");
  card->actionButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(taps, 1);
}

TEST_F(UpsellingCardsTest, TheTarvoCardShrinksItsPictureOnShortPhones) {
  auto& screen = platform::ui::Screen::mainScreen();
  // The main screen is shared by the whole process, so its size is kept here for the last line of
  // the test.
  auto saved = screen.bounds().size;
  for (auto [height, picture, bottom] :
       std::vector<std::tuple<double, double, double>>{{480, 120, 6}, {667, 180, 20}}) {
    SCOPED_TRACE(height);
    // Set before the card is made, since the constants are read as soon as its view has loaded.
    // Height 480 gives a 120 point picture and a bottom gap of 6, height 667 gives 180 and 20.
    screen.setSize({320, height});
    auto card = VXSettingsTarvoUpsellingViewController::newInstance();
    card->loadViewIfNeeded();
    ASSERT_TRUE(card->tarvoImageViewHeightConstraint && card->actionButtonBottomConstraint);
    EXPECT_EQ(card->tarvoImageViewHeightConstraint->constant(), picture);
    EXPECT_EQ(card->actionButtonBottomConstraint->constant(), bottom);
    card->view()->setFrame(Rect(0, 0, 320, 400));
    card->view()->layoutIfNeeded();
    // In a card 400 points high the button ends at 394 on the short screen and at 380 on the tall
    // one.
    EXPECT_EQ(card->actionButton->frame().maxY(), 400 - bottom);
    EXPECT_EQ(card->headlineLabel->text(), "Kestravon Tarvo");
    int taps = 0;
    card->setButtonAction([&] { ++taps; });
    card->actionButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);
  }
  screen.setSize(saved);
}

TEST_F(UpsellingCardsTest, TheTarvoCardLooksAsDrawn) {
  auto card = VXSettingsTarvoUpsellingViewController::newInstance();
  embed(card, Rect(0, 64, 375, 480));
  EXPECT_TRUE(platform::ui::NibRegistry::shared().hasNib("VXSettingsTarvoUpsellingViewController"));
  EXPECT_EQ(card->backgroundImageView->frame(), Rect(0, 0, 375, 480));
  // The same margins as on the heart rate card, so in a height of 480 the button starts at 480 -
  // 20 - 46 = 414.
  EXPECT_EQ(card->actionButton->frame(), Rect(20, 480 - 20 - 46, 335, 46));
  EXPECT_EQ(card->actionButton->titleForState(platform::ui::kControlStateNormal), "Get your Tarvo");
  EXPECT_EQ(platform::RunLoop::main().pendingCount(), 0u);
  EXPECT_TRUE(matchesReference(picture(), "rules", "tarvo_card.png", 6));
}

}  // namespace
}  // namespace kv::test
