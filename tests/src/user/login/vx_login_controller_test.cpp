/*
 * Drives a login controller against a server double and checks what comes out at its edges: the
 * strategy's finished and unsuccessful lists, the forms and alerts shown, the failure reports and
 * the tracker events. Answers are arranged on the server before the call that needs them, and
 * waitFor, waitSettled or settle then give the asynchronous steps time to end before anything is
 * compared. Recorders and the user module outlive a single case, so loops that compare them case
 * by case clear them first. Failures are either produced by the server or handed straight to the
 * controller, which lets the messages be checked without any request.
 */
#include <gtest/gtest.h>

#include "tests/src/user/login/login_fixture.h"

namespace kv::test {
namespace {

using platform::Error;
using platform::Value;

// Each case logs in user 7 while the request for the user's data hangs at a gate, sets height and
// weight in that gap, and then opens the gate. What the controller does next depends on the
// required keys that still have no value: none left finishes the login, otherwise a form asks for
// them.
TEST_F(LoginControllerTest, TheContinuationAsksForMissingValuesOrFinishesOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> required;
    bool heightKnown, weightKnown;
    std::optional<std::vector<std::string>> formKeys;  // none: the login finishes at once
  };
  const std::string H = kVXLoginAdditionalInfoHeight, W = kVXLoginAdditionalInfoWeight;
  // The form's keys are the required list minus the known and the unknown ones, in the order of
  // that list. With {H, W} and only the weight known, {H} is left; with {ShoeSize, W, H} and
  // nothing known, {W, H} is left, not {H, W}.
  const Case cases[] = {
      {"nothing required", {}, false, false, std::nullopt},
      {"both known", {H, W}, true, true, std::nullopt},
      {"height missing", {H, W}, false, true, std::vector<std::string>{H}},
      {"both missing, unknown key dropped",
       {"kVXLoginAdditionalInfoShoeSize", W, H},
       false,
       false,
       std::vector<std::string>{W, H}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new controller for each case keeps the required keys and the waiting state of the case
    // before out of this one. Strategy, engine, screens and module are shared, which is why their
    // traces are cleared here and the user is logged out at the end.
    controller = VXLoginController::create();
    controller->setStrategy(strategy);
    controller->setNetworkEngine(engine);
    controller->setRequiredAdditionalInfo(c.required);
    auto nav = controller->loginView();
    ASSERT_TRUE(nav);
    strategy->finished.clear();
    screens->forms.clear();
    // The server holds the user's data back until the test lets it go.
    auto held = std::make_shared<Gate>();
    server.post(api("/auth/login"), Reply::json(R"({"userId": 7, "accessToken": "tok-7"})"));
    server.on("GET", api("/users/7"), [held](const RecordedRequest&) {
      // The limit keeps the handler from hanging for good when a failed ASSERT leaves the test
      // before release() is reached.
      held->waitFor(std::chrono::seconds(60));
      return Reply::json(R"({"userData": {}})");
    });
    controller->loginViaUsername("anna@example.com", "secret-pw-1", nullptr);
    // The user counts as logged in once the login's own answer is in, while the user's data is
    // still held. That gap is what allows currentUser() to be changed below, before the
    // continuation looks at it.
    ASSERT_TRUE(waitFor([&] { return module->isCurrentUserLoggedIn(); }));
    settle();
    // The login waits for the server's user data before it goes on.
    EXPECT_TRUE(strategy->finished.empty());
    EXPECT_TRUE(screens->forms.empty());
    EXPECT_TRUE(controller->shouldContinueOnUserDataUpdate());
    EXPECT_TRUE(controller->isWaitingForServer());
    auto user = module->currentUser();
    // The server's userData is empty, so these two values alone decide what is missing. Both are
    // set in each case, to a number or to none, so nothing depends on what the user held before.
    user->setHeightInCm(c.heightKnown ? std::optional<float>(181) : std::nullopt);
    user->setWeightInKg(c.weightKnown ? std::optional<float>(77) : std::nullopt);
    held->release();
    ASSERT_TRUE(waitSettled([&] { return !controller->isWaitingForServer(); }));
    postUserDataDidChange();  // a second change does not finish it again
    if (!c.formKeys) {
      // The size is asserted before finished[0] is read, and it is still 1 after the extra
      // notification above.
      ASSERT_EQ(strategy->finished.size(), 1u);
      EXPECT_EQ(strategy->finished[0], module->currentUser());
      EXPECT_EQ(controller->currentMode(), 1);
      EXPECT_TRUE(screens->forms.empty());
    } else {
      EXPECT_TRUE(strategy->finished.empty());
      ASSERT_EQ(screens->forms.size(), 1u);
      auto form = screens->form();
      EXPECT_EQ(form->additionalInfo, *c.formKeys);
      EXPECT_EQ(form->mode, VXLoginRegisterModeAdditionalData);
      EXPECT_FALSE(form->showTerms);  // an e-mail user accepted them at registration
      // The form is pushed on the same navigation controller that loginView() returned, so the
      // user stays in one stack.
      EXPECT_EQ(nav->topViewController(), form->controller);
      // Closing the form finishes the login.
      controller->saveLoggedInUserAndInformStrategy();
      EXPECT_EQ(strategy->finished.size(), 1u);
    }
    // Without the logout the next case would find a user logged in already, and its wait for the
    // login would end before its own login was answered.
    module->logout();
    barrier();
  }
}

// Hands errors directly to handleFailedRegistration. With a block the text goes to the block and
// no alert appears; without one the text is shown in an alert. Either way the failure is reported
// once and the strategy hears the login type.
TEST_F(LoginControllerTest, FailureReportsGiveTheMessageOrAnAlert) {
  controller->loginView();
  struct Case {
    const char* name;
    Error error;
    bool withBlock;
    std::optional<std::string> message;  // to the block
    // Title and message are compared only when buttons are expected, so the empty strings of the
    // block cases are never checked.
    std::string alertTitle, alertMessage;
    std::vector<std::string> buttons;  // empty: no alert
  };
  const Case cases[] = {
      {"existing user, block",
       Error(VXUserModuleErrorDomain, 8),
       true,
       "A user with this email address already exists.",
       "",
       "",
       {}},
      {"existing user, alert",
       Error(VXUserModuleErrorDomain, 8),
       false,
       std::nullopt,
       "",
       "A user with this email address already exists.",
       {"Okay"}},
      {"other module error",
       Error(VXUserModuleErrorDomain, 10),
       false,
       std::nullopt,
       "",
       "Register User failed",
       {"Okay"}},
      {"carrier OAuth",
       Error(kVXLoginErrorDomain, 1002),
       false,
       std::nullopt,
       "Kestravon for docomo not connected",
       "Seems like the docomo servers are currently unavailable. Please try again later.",
       {"Okay"}},
      {"carrier login",
       Error(kVXLoginErrorDomain, 1004),
       true,
       "Seems like the servers are currently unavailable. Please try again later.",
       "",
       "",
       {}},
      {"e-mail in use",
       Error(kVXLoginErrorDomain, 1003, {}, Value::dictionary({{"email", "k@x.jp"}})),
       false,
       std::nullopt,
       "Email address already in use",
       "The email address k@x.jp is already associated with a Kestravon account. Please log in "
       "first and connect to Kestravon for docomo in the app Settings.",
       {"Cancel", "Log in"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registrationFailures.clear();
    strategy->unsuccessful.clear();
    // A list instead of a single value, so that a second call of the block would show up as a
    // second entry.
    std::vector<std::optional<std::string>> messages;
    // Stays empty when the case has no block, and an empty block is what makes the controller
    // choose the alert.
    VXLoginController::MessageBlock block;
    if (c.withBlock)
      block = [&](const std::optional<std::string>& m) { messages.push_back(m); };
    controller->handleFailedRegistration(c.error, "rudovo", VXLoginTypeRudovo, block);
    if (c.withBlock) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.message);
    }
    auto alerts = shownAlerts();
    if (c.buttons.empty()) {
      EXPECT_TRUE(alerts.empty());
    } else {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(alerts[0].title, c.alertTitle);
      EXPECT_EQ(alerts[0].message, c.alertMessage);
      EXPECT_EQ(alerts[0].buttons, c.buttons);
    }
    ASSERT_EQ(registrationFailures.size(), 1u);
    EXPECT_EQ(registrationFailures[0].code, c.error.code);
    EXPECT_EQ(strategy->unsuccessful, std::vector<std::uint64_t>{VXLoginTypeRudovo});
    // Takes down this case's alert, since the next case counts the alerts on show and expects one
    // or none.
    closeAlerts();
  }
}

// The address from the error is put into the start screen before the alert is answered. "Log in"
// opens the e-mail login with it, and "Cancel" takes it out again.
TEST_F(LoginControllerTest, EmailInUseOffersTheEmailLoginWithTheAddress) {
  controller->loginView();
  auto screen = screens->mainScreen();
  controller->handleFailedRegistration(
      Error(kVXLoginErrorDomain, 1003, {}, Value::dictionary({{"email", "k@x.jp"}})), "rudovo",
      VXLoginTypeRudovo, nullptr);
  EXPECT_EQ(screen->emailText, "k@x.jp");
  auto alerts = shownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  alerts[0].alert->tapButtonAtIndex(1);  // "Log in"
  EXPECT_EQ(screen->emailLoginsShown, 1);
  EXPECT_EQ(screen->emailText, "k@x.jp");

  // The same failure again, now for the other button. The counter is not reset, so an unchanged 1
  // means that cancelling opened no further e-mail login.
  controller->handleFailedRegistration(
      Error(kVXLoginErrorDomain, 1003, {}, Value::dictionary({{"email", "k@x.jp"}})), "rudovo",
      VXLoginTypeRudovo, nullptr);
  shownAlerts()[0].alert->tapButtonAtIndex(0);  // "Cancel"
  EXPECT_EQ(screen->emailLoginsShown, 1);
  EXPECT_EQ(screen->emailText, "");
}

TEST_F(LoginControllerTest, OfflineFlowsSendNothingAndCallTheBlockOnceWhenTheAlertCloses) {
  setOnline(false);
  controller->loginView();
  int calls = 0;
  // A starting text that the controller does not send tells "called with no message" apart from
  // "not called".
  std::optional<std::string> message = "unset";
  controller->loginViaUsername("anna@example.com", "secret-pw-1",
                               [&](const std::optional<std::string>& m) {
                                 ++calls;
                                 message = m;
                               });
  settle();
  // While the alert is up the block has to wait, so a caller must not expect it to run before the
  // user has closed the alert.
  EXPECT_EQ(calls, 0);
  auto alert = std::dynamic_pointer_cast<VXAlertView>(root->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->headlineText, "Network unavailable");
  alert->hideWithButtonType(VXAlertViewButtonTypeApprove);
  settle();
  EXPECT_EQ(calls, 1);
  // The block still runs, so the caller can end its own waiting state, but it gets no text because
  // the alert has already told the user.
  EXPECT_EQ(message, std::nullopt);
  EXPECT_EQ(server.requestCount(), 0u);

  // Without the alert's picture the flow goes ahead.
  TempDir emptyBundle{"kv-empty-bundle"};
  // The app is still offline here. Only the alert's picture goes away, by pointing the main bundle
  // at an empty folder, and that alone lets the request through.
  platform::Bundle::setMainBundle(platform::Bundle::bundleWithPath(emptyBundle.path().string()));
  // Images found by name are cached, so without this a picture loaded for the first alert could
  // still be found.
  platform::graphics::Image::clearNamedImageCache();
  server.post(api("/auth/resetPassword"), Reply::json("{}"));
  bool reset = false;
  controller->resetPasswordForEmail(
      "anna@example.com", [&] { reset = true; }, nullptr);
  ASSERT_TRUE(waitFor([&] { return reset; }));
  // The count from the first flow is unchanged: its block is not called again by the later reset.
  EXPECT_EQ(calls, 1);
}

// A 402 has its own text, while a 500 gets the general one with the status in brackets, "(500)".
// Success calls the first block, which leaves the message at none.
TEST_F(LoginControllerTest, PasswordResetMessages) {
  struct Case {
    int status;
    std::optional<std::string> message;
  } cases[] = {
      {200, std::nullopt},
      {402, "Sorry! We weren't able to find a Kestravon account associated with this email."},
      {500, "An error occurred while resetting your password. (500)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    server.post(api("/auth/resetPassword"),
                c.status == 200 ? Reply::json("{}") : Reply::withStatus(c.status));
    std::optional<std::string> message;
    // Set by both blocks, so the wait ends whichever way the reset goes.
    bool done = false;
    controller->resetPasswordForEmail(
        "anna@example.com", [&] { done = true; },
        [&](const std::optional<std::string>& m) {
          message = m;
          done = true;
        });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(server.lastRequest().json()["email"], "anna@example.com");
  }
  // Nothing clears these lists between the cases, so this covers all three: a failed reset does
  // not count as a failed login.
  EXPECT_TRUE(loginFailures.empty());
  EXPECT_TRUE(strategy->unsuccessful.empty());
}

TEST_F(LoginControllerTest, AFailedEmailLoginGivesOneMessageAndIsTracked) {
  server.post(api("/auth/login"), Reply::withStatus(401));
  std::vector<std::optional<std::string>> messages;
  controller->loginViaUsername("anna@example.com", "wrong-pw",
                               [&](const std::optional<std::string>& m) { messages.push_back(m); });
  ASSERT_TRUE(waitFor([&] { return !messages.empty(); }));
  EXPECT_EQ(messages,
            std::vector<std::optional<std::string>>{"Please double-check your login credentials"});
  EXPECT_EQ(loginFailures.size(), 1u);
  EXPECT_EQ(strategy->unsuccessful, std::vector<std::uint64_t>{VXLoginTypeEmail});
}

// The five calls below give five events in call order, and the state changed between the calls
// explains the differences between them.
TEST_F(LoginControllerTest, TrackingCarriesTheLaunchCountOnlyOnTheFirstRegistration) {
  controller->loginView();
  screens->mainScreen()->tryoutLabel = "3.tryout_map";
  controller->trackRegistrationWithAction("kestravon");
  controller->trackRegistrationWithAction("facebook");
  controller->trackLoginWithAction("kestravon");
  // With launches at 0 the very same login call is tracked as login.first_session instead of
  // login.other_session.
  strategy->launches = 0;
  controller->trackLoginWithAction("kestravon");
  // Without a label on the start screen the event falls back to "0.direct_login".
  screens->mainScreen()->tryoutLabel.reset();
  controller->trackLoginWithAction("kestravon");
  ASSERT_EQ(tracker->events.size(), 5u);
  EXPECT_EQ(tracker->events[0].action, "kestravon");
  EXPECT_EQ(tracker->events[0].value, 3);
  EXPECT_EQ(tracker->events[1].value, std::nullopt);
  // Two registrations have been tracked by now, yet tracking alone does not mark the user as
  // registered through this app.
  EXPECT_TRUE(controller->didRegisterViaThisApp() == false);
  EXPECT_EQ(tracker->events[2].action, "login.other_session");
  EXPECT_EQ(tracker->events[2].label, "3.tryout_map");
  EXPECT_EQ(tracker->events[3].action, "login.first_session");
  EXPECT_EQ(tracker->events[4].label, "0.direct_login");
}

TEST_F(LoginControllerTest, AnAnonymousStartAfterAFailedPasswordCheckIsReportedOnce) {
  server.get(api("/apps/me"), Reply::json("{}"));
  controller->loginView();
  controller->setPasswordPolicyFailed(true);
  // The first call reports the failed password check and resets the flag; the second finds it
  // reset and reports nothing. Both finish, hence two entries in finished against one failure.
  controller->loginAnonymous();
  controller->loginAnonymous();
  ASSERT_EQ(registrationFailures.size(), 1u);
  EXPECT_EQ(registrationFailures[0].domain, kVXLoginErrorDomain);
  EXPECT_EQ(registrationFailures[0].code, 1001);
  EXPECT_EQ(strategy->finished.size(), 2u);
  EXPECT_FALSE(controller->passwordPolicyFailed());
}

// The start screen is added behind the two given pages, which makes three, with the start screen
// at index 2. Scrolling there needs a network engine; without one the tour stays at page 0 and is
// not told as finished.
TEST_F(LoginControllerTest, TheTourReachesTheStartScreenOnlyWithAServerEngine) {
  controller = VXLoginController::create();
  controller->setStrategy(strategy);
  auto pages = std::vector<std::shared_ptr<platform::ui::ViewController>>{
      std::make_shared<platform::ui::ViewController>(),
      std::make_shared<platform::ui::ViewController>()};
  ASSERT_TRUE(controller->loginViewWithTourPages(pages, {}, {}, 0, 12));
  auto tour = screens->tours.back();
  EXPECT_EQ(tour->parameters.pages.size(), 3u);
  EXPECT_EQ(tour->parameters.pages.back(), screens->mainScreen()->controller);
  EXPECT_TRUE(screens->mainScreen()->needsClearBackground);
  EXPECT_TRUE(tour->statusBarHidden());
  EXPECT_EQ(tour->trailing, 12);
  controller->scrollToLoginPageAnimated(true);
  EXPECT_EQ(tour->currentPage, 0u);
  EXPECT_EQ(strategy->toursFinished, 0);
  controller->setNetworkEngine(engine);
  controller->scrollToLoginPageAnimated(true);
  EXPECT_EQ(tour->currentPage, 2u);
  EXPECT_EQ(strategy->toursFinished, 1);
  EXPECT_EQ(tour->motionEffectRemovals, 1);
  controller->showStatusBarAnimated(false);
  EXPECT_FALSE(tour->statusBarHidden());
  controller->hideStatusBarAnimated(false);
  EXPECT_TRUE(tour->statusBarHidden());
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

TEST_F(LoginControllerTest, LogoutClosesTheFacebookSessionOfAFacebookUser) {
  server.post(api("/auth/loginFb"), Reply::json(R"({"userId": 8, "accessToken": "tok-8"})"));
  server.post(api("/auth/logout"), Reply::json("{}"));
  bool done = false;
  // Logs in through the module, not the controller, so the controller has to learn from the user
  // itself that it is a Facebook user.
  module->loginUser(
      formUser(VXLoginTypeFacebook, "", "", "fb-1"), [&](const auto&) { done = true; },
      [&](const auto&) { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  controller->logout();
  EXPECT_EQ(social->sessionsClosed, 1);
  EXPECT_FALSE(module->isCurrentUserLoggedIn());
  // After the logout the controller still has a user, a local one, so callers do not meet a null
  // there.
  ASSERT_TRUE(controller->user());
  EXPECT_TRUE(controller->user()->isLocalUser());
  // The counter-check: an e-mail user logs out too, and the count of closed sessions stays at 1.
  emailLogin();
  controller->logout();
  EXPECT_EQ(social->sessionsClosed, 1);
}

}  // namespace
}  // namespace kv::test
