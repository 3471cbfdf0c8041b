/*
 * Checks how a mail draft becomes message text and how its attachments reach the outbox. The text
 * goes through parseBack, so the tests compare decoded fields with the draft and do not depend on
 * how each was encoded. Line breaks in headers, malformed addresses and awkward file names are
 * covered too. The outbox test works on real files below the app home and checks their names,
 * modes and age.
 */
#include "platform/messageui/mail_message.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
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
  // The headers end at the first blank line. Were there none, find would give npos and the whole
  // text would be checked.
  std::string headers = text->substr(0, text->find("\n\n"));
  EXPECT_NE(headers.find("=?"), std::string::npos) << "the subject is encoded";
  // Where char is signed, a byte such as 0xC3 is negative and would pass as below 0x80, hence the
  // cast.
  for (char c : headers)
    EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "headers are ASCII";
  auto mail = parseBack(*text);
  EXPECT_EQ(mail.subject, draft.subject);
  EXPECT_EQ(mail.to, std::vector<std::string>{"runner@example.com"});
  EXPECT_EQ(mail.bodyType, "text/html");
  EXPECT_EQ(mail.body, draft.body);
  ASSERT_EQ(mail.attachments.size(), 2u);
  EXPECT_EQ(mail.attachments[0].first, "run.jpg");
  // The length is given because the third byte is zero; without it the string would end after two
  // bytes.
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
  // CR and LF each become a space, so every line break leaves two spaces and the text stays in one
  // subject.
  EXPECT_EQ(mail.subject, "Hello  Bcc: victim@example.com  X-Injected: 1");

  // One entry has to be one plain address. These hold a line break, two addresses, nothing, no at
  // sign and a group.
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

// Attachments become private files of safe names in a new folder each time; folders a day
// old are gone by the next mail.
TEST(MailMessageTest, AttachmentsGoToANewPrivateOutboxFolderEachTime) {
  MailDraft draft;
  draft.toRecipients = {"runner@example.com"};
  draft.attachments = {{Data{'a'}, "text/plain", ".hidden"},
                       {Data{'b'}, "text/plain", "dir/"},
                       {Data{'c'}, "text/plain", "line\nbreak.txt"}};
  auto first = writeAttachmentsToOutbox(draft);
  auto second = writeAttachmentsToOutbox(draft);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->size(), 3u);
  const std::filesystem::path outbox = std::filesystem::path(appHome()) / "Library" / "Outbox";
  const auto folder = std::filesystem::path((*first)[0]).parent_path();
  EXPECT_EQ(folder.parent_path(), outbox);
  EXPECT_NE(std::filesystem::path((*second)[0]).parent_path(), folder);
  std::vector<std::string> names;
  for (const auto& path : *first)
    names.push_back(std::filesystem::path(path).filename().string());
  // The leading dot is dropped, a name that ends in a slash leaves nothing and falls back to
  // "attachment", and the line break becomes a space.
  EXPECT_EQ(names, (std::vector<std::string>{"hidden", "attachment", "line break.txt"}));
  struct stat st {};
  ::stat((*first)[0].c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Setting the folder's time back 25 hours takes it past the day without waiting. The second
  // folder keeps its fresh time and must survive the same write.
  std::filesystem::last_write_time(
      folder, std::filesystem::file_time_type::clock::now() - std::chrono::hours(25));
  ASSERT_TRUE(writeAttachmentsToOutbox(draft));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(std::filesystem::exists((*second)[0]));
  // Without attachments nothing is made.
  draft.attachments.clear();
  auto none = writeAttachmentsToOutbox(draft);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace platform::messageui
