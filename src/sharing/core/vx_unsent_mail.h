#pragma once

#include <filesystem>

#include "platform/foundation/error.h"
#include "platform/messageui/mail_message.h"

// A mail the desktop's mail program did not take. The user is told, and what they composed is
// kept for them: its text can go to the clipboard, or the whole mail (with its pictures) into
// an .eml file in the documents folder, which mail programs open. Main thread.
class VXUnsentMail {
 public:
  // The alert: "Copy Text", "Save as File" and "OK".
  static void tell(const platform::messageui::MailDraft& draft);
  // Writes the mail into the folder (made when missing) as "<subject> <date>.eml", a number
  // added when the name is taken; the file is the user's only (mode 0600). Its path.
  static platform::Result<std::filesystem::path> saveAsFile(
      const platform::messageui::MailDraft& draft,
      const std::filesystem::path& folder);
  // Where Save as File writes: the desktop's documents folder.
  static std::filesystem::path saveFolder();
};
