/*
 * Fills a mail composer with only the fields the caller supplied, presents it on the given
 * controller, then styles its navigation bar and blanks its title.
 */
#include "src/sharing/social/vxs_mail_helper.h"

#include "platform/ui/navigation_bar.h"
#include "platform/ui/view_controller.h"

std::shared_ptr<platform::messageui::MailComposeViewController>
VXSMailHelper::showSendMailDialogWithRecipient(
    const std::optional<std::string>& recipient,
    const std::optional<std::string>& subject,
    const std::optional<std::string>& body,
    platform::ui::ViewController& viewController,
    std::weak_ptr<platform::messageui::MailComposeViewControllerDelegate> delegate,
    const std::vector<VXSMailAttachment>& attachments) {
  auto composer = std::make_shared<platform::messageui::MailComposeViewController>();
  composer->setMailComposeDelegate(std::move(delegate));
  // Nothing has been presented yet at this point, so returning here simply drops the new composer.
  if (!platform::messageui::MailComposeViewController::canSendMail())
    return nullptr;
  if (recipient)
    composer->setToRecipients({*recipient});
  if (subject)
    composer->setSubject(*subject);
  // The true flag marks the body as HTML, so plain text needs its markup characters escaped by the
  // caller.
  if (body)
    composer->setMessageBody(*body, true);
  for (const auto& attachment : attachments)
    composer->addAttachmentData(attachment.data, attachment.mimeType, attachment.fileName);
  viewController.presentViewController(composer, true);
  // The black bar style.
  composer->navigationBar()->setBarTintColor(platform::graphics::Color::blackColor());
  // The title belongs to the composer's top controller, which may be absent.
  if (auto top = composer->topViewController())
    top->navigationItem()->title = "";
  return composer;
}
