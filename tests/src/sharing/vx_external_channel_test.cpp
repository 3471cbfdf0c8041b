/*
 * Checks how a text and its pictures leave the app through WhatsApp, Mail and Message, and what
 * the share delegate hears about it. Each test switches the channels on through settings and a URL
 * handler, shares, and then looks at the opened links or at the composer presented on the root
 * controller. Composers open and close in virtual time, so the clock has to be pumped before a
 * composer is used and again before its result is read. The later tests cover a mail that could
 * not be handed over: its text is copied or it is saved as a file, under a name that stays in the
 * chosen folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/window.h"
#include "src/sharing/core/vx_external_social_media_channel.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/core/vx_unsent_mail.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/src/sharing/fake_share_screen.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_time_pump.h"

namespace kv::test {
namespace {

namespace mui = platform::messageui;

// Puts a window, a style sheet, a share handler and a recording delegate in place of the shared
// ones. They are process-wide, so the teardown has to undo each of them or the next test would
// start with this one's state.
class ExternalChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VXStyleSheet::setGlobalStyleSheet(sheet);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    handler->setDelegate(delegate);
    VXShareHandler::setSharedInstance(handler);
    // Tests start with all three channels off and switch on just what they need; attachment
    // support stays on by default.
    setAvailable(false, false, false);
  }
  void TearDown() override {
    // A composer left open by a failed test is closed here, so it does not stay on the root
    // controller.
    if (auto presented = root->presentedViewController())
      root->dismissViewControllerAnimated(false);
    // Lets a dismissal that is still running finish before the window and the handler are taken
    // away.
    pumpVirtualTime(clock, 1);
    auto app = platform::Application::sharedApplication();
    app->unregisterURLHandler("whatsapp");
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Removing the keys differs from storing false: later tests find the settings unset, as they
    // were before.
    for (const char* key : {mui::MailComposeViewController::kCanSendMailSettingKey,
                            mui::MessageComposeViewController::kCanSendTextSettingKey,
                            mui::MessageComposeViewController::kCanSendAttachmentsSettingKey})
      defaults->removeObjectForKey(key);
    // Sharing by message recolours the bars through this appearance, which is shared by the whole
    // process.
    platform::ui::NavigationBar::appearanceProxies().reset();
    window->setHidden(true);
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    VXShareHandler::setSharedInstance(nullptr);
    VXStyleSheet::setGlobalStyleSheet(nullptr);
  }
  void setAvailable(bool whatsApp, bool mail, bool message, bool attachments = true) {
    auto app = platform::Application::sharedApplication();
    if (whatsApp)
      app->registerURLHandler("whatsapp", [this](const std::string& url) {
        opened.push_back(url);
        return true;
      });
    else
      app->unregisterURLHandler("whatsapp");
    // Mail and message are switched by settings, whereas WhatsApp counts as available when a
    // handler for its URL scheme is registered.
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(mail, mui::MailComposeViewController::kCanSendMailSettingKey);
    defaults->setObject(message, mui::MessageComposeViewController::kCanSendTextSettingKey);
    defaults->setObject(attachments,
                        mui::MessageComposeViewController::kCanSendAttachmentsSettingKey);
  }
  std::vector<std::string> outcomes() {
    // Waits for the first outcome for at most 5 seconds. If none comes the list is empty, and the
    // comparison in the test fails.
    platform::RunLoop::main().runUntil([&] { return delegate->outcomeCount() > 0; }, 5);
    // Takes the outcomes out, so a later check sees only what was reported since.
    return delegate->takeOutcomes();
  }
  static std::shared_ptr<platform::graphics::Image> image() {
    return platform::graphics::Image::withBitmap(platform::graphics::Bitmap(3, 3, 0xff00ff00));
  }

  // Declared first, so virtual time is already in force when the window and controllers below are
  // built, and ends only after they are gone.
  platform::ScopedVirtualClock clock;
  std::shared_ptr<VXKestravonStyleSheet> sheet = std::make_shared<VXKestravonStyleSheet>();
  std::shared_ptr<platform::ui::Window> window =
      std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 320, 568));
  std::shared_ptr<platform::ui::ViewController> root =
      std::make_shared<platform::ui::ViewController>();
  std::shared_ptr<VXShareHandler> handler = std::make_shared<VXShareHandler>();
  std::shared_ptr<RecordingShareDelegate> delegate = std::make_shared<RecordingShareDelegate>();
  // The links handed to the registered handler, in the order they were opened.
  std::vector<std::string> opened;
};

TEST_F(ExternalChannelTest, TheWhatsAppTextIsPercentEncodedPlusAndEqualsToo) {
  struct Case {
    const char* text;
    const char* encoded;
  };
  // An unescaped "&" or "#" would end the text early, and "+" may be read as a space, so they are
  // encoded while "/", "@" and ":" stay. Other characters are encoded byte by byte in UTF-8: "ä"
  // gives the two bytes C3 A4 and "€" the three bytes E2 82 AC.
  const Case cases[] = {
      {"Ran 8 km & more?", "Ran%208%20km%20%26%20more%3F"},
      {"a+b=c", "a%2Bb%3Dc"},
      {"x/y@z:1", "x/y@z:1"},
      {"Läufer 5 €", "L%C3%A4ufer%205%20%E2%82%AC"},
      {"line\nbreak#", "line%0Abreak%23"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXExternalSocialMediaChannel::whatsAppEncoded(c.text), c.encoded) << c.text;
}

TEST_F(ExternalChannelTest, DefaultChannelsAreTheAvailableOnesInTypeOrder) {
  // The setup switched everything off, so an empty list is the right answer here, not an error.
  EXPECT_TRUE(VXExternalSocialMediaChannel::defaultChannels().empty());
  setAvailable(false, false, true);
  auto only = VXExternalSocialMediaChannel::defaultChannels();
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0]->type(), VXExternalSocialMediaChannelTypeMessage);
  setAvailable(true, true, true);
  auto all = VXExternalSocialMediaChannel::defaultChannels();
  // The order is WhatsApp, Mail, Message, which are the types 0, 1 and 2.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->title(), "WhatsApp");
  EXPECT_EQ(all[1]->title(), "Mail");
  EXPECT_TRUE(all[2]->icon());
  // 3 is one past the last type; an unknown type counts as not available.
  EXPECT_FALSE(VXExternalSocialMediaChannel::isChannelAvailableForType(3));
  // Availability is asked at every use.
  setAvailable(false, true, true);
  // This channel was made while WhatsApp was on, so the answer shows that a channel does not keep
  // the availability from its creation.
  EXPECT_FALSE(all[0]->isAvailable());
}

TEST_F(ExternalChannelTest, WhatsAppOpensTheEncodedTextAndReportsIt) {
  std::vector<std::string> heard;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVXExternalSocialMediaChannelShareViaWhatsApp, nullptr,
      [&](const platform::Notification& n) { heard.push_back(n.name); });
  setAvailable(true, false, false);
  VXExternalSocialMediaChannel channel("WhatsApp", nullptr,
                                       VXExternalSocialMediaChannelTypeWhatsApp);
  auto shared = std::make_shared<VXExternalSocialMediaChannel>("WhatsApp", nullptr, 0);
  shared->shareWithMessage("8 km & done?", {image()});
  // The link carries only the text; the picture passed along leaves no trace in it.
  EXPECT_EQ(opened, std::vector<std::string>{"whatsapp://send?text=8%20km%20%26%20done%3F"});
  EXPECT_EQ(heard.size(), 1u);
  // Reading the outcomes also empties the recorder, which the count of 0 at the end of the test
  // relies on.
  EXPECT_EQ(outcomes(), std::vector<std::string>{"whatsapp yes -"});
  setAvailable(false, false, false);
  shared->shareWithMessage("again", {});
  // Gives a late report the chance to arrive, or the check for no report could pass too early.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(opened.size(), 1u) << "not available: nothing, no report";
  EXPECT_EQ(delegate->outcomeCount(), 0u);
}

TEST_F(ExternalChannelTest, MailCarriesTheTitleTextAndNumberedPictures) {
  setAvailable(false, true, false);
  // The title is read when the mail is built and becomes its subject.
  handler->appTitle = "Kestravon PRO";
  auto mail = std::make_shared<VXExternalSocialMediaChannel>("Mail", nullptr, 1);
  mail->shareWithMessage("Ran 8 km", {image(), image()});
  auto composer =
      std::dynamic_pointer_cast<mui::MailComposeViewController>(root->presentedViewController());
  ASSERT_TRUE(composer);
  EXPECT_TRUE(mail->isComposerOpen());
  EXPECT_EQ(composer->draft().subject, "Kestravon PRO");
  EXPECT_EQ(composer->draft().body, "Ran 8 km");
  EXPECT_FALSE(composer->draft().bodyIsHTML);
  ASSERT_EQ(composer->draft().attachments.size(), 2u);
  // Numbers start at 1 and the names carry no extension; for a mail the type is given as a MIME
  // type.
  EXPECT_EQ(composer->draft().attachments[0].fileName, "kestravon_picture1");
  EXPECT_EQ(composer->draft().attachments[1].fileName, "kestravon_picture2");
  EXPECT_EQ(composer->draft().attachments[1].mimeType, "image/png");
  // The composer has to be fully presented before the second share, so that share meets an open
  // composer and not one still sliding in.
  pumpVirtualTime(clock, 1);
  mail->shareWithMessage("twice", {});
  EXPECT_EQ(root->presentedViewController(), composer) << "the open composer ignores a second tap";
  // Cancelling closes the composer in virtual time. Only after that may the channel be used again,
  // and the outcome says "no".
  composer->cancel();
  pumpVirtualTime(clock, 1);
  EXPECT_FALSE(mail->isComposerOpen());
  EXPECT_EQ(outcomes(), std::vector<std::string>{"mail no -"});
}

TEST_F(ExternalChannelTest, MessageAttachesPngFilesAndRestoresTheBars) {
  setAvailable(false, false, true);
  auto before = platform::ui::NavigationBar::appearance().barTintColor;
  auto message = std::make_shared<VXExternalSocialMediaChannel>("Message", nullptr, 2);
  message->shareWithMessage("Ran", {image(), image()});
  auto composer =
      std::dynamic_pointer_cast<mui::MessageComposeViewController>(root->presentedViewController());
  ASSERT_TRUE(composer);
  // The bars are white only while the message composer is up; the check after sending expects the
  // style sheet's tint again.
  EXPECT_EQ(platform::ui::NavigationBar::appearance().barTintColor, sheet->colorWhite());
  ASSERT_EQ(composer->attachments().size(), 2u);
  // Unlike in a mail, the file name carries ".png" and the type is the identifier "public.png",
  // not a MIME type.
  EXPECT_EQ(composer->attachments()[0].fileName, "kestravon_picture1.png");
  EXPECT_EQ(composer->attachments()[0].mimeType, "public.png");
  // Sending waits until the composer has finished opening, and the next pump lets it close.
  pumpVirtualTime(clock, 1);
  composer->send();
  pumpVirtualTime(clock, 1);
  EXPECT_EQ(platform::ui::NavigationBar::appearance().barTintColor, sheet->tintColor());
  // Makes sure the check above means something: if tint and white were the same colour, it would
  // pass with the bars unchanged.
  EXPECT_NE(platform::ui::NavigationBar::appearance().barTintColor, sheet->colorWhite());
  (void)before;
  EXPECT_EQ(outcomes(), std::vector<std::string>{"message yes -"});

  // Without attachment support the text goes alone.
  setAvailable(false, false, true, false);
  message->shareWithMessage("Ran", {image()});
  auto plain =
      std::dynamic_pointer_cast<mui::MessageComposeViewController>(root->presentedViewController());
  // This also shows that the channel is free again after the first composer closed, as a composer
  // still open would have swallowed the share.
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->attachments().empty());
  plain->cancel();
  pumpVirtualTime(clock, 1);
}

TEST_F(ExternalChannelTest, TheChannelTextComesFromFreshPostContent) {
  // Built by the handler from the user's message and the "gplus" part.
  setAvailable(true, false, false);
  // The canned controller needs a parameter to be built, so the parameter starts with the base
  // class and gets its real class afterwards.
  auto p = VXShareParameter::initWithControllerClass(VXShareControllerBase::controllerClass());
  struct Canned : VXShareControllerBase {
    using VXShareControllerBase::VXShareControllerBase;
    // Parsed anew at every request, so changing it between two shares changes what the next share
    // sends.
    std::string json;
    // Answers before it returns, so each share below is complete without a turn of the run loop.
    // The JSON has to be valid, as the parsed value is used unchecked.
    void requestPostContentWithSuccessBlock(SuccessBlock success, ErrorBlock) override {
      auto parsed = platform::JSONSerialization::JSONObjectWithData(json);
      success(std::make_shared<VXNSocialMediaPostContentSuccessResponse>(200, *parsed));
    }
  };
  auto canned = std::make_shared<Canned>(p);
  // Weak: the controller holds the parameter that holds its class.
  p->controllerClass = VXShareControllerClass{
      "Canned", [weak = std::weak_ptr<Canned>(canned)](const auto&) { return weak.lock(); }};
  // The factory is static, so it stays for later tests unless it is reset at the end of this one.
  VXShareHandler::setShareScreenFactory([](const auto& c, const auto& channels) {
    return std::make_shared<FakeShareScreen>(c, channels);
  });
  // This hands the parameter to the handler. The shares below pass just a channel and a text, so
  // they depend on it.
  handler->createShareViewControllerWithParameter(p, {});
  auto whatsApp = std::make_shared<VXExternalSocialMediaChannel>("WhatsApp", nullptr, 0);
  // Message and address are joined by an empty line, which shows up as "%0A%0A" in the link.
  canned->json = R"({"gplus": {"message": "8 km", "url": "https://k.com/s/1"}})";
  handler->shareToExternalChannel(whatsApp, "");
  // The user's own words go in front: "Yes!", an empty line, "8 km", an empty line, then the
  // address. "!" needs no encoding.
  p->userMessage = "Yes!";
  handler->shareToExternalChannel(whatsApp, "");
  canned->json = R"({"twitter": {"message": "x"}})";
  handler->shareToExternalChannel(whatsApp, "");
  // Three shares but two links, in the order of the shares.
  EXPECT_EQ(opened, (std::vector<std::string>{
                        "whatsapp://send?text=8%20km%0A%0Ahttps://k.com/s/1",
                        "whatsapp://send?text=Yes!%0A%0A8%20km%0A%0Ahttps://k.com/s/1"}))
      << "no Google+ part: nothing opened";
  VXShareHandler::setShareScreenFactory(nullptr);
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// The mail program is missing or does not take the mail: the user is told, and the mail as
// composed stays theirs: its text can be copied, or the whole mail saved as an .eml file.
TEST_F(ExternalChannelTest, AMailTheMailProgramDidNotTakeIsToldAndKept) {
  TempDir dir;
  const auto failing = dir.path() / "xdg-email";
  {
    // The inner block closes the file before the script is run; until then its text may still sit
    // in the buffer, and Linux refuses to run a file that is open for writing.
    std::ofstream script(failing);
    script << "#!/bin/sh\nexit 3\n";
  }
  // A new file is not executable, and without this the case would test a program that cannot
  // start, not one that starts and fails.
  std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
  // Only named here and not created: saving has to create the folder, or listing it below would
  // throw.
  const auto documents = dir.path() / "Documents";
  std::filesystem::create_directories(dir.path() / "config");
  {
    // Desktop programs on Linux look up the user's documents folder in this file, so the saved
    // mail lands in the temporary folder and not in the real one.
    std::ofstream dirs(dir.path() / "config" / "user-dirs.dirs");
    dirs << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
  }
  ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "config").c_str());

  struct Case {
    const char* what;
    std::string program;
    const char* choice;
  };
  // The first program starts and exits with 3, the second does not exist, folder included. Only
  // the second case saves a file, which is why the folder holds exactly one file at the end.
  const Case cases[] = {
      {"the mail program fails", failing.string(), "Copy Text"},
      {"no mail program", (dir.path() / "missing" / "xdg-email").string(), "Save as File"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setAvailable(false, true, false);
    // Names the program the composer hands the mail to, so the system's own mail program is never
    // started.
    platform::UserDefaults::standardUserDefaults()->setObject(
        c.program, mui::MailComposeViewController::kHandOffProgramSettingKey);
    handler->appTitle = "Kestravon PRO";
    auto mail = std::make_shared<VXExternalSocialMediaChannel>("Mail", nullptr, 1);
    mail->shareWithMessage("Ran 8 km", {image()});
    auto composer =
        std::dynamic_pointer_cast<mui::MailComposeViewController>(root->presentedViewController());
    ASSERT_TRUE(composer);
    pumpVirtualTime(clock, 1);
    composer->send();
    // The mail program answers in real time, the composer closes in virtual time.
    auto alertShown = [] { return !platform::ui::Dialog::visibleDialogs().empty(); };
    // Each round waits up to 0.05 seconds for the program and then moves virtual time by 0.1. With
    // 200 rounds that is about 10 seconds of waiting and 20 virtual seconds. Moving just one of
    // the two clocks could wait forever for the other.
    for (int i = 0; i < 200 && !alertShown(); ++i) {
      platform::RunLoop::main().runUntil(alertShown, 0.05);
      pumpVirtualTime(clock, 0.1);
    }
    ASSERT_TRUE(alertShown());
    // The alert may appear while the composer is still closing, so that gets time to end before
    // the check.
    pumpVirtualTime(clock, 1);
    EXPECT_FALSE(root->presentedViewController()) << "the composer closed";
    // The outcome says "no" although the user tapped send: what counts is whether the mail was
    // handed over.
    EXPECT_EQ(outcomes(), std::vector<std::string>{"mail no -"});
    auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(
        platform::ui::Dialog::visibleDialogs().back());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Mail Not Sent");
    // The button is found by its title, so the test does not depend on the order of the buttons;
    // -1 means the choice was not offered.
    int index = -1;
    for (int i = 0; i < alert->numberOfButtons(); ++i)
      if (alert->buttonTitleAtIndex(i) == c.choice)
        index = i;
    ASSERT_GE(index, 0) << c.choice;
    alert->tapButtonAtIndex(index);
    // Lets the first alert close and the next one open, so the last visible dialog is the new one.
    pumpVirtualTime(clock, 1);
    if (std::string(c.choice) == "Copy Text") {
      // Only the body is copied, without the subject or the picture.
      EXPECT_EQ(platform::ui::Pasteboard::generalPasteboard().string(), "Ran 8 km");
      continue;
    }
    // Saved: told where, as a file only the user reads, with the text and the picture.
    auto saved = std::dynamic_pointer_cast<platform::ui::AlertView>(
        platform::ui::Dialog::visibleDialogs().back());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title(), "Mail Saved");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(documents))
      files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".eml");
    // The alert has to name the full path, since the user has no other hint where the mail went.
    EXPECT_NE(saved->message().find(files[0].string()), std::string::npos) << saved->message();
    // The mask drops bits such as set-user-id and leaves the nine access bits, which must be read
    // and write for the owner and nothing else.
    EXPECT_EQ(std::filesystem::status(files[0]).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ifstream in(files[0]);
    // The empty braces stand for a default iterator, which marks the end of the stream, so the
    // whole file is read.
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // The text is found as it was typed, so the body must be stored in readable form and not
    // encoded as a block.
    EXPECT_NE(content.find("Ran 8 km"), std::string::npos);
    EXPECT_NE(content.find("Subject: Kestravon PRO"), std::string::npos);
    EXPECT_NE(content.find("kestravon_picture1"), std::string::npos);
    saved->tapButtonAtIndex(saved->cancelButtonIndex());
  }
  // The teardown does not know this key, so it is removed here.
  platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
      mui::MailComposeViewController::kHandOffProgramSettingKey);
}

// Save as File never leaves the folder, whatever the subject, and never overwrites a mail
// saved before.
TEST(UnsentMailTest, SavedFilesStayInTheFolderAndGetTheirOwnNames) {
  TempDir dir;
  platform::messageui::MailDraft draft;
  // Two tricks in one subject: "../" tries to climb out of the folder if the subject becomes the
  // file name, and the line break tries to start a second header.
  draft.subject = "../../evil\nBcc: someone@example.com";
  draft.body = "text";
  auto first = VXUnsentMail::saveAsFile(draft, dir.path());
  // The same draft again asks for the same name, so the second file can only exist beside the
  // first if the name is changed.
  auto second = VXUnsentMail::saveAsFile(draft, dir.path());
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  // Comparing the parent folder catches both a climb upwards and a file put into a subfolder.
  for (const auto& path : {*first, *second})
    EXPECT_EQ(path.parent_path(), dir.path()) << path;
  std::ifstream in(*first);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  // The word itself may remain within the subject line; it must just not begin a line, because
  // there it would count as a header.
  EXPECT_EQ(content.find("\nBcc:"), std::string::npos) << "the subject adds no header";
}

}  // namespace
}  // namespace kv::test
