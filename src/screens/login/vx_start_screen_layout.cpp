/*
 * Turns each start screen state into constraint constants and alphas. New constants show after a
 * layout pass, which prepareForFadeIn and fadeIn run on the root themselves and the other methods
 * leave to the caller. applyColumn reads sizes from the views' current bounds, so it needs views
 * already laid out and has to run again when they change size. A view that is gone counts as size
 * 0, and a null constraint is skipped.
 */
#include "src/screens/login/vx_start_screen_layout.h"

#include <utility>

#include "src/screens/login/vx_login_tools.h"

using platform::ui::View;

void VXStartScreenLayout::setConstantOf(const platform::ui::LayoutConstraintPtr& c, double value) {
  if (c)
    c->setConstant(value);
}

void VXStartScreenLayout::adjustEmailTop(platform::ui::InterfaceOrientation orientation) {
  // The small phone keeps 60 in any orientation, while landscape gives 130 to pads and other
  // phones alike. The extra 20 comes last: 90 becomes 110.
  double top = VXLoginTools::isPadIdiom() ? 230 : 90;
  if (VXLoginTools::isRetina3dot5InchIPhoneSize())
    top = 60;
  else if (orientation == platform::ui::InterfaceOrientation::LandscapeLeft ||
           orientation == platform::ui::InterfaceOrientation::LandscapeRight)
    top = 130;
  if (VXLoginTools::isIOS7Device())
    top += 20;
  setConstantOf(emailTopConstraint, top);
}

void VXStartScreenLayout::applyColumn(State state,
                                      bool withLoginTop,
                                      double w,
                                      platform::ui::InterfaceOrientation orientation) {
  auto widthOf = [](const auto& weak) {
    auto v = weak.lock();
    return v ? v->bounds().width() : 0.0;
  };
  const double f = widthOf(facebookButton);
  const double l = widthOf(logoImageView);
  const double t = widthOf(tryoutButton);
  auto bar = bottomBackView.lock();
  const double hb = bar ? bar->bounds().height() : 0;
  auto container = emailLoginContainer.lock();
  const double c = container ? container->bounds().height() : 0;
  const bool pad = VXLoginTools::isPadIdiom();
  const bool small = VXLoginTools::isRetina3dot5InchIPhoneSize();
  const double centred = (w - f) / 2;
  auto column = [&](double value) {
    for (const auto& constraint : {rudovoButtonLeadingConstraint, facebookButtonLeadingConstraint,
                                   registerButtonLeadingConstraint})
      setConstantOf(constraint, value);
  };
  switch (state) {
    case State::Standard: {
      // Minus its height puts the bar just below the root's bottom edge; the 0 in Tryout brings it
      // flush.
      setConstantOf(bottomBackBottomConstraint, -hb);
      bool carrier = false;
      if (auto b = rudovoButton.lock())
        carrier = !b->isHidden();
      // With a container 96 high, a phone gets 188 + 40 + 96 = 324, or 284 while the rudovo button
      // is hidden.
      const float base = static_cast<float>((pad ? 336 : 188) + (carrier ? 40 : 0));
      if (withLoginTop)
        setConstantOf(loginButtonTopConstraint, base + static_cast<float>(c));
      setConstantOf(tryoutViewWidthConstraint, w);
      column(centred);
      setConstantOf(loginButtonLeadingConstraint, centred);
      setConstantOf(logoLeadingConstraint, (w - l) / 2);
      setConstantOf(fakeNavBarTopConstraint, -44);
      setConstantOf(emailLeadingConstraint, w);
      setConstantOf(tryoutViewLeadingConstraint, w);
      setConstantOf(tryoutButtonLeadingConstraint, 0);
      adjustEmailTop(orientation);
      break;
    }
    case State::EmailLogin:
    case State::ForgotPassword: {
      adjustEmailTop(orientation);
      // Read back after adjustEmailTop so that the button follows the form: 90 + 96 + 25 = 211 on
      // a portrait phone.
      const double e = emailTopConstraint ? emailTopConstraint->constant() : 0;
      // The -30 lifts the button into the lower part of the container, where the password field
      // has faded out: 90 + 96 - 30 = 156.
      const double gap = state == State::EmailLogin ? (small ? 10
                                                       : pad ? 55
                                                             : 25)
                                                    : (pad ? 20 : -30);
      if (withLoginTop)
        setConstantOf(loginButtonTopConstraint, e + c + gap);
      // Minus its own width puts a view just past the left edge. ForgotPassword leaves these where
      // they are, so it relies on EmailLogin having moved them away.
      if (state == State::EmailLogin) {
        column(-f);
        setConstantOf(logoLeadingConstraint, -l);
        setConstantOf(tryoutButtonLeadingConstraint, -t);
      } else {
        // Takes back what moveInfoOverLoginButton did after an earlier reset link.
        setConstantOf(forgotPasswordInfoLabelToLoginButtonVerticalConstraint, 8);
      }
      setConstantOf(loginButtonLeadingConstraint, centred);
      setConstantOf(fakeNavBarTopConstraint, 20);
      setConstantOf(emailLeadingConstraint, centred);
      break;
    }
    case State::Tryout:
      if (!small)
        setConstantOf(bottomBackBottomConstraint, 0);
      column(-f);
      setConstantOf(loginButtonLeadingConstraint, -f);
      setConstantOf(logoLeadingConstraint, -l);
      setConstantOf(fakeNavBarTopConstraint, 20);
      setConstantOf(emailLeadingConstraint, -f);
      setConstantOf(tryoutViewLeadingConstraint, 0);
      setConstantOf(tryoutButtonLeadingConstraint, -t);
      break;
  }
}

void VXStartScreenLayout::applyAlphas(State state, bool withPassword) {
  struct Row {
    std::shared_ptr<View> view;
    double standard, email, forgot;
  };
  // The numbers are the alphas for Standard, EmailLogin and ForgotPassword. Tryout leaves these
  // rows alone and raises just the overlay, further down.
  const Row rows[] = {
      {rudovoButton.lock(), 1, 0, 0},        {facebookButton.lock(), 1, 0, 0},
      {emailLoginContainer.lock(), 0, 1, 1}, {forgotPasswordButton.lock(), 0, 1, 0},
      {registerButton.lock(), 1, 0, 0},      {forgotPasswordInfoLabel.lock(), 0, 0, 1},
      {blackView.lock(), 0, 1, 1},           {loginButton.lock(), 1, 1, 1}};
  for (const auto& row : rows) {
    if (!row.view)
      continue;
    switch (state) {
      case State::Standard:
        row.view->setAlpha(row.standard);
        break;
      case State::EmailLogin:
        row.view->setAlpha(row.email);
        break;
      case State::ForgotPassword:
        row.view->setAlpha(row.forgot);
        break;
      case State::Tryout:
        break;
    }
  }
  // EmailLogin without withPassword keeps the field's alpha as it is.
  if (auto password = passwordTextField.lock()) {
    if (state == State::Standard || (state == State::EmailLogin && withPassword))
      password->setAlpha(1);
    else if (state == State::ForgotPassword)
      password->setAlpha(0);
  }
  if (state == State::Tryout)
    if (auto black = blackView.lock())
      black->setAlpha(1);
}

void VXStartScreenLayout::hideBottomBar() {
  auto bar = bottomBackView.lock();
  setConstantOf(bottomBackBottomConstraint, bar ? -bar->bounds().height() : 0);
}

void VXStartScreenLayout::prepareForFadeIn(View& root) {
  auto logo = logoImageView.lock();
  setConstantOf(logoTopConstraint, logo ? -logo->bounds().height() : 0);
  root.layoutIfNeeded();
  for (const auto& weak : {facebookButton, loginButton, registerButton, tryoutButton, rudovoButton})
    if (auto b = weak.lock())
      b->setAlpha(0);
}

void VXStartScreenLayout::fadeIn(const std::shared_ptr<View>& root) {
  // Settles pending changes first, or they would be animated along with the logo.
  root->layoutIfNeeded();
  setConstantOf(logoTopConstraint, 0);
  View::animateWithDuration(0.5, [root] { root->layoutIfNeeded(); });
  // Each fade takes 0.25 seconds and the last starts at 1.0, so all is shown after 1.25.
  const std::pair<std::weak_ptr<platform::ui::Button>, double> steps[] = {{rudovoButton, 0.2},
                                                                          {facebookButton, 0.4},
                                                                          {loginButton, 0.6},
                                                                          {registerButton, 0.8},
                                                                          {tryoutButton, 1.0}};
  for (const auto& [weak, delay] : steps)
    View::animateWithDuration(0.25, delay, 0, [weak] {
      if (auto b = weak.lock())
        b->setAlpha(1);
    });
}

void VXStartScreenLayout::followScroll(double x, double width) {
  auto logo = logoImageView.lock();
  const double l = logo ? logo->bounds().width() : 0;
  // At x 0 this is the Standard position. With width 320, a logo 200 wide and x 160 it gives 60 +
  // 100 = 160.
  setConstantOf(logoLeadingConstraint, (width - l) / 2 + x / 1.6);
}

void VXStartScreenLayout::moveInfoOverLoginButton() {
  auto login = loginButton.lock();
  // The label's top hangs from the button's bottom, so minus the button's height brings it level
  // with the button's top.
  setConstantOf(forgotPasswordInfoLabelToLoginButtonVerticalConstraint,
                login ? -login->bounds().height() : 0);
}

void VXStartScreenLayout::setRudovoShown(bool shown) {
  // applyColumn adds the same 40 for a visible button, so the two must change together. It goes by
  // the button's hidden flag, which is not set here.
  setConstantOf(rudovoButtonHeightConstraint, shown ? 40 : 0);
  if (shown)
    setConstantOf(facebookButtonTopConstraint, 30);
}

void VXStartScreenLayout::setTryoutWidth(double width) {
  setConstantOf(tryoutViewWidthConstraint, width);
  setConstantOf(tryoutButtonWidthConstraints, width);
}
