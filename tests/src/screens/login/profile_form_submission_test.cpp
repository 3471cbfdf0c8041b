/*
 * Checks how the profile form is sent, without its screen. The fixture logs in, fills the current
 * user and joins a model, its pickers and a submission to an overlay and a navigation item. Tests
 * edit the model, call onSave or onJoin, and then look at the overlay, the alerts, the error flags
 * and the requests the fake server received.
 */
#include <gtest/gtest.h>

#include "src/screens/login/vx_profile_form_model.h"
#include "src/screens/login/vx_profile_form_submission.h"
#include "tests/src/screens/login/login_flows_fixture.h"

namespace kv::test {
namespace {

// The form's sending without its screen: a model over the logged-in user, an overlay and a bar.
class ProfileFormSubmissionTest : public LoginFlowsTest {
 protected:
  // The login comes first because the current user is taken from it. The overlay starts hidden, so
  // that seeing it later means the submission showed it.
  void SetUp() override {
    LoginFlowsTest::SetUp();
    emailLogin();
    auto stored = module->currentUser();
    stored->setFirstName("Anna");
    stored->setLastName("Berg");
    stored->setBirthday(platform::Date(631152000));  // 1990
    model->setUser(stored);
    model->setRegisterMode(VXLoginRegisterModeEdit);
    model->resetUser();
    model->setUpRows(false, false);
    submission->setLoginController(controller);
    overlay->setHidden(true);
    submission->setUp({}, overlay, item, nullptr);
    server.post(api("/users/7"), Reply::json("{}"));
  }
  // Alerts are closed while the base fixture is still set up.
  void TearDown() override {
    closeAlerts();
    LoginFlowsTest::TearDown();
  }

  // Declared before the submission, whose initializer uses it: members are built in order of
  // declaration. The pickers and the submission share this one model.
  std::shared_ptr<VXProfileFormModel> model = std::make_shared<VXProfileFormModel>();
  std::shared_ptr<VXProfileFormSubmission> submission =
      std::make_shared<VXProfileFormSubmission>(model,
                                                std::make_shared<VXProfileFormPickers>(model));
  std::shared_ptr<platform::ui::View> overlay = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::NavigationItem> item =
      std::make_shared<platform::ui::NavigationItem>();
};

TEST_F(ProfileFormSubmissionTest, SaveSendsWhatPassesAndTellsWhatWasDropped) {
  const platform::Date tooYoung{platform::Date::now().timeIntervalSince1970() -
                                12 * 365.25 * 86400};
  // A birthday that fails stops the save button altogether, while on leaving the form the rest is
  // sent and an alert names what was dropped. The overlay belongs to a save by button that is
  // really sent.
  struct Case {
    const char* name;
    bool saveButton;
    bool validBirthday;
    bool sent;
    bool overlayWhileWaiting;
    bool droppedAlert;
  } cases[] = {
      {"Save, all valid", true, true, true, true, false},
      {"Save, too young", true, false, false, false, false},
      {"leaving, all valid", false, true, true, false, false},
      {"leaving, too young", false, false, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests add up over the cases, so each case counts from where it began.
    const auto before = updatesSent().size();
    // Clears the edits and the birthday flag of the case before; otherwise "leaving, all valid"
    // would still carry the failed birthday.
    model->resetUser();
    model->setNames("Berta", "Berg");
    if (!c.validBirthday)
      model->setBirthday(tooYoung);
    submission->onSave(c.saveButton);
    EXPECT_EQ(submission->isLoadingViewVisible(), c.overlayWhileWaiting);
    EXPECT_EQ(item->hidesBackButton, c.overlayWhileWaiting);
    if (c.overlayWhileWaiting)
      submission->onSave(true);  // held back by the overlay
    const auto alerts = shownAlerts();
    ASSERT_EQ(alerts.size(), c.droppedAlert ? 1u : 0u);
    if (c.droppedAlert) {
      EXPECT_EQ(alerts.front().title, "Some changes were not saved");
    }
    closeAlerts();
    if (c.sent) {
      ASSERT_TRUE(waitSettled([&] { return updatesSent().size() == before + 1; }));
      EXPECT_EQ(updatesSent().back().json()["firstName"], "Berta");
      // The overlay stays until the form goes (or an upload fails), holding taps back.
      EXPECT_EQ(submission->isLoadingViewVisible(), c.overlayWhileWaiting);
      // No form closes here, so the overlay is hidden by hand. Left visible, it would hold back
      // the next case's save.
      submission->hideLoadingView();
      EXPECT_FALSE(item->hidesBackButton);
    } else {
      // Gives a request sent by mistake the time to arrive before the count is compared.
      settle();
      EXPECT_EQ(updatesSent().size(), before);
      EXPECT_TRUE(model->hasError(VXRegisterErrorBirthday));
    }
    EXPECT_EQ(updatesSent().size(), before + (c.sent ? 1u : 0u));
  }
}

TEST_F(ProfileFormSubmissionTest, JoinAsksForTheBirthdayBeforeJudgingTheForm) {
  // Replaces the logged-in user from the setup with the default one, and then repeats the order of
  // reset and rows for the registration mode.
  model->setUser(module->defaultUser());
  model->setRegisterMode(VXLoginRegisterModeRegistration);
  model->resetUser();
  model->setUpRows(false, false);
  int closedEditing = 0;
  submission->willSend = [&] { ++closedEditing; };
  ASSERT_TRUE(model->needsBirthdayAsked());
  submission->onJoin();
  // The birthday's wheels were offered; nothing is judged or sent yet.
  EXPECT_FALSE(model->needsBirthdayAsked());
  EXPECT_FALSE(model->hasError(VXRegisterErrorBirthday));
  EXPECT_FALSE(submission->isLoadingViewVisible());
  // Asked once, the next Join judges the preset and still sends nothing.
  submission->onJoin();
  EXPECT_TRUE(model->hasError(VXRegisterErrorBirthday));
  EXPECT_FALSE(submission->isLoadingViewVisible());
  // The callback runs on both calls to onJoin, even though neither sends anything.
  EXPECT_EQ(closedEditing, 2);
  settle();
  EXPECT_TRUE(server.requestsTo(api("/auth/register")).empty());
}

}  // namespace
}  // namespace kv::test
