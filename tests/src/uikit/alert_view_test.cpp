/*
 * Shows alert boxes on a screen in a test window and checks their layout, their animation, what
 * they report on closing and how they look against stored pictures. The fixture puts coloured rows
 * on the screen and holds one recorder for the close reports. A typical test builds an alert,
 * shows it, calls settle() so that the animation ends, reads frames and constraint constants, then
 * closes the alert and settles again before the next one is shown. The alert's views and
 * constraints are reached through weak pointers, so they are locked while the alert is still held.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/uikit/views/vx_small_views.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

// Keeps the reported button types in order, so a test can check both which button closed an alert
// and how often a close was told.
struct Closes : VXAlertViewDelegate {
  void alertViewDidCloseWithButtonType(VXAlertView&, unsigned type) override {
    types.push_back(type);
  }
  std::vector<unsigned> types;
};

// The width of 270 points is the box width the tests count with. The default height of 80 returns
// as a plain number in the height and gap checks, so the two must change together.
std::shared_ptr<platform::ui::View> header(double height = 80) {
  auto v = std::make_shared<platform::ui::View>(Rect(0, 0, 270, height));
  v->setBackgroundColor(Color::rgba(0.2, 0.5, 0.8));
  return v;
}

class AlertViewTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    screen = std::make_shared<platform::ui::ViewController>();
    show(screen);
    auto root = screen->view();
    root->setBackgroundColor(Color::whiteColor());
    // Gives the screen a striped backdrop. The last row, i = 7, starts at 530 and ends at 580,
    // still inside the 667-point window.
    for (int i = 0; i < 8; ++i) {
      auto row = std::make_shared<platform::ui::View>(Rect(0, 40 + i * 70, 375, 50));
      row->setBackgroundColor(Color::hsba(i / 8.0, 0.5, 0.95));
      root->addSubview(row);
    }
  }
  std::shared_ptr<platform::ui::ViewController> screen;
  // One recorder serves a whole test, so the reports of several alerts pile up in it.
  std::shared_ptr<Closes> closes = std::make_shared<Closes>();
};

TEST_F(AlertViewTest, GapsCollapseWithMissingTexts) {
  struct Case {
    std::optional<std::string> headline, subtitle;
    // Whether each gap is open, from top to bottom: header to headline, headline to subtitle, last
    // text to buttons. The middle one needs both texts; the last needs at least one.
    bool gap1, gap2, gap3;
  } cases[] = {
      {"Great run", "You beat your record by two minutes.", true, true, true},
      {std::nullopt, "You beat your record.", false, false, true},
      {"Great run", std::nullopt, true, false, true},
      {std::nullopt, std::nullopt, false, false, false},
  };
  for (auto& c : cases) {
    auto alert = VXAlertView::make(header(), closes, c.headline, c.subtitle, "OK", std::nullopt);
    alert->showWithAnimation(VXAlertViewAnimationPlain);
    settle();
    EXPECT_EQ(alert->paddingBetweenHeadlineAndCustomView > 0, c.gap1);
    EXPECT_EQ(alert->paddingBetweenSubtitleAndHeadline > 0, c.gap2);
    EXPECT_EQ(alert->paddingBetweenSubtitleAndButton > 0, c.gap3);
    // Text heights depend on the font, so they are read from the laid-out labels. The label of a
    // missing text is counted too.
    double texts = alert->headlineLabel.lock()->frame().size.height +
                   alert->subtitleLabel.lock()->frame().size.height;
    // The sum is the 80-point header, the 45-point button row, both labels and the three gaps; a
    // collapsed gap adds nothing.
    EXPECT_DOUBLE_EQ(alert->alertHeight(),
                     80 + 45 + texts + alert->paddingBetweenHeadlineAndCustomView +
                         alert->paddingBetweenSubtitleAndHeadline +
                         alert->paddingBetweenSubtitleAndButton);
    EXPECT_DOUBLE_EQ(alert->alertView.lock()->frame().size.height, alert->alertHeight());
    // The box ends with the button row.
    auto row = alert->customApproveButtonView.lock();
    EXPECT_DOUBLE_EQ(row->frame().origin.y + row->frame().size.height, alert->alertHeight());
    // Closed and settled here, so that the next case's alert is not shown over this one.
    alert->hideWithButtonType(VXAlertViewButtonTypeApprove);
    settle();
  }
  // One report of type 0 for each of the four cases.
  EXPECT_EQ(closes->types, (std::vector<unsigned>{0, 0, 0, 0}));
}

// A headline without a subtitle stands as far above the buttons as a subtitle
// would, and as far below the header as with one.
TEST_F(AlertViewTest, AHeadlineAloneKeepsTheGapAboveTheButtons) {
  // Returns two distances: from the bottom of the header to the headline, and from the last text
  // to the button row. It shows and closes its own alert, so it can be called repeatedly.
  auto gaps = [&](std::optional<std::string> subtitle) {
    auto alert =
        VXAlertView::make(header(), closes, "New personal record", subtitle, "Okay", std::nullopt);
    alert->showWithAnimation(VXAlertViewAnimationPlain);
    settle();
    // The last text is the subtitle when there is one, otherwise the headline.
    auto lastText = (subtitle ? alert->subtitleLabel : alert->headlineLabel).lock()->frame();
    auto headline = alert->headlineLabel.lock()->frame();
    auto row = alert->customApproveButtonView.lock()->frame();
    auto hairline = alert->topSeparator.lock()->frame();
    std::pair<double, double> out{headline.minY() - 80, row.minY() - lastText.maxY()};
    EXPECT_EQ(hairline.minY(), row.minY());
    EXPECT_DOUBLE_EQ(row.maxY(), alert->alertView.lock()->frame().height());
    alert->hideWithButtonType(VXAlertViewButtonTypeApprove);
    settle();
    return out;
  };
  auto both = gaps("Your fastest 5 km.");
  auto alone = gaps(std::nullopt);
  // Without this, two gaps that had both collapsed to zero would pass the comparison below.
  EXPECT_GT(both.second, 0);
  EXPECT_DOUBLE_EQ(alone.first, both.first);
  EXPECT_DOUBLE_EQ(alone.second, both.second);
}

TEST_F(AlertViewTest, ButtonRowsAndLongTitles) {
  auto font = VXStyleSheet::globalStyleSheet()->alertViewButtonFont()->font();
  struct Case {
    std::string approve;
    std::optional<std::string> cancel;
    bool twoButtons;
  } cases[] = {{"OK", std::nullopt, false}, {"Rate now", "Later", true}};
  for (auto& c : cases) {
    auto alert = VXAlertView::make(header(), closes, "Title", std::nullopt, c.approve, c.cancel);
    alert->showWithAnimation(VXAlertViewAnimationPlain);
    settle();
    EXPECT_EQ(alert->buttonSeparator.lock()->isHidden(), !c.twoButtons);
    // 135 is half of the 270-point box: with two buttons the approve button starts at the middle,
    // alone it starts at the left edge.
    EXPECT_EQ(alert->approveButtonLeadingConstraint.lock()->constant(), c.twoButtons ? 135 : 0);
    EXPECT_EQ(alert->approveButtonHeightConstraint.lock()->constant(), 45);
    alert->hideWithButtonType(VXAlertViewButtonTypeApprove);
    settle();
  }
  // A custom cancel view alone turns the row into two buttons.
  auto custom = VXAlertView::make(header(), closes, "Title", std::nullopt, "OK", std::nullopt);
  auto view = std::make_shared<platform::ui::View>(Rect(0, 0, 100, 60));
  custom->setCancelButtonView(view);
  // The row grows from 45 to the 60 points of the custom view. This holds as soon as the view is
  // set, before the alert is shown.
  EXPECT_EQ(custom->approveButtonHeightConstraint.lock()->constant(), 60);
  EXPECT_EQ(custom->cancelButton.lock()->titleForState(0), "");
  custom->showWithAnimation(VXAlertViewAnimationPlain);
  settle();
  EXPECT_FALSE(custom->buttonSeparator.lock()->isHidden());
  custom->hideWithButtonType(VXAlertViewButtonTypeCancel);
  settle();
  // A title a little over 100 points wide: 1.5 x 1.5 x the line height when
  // that exceeds 45 points; twice as wide: 1.0 x.
  std::string wide;
  while (platform::graphics::sizeWithFont(wide, font).width < 160)
    wide += "word ";
  auto tall = VXAlertView::make(header(), closes, "Title", std::nullopt, wide, std::nullopt);
  // Measured with the button's own font before styling.
  auto own = tall->approveButton.lock()->titleLabel()->font();
  // The height rule works on the title's width in units of 100 points. The two assertions keep the
  // ratio between 1 and 2, the range for which the expected value below is worked out.
  double r = platform::graphics::sizeWithFont(wide, own).width / 100;
  ASSERT_GT(r, 1);
  ASSERT_LT(r, 2);
  // With a ratio of 1.7 and a line height of 20 this gives 51, which is used as it is. A line
  // height of 16 gives 40.8, so the 45-point minimum applies.
  double expected = r * own.lineHeight() * 1.5;
  EXPECT_NEAR(tall->approveButtonHeightConstraint.lock()->constant(), expected > 45 ? expected : 45,
              1e-6);
}

TEST_F(AlertViewTest, SlidesUnderTheVirtualClockAndADoubleTapClosesOnce) {
  struct Case {
    unsigned type;
    double startOffset;  // times the window height
    double endOffset;    // times the alert's view height
  } cases[] = {{0, 2, 2}, {1, -2, -2}, {2, 0, 0}};
  for (auto& c : cases) {
    // A recorder of its own for each case, so the check below counts the closes of this alert
    // alone.
    auto local = std::make_shared<Closes>();
    auto alert = VXAlertView::make(header(), local, "Title", "Subtitle", "OK", "Cancel");
    alert->showWithAnimation(c.type);
    EXPECT_EQ(screen->presentedViewController(), alert);
    auto centerY = alert->alertViewCenterYConstraint.lock();
    // The constraint has its final value as soon as the alert is shown; only the drawn box is
    // still travelling.
    EXPECT_EQ(centerY->constant(), 0);  // on its way in
    settle();
    EXPECT_NEAR(alert->alertView.lock()->center().y, 667 / 2.0, 0.5) << c.type;
    // Two taps: the second reaches a button while the box slides out.
    alert->approveButton.lock()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // The tap sets the end value at once: 2 x 667 = 1334 for type 0, -1334 for type 1, and 0 for
    // type 2, which stays in place.
    EXPECT_EQ(centerY->constant(), c.endOffset * 667) << c.type;
    // Moves the clock only part of the way, since settling here would finish the close before the
    // second tap.
    clock.advance(0.2);
    platform::RunLoop::main().runUntilIdle();
    alert->cancelButton.lock()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    settle();
    // The approve tap is reported once, and the later cancel tap adds nothing.
    EXPECT_EQ(local->types, std::vector<unsigned>{0}) << c.type;
    EXPECT_EQ(screen->presentedViewController(), nullptr) << c.type;
    (void)c.startOffset;
  }
}

TEST_F(AlertViewTest, CloseIconPlacement) {
  auto icon = platform::graphics::Image::imageNamed("ic_close_x");
  auto alert = VXAlertView::make(header(), closes, "Title", std::nullopt, "OK", std::nullopt, icon);
  alert->showWithAnimation(VXAlertViewAnimationPlain);
  settle();
  auto area = alert->closeButton.lock();
  EXPECT_FALSE(area->isHidden());
  // The area that takes the tap is 60 points square, much larger than the 15-point icon drawn in
  // it.
  EXPECT_EQ(area->frame().size, (platform::graphics::Size{60, 60}));
  auto iconView = alert->closeIconImageView.lock();
  // The icon keeps 15 points from the top and the right edge, so its x is 270 - 15 - 15 = 240.
  EXPECT_EQ(iconView->frame(), Rect(270 - 15 - 15, 15, 15, 15));
  area->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(closes->types, std::vector<unsigned>{2});

  auto plain = VXAlertView::make(header(), closes, "Title", std::nullopt, "OK", std::nullopt);
  plain->showWithAnimation(VXAlertViewAnimationPlain);
  settle();
  EXPECT_TRUE(plain->closeButton.lock()->isHidden());
  plain->hideWithButtonType(VXAlertViewButtonTypeApprove);
  settle();
}

TEST_F(AlertViewTest, AlertFormsLookAsBefore) {
  struct Case {
    const char* file;
    std::optional<std::string> headline, subtitle, cancel;
    bool closeIcon;
  } cases[] = {
      {"alert_two_buttons.png", "Enjoying the app?", "Tell us what you think with a rating.",
       "Later", false},
      {"alert_one_button_close.png", "New personal record", std::nullopt, std::nullopt, true},
  };
  for (auto& c : cases) {
    auto alert = VXAlertView::make(header(100), closes, c.headline, c.subtitle,
                                   c.cancel ? "Rate now" : "Okay", c.cancel,
                                   c.closeIcon ? platform::graphics::Image::imageNamed("ic_close_x")
                                               : nullptr);
    alert->showWithAnimation(VXAlertViewAnimationInPlace);
    settle();
    EXPECT_TRUE(matchesUikitReference(picture(), c.file)) << c.file;
    // The type passed here need not match a visible button: the second form has no cancel title
    // and is closed the same way.
    alert->hideWithButtonType(VXAlertViewButtonTypeCancel);
    settle();
  }
}

// The network alert is as wide as the style sheet says, not as its picture.
TEST_F(AlertViewTest, TheNetworkAlertTakesItsWidthFromTheStyleSheet) {
  struct WideAlerts : VXKestravonStyleSheet {
    std::optional<double> alertViewWidth() const override { return 300; }
  };
  // The order matters: the wide style sheet stays set once it is installed, so 270 has to be
  // checked before 300.
  for (double width : {270.0, 300.0}) {
    SCOPED_TRACE(width);
    if (width != 270)
      VXStyleSheet::setGlobalStyleSheet(std::make_shared<WideAlerts>());
    auto alert = VXAlertHelper::showNetworkUnavailableAlertWithDelegate(closes);
    settle();
    EXPECT_EQ(alert->alertView.lock()->frame().width(), width);
    auto headerArea = alert->headerView.lock();
    // An assertion rather than an expectation, because the next line takes the first subview.
    ASSERT_EQ(headerArea->subviews().size(), 1u);
    auto picture = headerArea->subviews()[0]->frame();
    EXPECT_EQ(picture.width(), width) << "the picture fills the header";
    EXPECT_EQ(picture.height(), 120);
    alert->hideWithButtonType(VXAlertViewButtonTypeApprove);
    settle();
  }
}

TEST_F(AlertViewTest, NetworkUnavailableAlert) {
  auto alert = VXAlertHelper::showNetworkUnavailableAlertWithDelegate(closes);
  settle();
  EXPECT_EQ(alert->animationType, VXAlertViewAnimationInPlace);
  EXPECT_EQ(alert->approveButton.lock()->titleForState(0), "Okay");
  EXPECT_TRUE(alert->buttonSeparator.lock()->isHidden());
  EXPECT_TRUE(matchesUikitReference(picture(), "alert_network_unavailable.png"));
  // Closes through the button itself, so the path from the tap to the delegate is covered as well.
  alert->approveButton.lock()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(closes->types, std::vector<unsigned>{0});
}

}  // namespace
}  // namespace kv::test
