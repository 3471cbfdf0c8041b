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

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

::testing::AssertionResult matchesReference(const graphics::Bitmap& screen, const std::string& name) {
  return kv::test::matchesReferenceImage(kv::test::belowStatusBar(screen), "messageui/" + name);
}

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
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  void TearDown() override {
    auto defaults = UserDefaults::standardUserDefaults();
    for (const char* key : {MailComposeViewController::kCanSendMailSettingKey,
                            MailComposeViewController::kHandOffProgramSettingKey,
                            MessageComposeViewController::kCanSendTextSettingKey,
                            MessageComposeViewController::kCanSendAttachmentsSettingKey})
      defaults->removeObjectForKey(key);
    RunLoop::main().runUntilIdle();
  }

  // A stand-in mail program that records its arguments and exits with status.
  std::string fakeMailProgram(int status) {
    fs::path script = dir_.path() / ("mail-" + std::to_string(status));
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nexit " << status
                          << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
  }

  graphics::Bitmap render(std::shared_ptr<ui::ViewController> controller) {
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    RunLoop::main().runUntilIdle();
    ui::ScreenCompositor compositor;
    compositor.render();
    graphics::Bitmap out = compositor.bitmap();
    window->setHidden(true);
    return out;
  }

  ScopedVirtualClock clock_;
  kv::test::TempDir dir_{"kv-composer"};
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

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
  ASSERT_EQ(frame.width(), 750);
  EXPECT_TRUE(matchesReference(frame, "mail_composer.png"));
}

TEST_F(ComposerTest, SendWritesTheOutboxAndHandsTheFileOver) {
  struct Case {
    const char* what;
    int exitStatus;
    MailComposeResult result;
  };
  const Case cases[] = {{"taken", 0, MailComposeResult::Sent},
                        {"refused", 3, MailComposeResult::Failed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string program = fakeMailProgram(c.exitStatus);
    UserDefaults::standardUserDefaults()->setObject(program,
                                                    MailComposeViewController::kHandOffProgramSettingKey);
    EXPECT_TRUE(MailComposeViewController::canSendMail());
    auto mail = filledMail();
    mail->setMailComposeDelegate(delegate_);
    delegate_->mail.clear();
    mail->send();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate_->mail.empty(); }, 10));
    EXPECT_EQ(delegate_->mail, std::vector<int>{static_cast<int>(c.result)});
    std::string args = readText(program + ".args");
    EXPECT_NE(args.find("--subject\nMein Lauf am Sonntag\n--attach\n"), std::string::npos) << args;
    EXPECT_NE(args.find("mailto:coach@example.com"), std::string::npos);
    std::string eml = args.substr(args.find("--attach\n") + 9);
    eml = eml.substr(0, eml.find('\n'));
    EXPECT_EQ(fs::path(eml).parent_path(), fs::path(appHome()) / "Library" / "Outbox");
    EXPECT_NE(readText(eml).find("splits.csv"), std::string::npos);
  }
}

TEST_F(ComposerTest, CancelAndUnavailableMail) {
  UserDefaults::standardUserDefaults()->setObject(false,
                                                  MailComposeViewController::kCanSendMailSettingKey);
  EXPECT_FALSE(MailComposeViewController::canSendMail());
  auto mail = filledMail();
  mail->setMailComposeDelegate(delegate_);
  mail->send();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate_->mail, std::vector<int>{3});
  ASSERT_TRUE(delegate_->error);
  EXPECT_EQ(delegate_->error->code, kErrorNotAvailable);

  auto other = filledMail();
  other->setMailComposeDelegate(delegate_);
  other->cancel();
  other->cancel();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate_->mail, (std::vector<int>{3, 0})) << "one result per composer";
}

TEST_F(ComposerTest, TheMessageComposerSendsOnlyWhereAllowed) {
  EXPECT_FALSE(MessageComposeViewController::canSendText());
  EXPECT_FALSE(MessageComposeViewController::canSendAttachments());
  auto refused = std::make_shared<MessageComposeViewController>();
  refused->setMessageComposeDelegate(delegate_);
  EXPECT_FALSE(refused->addAttachmentData(Data{1}, "public.jpeg", "a.jpg"));
  refused->send();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate_->message, std::vector<int>{2});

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
  for (const auto& e : fs::directory_iterator(outbox))
    found = found || readText(e.path()).find("Komm mit laufen!") != std::string::npos;
  EXPECT_TRUE(found);
}

TEST_F(ComposerTest, TheMessageComposerLooksAsDrawn) {
  auto message = std::make_shared<MessageComposeViewController>();
  message->setRecipients({"+49 170 1234567"});
  message->setBody("Komm mit laufen!");
  EXPECT_TRUE(matchesReference(render(message), "message_composer.png"));
}

}  // namespace
}  // namespace platform::messageui
