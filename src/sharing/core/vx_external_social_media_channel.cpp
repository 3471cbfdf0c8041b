/*
 * Hands a share to WhatsApp, Mail or Messages outside the app. The channels on offer are built for
 * the types the device can serve right now, and a share checks this again before it is routed by
 * type. WhatsApp is left through a URL and reported at once, while the two composers report from
 * their finish callbacks. An open-composer flag blocks a second share on the same channel object
 * meanwhile. The message route also changes the app-wide navigation bar look, which has to be put
 * back when its composer ends or does not come up.
 */
#include "src/sharing/core/vx_external_social_media_channel.h"

#include "platform/foundation/application.h"
#include "platform/foundation/text.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_io.h"
#include "src/framework/helpers/helper.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/core/vx_unsent_mail.h"
#include "src/sharing/social/vxs_text.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

namespace {

namespace mui = platform::messageui;

// Indexed by channel type, so the order must follow the enum: 0 WhatsApp, 1 Mail, 2 Message.
const char* const kChannelIcons[] = {"img_sharing_whatsapp", "img_sharing_mail",
                                     "img_sharing_message"};

// An explicit colour wins, then the font's own colour, and with neither the colour stays unset.
// The message composer passes black; restoring the bar passes none and so gets the font's colour.
platform::graphics::TextAttributes navBarTitleAttributes(
    const std::optional<VXStyleSheetFont>& font,
    const std::optional<platform::graphics::Color>& color) {
  platform::graphics::TextAttributes attributes;
  if (font)
    attributes.font = font->font();
  attributes.foregroundColor =
      color ? color : (font ? std::optional(font->fontColor()) : std::nullopt);
  return attributes;
}

}  // namespace

std::string VXExternalSocialMediaChannel::whatsAppEncoded(const std::string& text) {
  // For example, "1+1=2 & more" becomes "1%2B1%3D2%20%26%20more".
  static const platform::text::AsciiSet allowed =
      platform::text::AsciiSet(platform::text::AsciiSet::urlPathAllowed()).remove("&+=");
  return platform::text::percentEncode(text, allowed);
}

bool VXExternalSocialMediaChannel::isChannelAvailableForType(std::uint64_t type) {
  switch (type) {
    case VXExternalSocialMediaChannelTypeWhatsApp: {
      auto app = platform::Application::sharedApplication();
      return app && app->canOpenURL(kVXWhatsAppSendURLScheme);
    }
    case VXExternalSocialMediaChannelTypeMail:
      return mui::MailComposeViewController::canSendMail();
    case VXExternalSocialMediaChannelTypeMessage:
      return mui::MessageComposeViewController::canSendText();
    // An unknown type counts as unavailable, so shareWithMessage returns before its own switch.
    default:
      return false;
  }
}

std::vector<std::shared_ptr<VXExternalSocialMediaChannel>>
VXExternalSocialMediaChannel::defaultChannels() {
  std::vector<std::shared_ptr<VXExternalSocialMediaChannel>> channels;
  // Titles and kChannelIcons are both read with the type number. A new type needs an entry in
  // each, and the loop's upper bound has to move with it.
  const std::string titles[] = {"WhatsApp", vxsLocalized("Mail"), vxsLocalized("Message")};
  for (std::uint64_t type = 0; type <= VXExternalSocialMediaChannelTypeMessage; ++type)
    if (isChannelAvailableForType(type))
      channels.push_back(std::make_shared<VXExternalSocialMediaChannel>(
          titles[type], platform::graphics::Image::imageNamed(kChannelIcons[type]), type));
  return channels;
}

void VXExternalSocialMediaChannel::shareWithMessage(const std::string& text,
                                                    const std::vector<Image>& images) {
  // A channel built earlier may have become unavailable since. In that case, or while its composer
  // is open, the share is dropped and no outcome is told.
  if (!isAvailable() || isComposerOpen_)
    return;
  switch (type_) {
    case VXExternalSocialMediaChannelTypeWhatsApp:
      return shareViaURLScheme(kVXWhatsAppSendURLScheme, text);
    case VXExternalSocialMediaChannelTypeMail:
      return shareViaMail(text, images);
    case VXExternalSocialMediaChannelTypeMessage:
      return shareViaMessage(text, images);
    default:
      return;
  }
}

void VXExternalSocialMediaChannel::shareViaURLScheme(const std::string& scheme,
                                                     const std::string& text) {
  std::string url = scheme + whatsAppEncoded(text);
  auto handler = VXShareHandler::sharedInstance();
  auto app = platform::Application::sharedApplication();
  if (app && app->canOpenURL(url)) {
    // Success here means that the address can be opened, not that a message was sent: it is told
    // before openURL, and no answer comes back from WhatsApp.
    handler->notifyDelegateOfFinishedContentSharingForSocialMediaAction(
        kVXSocialMediaActionWhatsApp, true);
    handler->sendExternalSharingNotificationForType(VXExternalSocialMediaChannelTypeWhatsApp);
    app->openURL(url);
  } else {
    handler->notifyDelegateOfFinishedContentSharingForSocialMediaAction(
        kVXSocialMediaActionWhatsApp, false);
  }
}

void VXExternalSocialMediaChannel::shareViaMail(const std::string& text,
                                                const std::vector<Image>& images) {
  auto handler = VXShareHandler::sharedInstance();
  auto top = VXHelper::topMostViewController();
  if (!top)
    return;
  auto composer = std::make_shared<mui::MailComposeViewController>();
  composer->setMailComposeDelegate(sharedAs<VXExternalSocialMediaChannel>());
  composer->setSubject(handler->appTitle.value_or(""));
  composer->setMessageBody(text, false);
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    if (auto font = sheet->navBarFont())
      composer->navigationBar()->setTintColor(font->fontColor());
  // Counts the images really attached, so an empty entry leaves no gap: {a, null, b} gives
  // pictures 1 and 2.
  int number = 0;
  for (const auto& image : images)
    if (image)
      composer->addAttachmentData(platform::graphics::PNGRepresentation(*image), "image/png",
                                  "kestravon_picture" + std::to_string(++number));
  isComposerOpen_ = true;
  handler->sendExternalSharingNotificationForType(VXExternalSocialMediaChannelTypeMail);
  top->presentViewController(composer, true);
}

void VXExternalSocialMediaChannel::mailComposeControllerDidFinishWithResult(
    mui::MailComposeViewController& composer,
    mui::MailComposeResult result,
    const std::optional<platform::Error>&) {
  // Held by the block below, so the channel outlives the dismissal animation even if its other
  // owners let go.
  auto self = sharedAs<VXExternalSocialMediaChannel>();
  // A mail the mail program did not take is told, and what the user wrote is kept for them.
  std::optional<mui::MailDraft> unsent;
  // The draft is read now, while the composer is certain to exist; the block may run after it is
  // gone.
  if (result == mui::MailComposeResult::Failed)
    unsent = composer.draft();
  // Frees the channel for the next share first, then tells the outcome. Any result other than Sent
  // counts as not shared.
  auto done = [self, result, unsent] {
    self->isComposerOpen_ = false;
    VXShareHandler::sharedInstance()->notifyDelegateOfFinishedContentSharingForSocialMediaAction(
        kVXSocialMediaActionMail, result == mui::MailComposeResult::Sent);
    if (unsent)
      VXUnsentMail::tell(*unsent);
  };
  // With nothing to dismiss, no completion would come, and the flag would stay set; the block is
  // then run directly.
  if (auto presenting = composer.presentingViewController())
    presenting->dismissViewControllerAnimated(true, done);
  else
    done();
}

void VXExternalSocialMediaChannel::shareViaMessage(const std::string& text,
                                                   const std::vector<Image>& images) {
  auto handler = VXShareHandler::sharedInstance();
  auto top = VXHelper::topMostViewController();
  if (!top)
    return;
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto& appearance = platform::ui::NavigationBar::appearance();
  // Kept from the first change until it is restored, so a second call cannot save the composer's
  // colours as the app's own.
  if (!savedAppearance_)
    savedAppearance_ = appearance;
  if (sheet) {
    appearance.barTintColor = sheet->colorWhite();
    appearance.titleTextAttributes =
        navBarTitleAttributes(sheet->navBarFont(), sheet->colorBlack());
  }
  auto composer = std::make_shared<mui::MessageComposeViewController>();
  composer->setMessageComposeDelegate(sharedAs<VXExternalSocialMediaChannel>());
  composer->setBody(text);
  if (sheet)
    if (auto blue = sheet->fontColorBlue())
      composer->navigationBar()->setTintColor(*blue);
  // Where the device cannot send attachments, the text goes alone.
  if (mui::MessageComposeViewController::canSendAttachments()) {
    int number = 0;
    for (const auto& image : images)
      if (image)
        composer->addAttachmentData(platform::graphics::PNGRepresentation(*image), "public.png",
                                    "kestravon_picture" + std::to_string(++number) + ".png");
  }
  isComposerOpen_ = true;
  handler->sendExternalSharingNotificationForType(VXExternalSocialMediaChannelTypeMessage);
  top->presentViewController(composer, true);
  // A composer that did not come up would leave the app's bars in its colours.
  if (!composer->presentingViewController()) {
    isComposerOpen_ = false;
    restoreNavigationBarAppearance();
  }
}

void VXExternalSocialMediaChannel::restoreNavigationBarAppearance() {
  auto& appearance = platform::ui::NavigationBar::appearance();
  // Taking the copy out empties the field, so the next message share saves the look anew.
  if (savedAppearance_)
    appearance = *std::exchange(savedAppearance_, std::nullopt);
  // The style sheet's colours go on top of the restored copy; without a sheet the copy stands as
  // it was.
  if (auto sheet = VXStyleSheet::globalStyleSheet()) {
    appearance.barTintColor = sheet->tintColor();
    appearance.titleTextAttributes = navBarTitleAttributes(sheet->navBarFont(), std::nullopt);
  }
}

void VXExternalSocialMediaChannel::messageComposeViewControllerDidFinishWithResult(
    mui::MessageComposeViewController& composer,
    mui::MessageComposeResult result) {
  auto self = sharedAs<VXExternalSocialMediaChannel>();
  auto done = [self, result] {
    self->isComposerOpen_ = false;
    VXShareHandler::sharedInstance()->notifyDelegateOfFinishedContentSharingForSocialMediaAction(
        kVXSocialMediaActionMessage, result == mui::MessageComposeResult::Sent);
  };
  // Read before the dismissal starts, because the check at the end needs to know whether there was
  // anything to dismiss.
  auto presenting = composer.presentingViewController();
  if (presenting)
    presenting->dismissViewControllerAnimated(true, done);
  // Done as soon as the dismissal has begun, so the app's bars do not wait for the animation to
  // end.
  restoreNavigationBarAppearance();
  if (!presenting)
    done();
}
