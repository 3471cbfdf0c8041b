/*
 * Publishes posts through the Facebook and system sheets and fills the mail composer, with a
 * window, a fake Facebook kit and virtual time in place of the real surroundings. A test creates a
 * post, publishes it, pumps the clock until the sheet is up, acts on the sheet as a user would,
 * and pumps again so that the dismissal and the completion handler can run. Results gather in a
 * list, so a missing or repeated callback fails the comparison just as a wrong one does. The sheet
 * is also compared with pictures in two languages.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/messageui/mail_compose_view_controller.h"
#include "platform/social/accounts.h"
#include "platform/social/compose_view_controller.h"
#include "platform/social/social_request.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "src/sharing/social/vxs_facebook_compose_view_controller.h"
#include "src/sharing/social/vxs_mail_helper.h"
#include "src/sharing/social/vxs_post.h"
#include "tests/src/sharing/sharing_fixture.h"
#include "tests/support/virtual_time_pump.h"

namespace kv::test {
namespace {

using platform::Value;

TEST(PostingResults, SheetsMapToPostingResults) {
  EXPECT_EQ(VXSPost::postingResultForSystemSheetResult(1), VXSPostingResultPosted);
  EXPECT_EQ(VXSPost::postingResultForSystemSheetResult(0), VXSPostingResultCancelled);
  EXPECT_EQ(VXSPost::postingResultForSystemSheetResult(7), VXSPostingResultUnknown);
  // Each pair is a sheet result and the expected posting result. The sheet values 3 and 9 end up
  // at the same result as 1.
  const int facebook[][2] = {{0, 1}, {1, 3}, {2, 4}, {3, 3}, {9, 3}};
  for (const auto& [sheet, posting] : facebook)
    EXPECT_EQ(VXSPost::postingResultForFacebookSheetResult(sheet), posting) << sheet;
}

// A window to present from, the Facebook kit with an open publish session, virtual time.
class ComposeSheetTest : public SharingTest {
 protected:
  // The base class goes first because the kit used here comes from it. The permission named in the
  // options is one that the open session already holds.
  void SetUp() override {
    SharingTest::SetUp();
    kit_->session = VXSFacebookKit::ActiveSession{true, {"email", "publish_actions"}, "tok"};
    VXSPost::setDefaultOptions(
        Value::dictionary(
            {{VXSPostOptionFacebookAppIdKey, "1234"},
             {VXSPostOptionFacebookPermissionsKey, Value::array({"publish_actions"})},
             {VXSPostOptionFacebookAudienceKey, VXSPostOptionFacebookAudienceFriends}}),
        0);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
  }
  // Takes the window apart before the base class cleans up. The pump lets work that is still
  // queued run while the window, the root controller and the virtual clock exist.
  void TearDown() override {
    window->setRootViewController(nullptr);
    window->setHidden(true);
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    pump();
    SharingTest::TearDown();
  }
  // Two virtual seconds give presentations, dismissals and queued callbacks time to finish without
  // real waiting.
  void pump(double seconds = 2) { pumpVirtualTime(clock, seconds); }
  // Type 0 is the Facebook sheet; 1 and 2 are system sheets, 1 being Twitter.
  std::shared_ptr<VXSPost> post(int type) {
    auto p = VXSPost::postForSocialCommunityWithType(type);
    p->setMessage("Ran 8 km");
    p->addURL("https://www.kestravon.com/s/1");
    return p;
  }
  template <typename Sheet>
  std::shared_ptr<Sheet> shown() const {
    // The cast gives null both when nothing is presented and when a sheet of another type is, so
    // one check of the result covers both.
    return std::dynamic_pointer_cast<Sheet>(root->presentedViewController());
  }

  // Declared before the window and the root controller, so virtual time is in force when they are
  // created and is given up after they are destroyed.
  platform::ScopedVirtualClock clock{1700000000.0};
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<platform::ui::ViewController> root =
      std::make_shared<platform::ui::ViewController>();
  std::vector<int> results;
};

TEST_F(ComposeSheetTest, SystemSheetsWithoutAnAccountAreUnavailable) {
  for (int type : {1, 2}) {
    // The list belongs to the fixture, so the result of the first type must not linger into the
    // second round.
    results.clear();
    auto p = post(type);
    p->publishWithCompletionHandler([this](int r, const auto&) { results.push_back(r); });
    pump();
    EXPECT_EQ(results, std::vector<int>{VXSPostingResultUnavailable}) << type;
    EXPECT_FALSE(root->presentedViewController());
  }
}

TEST_F(ComposeSheetTest, TwitterSheetIsFilledAndReportsAfterItsDismissal) {
  addSystemAccount(platform::social::kAccountTypeIdentifierTwitter, "anna", "ta");
  auto p = post(1);
  bool goneFirst = false;
  // No presenter is given, so the post has to find one through the key window. The handler looks
  // at the root controller while it runs: if the sheet were still presented at that moment,
  // goneFirst would stay false. Its captures are locals, so the test pumps until the handler has
  // run.
  p->publishWithViewController(nullptr, [&](int r, const auto& error) {
    results.push_back(r);
    goneFirst = root->presentedViewController() == nullptr;
    EXPECT_FALSE(error);
  });
  pump();
  auto sheet = shown<platform::social::ComposeViewController>();
  ASSERT_TRUE(sheet) << "presented from the key window's root controller";
  EXPECT_EQ(sheet->text(), "Ran 8 km");
  sheet->cancel();
  pump();
  EXPECT_EQ(results, std::vector<int>{VXSPostingResultCancelled});
  EXPECT_TRUE(goneFirst);
}

TEST_F(ComposeSheetTest, FacebookSheetOutcomes) {
  root->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FormSheet);
  enum Way { Cancel, Send, SendThroughHandler, FailThenCancel };
  const struct {
    Way way;
    std::vector<int> results;
  } cases[] = {{Cancel, {VXSPostingResultCancelled}},
               {Send, {VXSPostingResultPosted}},
               {SendThroughHandler, {VXSPostingResultHandledByPostHandler}},
               {FailThenCancel, {VXSPostingResultCancelled}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    results.clear();
    auto p = post(0);
    // With a handler set, a send is reported as handled by it instead of as posted.
    if (c.way == SendThroughHandler)
      p->postHandler = [](VXSPost&) {};
    if (c.way == FailThenCancel)
      kit_->graphAnswers = {platform::Error("com.facebook.sdk", 5, "down"),
                            platform::Error("com.facebook.sdk", 5, "down")};
    p->publishWithViewController(root, [this](int r, const auto&) { results.push_back(r); });
    pump();
    auto sheet = shown<VXSFacebookComposeViewController>();
    ASSERT_TRUE(sheet);
    // The presenters have their own styles back once the sheet is up.
    EXPECT_EQ(root->modalPresentationStyle(), platform::ui::ModalPresentationStyle::FormSheet);
    EXPECT_EQ(sheet->textView()->text(), "Ran 8 km");
    if (c.way == Cancel) {
      sheet->cancel();
    } else {
      sheet->textView()->setText("Ran 8 km by the river");
      sheet->post();
      // Sending has to end first; the pump after it then lets the dismissal or the failure alert
      // appear.
      ASSERT_TRUE(waitFor([&] { return !sheet->isSending(); }));
      pump();
      // The user's edit is written back into the post, also when sending fails.
      EXPECT_EQ(p->message, "Ran 8 km by the river");
      if (c.way == FailThenCancel) {
        ASSERT_TRUE(sheet->failureAlert());
        EXPECT_EQ(sheet->failureAlert()->title(), "Cannot Send Message");
        EXPECT_TRUE(results.empty()) << "the sheet stays open after a failure";
        EXPECT_EQ(root->presentedViewController(), sheet);
        // Closing the alert through its cancel button leaves the sheet open, so the sheet is
        // cancelled separately. The caller then gets a single result, Cancelled, and hears nothing
        // of the failure.
        sheet->failureAlert()->dismissWithClickedButtonIndex(
            sheet->failureAlert()->cancelButtonIndex(), false);
        sheet->cancel();
      }
    }
    pump();
    EXPECT_EQ(results, c.results);
    EXPECT_FALSE(root->presentedViewController());
  }
}

// The Facebook sheet as the user sees it, and with its failure alert, in English and German.
class ComposeSheetPicturesTest : public SharingPicturesTest<ComposeSheetTest> {
 protected:
  // The message follows the language under test. The failure test expects the alert to quote it
  // word for word, so both places must change together.
  std::shared_ptr<VXSFacebookComposeViewController> showSheet() {
    auto p = VXSPost::postForSocialCommunityWithType(0);
    p->setMessage(german() ? "8 km am Fluss entlang, die Beine waren frisch."
                           : "8 km along the river, legs felt fresh.");
    p->addURL("https://www.kestravon.com/s/1");
    p->publishWithViewController(root, [this](int r, const auto&) { results.push_back(r); });
    pump();
    return shown<VXSFacebookComposeViewController>();
  }
};

TEST_P(ComposeSheetPicturesTest, FacebookSheet) {
  auto sheet = showSheet();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(looksRight("compose_sheet"));
  // Closing the sheet and pumping leaves no presentation behind for the teardown.
  sheet->cancel();
  pump();
}

// The failure alert is a dialog of its own: its texts in the sheet's language.
TEST_P(ComposeSheetPicturesTest, FacebookSheetFailureSpeaksTheLanguage) {
  // The error has to be queued before the sheet posts, since it is the answer to that request.
  kit_->graphAnswers = {platform::Error("com.facebook.sdk", 5, "down")};
  auto sheet = showSheet();
  ASSERT_TRUE(sheet);
  sheet->post();
  ASSERT_TRUE(waitFor([&] { return !sheet->isSending(); }));
  pump();
  auto alert = sheet->failureAlert();
  ASSERT_TRUE(alert);
  const bool de = german();
  EXPECT_EQ(alert->title(), de ? "Senden nicht möglich" : "Cannot Send Message");
  // The alert quotes the message with the quotation marks of the language, low and high ones in
  // German and straight ones in English.
  EXPECT_EQ(alert->message(),
            de ? "Die Nachricht „8 km am Fluss entlang, die Beine waren frisch.“ kann nicht "
                 "gesendet werden, weil die Verbindung zu Facebook fehlgeschlagen ist."
               : "The message, \"8 km along the river, legs felt fresh.\" cannot be sent because "
                 "the connection to Facebook failed.");
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()),
            de ? "Erneut versuchen" : "Try Again");
  // Leaves through the cancel button rather than the retry button, so no second send is started.
  sheet->failureAlert()->dismissWithClickedButtonIndex(sheet->failureAlert()->cancelButtonIndex(),
                                                       false);
  sheet->cancel();
  pump();
}

// Bool() runs each picture test twice, with false for English and true for German. GoogleTest
// demands unique names made of letters, digits and underscores, which these two words satisfy.
INSTANTIATE_TEST_SUITE_P(Languages,
                         ComposeSheetPicturesTest,
                         ::testing::Bool(),
                         [](const auto& info) { return info.param ? "German" : "English"; });

// Counts the delegate calls, so the test can show that a refused dialog does not report a finish.
struct MailRecorder : platform::messageui::MailComposeViewControllerDelegate {
  int finished = 0;
  void mailComposeControllerDidFinishWithResult(platform::messageui::MailComposeViewController&,
                                                platform::messageui::MailComposeResult,
                                                const std::optional<platform::Error>&) override {
    ++finished;
  }
};

TEST_F(ComposeSheetTest, MailHelperFillsTheComposer) {
  auto recorder = std::make_shared<MailRecorder>();
  // With mail switched off, the helper returns nothing, presents nothing and leaves the delegate
  // alone.
  setDefault(platform::messageui::MailComposeViewController::kCanSendMailSettingKey, false);
  EXPECT_FALSE(
      VXSMailHelper::showSendMailDialogWithRecipient("a@b.c", "Hi", "<b>x</b>", *root, recorder));
  pump();
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_EQ(recorder->finished, 0);

  setDefault(platform::messageui::MailComposeViewController::kCanSendMailSettingKey, true);
  // Absent recipient, subject and body still produce a composer, just with an empty recipient list
  // and subject.
  auto empty = VXSMailHelper::showSendMailDialogWithRecipient(std::nullopt, std::nullopt,
                                                              std::nullopt, *root, recorder);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->draft().toRecipients.empty());
  EXPECT_EQ(empty->draft().subject, "");
  // The root controller must be free again before the next composer is presented from it.
  empty->dismissViewControllerAnimated(false);
  pump();

  auto composer = VXSMailHelper::showSendMailDialogWithRecipient(
      "coach@example.com", "My run", "<p>8 km</p>", *root, recorder,
      {VXSMailAttachment::initWithData({1, 2}, "a.jpg", "image/jpeg"),
       VXSMailAttachment::initWithData({3}, "b.gpx", "application/gpx+xml")});
  ASSERT_TRUE(composer);
  const auto& draft = composer->draft();
  EXPECT_EQ(draft.toRecipients, std::vector<std::string>{"coach@example.com"});
  EXPECT_EQ(draft.subject, "My run");
  EXPECT_EQ(draft.body, "<p>8 km</p>");
  EXPECT_TRUE(draft.bodyIsHTML);
  // Attachments keep the order in which they were passed.
  ASSERT_EQ(draft.attachments.size(), 2u);
  EXPECT_EQ(draft.attachments[0].fileName, "a.jpg");
  EXPECT_EQ(draft.attachments[1].fileName, "b.gpx");
  // Checked without a pump: the composer counts as presented as soon as the helper returns.
  EXPECT_EQ(root->presentedViewController(), composer);
}

}  // namespace
}  // namespace kv::test
