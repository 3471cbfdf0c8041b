#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/messageui/mail_compose_view_controller.h"
#include "platform/messageui/message_compose_view_controller.h"
#include "platform/ui/navigation_bar.h"

namespace platform::graphics {
class Image;
}

enum VXExternalSocialMediaChannelType : std::uint64_t {
  VXExternalSocialMediaChannelTypeWhatsApp = 0,
  VXExternalSocialMediaChannelTypeMail = 1,
  VXExternalSocialMediaChannelTypeMessage = 2,
};

inline constexpr const char* kVXWhatsAppSendURLScheme = "whatsapp://send?text=";

// WhatsApp, Mail or Message: a channel outside the app that a share can be handed to.
// Availability is asked anew at every use. Main thread.
class VXExternalSocialMediaChannel
    : public platform::Object,
      public platform::messageui::MailComposeViewControllerDelegate,
      public platform::messageui::MessageComposeViewControllerDelegate {
 public:
  using Image = std::shared_ptr<platform::graphics::Image>;

  VXExternalSocialMediaChannel(std::string title, Image icon, std::uint64_t type)
      : title_(std::move(title)), icon_(std::move(icon)), type_(type) {}

  // One per available type, in type order.
  static std::vector<std::shared_ptr<VXExternalSocialMediaChannel>> defaultChannels();
  static bool isChannelAvailableForType(std::uint64_t type);
  // The text percent-encoded for the WhatsApp address: path characters stay, "&", "+" and "="
  // do not (WhatsApp would read them as query syntax).
  static std::string whatsAppEncoded(const std::string& text);

  const std::string& title() const { return title_; }
  const Image& icon() const { return icon_; }
  std::uint64_t type() const { return type_; }
  bool isComposerOpen() const { return isComposerOpen_; }
  bool isAvailable() const { return isChannelAvailableForType(type_); }

  void shareWithMessage(const std::string& text, const std::vector<Image>& images);

  void mailComposeControllerDidFinishWithResult(
      platform::messageui::MailComposeViewController& c,
      platform::messageui::MailComposeResult result,
      const std::optional<platform::Error>& error) override;
  void messageComposeViewControllerDidFinishWithResult(
      platform::messageui::MessageComposeViewController& c,
      platform::messageui::MessageComposeResult result) override;

 private:
  void shareViaURLScheme(const std::string& scheme, const std::string& text);
  void shareViaMail(const std::string& text, const std::vector<Image>& images);
  void shareViaMessage(const std::string& text, const std::vector<Image>& images);
  void restoreNavigationBarAppearance();

  std::string title_;
  Image icon_;
  std::uint64_t type_;
  bool isComposerOpen_ = false;
  // The app's bar appearance while the message composer has its own.
  std::optional<platform::ui::BarAppearance> savedAppearance_;
};
