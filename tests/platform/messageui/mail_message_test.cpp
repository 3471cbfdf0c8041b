#include "platform/messageui/mail_message.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/app_home.h"
#include "tests/platform/messageui/mail_reader.h"

namespace platform::messageui {
namespace {

TEST(MailMessageTest, TheMessageReadsBackWithItsEncodedSubjectAndAttachmentsInOrder) {
  MailDraft draft;
  draft.toRecipients = {"runner@example.com"};
  draft.subject = "Mein Lauf: 10 km in 48:12 \u2013 \U0001F3C3";
  draft.body = "<p>Sch\u00f6n war's</p>";
  draft.bodyIsHTML = true;
  draft.attachments = {{Data{0xff, 0xd8, 0x00, 0xff, 0xd9}, "image/jpeg", "run.jpg"},
                       {Data{'a', ',', 'b', '\n'}, "text/csv", "../../splits.csv"}};
  auto text = composeMailMessage(draft, 1700000000000);
  ASSERT_TRUE(text) << text.error().localizedDescription();
  std::string headers = text->substr(0, text->find("\n\n"));
  EXPECT_NE(headers.find("=?"), std::string::npos) << "the subject is encoded";
  for (char c : headers)
    EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "headers are ASCII";
  auto mail = parseBack(*text);
  EXPECT_EQ(mail.subject, draft.subject);
  EXPECT_EQ(mail.to, std::vector<std::string>{"runner@example.com"});
  EXPECT_EQ(mail.bodyType, "text/html");
  EXPECT_EQ(mail.body, draft.body);
  ASSERT_EQ(mail.attachments.size(), 2u);
  EXPECT_EQ(mail.attachments[0].first, "run.jpg");
  EXPECT_EQ(mail.attachments[0].second, std::string("\xff\xd8\x00\xff\xd9", 5));
  EXPECT_EQ(mail.attachments[1].first, "splits.csv") << "a name, never a path";
}

TEST(MailMessageTest, LineBreaksCannotAddAHeader) {
  MailDraft draft;
  draft.toRecipients = {"runner@example.com"};
  draft.subject = "Hello\r\nBcc: victim@example.com\r\nX-Injected: 1";
  auto text = composeMailMessage(draft, 1700000000000);
  ASSERT_TRUE(text);
  auto mail = parseBack(*text);
  for (const auto& name : mail.headerNames) {
    EXPECT_NE(name, "Bcc");
    EXPECT_NE(name, "X-Injected");
  }
  EXPECT_EQ(mail.subject, "Hello  Bcc: victim@example.com  X-Injected: 1");

  const std::string badAddresses[] = {"runner@example.com\r\nBcc: victim@example.com",
                                      "a@example.com, b@example.com", "", "no-at-sign",
                                      "Group: a@example.com;"};
  for (const auto& address : badAddresses) {
    MailDraft bad;
    bad.toRecipients = {address};
    auto refused = composeMailMessage(bad, 0);
    ASSERT_FALSE(refused) << address;
    EXPECT_EQ(refused.error().code, kErrorInvalidAddress);
  }
}

TEST(MailMessageTest, TheOutboxGetsANewPrivateFileEachTime) {
  MailDraft draft;
  draft.toRecipients = {"runner@example.com"};
  draft.body = "plain";
  auto first = writeMailToOutbox(draft, 1700000000000);
  auto second = writeMailToOutbox(draft, 1700000000000);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(std::filesystem::path(*first).parent_path(),
            std::filesystem::path(appHome()) / "Library" / "Outbox");
  struct stat st {};
  ::stat(first->c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(*first);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(parseBack(s.str()).bodyType, "text/plain");
}

}  // namespace
}  // namespace platform::messageui
