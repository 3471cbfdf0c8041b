/*
 * Gives the user a way to keep a mail that the mail program did not take: an alert offers to copy
 * its text or save it as a file. Saving goes from tell to saveAsFile, which composes the message,
 * makes the folder and tries file names until one is free; a second alert then shows the path or
 * the error. Errors of the file steps carry the errno value as their code, which saveAsFile needs
 * to tell a taken name from other failures.
 */
#include "src/sharing/core/vx_unsent_mail.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/foundation/clock.h"
#include "platform/foundation/user_folders.h"
#include "platform/ui/pasteboard.h"
#include "src/sharing/social/vxs_text.h"
#include "src/uikit/alert/vx_choice_alert.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUnsentMailErrorDomain = "com.kestravon.sharing.mail";

platform::Error fileError(int code, const std::string& what) {
  return platform::Error(kUnsentMailErrorDomain, code, what + ": " + std::strerror(code));
}

// A file name from the subject: no path separators, no control characters, not too long.
std::string unsentMailFileStem(const std::string& subject, double now) {
  std::string stem;
  // The bytes are read as unsigned; as negative chars, those of UTF-8 letters would fall below
  // 0x20 and turn into spaces.
  for (unsigned char c : subject)
    stem += (c < 0x20 || c == 0x7f || c == '/' || c == '\\') ? ' ' : static_cast<char>(c);
  // A leading dot would make a hidden file. The subject "../a" has become ".. a" by now and ends
  // as "a".
  while (!stem.empty() && (stem.front() == ' ' || stem.front() == '.'))
    stem.erase(stem.begin());
  if (stem.size() > 60)
    stem.resize(60);
  if (stem.empty())
    stem = "Mail";
  std::time_t seconds = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H-%M", &local);
  return stem + " " + date;
}

platform::Status writeNewPrivateFile(const fs::path& path, const std::string& content) {
  // O_EXCL makes the call fail with EEXIST when the name is taken, so an existing file is never
  // overwritten; 0600 lets the owner alone read the mail.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return fileError(errno, "cannot create " + path.string());
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      // close and unlink can change errno, so the cause is kept first.
      const int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return fileError(error, "cannot write " + path.string());
    }
    written += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0)
    return fileError(errno, "cannot write " + path.string());
  return {};
}

}  // namespace

fs::path VXUnsentMail::saveFolder() {
  return platform::xdgUserFolder("DOCUMENTS", "Documents");
}

platform::Result<fs::path> VXUnsentMail::saveAsFile(const platform::messageui::MailDraft& draft,
                                                    const fs::path& folder) {
  const double now = platform::Clock::current().now();
  // Composing comes first, so a draft that can't be composed leaves no folder behind.
  auto message =
      platform::messageui::composeMailMessage(draft, static_cast<std::int64_t>(now * 1000));
  if (!message)
    return message.error();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec)
    return fileError(ec.value(), "cannot make the folder " + folder.string());
  const std::string stem = unsentMailFileStem(draft.subject, now);
  // The date in the name goes down to the minute, so saving twice within one minute meets a taken
  // name. The second file then gets " (2)", and so on up to " (99)"; an error other than EEXIST
  // ends the search at once.
  for (int number = 1; number < 100; ++number) {
    fs::path path =
        folder / (stem + (number == 1 ? "" : " (" + std::to_string(number) + ")") + ".eml");
    auto written = writeNewPrivateFile(path, *message);
    if (written)
      return path;
    if (written.error().code != EEXIST)
      return written.error();
  }
  return fileError(EEXIST, "no free file name in " + folder.string());
}

void VXUnsentMail::tell(const platform::messageui::MailDraft& draft) {
  // The draft is captured by value, because the button can be pressed after tell has returned.
  auto saveIt = [draft] {
    auto saved = saveAsFile(draft, saveFolder());
    if (saved)
      VXChoiceAlert::show(
          vxsLocalized("Mail Saved"),
          vxsFillPlaceholders(vxsLocalized("The mail was saved as %@."), {saved->string()}),
          {vxsLocalized("OK"), nullptr});
    else
      VXChoiceAlert::show(vxsLocalized("Mail Not Saved"),
                          vxsFillPlaceholders(vxsLocalized("The mail could not be saved: %@"),
                                              {saved.error().localizedDescription()}),
                          {vxsLocalized("OK"), nullptr});
  };
  VXChoiceAlert::show(
      vxsLocalized("Mail Not Sent"),
      vxsLocalized("Your mail program did not take the mail. Copy its text, or save it as a file "
                   "to open in your mail program later."),
      {vxsLocalized("OK"), nullptr},
      {{vxsLocalized("Copy Text"),
        [body = draft.body] { platform::ui::Pasteboard::generalPasteboard().setString(body); }},
       {vxsLocalized("Save as File"), saveIt}});
}
