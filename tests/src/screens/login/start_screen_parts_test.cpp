/*
 * Tests the start screen's helper objects one at a time, each wired to bare views, buttons or
 * constraints instead of a loaded screen. The helpers cover the column's positions per state, the
 * blurred copy of the background, the tryout pages, the state machine with its way back, the
 * button titles and the background itself. Scripted strategies supply the choices an app can make,
 * and most checks run from tables of cases. Where a helper animates or presents something, the
 * test settles before it looks at the result.
 */
#include <gtest/gtest.h>

#include "platform/ui/navigation_controller.h"
#include "src/screens/login/vx_start_screen_background.h"
#include "src/screens/login/vx_start_screen_blur.h"
#include "src/screens/login/vx_start_screen_layout.h"
#include "src/screens/login/vx_start_screen_states.h"
#include "src/screens/login/vx_start_screen_style.h"
#include "src/screens/login/vx_start_screen_tryout_pages.h"
#include "src/screens/login/vx_terms_of_service_view_controller.h"
#include "tests/src/screens/login/login_screens_fixture.h"

namespace kv::test {
namespace {

using platform::graphics::Rect;
using platform::ui::LayoutConstraint;
using platform::ui::View;

// The start screen's parts without the screen: bare views and constraints of a 375 point phone.
class StartScreenPartsTest : public LoginScreensTest {};

// A strategy that dresses the start screen its own way.
struct DressedStartStrategy : ScriptedStartStrategy {
  std::optional<std::string> tryOutButtonText() override { return tryoutText; }
  std::optional<bool> blurBackgroundView() override { return blur; }
  std::shared_ptr<View> loginCustomBackgroundView() override { return custom; }
  std::optional<platform::graphics::Color> darkOverlayColor() override { return overlay; }
  // An empty value leaves the choice to the start screen: its own tryout title, its own blur. A
  // set value overrides it.
  std::optional<std::string> tryoutText;
  std::optional<bool> blur;
  std::shared_ptr<View> custom;
  std::optional<platform::graphics::Color> overlay;
};

TEST_F(StartScreenPartsTest, LayoutMovesTheColumnOutForTheForms) {
  // The layout works from the widths and heights of the views it is given, so the frames below are
  // the source of the expected numbers.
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
  // Fills one of the layout's constraint slots and returns the same constraint for reading. All of
  // them are plain width constraints on one button, which is enough because the test looks at
  // nothing but their constants.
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
  // Standard centres the column: 20 + 335 + 20 = 375, and (375 - 200) / 2 = 87.5 for the logo. A
  // part that is out sits just past an edge: -335 and -200 are full widths to the left, 375 is one
  // screen to the right, and -60 is the bar's height below the bottom. For the forms the login
  // button's top is 110 for the e-mail top, 96 for the container and 25 more.
  const Case cases[] = {
      {VXStartScreenState::Standard, 20, 87.5, 375, 188 + 96, 375, 0, -60},
      {VXStartScreenState::EmailLogin, -335, -200, 20, 110 + 96 + 25, 375, -375, -60},
      {VXStartScreenState::Tryout, -335, -200, -335, 110 + 96 + 25, 0, -375, 0},
      {VXStartScreenState::Standard, 20, 87.5, 375, 188 + 96, 375, 0, -60},
  };
  // One layout goes through all the states in turn, so the closing Standard row shows that the way
  // back restores each constant.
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
  // One view is hidden from the start, to show that the blur puts back each view's earlier state
  // and does not simply show them all.
  hidden->setHidden(true);
  for (const auto& v : {shown, hidden, overlay})
    root->addSubview(v);
  {
    // The inner block ends the blur's life right after remove, while its fade-out is still under
    // way.
    VXStartScreenBlur blur;
    // The listed views are kept out of the picture that gets blurred, and the copy goes directly
    // below the overlay.
    blur.blurBelow(*root, {shown, hidden, overlay}, overlay);
    auto blurred = blur.imageView();
    ASSERT_NE(blurred, nullptr);
    // Each view is as it was, the copy right under the overlay.
    EXPECT_FALSE(shown->isHidden());
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(overlay->isHidden());
    // The three views and the copy. The copy has index 2, which pushes the overlay from 2 to 3.
    ASSERT_EQ(root->subviews().size(), 4u);
    EXPECT_EQ(root->subviews()[2], blurred);
    EXPECT_EQ(root->subviews()[3], overlay);
    // A blur gone before its fade-out ends leaves no copy behind.
    blur.remove();
  }
  // Gives the fade-out time to end. Its completion has to remove the copy without the blur object,
  // which is gone by now.
  settle();
  EXPECT_EQ(root->subviews().size(), 3u);
}

TEST_F(StartScreenPartsTest, PagesOfferNextUntilTheLastThenSkipIntoTheApp) {
  auto pages = VXStartScreenTryoutPages::pagesOf(strategy.get());
  ASSERT_TRUE(pages);
  auto parent = std::make_shared<platform::ui::ViewController>();
  auto holder = std::make_shared<View>(Rect(0, 0, 375, 500));
  auto button = std::make_shared<platform::ui::Button>(Rect(0, 0, 90, 30));
  // Puts the pager into the holder as a child of the parent, and gives the button its first title
  // and action.
  pages->attach(*parent, holder.get(), button);
  // The terms line opens the terms over the parent.
  pages->showTermsOfServiceOnTryoutViewController(*pages->pager());
  auto shown = std::dynamic_pointer_cast<platform::ui::NavigationController>(
      parent->presentedViewController());
  ASSERT_TRUE(shown);
  EXPECT_TRUE(
      std::dynamic_pointer_cast<VXTermsOfServiceViewController>(shown->topViewController()));
  // The terms are closed again so that the page steps below run on an uncovered parent.
  parent->dismissViewControllerAnimated(false);
  settle();
  int skipped = 0;
  pages->skipped = [&] { ++skipped; };
  EXPECT_EQ(pages->pager()->parentViewController(), parent.get());
  EXPECT_EQ(button->currentTitle(), "Next");

  button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(pages->pager()->currentPage(), 1);
  EXPECT_EQ(skipped, 0);

  // Reports the last page directly, without scrolling there, so the current page stays at 1 while
  // the button changes.
  pages->tryoutViewDidScrollToLastView(*pages->pager(), true);
  EXPECT_EQ(button->currentTitle(), "Skip");
  button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(pages->pager()->currentPage(), 1);  // the Next action went with its title
  // Once the pages have been skipped, the user defaults remember that they were seen.
  EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey(
      kUserDefaultsDidSeeAdvantagesAlready));

  ScriptedStartStrategy none;
  // A negative page count stands for a strategy without pages, and then no pages object is made.
  none.pageCount = -1;
  EXPECT_FALSE(VXStartScreenTryoutPages::pagesOf(&none));
}

TEST_F(StartScreenPartsTest, StatesLeadBackTowardsTheStandardState) {
  using State = VXStartScreenState;
  struct Case {
    const char* name;
    std::vector<State> entered;
    State state;
    // Empty where there is nothing to go back to, which is the case in the standard state.
    std::optional<State> back;
    // Stays true once the pages have been entered, even after the return to the standard state.
    bool tryoutAppeared;
  };
  // The way back depends on the current state and not on the path to it. The reset form leads to
  // the e-mail form, but an e-mail form reached from the reset form leads on to standard, so the
  // two cannot send the user back and forth.
  const Case cases[] = {
      {"at start", {}, State::Standard, std::nullopt, false},
      {"e-mail form", {State::EmailLogin}, State::EmailLogin, State::Standard, false},
      {"reset form",
       {State::EmailLogin, State::ForgotPassword},
       State::ForgotPassword,
       State::EmailLogin,
       false},
      {"back from reset",
       {State::ForgotPassword, State::EmailLogin},
       State::EmailLogin,
       State::Standard,
       false},
      {"pages", {State::Tryout}, State::Tryout, State::Standard, true},
      {"back from pages", {State::Tryout, State::Standard}, State::Standard, std::nullopt, true},
      // The pages opened over a form leave the form in front.
      {"pages over a form",
       {State::EmailLogin, State::Tryout},
       State::EmailLogin,
       State::Standard,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh object for each case, as the record of the pages having appeared would carry over.
    VXStartScreenStates states;
    for (auto state : c.entered)
      states.enter(state);
    EXPECT_EQ(states.state(), c.state);
    EXPECT_EQ(states.backTarget(), c.back);
    EXPECT_EQ(states.tryoutAppeared(), c.tryoutAppeared);
  }
}

TEST_F(StartScreenPartsTest, StyleTitlesTheButtonsByWhatTheyDo) {
  struct Case {
    std::optional<std::string> strategyText;
    bool closes;
    bool rudovo;
    const char* tryoutTitle;
    const char* rudovoTitle;
  };
  // The strategy's text wins over the other rules: the last case closes the screen and still reads
  // "Maybe later". Without such a text, "Close" or "Remind me later" follows from what the button
  // does. The rudovo title stays empty unless that login is on.
  const Case cases[] = {
      {std::nullopt, false, false, "Remind me later", ""},
      {std::nullopt, true, true, "Close", "Sign in with docomo"},
      {"Maybe later", true, false, "Maybe later", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tryoutTitle);
    DressedStartStrategy dressed;
    dressed.tryoutText = c.strategyText;
    VXStartScreenStyle style;
    auto tryout = std::make_shared<platform::ui::Button>(Rect(0, 0, 375, 50));
    auto rudovo = std::make_shared<platform::ui::Button>(Rect(0, 0, 335, 44));
    auto back = std::make_shared<platform::ui::Button>(Rect(0, 0, 80, 30));
    auto join = std::make_shared<platform::ui::Button>(Rect(0, 0, 375, 60));
    // The buttons are connected first, because localize writes its titles straight into them.
    style.tryoutButton = tryout;
    style.rudovoButton = rudovo;
    style.backButton = back;
    style.bottomBackButton = join;
    style.localize(&dressed, c.rudovo, c.closes);
    EXPECT_EQ(tryout->currentTitle(), c.tryoutTitle);
    EXPECT_EQ(rudovo->currentTitle(), c.rudovoTitle);
    EXPECT_EQ(back->currentTitle(), "Back");
    EXPECT_EQ(join->currentTitle(), "Join now");
  }
}

TEST_F(StartScreenPartsTest, BackgroundBlursOnlyWhereWantedAndFollowsThePages) {
  struct Case {
    const char* name;
    bool clear;
    std::optional<bool> strategyBlur;
    bool blurred;
  };
  // Blurring is the default, the strategy's answer overrides it, and a clear background turns it
  // off when the strategy has no opinion.
  const Case cases[] = {
      {"as the app has it", false, std::nullopt, true},
      {"strategy wants it", false, true, true},
      {"strategy refuses", false, false, false},
      {"clear background", true, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DressedStartStrategy dressed;
    dressed.blur = c.strategyBlur;
    dressed.custom = std::make_shared<View>();
    dressed.overlay = platform::graphics::Color::white(0, 0.5);
    auto root = std::make_shared<View>(Rect(0, 0, 375, 667));
    auto holder = std::make_shared<View>(root->bounds());
    auto black = std::make_shared<View>(root->bounds());
    root->addSubview(holder);
    root->addSubview(black);
    VXStartScreenBackground background;
    background.backgroundView = holder;
    background.blackView = black;
    // Must come before setUp, which decides by it whether the strategy's view goes into the
    // holder.
    background.setClear(c.clear);
    background.setUp(*root, &dressed);
    background.styleOverlay(&dressed);
    EXPECT_EQ(black->backgroundColor(), dressed.overlay);
    // Over a clear background the strategy's view stays out: what lies below shows through.
    EXPECT_EQ(dressed.custom->superview() == holder.get(), !c.clear);
    if (c.clear) {
      EXPECT_EQ(root->backgroundColor(), platform::graphics::Color::clearColor());
    }
    // The black view lies over the background, so it is named here to be left out of the blurred
    // copy.
    background.blurBelowPages(*root, {black}, &dressed);
    EXPECT_EQ(background.blur().imageView() != nullptr, c.blurred);
    // Ends the blur and lets its fade-out finish while the root view still exists.
    background.blur().remove();
    settle();
  }
  struct Offset {
    double x, width, offset;
  };
  // The offset falls in proportion to the distance from zero: half a width away, 0.08802 * (1 -
  // 187.5 / 375) = 0.04401, and a full width away nothing is left. A width of zero gives the full
  // offset, which avoids a division by zero.
  for (const auto& o : std::initializer_list<Offset>{
           {0, 375, 0.08802}, {-187.5, 375, 0.04401}, {375, 375, 0}, {100, 0, 0.08802}})
    EXPECT_NEAR(VXStartScreenBackground::offsetForXPosition(o.x, o.width), o.offset, 1e-12)
        << o.x << " of " << o.width;
}

}  // namespace
}  // namespace kv::test
