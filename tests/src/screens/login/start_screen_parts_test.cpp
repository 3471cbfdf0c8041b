#include <gtest/gtest.h>

#include "src/screens/login/vx_start_screen_blur.h"
#include "src/screens/login/vx_start_screen_layout.h"
#include "src/screens/login/vx_start_screen_tryout_pages.h"
#include "tests/src/screens/login/login_screens_fixture.h"

namespace kv::test {
namespace {

using platform::graphics::Rect;
using platform::ui::LayoutConstraint;
using platform::ui::View;

// The start screen's parts without the screen: bare views and constraints of a 375 point phone.
class StartScreenPartsTest : public LoginScreensTest {};

TEST_F(StartScreenPartsTest, LayoutMovesTheColumnOutForTheForms) {
  VXStartScreenLayout layout;
  auto facebook = std::make_shared<platform::ui::Button>(Rect(0, 0, 335, 44));
  auto logo = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 200, 170));
  auto tryout = std::make_shared<platform::ui::Button>(Rect(0, 0, 375, 50));
  auto bar = std::make_shared<View>(Rect(0, 0, 375, 60));
  auto container = std::make_shared<View>(Rect(0, 0, 335, 96));
  layout.facebookButton = facebook;
  layout.logoImageView = logo;
  layout.tryoutButton = tryout;
  layout.bottomBackView = bar;
  layout.emailLoginContainer = container;
  auto constant = [&](platform::ui::LayoutConstraintPtr& c) {
    c = LayoutConstraint::constraintWithItem(facebook.get(), platform::ui::LayoutAttribute::Width,
                                             platform::ui::LayoutRelation::Equal, nullptr,
                                             platform::ui::LayoutAttribute::NotAnAttribute, 1, 0);
    return c;
  };
  auto column = constant(layout.facebookButtonLeadingConstraint);
  auto logoLeading = constant(layout.logoLeadingConstraint);
  auto email = constant(layout.emailLeadingConstraint);
  auto emailTop = constant(layout.emailTopConstraint);
  auto loginTop = constant(layout.loginButtonTopConstraint);
  auto pages = constant(layout.tryoutViewLeadingConstraint);
  auto tryoutLeading = constant(layout.tryoutButtonLeadingConstraint);
  auto bottom = constant(layout.bottomBackBottomConstraint);
  struct Case {
    VXStartScreenState state;
    double column, logo, email, loginTop, pages, tryout, bottom;
  };
  const Case cases[] = {
      {VXStartScreenState::Standard, 20, 87.5, 375, 188 + 96, 375, 0, -60},
      {VXStartScreenState::EmailLogin, -335, -200, 20, 110 + 96 + 25, 375, -375, -60},
      {VXStartScreenState::Tryout, -335, -200, -335, 110 + 96 + 25, 0, -375, 0},
      {VXStartScreenState::Standard, 20, 87.5, 375, 188 + 96, 375, 0, -60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    layout.applyColumn(c.state, true, 375, platform::ui::InterfaceOrientation::Portrait);
    EXPECT_DOUBLE_EQ(column->constant(), c.column);
    EXPECT_DOUBLE_EQ(logoLeading->constant(), c.logo);
    EXPECT_DOUBLE_EQ(email->constant(), c.email);
    EXPECT_DOUBLE_EQ(loginTop->constant(), c.loginTop);
    EXPECT_DOUBLE_EQ(pages->constant(), c.pages);
    EXPECT_DOUBLE_EQ(tryoutLeading->constant(), c.tryout);
    EXPECT_DOUBLE_EQ(bottom->constant(), c.bottom);
  }
  EXPECT_DOUBLE_EQ(emailTop->constant(), 110);  // below the status bar of system 8
}

TEST_F(StartScreenPartsTest, BlurLeavesOutWhatLiesOverTheBackgroundAndOutlivesNothing) {
  auto root = std::make_shared<View>(Rect(0, 0, 375, 667));
  auto shown = std::make_shared<View>(Rect(10, 10, 50, 50));
  auto hidden = std::make_shared<View>(Rect(70, 10, 50, 50));
  auto overlay = std::make_shared<View>(root->bounds());
  hidden->setHidden(true);
  for (const auto& v : {shown, hidden, overlay})
    root->addSubview(v);
  {
    VXStartScreenBlur blur;
    blur.blurBelow(*root, {shown, hidden, overlay}, overlay);
    auto blurred = blur.imageView();
    ASSERT_NE(blurred, nullptr);
    // Each view is as it was, the copy right under the overlay.
    EXPECT_FALSE(shown->isHidden());
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(overlay->isHidden());
    ASSERT_EQ(root->subviews().size(), 4u);
    EXPECT_EQ(root->subviews()[2], blurred);
    EXPECT_EQ(root->subviews()[3], overlay);
    // A blur gone before its fade-out ends leaves no copy behind.
    blur.remove();
  }
  settle();
  EXPECT_EQ(root->subviews().size(), 3u);
}

TEST_F(StartScreenPartsTest, PagesOfferNextUntilTheLastThenSkipIntoTheApp) {
  auto pages = VXStartScreenTryoutPages::pagesOf(strategy.get());
  ASSERT_TRUE(pages);
  auto parent = std::make_shared<platform::ui::ViewController>();
  auto holder = std::make_shared<View>(Rect(0, 0, 375, 500));
  auto button = std::make_shared<platform::ui::Button>(Rect(0, 0, 90, 30));
  pages->attach(*parent, holder.get(), button);
  int skipped = 0;
  pages->skipped = [&] { ++skipped; };
  EXPECT_EQ(pages->pager()->parentViewController(), parent.get());
  EXPECT_EQ(button->currentTitle(), "Next");

  button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(pages->pager()->currentPage(), 1);
  EXPECT_EQ(skipped, 0);

  pages->tryoutViewDidScrollToLastView(*pages->pager(), true);
  EXPECT_EQ(button->currentTitle(), "Skip");
  button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(pages->pager()->currentPage(), 1);  // the Next action went with its title
  EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey(
      kUserDefaultsDidSeeAdvantagesAlready));

  ScriptedStartStrategy none;
  none.pageCount = -1;
  EXPECT_FALSE(VXStartScreenTryoutPages::pagesOf(&none));
}

}  // namespace
}  // namespace kv::test
