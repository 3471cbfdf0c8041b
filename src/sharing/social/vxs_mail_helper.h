#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value_fwd.h"
#include "platform/messageui/mail_compose_view_controller.h"

namespace platform::ui {
class ViewController;
}

struct VXSMailAttachment {
  static VXSMailAttachment initWithData(platform::Data data,
                                        std::string fileName,
                                        std::string mimeType) {
    return VXSMailAttachment{std::move(fileName), std::move(mimeType), std::move(data)};
  }
  std::string fileName;
  std::string mimeType;
  platform::Data data;
};

// Opens the mail composer pre-filled. The delegate hears the composer's end and dismisses it;
// on a device that cannot send mail nothing happens (callers that must tell the user check
// canSendMail themselves). Returns the composer shown, or nullptr.
class VXSMailHelper {
 public:
  static std::shared_ptr<platform::messageui::MailComposeViewController>
  showSendMailDialogWithRecipient(
      const std::optional<std::string>& recipient,
      const std::optional<std::string>& subject,
      const std::optional<std::string>& body,
      platform::ui::ViewController& viewController,
      std::weak_ptr<platform::messageui::MailComposeViewControllerDelegate> delegate,
      const std::vector<VXSMailAttachment>& attachments = {});
};
