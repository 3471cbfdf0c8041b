#pragma once

// A mail as the composer sends it: an RFC 5322 message written with GMime into
// the app's outbox, then handed to the desktop's mail program.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform::messageui {

inline constexpr const char* kErrorDomain = "platform.messageui";
enum ErrorCode : std::int64_t {
  kErrorInvalidAddress = 1,  // not one plain mailbox (line breaks, several, none)
  kErrorStorage = 2,         // the outbox cannot be written
  kErrorHandOff = 3,         // the mail program did not take the message
  kErrorNotAvailable = 4,    // the composer cannot send here
};

struct MailAttachment {
  Data data;
  std::string mimeType;  // "image/jpeg"
  std::string fileName;
};

struct MailDraft {
  std::vector<std::string> toRecipients;
  std::vector<std::string> ccRecipients;
  std::vector<std::string> bccRecipients;
  std::string subject;
  std::string body;
  bool bodyIsHTML = false;
  std::vector<MailAttachment> attachments;  // in order
};

// The message as RFC 5322 text (MIME: the body, then each attachment in base64).
// Addresses must each be one mailbox without control characters; line breaks in
// the subject become spaces, so neither can add a header. dateMs: Unix ms.
Result<std::string> composeMailMessage(const MailDraft& draft, std::int64_t dateMs);

// Writes the message to "<app home>/Library/Outbox/<unique>.eml" (mode 0600, a
// new file every time) and returns its path.
Result<std::string> writeMailToOutbox(const MailDraft& draft, std::int64_t dateMs);

}  // namespace platform::messageui
