/*
 * Drives the mail and message composers from a filled form to the result their delegate hears. A
 * generated shell script plays the mail program and leaves its arguments in a file beside itself,
 * keys in the standard defaults decide what may be sent, and one recording delegate collects the
 * results of both composers. The tests let the main run loop run between sending and reading the
 * delegate. Other tests compare the rendered screens with reference images and read the
 * accessibility names of the mail form.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image_io.h"
#include "platform/messageui/mail_compose_view_controller.h"
#include "platform/messageui/message_compose_view_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_dir.h"

namespace platform::messageui {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so attachment bytes compare unchanged. A file that cannot be opened gives an
// empty string, not an error.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

::testing::AssertionResult matchesReference(const graphics::Bitmap& screen, const std::string& name) {
  return kv::test::matchesReferenceImage(kv::test::belowStatusBar(screen), "messageui/" + name);
}

// Serves both composers. Results are kept as the enums' integer values in order of arrival, so a
// result reported twice shows up as an extra element. The error is that of the latest mail result;
// a result without one empties it again.
struct RecordingDelegate : MailComposeViewControllerDelegate, MessageComposeViewControllerDelegate {
  void mailComposeControllerDidFinishWithResult(MailComposeViewController&, MailComposeResult r,
                                                const std::optional<Error>& e) override {
    mail.push_back(static_cast<int>(r));
    error = e;
  }
  void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController&,
                                                       MessageComposeResult r) override {
    message.push_back(static_cast<int>(r));
  }
  std::vector<int> mail, message;
  std::optional<Error> error;
};

class ComposerTest : public ::testing::Test {
 protected:
  // Fonts are set up once for the suite, so the text in the reference images does not depend on
  // those installed on the machine.
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  void TearDown() override {
    // The standard defaults outlive a test, so a key left behind would change what the next test
    // is allowed to send.
    auto defaults = UserDefaults::standardUserDefaults();
    for (const char* key : {MailComposeViewController::kCanSendMailSettingKey,
                            MailComposeViewController::kHandOffProgramSettingKey,
                            MessageComposeViewController::kCanSendTextSettingKey,
                            MessageComposeViewController::kCanSendAttachmentsSettingKey})
      defaults->removeObjectForKey(key);
    // Work still queued runs here, while the clock, the folder and the delegate of the fixture are
    // alive.
    RunLoop::main().runUntilIdle();
  }

  // A stand-in mail program that records its arguments and exits with status.
  std::string fakeMailProgram(int status) {
    fs::path script = dir_.path() / ("mail-" + std::to_string(status));
    // printf repeats its format for each argument, which gives one line per argument, and $0.args
    // names the file after the script: mail-3 writes mail-3.args. An argument with a line break in
    // it would read back as two. The temporary stream closes at the end of this statement, so the
    // script is complete on disk before it is run.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nexit " << status
                          << "\n";
    // The script is started as a program, so its owner needs the execute bit as well.
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
  }

  graphics::Bitmap render(std::shared_ptr<ui::ViewController> controller) {
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    // Lets work queued by showing the window finish before the screen is composed.
    RunLoop::main().runUntilIdle();
    ui::ScreenCompositor compositor;
    compositor.render();
    graphics::Bitmap out = compositor.bitmap();
    // The bitmap is taken first; hiding the window then keeps it out of whatever is drawn next.
    window->setHidden(true);
    return out;
  }

  ScopedVirtualClock clock_;
  kv::test::TempDir dir_{"kv-composer"};
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

// The starting point of the mail tests. The hand-off test repeats these texts in its expected
// arguments, so a change here has to be made there too.
std::shared_ptr<MailComposeViewController> filledMail() {
  auto mail = std::make_shared<MailComposeViewController>();
  mail->setToRecipients({"coach@example.com"});
  mail->setSubject("Mein Lauf am Sonntag");
  mail->setMessageBody("10,2 km in 48:12 \u2013 neuer Rekord!", false);
  mail->addAttachmentData(Data{1, 2, 3}, "text/csv", "splits.csv");
  return mail;
}

TEST_F(ComposerTest, TheMailComposerLooksAsDrawn) {
  auto frame = render(filledMail());
  // A frame of another width could not match the reference image, so the test stops here with the
  // plainer message.
  ASSERT_EQ(frame.width(), 750);
  EXPECT_TRUE(matchesReference(frame, "mail_composer.png"));
}

// The mail program opens a new mail with the subject, the body and the attachments as files of
// their own names, the copies in the mailto: URI; its exit decides the result.
TEST_F(ComposerTest, SendHandsSubjectBodyAndAttachmentsToTheMailProgram) {
  struct Case {
    const char* what;
    int exitStatus;
    MailComposeResult result;
  };
  // Status 0 must come back as Sent and status 3 as Failed. The status is also part of the
  // script's name, so each case reads an argument file of its own.
  const Case cases[] = {{"taken", 0, MailComposeResult::Sent},
                        {"refused", 3, MailComposeResult::Failed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string program = fakeMailProgram(c.exitStatus);
    UserDefaults::standardUserDefaults()->setObject(program,
                                                    MailComposeViewController::kHandOffProgramSettingKey);
    EXPECT_TRUE(MailComposeViewController::canSendMail());
    auto mail = filledMail();
    mail->setCcRecipients({"club@example.com"});
    mail->setBccRecipients({"me@example.com"});
    mail->addAttachmentData(Data{'j', 'p', 'g'}, "image/jpeg", "photo.jpg");
    mail->addAttachmentData(Data{'x'}, "text/csv", "../../splits.csv");
    mail->setMailComposeDelegate(delegate_);
    // Both cases share the delegate; with the first result still in the list, the wait below would
    // end at once.
    delegate_->mail.clear();
    mail->send();
    // The result depends on another process ending, so draining the loop once is not enough. The
    // wait ends at the first result or at the limit of 10, and a timeout stops the test, as there
    // may be no arguments to read.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate_->mail.empty(); }, 10));
    EXPECT_EQ(delegate_->mail, std::vector<int>{static_cast<int>(c.result)});

    std::vector<std::string> args;
    std::istringstream lines(readText(program + ".args"));
    for (std::string line; std::getline(lines, line);)
      args.push_back(line);
    // Five leading arguments, three pairs of --attach and a path, and the URI make 5 + 6 + 1 = 12.
    // The fixed indexes below rely on this count.
    ASSERT_EQ(args.size(), 12u) << readText(program + ".args");
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 5),
              (std::vector<std::string>{"--utf8", "--subject", "Mein Lauf am Sonntag", "--body",
                                        "10,2 km in 48:12 \u2013 neuer Rekord!"}));
    EXPECT_EQ(args.back(), "mailto:coach@example.com?cc=club@example.com&bcc=me@example.com");
    // One file per attachment, in order, under its own name (a second "splits.csv" numbered,
    // a path reduced to its name), in a private folder of the outbox.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"splits.csv", std::string{1, 2, 3}}, {"photo.jpg", "jpg"}, {"splits-2.csv", "x"}};
    fs::path folder;
    for (size_t i = 0; i < expected.size(); ++i) {
      // The pairs start at index 5: for i = 1 the flag is args[7] and the path args[8].
      ASSERT_EQ(args[5 + 2 * i], "--attach");
      const fs::path file = args[6 + 2 * i];
      EXPECT_EQ(file.filename(), expected[i].first);
      EXPECT_EQ(readText(file), expected[i].second);
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      // st_mode also holds the file type, which the mask removes; 0600 leaves reading and writing
      // to the owner alone.
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      folder = file.parent_path();
    }
    EXPECT_EQ(folder.parent_path(), fs::path(appHome()) / "Library" / "Outbox");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The walk starts at the outbox, one level above this mail's folder, so it would also find a
    // composed message lying beside the folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder.parent_path()))
      EXPECT_NE(entry.path().extension(), ".eml") << entry.path();
  }
}

// A bad address fails the mail before anything is written or handed over.
// A screen reader names each header field by its caption, also while the field is empty.
TEST_F(ComposerTest, TheMailFormsFieldsHaveNamesWhileEmpty) {
  auto mail = std::make_shared<MailComposeViewController>();
  auto form = mail->topViewController();
  ASSERT_TRUE(form);
  // Nothing is filled in, so a label taken from a field's content would come out empty. The cast
  // skips subviews that are not text fields, and the expected order is that of the subviews.
  std::vector<std::string> names;
  for (const auto& v : form->view()->subviews())
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(v))
      names.push_back(field->accessibilityLabel());
  EXPECT_EQ(names, (std::vector<std::string>{"To", "Cc/Bcc", "Subject"}));
}

TEST_F(ComposerTest, ABadAddressIsRefusedBeforeTheHandOff) {
  std::string program = fakeMailProgram(0);
  UserDefaults::standardUserDefaults()->setObject(
      program, MailComposeViewController::kHandOffProgramSettingKey);
  auto mail = filledMail();
  // In a mail's headers, the line break in this address would start a second line and add a Bcc
  // recipient.
  mail->setCcRecipients({"club@example.com\nBcc: all@example.com"});
  mail->setMailComposeDelegate(delegate_);
  mail->send();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate_->mail.empty(); }, 10));
  EXPECT_EQ(delegate_->mail, std::vector<int>{static_cast<int>(MailComposeResult::Failed)});
  ASSERT_TRUE(delegate_->error);
  EXPECT_EQ(delegate_->error->code, kErrorInvalidAddress);
  // The script writes this file when it runs, so its absence shows that the program was not
  // started.
  EXPECT_FALSE(fs::exists(program + ".args"));
}

TEST_F(ComposerTest, CancelAndUnavailableMail) {
  UserDefaults::standardUserDefaults()->setObject(false,
                                                  MailComposeViewController::kCanSendMailSettingKey);
  EXPECT_FALSE(MailComposeViewController::canSendMail());
  auto mail = filledMail();
  mail->setMailComposeDelegate(delegate_);
  mail->send();
  RunLoop::main().runUntilIdle();
  // Sending while mail is switched off must still report a result, together with the error checked
  // below.
  EXPECT_EQ(delegate_->mail, std::vector<int>{3});
  ASSERT_TRUE(delegate_->error);
  EXPECT_EQ(delegate_->error->code, kErrorNotAvailable);

  auto other = filledMail();
  other->setMailComposeDelegate(delegate_);
  other->cancel();
  // The second call must add nothing: the list grows from {3} to {3, 0}, not to {3, 0, 0}.
  other->cancel();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate_->mail, (std::vector<int>{3, 0})) << "one result per composer";
}

TEST_F(ComposerTest, TheMessageComposerSendsOnlyWhereAllowed) {
  // Neither key is set at this point, so both answers must be no without a setting.
  EXPECT_FALSE(MessageComposeViewController::canSendText());
  EXPECT_FALSE(MessageComposeViewController::canSendAttachments());
  auto refused = std::make_shared<MessageComposeViewController>();
  refused->setMessageComposeDelegate(delegate_);
  // A refused attachment is told by the return value; the delegate hears only about the sending.
  EXPECT_FALSE(refused->addAttachmentData(Data{1}, "public.jpeg", "a.jpg"));
  refused->send();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate_->message, std::vector<int>{2});

  // Only the text key is switched on, and a new composer is made after it. The same delegate is
  // used, so its list keeps the refused attempt in front: {2}, then {2, 1}.
  UserDefaults::standardUserDefaults()->setObject(true,
                                                  MessageComposeViewController::kCanSendTextSettingKey);
  auto allowed = std::make_shared<MessageComposeViewController>();
  allowed->setMessageComposeDelegate(delegate_);
  allowed->setRecipients({"+49 170 1234567"});
  allowed->setBody("Komm mit laufen!");
  allowed->send();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate_->message, (std::vector<int>{2, 1}));
  auto outbox = fs::path(appHome()) / "Library" / "Outbox";
  bool found = false;
  // The test does not rely on a file name, so it searches the content of the entries directly in
  // the outbox until one holds the body.
  for (const auto& e : fs::directory_iterator(outbox))
    found = found || readText(e.path()).find("Komm mit laufen!") != std::string::npos;
  EXPECT_TRUE(found);
}

TEST_F(ComposerTest, TheMessageComposerLooksAsDrawn) {
  // This composer is only drawn and not sent, so no key is set for it.
  auto message = std::make_shared<MessageComposeViewController>();
  message->setRecipients({"+49 170 1234567"});
  message->setBody("Komm mit laufen!");
  EXPECT_TRUE(matchesReference(render(message), "message_composer.png"));
}

}  // namespace
}  // namespace platform::messageui
