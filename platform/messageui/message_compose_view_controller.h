#pragma once

// The text message composer, a screen of our own: recipients and the text under
// a bar with Cancel and Send. The desktop sends no text messages: whether it may
// is a setting (default NO); when allowed, Send keeps the message in the outbox
// ("<app home>/Library/Outbox/<unique>.message.json") for another program to send.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/messageui/mail_message.h"
#include "platform/ui/navigation_controller.h"

namespace platform::messageui {

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposeViewController;

class MessageComposeViewControllerDelegate {
 public:
  virtual ~MessageComposeViewControllerDelegate() = default;
  // On the main queue, once.
  virtual void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController&,
                                                               MessageComposeResult) {}
};

class MessageComposeViewController : public ui::NavigationController {
 public:
  static constexpr const char* kCanSendTextSettingKey = "MessageComposerCanSendText";
  static constexpr const char* kCanSendAttachmentsSettingKey = "MessageComposerCanSendAttachments";
  static bool canSendText();
  static bool canSendAttachments();

  MessageComposeViewController();
  ~MessageComposeViewController() override;

  void setMessageComposeDelegate(std::weak_ptr<MessageComposeViewControllerDelegate> d) {
    delegate_ = std::move(d);
  }
  void setRecipients(std::vector<std::string> recipients);
  void setBody(std::string body);
  // false when attachments cannot be sent.
  bool addAttachmentData(Data data, std::string typeIdentifier, std::string fileName);
  const std::vector<std::string>& recipients() const { return recipients_; }
  const std::string& body() const { return body_; }
  const std::vector<MailAttachment>& attachments() const { return attachments_; }

  void send();
  void cancel();

 private:
  class Form;
  void finish(MessageComposeResult result);
  std::vector<std::string> recipients_;
  std::string body_;
  std::vector<MailAttachment> attachments_;
  std::shared_ptr<Form> form_;
  std::weak_ptr<MessageComposeViewControllerDelegate> delegate_;
  bool finished_ = false;
};

}  // namespace platform::messageui
