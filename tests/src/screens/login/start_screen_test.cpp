/*
 * Puts the login start screen through its four states and checks what the user would see: alphas,
 * constraint constants, titles, error bubbles and reported screen views. A test prepares the
 * fixture's shared strategy or screen size first, since the controller takes them up when it is
 * shown, then changes state and calls settle() before it reads end values. Screens share one
 * window, so a test that shows a second one first clears the root view controller. The last test
 * needs none of this and measures a text field by itself.
 */
#include <gtest/gtest.h>

#include "platform/ui/controls/label.h"
#include "tests/src/screens/login/login_screens_fixture.h"

namespace kv::test {
namespace {

using State = VXMainLoginViewController::State;

// The logo's centre as drawn now (animations applied); 85 at rest.
double logoCentreOnScreen(VXMainLoginViewController& s) {
  // While a slide runs, the constraint already holds its final value, so the presented position is
  // what tells a moving logo from one at rest.
  auto layer = s.logoImageView.lock()->layer();
  return layer->presented<platform::graphics::Point>("position", layer->position()).y;
}

// Adds to the login fixture a way to reach a state by value, so that tests can loop over tables of
// states.
class StartScreenTest : public LoginScreensTest {
 protected:
  // Goes through the screen's own show methods and settles, so callers read end values even after
  // an animated change. It makes no detour: a caller that wants ForgotPassword must enter
  // EmailLogin first. The switch has no default, so a State without a case here would leave the
  // screen as it was.
  void enter(VXMainLoginViewController& s, State state, bool animated) {
    switch (state) {
      case State::Standard:
        s.showStandardViewAnimated(animated);
        break;
      case State::EmailLogin:
        s.showEmailLoginAnimated(animated);
        break;
      case State::ForgotPassword:
        s.showForgotPasswordAnimated(animated);
        break;
      case State::Tryout:
        s.showTryOutViewAnimated(animated);
        break;
    }
    settle();
  }
};

// The alphas of each state's controls, reached from the standard state, animated and not.
TEST_F(StartScreenTest, EachStateShowsItsControls) {
  // The expected alphas are filled by position, so the rows below must keep this order: carrier is
  // rudovoButton, container is emailLoginContainer, info is forgotPasswordInfoLabel and black is
  // blackView.
  struct Case {
    State state;
    double carrier, facebook, container, forgot, registerButton, info, password, black, login;
  };
  // Each value is the control's own alpha, which is why password can be 1 in the standard state
  // while container is 0. Only login is 1 in all three rows.
  const Case cases[] = {
      {State::Standard, 1, 1, 0, 0, 1, 0, 1, 0, 1},
      {State::EmailLogin, 0, 0, 1, 1, 0, 0, 1, 1, 1},
      {State::ForgotPassword, 0, 0, 1, 0, 0, 1, 0, 1, 1},
  };
  // Two modes times three states give six passes; both modes must end at the same values.
  for (bool animated : {false, true})
    for (const auto& c : cases) {
      auto s = showStartScreen(strategy);
      // The reset form is opened from the e-mail form, so that step comes first.
      if (c.state == State::ForgotPassword)
        enter(*s, State::EmailLogin, animated);
      enter(*s, c.state, animated);
      SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " animated " << animated);
      EXPECT_EQ(s->state(), c.state);
      EXPECT_DOUBLE_EQ(s->rudovoButton.lock()->alpha(), c.carrier);
      EXPECT_DOUBLE_EQ(s->facebookButton.lock()->alpha(), c.facebook);
      EXPECT_DOUBLE_EQ(s->emailLoginContainer.lock()->alpha(), c.container);
      EXPECT_DOUBLE_EQ(s->forgotPasswordButton.lock()->alpha(), c.forgot);
      EXPECT_DOUBLE_EQ(s->registerButton.lock()->alpha(), c.registerButton);
      EXPECT_DOUBLE_EQ(s->forgotPasswordInfoLabel.lock()->alpha(), c.info);
      EXPECT_DOUBLE_EQ(s->passwordTextField.lock()->alpha(), c.password);
      EXPECT_DOUBLE_EQ(s->blackView.lock()->alpha(), c.black);
      EXPECT_DOUBLE_EQ(s->loginButton.lock()->alpha(), c.login);
      // The standard state has nothing to go back to, so its back button is disabled.
      EXPECT_EQ(s->backButton.lock()->isEnabled(), c.state != State::Standard);
      EXPECT_TRUE(s->rightNavigationButton.lock()->isHidden());
      // Takes this pass's screen out of the shared window before the next one is shown.
      window->setRootViewController(nullptr);
    }
}

// Enters the try-out pages with and without animation and leaves them by the back button; both
// ways must give the same result.
TEST_F(StartScreenTest, TryoutStateShowsThePagesOverTheOverlay) {
  for (bool animated : {false, true}) {
    auto s = showStartScreen(strategy);
    enter(*s, State::Tryout, animated);
    EXPECT_EQ(s->state(), State::Tryout);
    EXPECT_DOUBLE_EQ(s->blackView.lock()->alpha(), 1);
    EXPECT_FALSE(s->tryoutView.lock()->isHidden());
    // The other three states hide this button; here it carries the "Next" and "Skip" titles.
    EXPECT_FALSE(s->rightNavigationButton.lock()->isHidden());
    EXPECT_TRUE(s->bottomBackButton.lock()->isEnabled());
    EXPECT_TRUE(s->states().tryoutAppeared());
    // The pager fills the screen; the bottom bar is in view.
    EXPECT_DOUBLE_EQ(s->layout().tryoutViewLeadingConstraint->constant(), 0);
    EXPECT_DOUBLE_EQ(s->layout().bottomBackBottomConstraint->constant(), 0);
    // The bottom button leads on to the registration: the top one is the way back.
    EXPECT_FALSE(s->backButton.lock()->isHidden());
    // Back returns to the standard state and hides the pages.
    s->onBackButton();
    // The way back must have run to its end before the pages count as hidden.
    settle();
    EXPECT_EQ(s->state(), State::Standard);
    EXPECT_TRUE(s->tryoutView.lock()->isHidden());
    EXPECT_EQ(s->blurredImageView(), nullptr);
    window->setRootViewController(nullptr);
  }
}

// The column's constants by screen (system version 8.4: +20 on the e-mail top).
TEST_F(StartScreenTest, ConstantsFollowTheScreen) {
  // The last four numbers are in points: the form's top, the gaps below it to the login button in
  // the e-mail and reset forms, and that button's top in the standard state.
  struct Case {
    double width, height;
    bool pad;
    double emailTop, emailLoginGap, forgotGap, standardLoginTop;
  };
  const double c = 96;  // the e-mail container's height
  // The login button's top is form top + 96 + gap. On 375x667 that is 110 + 96 + 25 = 231 in the
  // e-mail form, 110 + 96 - 30 = 176 in the reset form, and 188 + 96 = 284 in the standard state.
  // The pad gives 401, 366 and 432. A negative gap lets the button overlap the container's lower
  // part.
  const Case cases[] = {
      {320, 480, false, 80, 10, -30, 188 + c},
      {375, 667, false, 110, 25, -30, 188 + c},
      {414, 736, false, 110, 25, -30, 188 + c},
      {768, 1024, true, 250, 55, 20, 336 + c},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.width << "x" << k.height);
    // The size has to be set before the controller is built, as the constants are read right after
    // it is shown.
    useScreen(k.width, k.height, k.pad);
    auto s = showStartScreen(strategy);
    const double w = k.width;
    // The button's width is measured, not listed, and the expected positions are built from it: a
    // width of 255 on a 375 screen would give a leading constant of 60.
    const double f = s->facebookButton.lock()->bounds().width();
    EXPECT_DOUBLE_EQ(s->layout().emailTopConstraint->constant(), k.emailTop);
    EXPECT_DOUBLE_EQ(s->layout().loginButtonTopConstraint->constant(), k.standardLoginTop);
    EXPECT_DOUBLE_EQ(s->layout().facebookButtonLeadingConstraint->constant(), (w - f) / 2);
    // The e-mail column waits one full screen width to the right, just out of view.
    EXPECT_DOUBLE_EQ(s->layout().emailLeadingConstraint->constant(), w);
    // The bar is parked above the top edge; the e-mail form brings it down to 20.
    EXPECT_DOUBLE_EQ(s->layout().fakeNavBarTopConstraint->constant(), -44);
    EXPECT_DOUBLE_EQ(s->layout().tryoutViewWidthConstraint->constant(), w);
    s->showEmailLoginAnimated(false);
    settle();
    EXPECT_DOUBLE_EQ(s->layout().loginButtonTopConstraint->constant(),
                     k.emailTop + c + k.emailLoginGap);
    // The columns have changed places: the form now stands where the Facebook button was, and that
    // button has moved left by its own width, just off the screen.
    EXPECT_DOUBLE_EQ(s->layout().emailLeadingConstraint->constant(), (w - f) / 2);
    EXPECT_DOUBLE_EQ(s->layout().facebookButtonLeadingConstraint->constant(), -f);
    EXPECT_DOUBLE_EQ(s->layout().fakeNavBarTopConstraint->constant(), 20);
    // The laid-out frame follows the constant.
    EXPECT_DOUBLE_EQ(s->loginButton.lock()->frame().origin.y, k.emailTop + c + k.emailLoginGap);
    s->showForgotPasswordAnimated(false);
    settle();
    EXPECT_DOUBLE_EQ(s->layout().loginButtonTopConstraint->constant(),
                     k.emailTop + c + k.forgotGap);
    // Unlike the gaps in the table, this distance is the same on every screen.
    EXPECT_DOUBLE_EQ(s->layout().forgotPasswordInfoLabelToLoginButtonVerticalConstraint->constant(),
                     8);
    // The try-out pages are entered from the standard state, not from the reset form.
    s->showStandardViewAnimated(false);
    s->showTryOutViewAnimated(false);
    settle();
    // Every phone keeps its top back button; the small one never shows the bottom bar.
    const bool small = k.height == 480;
    EXPECT_FALSE(s->backButton.lock()->isHidden());
    // At 0 the bottom bar is in view; at -60 it stays below the edge, as on the 320x480 screen.
    EXPECT_DOUBLE_EQ(s->layout().bottomBackBottomConstraint->constant(), small ? -60 : 0);
    window->setRootViewController(nullptr);
  }
}

// Escape (the desktop's back key) steps back through the forms and the try-out pages as the back
// button does, and keeps a user who is not logged in on the start screen.
TEST_F(StartScreenTest, EscapeStepsBackAndNeverLeavesTheStartScreen) {
  struct Case {
    std::vector<State> path;  // entered in turn from the standard state
    std::vector<State> back;  // the state after each Escape
  };
  // Each row presses Escape twice. From the reset form the presses lead to the e-mail form and
  // then to the standard state; in the other rows the second press finds the standard state and
  // must leave it there.
  const Case cases[] = {
      {{}, {State::Standard, State::Standard}},
      {{State::EmailLogin}, {State::Standard, State::Standard}},
      {{State::EmailLogin, State::ForgotPassword}, {State::EmailLogin, State::Standard}},
      {{State::Tryout}, {State::Standard, State::Standard}},
  };
  for (const auto& c : cases) {
    auto s = showStartScreen(strategy);
    for (State state : c.path)
      enter(*s, state, false);
    for (State expected : c.back) {
      // True even in the standard state: the key counts as handled although nothing changes.
      EXPECT_TRUE(s->accessibilityPerformEscape());
      settle();
      // The path's length tells the rows apart in a failure, except the two of length 1.
      EXPECT_EQ(s->state(), expected) << c.path.size();
    }
    // After the last Escape the view must still be in the window, so the screen was not dismissed.
    EXPECT_EQ(s->view()->window(), window.get());
    window->setRootViewController(nullptr);
  }
}

// Builds the controller by hand, because the carrier flag has to be set before the screen is
// shown.
TEST_F(StartScreenTest, CarrierButtonMakesRoomInTheColumn) {
  auto s = std::make_shared<VXMainLoginViewController>();
  s->setStrategy(strategy);
  s->setIsRudovoEnabled(true);
  showOnScreen(s);
  settle();
  EXPECT_FALSE(s->rudovoButton.lock()->isHidden());
  EXPECT_DOUBLE_EQ(s->layout().rudovoButtonHeightConstraint->constant(), 40);
  EXPECT_DOUBLE_EQ(s->layout().facebookButtonTopConstraint->constant(), 30);
  // The 40 points of the carrier button push the login button from 188 + 96 = 284 down to 324.
  EXPECT_DOUBLE_EQ(s->layout().loginButtonTopConstraint->constant(), 188 + 40 + 96);
}

// "Log in" opens the form without a check; an address that fails stays on the screen.
TEST_F(StartScreenTest, LoginButtonChecksTheAddressOnlyInTheForm) {
  auto s = showStartScreen(strategy);
  tapView(*s->loginButton.lock());
  EXPECT_EQ(s->state(), State::EmailLogin);
  // The first tap only opens the form, so the empty address raises no error.
  EXPECT_EQ(s->displayedErrorMessage(), nullptr);
  s->emailTextField.lock()->setText("abc");
  tapView(*s->loginButton.lock());
  ASSERT_NE(s->displayedErrorMessage(), nullptr);
  EXPECT_EQ(s->displayedErrorMessage()->message(), "Email address not valid");
  // The loading view stays hidden: a failed check stops before any login begins.
  EXPECT_TRUE(s->loadingViewContainer.lock()->isHidden());
  // Both fields are marked, although only the address was checked and found wrong.
  for (const auto& field : {s->emailTextField.lock(), s->passwordTextField.lock()})
    EXPECT_EQ(field->rightViewMode(), platform::ui::TextFieldViewMode::Always);
  // A second failure replaces the bubble; typing removes it and the marks.
  auto first = s->displayedErrorMessage();
  tapView(*s->loginButton.lock());
  EXPECT_NE(s->displayedErrorMessage(), first);
  // Calls the delegate method directly, as typing would: an empty range at 0 with "x" inserts one
  // character at the start.
  s->textFieldShouldChangeCharactersInRange(*s->emailTextField.lock(), {0, 0}, "x");
  EXPECT_EQ(s->displayedErrorMessage(), nullptr);
  EXPECT_EQ(s->emailTextField.lock()->rightView(), nullptr);
  // Back from the reset form leads to the e-mail form, then to the standard state.
  s->onForgotPasswordButton();
  settle();
  s->onBackButton();
  settle();
  EXPECT_EQ(s->state(), State::EmailLogin);
  s->onBackButton();
  settle();
  EXPECT_EQ(s->state(), State::Standard);
}

// The method returns false in both cases, as the screen handles the key itself. "anna@" lacks a
// domain and raises the bubble; the full address clears it and moves the focus to the password.
TEST_F(StartScreenTest, ReturnInTheEmailFieldMovesOnOnlyWithAValidAddress) {
  auto s = showStartScreen(strategy);
  s->showEmailLoginAnimated(false);
  settle();
  auto email = s->emailTextField.lock();
  email->setText("anna@");
  EXPECT_FALSE(s->textFieldShouldReturn(*email));
  EXPECT_NE(s->displayedErrorMessage(), nullptr);
  email->setText("anna@example.com");
  EXPECT_FALSE(s->textFieldShouldReturn(*email));
  EXPECT_EQ(s->displayedErrorMessage(), nullptr);
  EXPECT_TRUE(s->passwordTextField.lock()->isFirstResponder());
}

// "Next" until the pager reports its last page, "Skip" from then on or once skipped before.
TEST_F(StartScreenTest, NextTurnsIntoSkipOnTheLastPage) {
  // The strategy's pages need two taps to reach the last one, so the title reads "Next", "Next",
  // "Skip".
  auto s = showStartScreen(strategy);
  s->showTryOutViewAnimated(false);
  settle();
  auto next = s->rightNavigationButton.lock();
  EXPECT_EQ(next->currentTitle(), "Next");
  tapView(*next);
  EXPECT_EQ(next->currentTitle(), "Next");
  tapView(*next);
  EXPECT_EQ(next->currentTitle(), "Skip");
  // Seeing the last page is not enough to store the flag; the tap on "Skip" stores it.
  EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->boolForKey(
      kUserDefaultsDidSeeAdvantagesAlready));
  tapView(*next);
  EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey(
      kUserDefaultsDidSeeAdvantagesAlready));
  window->setRootViewController(nullptr);
  // The new screen reads the stored flag and offers "Skip" from its first page.
  auto again = showStartScreen(strategy);
  EXPECT_EQ(again->rightNavigationButton.lock()->currentTitle(), "Skip");
}

TEST_F(StartScreenTest, WithoutTryoutContentTheButtonCloses) {
  // A page count of -1 stands for no try-out content; it must be set before the screen is shown.
  strategy->pageCount = -1;
  auto s = showStartScreen(strategy);
  EXPECT_TRUE(s->shouldCloseOnTryout());
  EXPECT_FALSE(s->tryoutButton.lock()->isHidden());
  EXPECT_EQ(s->tryoutButton.lock()->currentTitle(), "Close");
  EXPECT_EQ(s->tryoutViewController(), nullptr);
  // With the same missing content, this flag decides whether the button shows as "Close" or not at
  // all. A new screen is needed to take it up.
  strategy->showTryoutButton = false;
  window->setRootViewController(nullptr);
  auto hidden = showStartScreen(strategy);
  EXPECT_TRUE(hidden->tryoutButton.lock()->isHidden());
}

TEST_F(StartScreenTest, ScreenViewsOfEachState) {
  auto s = showStartScreen(strategy);
  // Appearing: the standard state, then again from the re-applied orientation.
  EXPECT_EQ(screenViews(), (std::vector<std::string>{"login", "login"}));
  // Drops the two entries from appearing, so the next check sees only the state changes.
  analytics.clear();
  // Calls the show methods directly, since enter() would settle after each. The changes follow one
  // another without a pause and must still report once each, in order.
  s->showEmailLoginAnimated(true);
  s->showForgotPasswordAnimated(true);
  s->showStandardViewAnimated(true);
  s->showTryOutViewAnimated(true);
  settle();
  EXPECT_EQ(screenViews(), (std::vector<std::string>{"login_kestravon", "login_forgot_password",
                                                     "login", "login_tryout"}));
}

// The first start screen of the process slides its logo in; a later one shows at once.
TEST_F(StartScreenTest, FadeInRunsOncePerProcess) {
  // Shown by hand, so that the test can look at the logo before settle() brings the slide to its
  // end.
  auto s = std::make_shared<VXMainLoginViewController>();
  s->setStrategy(strategy);
  showOnScreen(s);
  // Handles the work already queued, which starts the slide but does not finish it.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_DOUBLE_EQ(s->layout().logoTopConstraint->constant(), 0);
  // A centre above 85 means that the logo comes in from the top, though its constraint is already
  // at 0.
  EXPECT_LT(logoCentreOnScreen(*s), 85);
  settle();
  EXPECT_DOUBLE_EQ(s->logoImageView.lock()->frame().origin.y, 0);
  EXPECT_DOUBLE_EQ(s->tryoutButton.lock()->alpha(), 1);
  window->setRootViewController(nullptr);
  auto later = std::make_shared<VXMainLoginViewController>();
  later->setStrategy(strategy);
  showOnScreen(later);
  platform::RunLoop::main().runUntilIdle();
  // Looked at after the same short wait as the first screen, but already at rest.
  EXPECT_DOUBLE_EQ(logoCentreOnScreen(*later), 85);
}

TEST_F(StartScreenTest, ParallaxMovesTheLogoSlowerThanThePage) {
  auto s = showStartScreen(strategy);
  const double l = s->logoImageView.lock()->bounds().width();
  // A scroll of 160 moves the logo 100 from its centred place, a factor of 0.625.
  s->didScrollToXPosition(160);
  EXPECT_DOUBLE_EQ(s->layout().logoLeadingConstraint->constant(), (375 - l) / 2 + 100);
  EXPECT_DOUBLE_EQ(*s->backgroundOffsetForXPosition(0), 0.08802);
  // One screen width to the left the offset is zero; the tolerance allows for rounding in the sum.
  EXPECT_NEAR(*s->backgroundOffsetForXPosition(-375), 0, 1e-12);
  s->showTryOutViewAnimated(false);
  // Read after the change to the try-out state, so that only the scroll could alter it. There the
  // logo no longer follows the page.
  const double before = s->layout().logoLeadingConstraint->constant();
  s->didScrollToXPosition(50);
  EXPECT_DOUBLE_EQ(s->layout().logoLeadingConstraint->constant(), before);
}

TEST_F(StartScreenTest, EachStateSettles) {
  auto s = showStartScreen(strategy);
  expectSettles(clock, *window, 4);
  // The order matters: the reset form follows the e-mail form, and the closing standard state is
  // reached from the try-out pages.
  for (State state : {State::EmailLogin, State::ForgotPassword, State::Tryout, State::Standard}) {
    if (state == State::Tryout)
      s->showStandardViewAnimated(false);
    enter(*s, state, true);
    expectSettles(clock, *window, 4);
  }
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// Ten points on each side turn 200x40 into 180x20, for display and editing alike. With a 40-wide
// icon the text starts at 40 or later, while its right edge stays at 200 - 10 = 190.
TEST(LoginInsetTextField, TextSitsTenPointsInsideAndAfterTheIcon) {
  VXInsetTextField field(platform::graphics::Rect(0, 0, 200, 40));
  EXPECT_EQ(field.textRectForBounds(field.bounds()), platform::graphics::Rect(10, 10, 180, 20));
  EXPECT_EQ(field.editingRectForBounds(field.bounds()), platform::graphics::Rect(10, 10, 180, 20));
  field.setLeftView(std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 40, 40)));
  field.setLeftViewMode(platform::ui::TextFieldViewMode::Always);
  const auto withIcon = field.textRectForBounds(field.bounds());
  EXPECT_GE(withIcon.minX(), 40);
  EXPECT_DOUBLE_EQ(withIcon.maxX(), 190);
}

}  // namespace
}  // namespace kv::test
