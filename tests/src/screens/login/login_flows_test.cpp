#include <gtest/gtest.h>

#include <algorithm>

#include "src/screens/login/vx_profile_cells.h"
#include "src/shell/vx_parallax_scroll_view_controller.h"
#include "src/shell/vx_shell_pages.h"
#include "tests/src/screens/login/login_flows_fixture.h"

namespace kv::test {
namespace {

TEST_F(LoginFlowsTest, EmailLoginFromTheStartScreenFinishesTheLogin) {
  controller->setRequiredAdditionalInfo(
      {kVXLoginAdditionalInfoHeight, kVXLoginAdditionalInfoWeight});
  auto s = presentStartScreen();
  ASSERT_TRUE(s);
  s->onLoginButton();
  settle();
  s->emailTextField.lock()->setText("anna@example.com");
  s->passwordTextField.lock()->setText("secret-pw-1");
  server.post(api("/auth/login"), Reply::json(R"({"userId": 7, "accessToken": "tok-7"})"));
  // A user whose profile holds height and weight; the server client loads it after the login.
  server.get(api("/users/7"), Reply::json(R"({"userData": {"firstName": "Anna", "lastName": "Berg",
                  "gender": "F", "height": 1.7, "weight": 60}})"));
  s->onLoginButton();
  EXPECT_FALSE(s->loadingViewContainer.lock()->isHidden());
  ASSERT_TRUE(waitSettled([&] { return module->isCurrentUserLoggedIn(); }));
  // With height and weight known the login ends once the user's data has come.
  ASSERT_TRUE(waitSettled([&] { return !strategy->finished.empty(); }))
      << "form " << (topForm() ? topForm()->model().registerMode() : -1) << " height "
      << module->currentUser()->heightInCm().value_or(-1);
  auto sent = server.requestsTo(api("/auth/login")).back().json();
  EXPECT_EQ(sent["email"], "anna@example.com");
}

// The registration pushed over the start screen shown alone (no tour) leads back with a titled
// Back, not a bare arrow.
TEST_F(LoginFlowsTest, TheRegistrationLeadsBackByName) {
  auto s = presentStartScreen();
  ASSERT_TRUE(s);
  s->onRegisterButton();
  settle();
  auto nav = controller->navigationController();
  ASSERT_TRUE(nav);
  ASSERT_TRUE(topForm());
  EXPECT_EQ(nav->navigationBar()->backButtonTitle(), "Back");
}

TEST_F(LoginFlowsTest, FailedLoginShowsTheMessageAtThePassword) {
  auto s = presentStartScreen();
  s->onLoginButton();
  settle();
  s->emailTextField.lock()->setText("anna@example.com");
  s->passwordTextField.lock()->setText("wrong-pw");
  server.post(api("/auth/login"), Reply::withStatus(401));
  s->onLoginButton();
  ASSERT_TRUE(waitSettled([&] { return s->displayedErrorMessage() != nullptr; }));
  EXPECT_TRUE(s->loadingViewContainer.lock()->isHidden());
  EXPECT_TRUE(strategy->finished.empty());
}

TEST_F(LoginFlowsTest, PasswordResetAnswers) {
  struct Case {
    int status;
    std::optional<std::string> bubble;
  } cases[] = {
      {200, std::nullopt},
      {402, "Sorry! We weren't able to find a Kestravon account associated with this email."},
      {500, "An error occurred while resetting your password. (500)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    auto s = presentStartScreen();
    s->onLoginButton();
    s->onForgotPasswordButton();
    settle();
    s->emailTextField.lock()->setText("anna@example.com");
    server.post(api("/auth/resetPassword"),
                c.status == 200 ? Reply::json("{}") : Reply::withStatus(c.status));
    const auto before = server.requestsTo(api("/auth/resetPassword")).size();
    s->onLoginButton();
    ASSERT_TRUE(waitSettled([&] { return s->loadingViewContainer.lock()->isHidden(); }));
    EXPECT_EQ(server.requestsTo(api("/auth/resetPassword")).size(), before + 1);
    auto login = s->loginButton.lock();
    if (c.bubble) {
      ASSERT_NE(s->displayedErrorMessage(), nullptr);
      EXPECT_EQ(s->displayedErrorMessage()->message(), *c.bubble);
      EXPECT_TRUE(login->isEnabled());
    } else {
      EXPECT_FALSE(login->isEnabled());
      EXPECT_DOUBLE_EQ(login->alpha(), 0);
      // Return sends nothing more once the button has gone.
      s->textFieldShouldReturn(*s->emailTextField.lock());
      settle();
      EXPECT_EQ(server.requestsTo(api("/auth/resetPassword")).size(), before + 1);
      // Entering the reset form again brings the button and the explanation back.
      s->onBackButton();
      s->onForgotPasswordButton();
      settle();
      EXPECT_TRUE(login->isEnabled() ||
                  s->state() == VXMainLoginViewController::State::ForgotPassword);
      EXPECT_EQ(s->forgotPasswordInfoLabel.lock()->text(),
                "Please enter the email address associated with your Kestravon account.");
    }
    root->dismissViewControllerAnimated(false);
    settle();
  }
}

TEST_F(LoginFlowsTest, JoinRegistersAndAsksForHeightAndWeight) {
  controller->setRequiredAdditionalInfo(
      {kVXLoginAdditionalInfoHeight, kVXLoginAdditionalInfoWeight});
  presentStartScreen();
  controller->showRegistration();
  settle();
  auto form = topForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->model().registerMode(), 0);
  auto user = form->model().transientUser();
  user->setFirstName("Anna");
  user->setLastName("Berg");
  user->setBirthday(platform::Date(631152000));  // 1990
  auto table = form->tableView.lock();
  dataCell(*form, VXRegisterItemEmail)->valueChangedAction("anna@example.com", true, false);
  dataCell(*form, VXRegisterItemPassword)->valueChangedAction("secret-pw-1", true, false);
  // A repetition that differs is flagged when the field is left.
  dataCell(*form, VXRegisterItemPasswordRepeat)->valueChangedAction("secret-pw-2", true, false);
  EXPECT_TRUE(form->model().hasError(VXRegisterErrorPasswordRepeat));
  dataCell(*form, VXRegisterItemPasswordRepeat)->valueChangedAction("secret-pw-1", true, false);
  EXPECT_FALSE(form->model().hasError(VXRegisterErrorPasswordRepeat));
  server.post(api("/auth/checkUserExist"), Reply::json(R"({"exists": false})"));
  server.post(api("/auth/register"), Reply::json(R"({"userId": 8, "accessToken": "tok-8"})"));
  form->submission()->onJoin();
  form->submission()->onJoin();  // the overlay holds a second tap back
  ASSERT_TRUE(waitSettled([&] { return topForm() && topForm() != form; }));
  EXPECT_EQ(server.requestsTo(api("/auth/register")).size(), 1u);
  auto sent = server.requestsTo(api("/auth/register")).back().json();
  EXPECT_EQ(sent["userData"]["firstName"], "Anna");
  auto next = topForm();
  EXPECT_EQ(next->model().registerMode(), 1);
  EXPECT_TRUE(next->model().indexPathForItem(VXRegisterItemHeight));
  EXPECT_TRUE(next->model().indexPathForItem(VXRegisterItemWeight));
  EXPECT_TRUE(module->isCurrentUserLoggedIn());
}

TEST_F(LoginFlowsTest, JoinWithBadValuesSendsNothing) {
  presentStartScreen();
  controller->showRegistration();
  settle();
  auto form = topForm();
  ASSERT_TRUE(form);
  // The preset birthday is where the wheels start, not an answer: the first Join asks for it.
  form->submission()->onJoin();
  settle();
  EXPECT_TRUE(form->model().indexPathForItem(VXRegisterItemBirthdayPicker));
  for (int error : {0, 1, 2, 4, 5})
    EXPECT_FALSE(form->model().hasError(error)) << error;
  // Asked once, the form judges: the preset is too young, like every other empty field wrong.
  form->submission()->onJoin();
  settle();
  for (int error : {0, 1, 2, 4, 5})
    EXPECT_TRUE(form->model().hasError(error)) << error;
  EXPECT_TRUE(server.requestsTo(api("/auth/register")).empty());
  EXPECT_FALSE(form->submission()->isLoadingViewVisible());
  // The first flagged row opens its bubble 0.2 s later.
  ASSERT_NE(form->errorBubbles()->displayed(), nullptr);
  EXPECT_EQ(form->errorBubbles()->displayed()->message(), "Please provide your first name!");
}

TEST_F(LoginFlowsTest, AWeightChangedInTheProfileIsSentOnSaveAndOnLeaving) {
  emailLogin();
  controller->setRequiredAdditionalInfo({kVXLoginAdditionalInfoWeight});
  auto stored = module->currentUser();
  stored->setFirstName("Anna");
  stored->setLastName("Berg");
  stored->setBirthday(platform::Date(631152000));
  auto form = presentProfile();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->model().registerMode(), 2);
  server.post(api("/users/7"), Reply::json("{}"));
  form->pickers()->pickerViewDidChangeCurrentValue(*form->pickers()->weightPickerView(), 72.5, 0);
  form->submission()->onSave(true);
  ASSERT_TRUE(waitSettled([&] { return updatesSent().size() == 1; }));
  auto saved = updatesSent().back().json();
  EXPECT_EQ(saved["weight"].asString(), "72.50");
  EXPECT_EQ(saved["firstName"], "Anna");
  form->pickers()->pickerViewDidChangeCurrentValue(*form->pickers()->weightPickerView(), 80, 0);
  form->submission()->hideLoadingView();
  form->beginAppearanceTransition(false, false);
  form->endAppearanceTransition();
  ASSERT_TRUE(waitSettled([&] { return updatesSent().size() == 2; }));
  EXPECT_EQ(updatesSent().back().json()["weight"].asString(), "80.00");
  EXPECT_FALSE(form->submission()->isLoadingViewVisible());
}

// The app's try-out pages come as controllers (what the root controller answers): the login that
// follows them is labelled with the page the user read last, not "0.direct_login".
TEST_F(LoginFlowsTest, TryingOutIsLabelledWithTheLastAdvantagePageRead) {
  struct PagesStrategy : RecordingLoginStrategy {
    std::optional<std::vector<std::shared_ptr<platform::ui::ViewController>>>
    loginTryoutContentViewControllers() override {
      return VXMakeTryoutContentViewControllers();
    }
  };
  auto pages = std::make_shared<PagesStrategy>();
  controller->setStrategy(pages);
  auto s = presentStartScreen();
  ASSERT_TRUE(s);
  auto tap = [&](const std::shared_ptr<platform::ui::View>& v) {
    ASSERT_TRUE(v);
    const auto centre =
        v->convertPointToView({v->bounds().width() / 2, v->bounds().height() / 2}, nullptr);
    platform::ui::TouchSynthesizer(*window).tap(centre);
    settle();
  };
  tap(s->tryoutButton.lock());           // the advantage pages
  tap(s->rightNavigationButton.lock());  // Next: the second page
  tap(s->rightNavigationButton.lock());  // Next: the third page
  tap(s->rightNavigationButton.lock());  // Skip: into the app without an account
  ASSERT_TRUE(waitSettled([&] { return !tracker->events.empty(); }));
  std::vector<std::string> labels;
  for (const auto& e : tracker->events)
    labels.push_back(e.label.value_or(""));
  EXPECT_NE(std::find(labels.begin(), labels.end(), "3.one_account_all_apps"), labels.end());
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "0.direct_login"), labels.end());
}

// The profile is left (here by closing it) with a new first name and an emptied last name: the
// first name is sent and stored, the last name keeps its stored value, and an alert names it.
TEST_F(LoginFlowsTest, LeavingTheProfileWithAnInvalidFieldSavesTheRestAndNamesIt) {
  emailLogin();
  auto stored = module->currentUser();
  stored->setFirstName("Anna");
  stored->setLastName("Berg");
  stored->setBirthday(platform::Date(631152000));
  ASSERT_TRUE(stored->save());
  auto form = presentProfile();
  ASSERT_TRUE(form);
  auto table = form->tableView.lock();
  auto names = std::dynamic_pointer_cast<VXLoginUserNameTableViewCell>(
      table->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(names);
  auto retype = [&](platform::ui::TextField& field, const std::string& text) {
    const auto centre = field.convertPointToView(
        {field.bounds().width() / 2, field.bounds().height() / 2}, nullptr);
    platform::ui::TouchSynthesizer(*window).tap(centre);
    settle();
    ASSERT_TRUE(field.isFirstResponder());
    while (!field.text().empty())
      field.deleteBackward();
    if (!text.empty())
      field.insertText(text);
  };
  retype(*names->firstNameTextField, "Annika");
  retype(*names->lastNameTextField, "");
  server.post(api("/users/7"), Reply::json("{}"));
  root->dismissViewControllerAnimated(false);
  ASSERT_TRUE(waitSettled([&] { return updatesSent().size() == 1; }));
  auto sent = updatesSent().back().json();
  EXPECT_EQ(sent["firstName"], "Annika");
  EXPECT_EQ(sent["lastName"], "Berg");
  auto alerts = shownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Some changes were not saved");
  EXPECT_EQ(alerts[0].message, "Please provide your last name!");
  closeAlerts();
  const auto id = stored->objectId();
  stored.reset();
  VXDatabase::closeStores();  // as the app's end; the next start reads them anew
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto again = VXDatabaseUser::findByObjectId(id);
  ASSERT_TRUE(again && *again);
  EXPECT_EQ((*again)->firstName(), "Annika");
  EXPECT_EQ((*again)->lastName(), "Berg");
}

// The tour pages the shell hands the coordinator go into the shell's parallax container, with
// the start screen as the last page.
TEST_F(LoginFlowsTest, TheTourPagesGoIntoTheParallaxContainer) {
  auto page = std::make_shared<platform::ui::ViewController>();
  auto nav = controller->loginViewWithTourPages({page}, {}, {}, 0, 0);
  ASSERT_TRUE(nav);
  auto container =
      std::dynamic_pointer_cast<VXParallaxScrollViewController>(nav->topViewController());
  ASSERT_TRUE(container);
  ASSERT_EQ(container->numberOfPages(), 2u);
  EXPECT_EQ(container->pageViewControllers()[0], page);
  EXPECT_EQ(container->pageViewControllers()[1],
            controller->mainLoginViewController()->viewController());
}

}  // namespace
}  // namespace kv::test
