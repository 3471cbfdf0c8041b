#pragma once

// The mail composer, a screen of our own: To, Cc, Subject, the body and the
// attachments' names under a bar with Cancel and Send. Send writes each attachment
// to the outbox (see mail_message.h) and opens a new mail in the desktop's mail
// program: "<program> --utf8 --subject <subject> --body <body> --attach <file>…
// mailto:<to>?cc=…&bcc=…", run without a shell. Its exit decides between sent and
// failed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/messageui/mail_message.h"
#include "platform/ui/navigation_controller.h"

namespace platform::messageui {

enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MailComposeViewController;

class MailComposeViewControllerDelegate {
 public:
  virtual ~MailComposeViewControllerDelegate() = default;
  // On the main queue, once; the delegate dismisses the composer.
  virtual void mailComposeControllerDidFinishWithResult(MailComposeViewController& controller,
                                                        MailComposeResult result,
                                                        const std::optional<Error>& error) {}
};

class MailComposeViewController : public ui::NavigationController {
 public:
  // Settings: whether mail can be sent (default: the hand-off program is on the
  // PATH) and the hand-off program (default "xdg-email").
  static constexpr const char* kCanSendMailSettingKey = "MailComposerCanSendMail";
  static constexpr const char* kHandOffProgramSettingKey = "MailComposerHandOffProgram";
  static bool canSendMail();

  MailComposeViewController();
  ~MailComposeViewController() override;

  void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void setToRecipients(std::vector<std::string> recipients);
  void setCcRecipients(std::vector<std::string> recipients);
  void setBccRecipients(std::vector<std::string> recipients);
  void setSubject(std::string subject);
  void setMessageBody(std::string body, bool isHTML);
  void addAttachmentData(Data data, std::string mimeType, std::string fileName);
  const MailDraft& draft() const { return draft_; }

  // The bar's buttons.
  void send();
  void cancel();

 private:
  class Form;
  void finish(MailComposeResult result, std::optional<Error> error);
  MailDraft draft_;
  std::shared_ptr<Form> form_;
  std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
  bool finished_ = false;
};

}  // namespace platform::messageui
