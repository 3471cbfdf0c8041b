#pragma once

// A mail as the composer hands it over: the desktop's mail program gets the subject, the body
// and one file per attachment, written into the app's outbox. The same mail as an RFC 5322
// message (GMime) for a program that takes whole messages.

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

// A text for a header: valid UTF-8, line breaks and tabs as spaces (so it cannot add a header).
std::string mailHeaderLine(const std::string& s);

// Each address of the draft must be one plain mailbox without control characters.
Status checkMailAddresses(const MailDraft& draft);

// Writes each attachment as a file under its own name (its last path component, made safe;
// a name given twice gets a number) into a new folder "<app home>/Library/Outbox/<unique>/"
// (mode 0700, files 0600) and returns the paths in order. Folders older than a day go first:
// the mail program has read them by then.
Result<std::vector<std::string>> writeAttachmentsToOutbox(const MailDraft& draft);

}  // namespace platform::messageui
