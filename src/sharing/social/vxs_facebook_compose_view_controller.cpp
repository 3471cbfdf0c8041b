/*
 * Builds a compose sheet for a Facebook post and sends it through the post object it was given.
 * Text, images and addresses are gathered first, and loadView lays them out on a card with Cancel
 * and Post buttons. Tapping Post hands the text to the post object for background publishing, and
 * the answer comes back on the main run loop, where it either closes the sheet or raises an alert
 * offering another try. The sending and finished flags keep a second publish from starting while
 * one is running or after the sheet has closed.
 */
#include "src/sharing/social/vxs_facebook_compose_view_controller.h"

#include "platform/foundation/run_loop.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "src/sharing/social/vxs_post.h"
#include "src/sharing/social/vxs_text.h"
#include "src/uikit/stylesheet/vx_readable_color.h"

using platform::graphics::Rect;

VXSFacebookComposeViewController::VXSFacebookComposeViewController(std::shared_ptr<VXSPost> post)
    : post_(std::move(post)) {}

// Works before or after the view is loaded: the text is kept for loadView to fill in, and an
// existing text view is updated at once, replacing what the user typed.
void VXSFacebookComposeViewController::setInitialText(std::string text) {
  text_ = std::move(text);
  if (textView_)
    textView_->setText(text_);
}

// A null image is dropped, so loadView can use the first entry without checking it.
void VXSFacebookComposeViewController::addImage(
    std::shared_ptr<const platform::graphics::Image> image) {
  if (image)
    images_.push_back(std::move(image));
}

void VXSFacebookComposeViewController::loadView() {
  auto root = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
  root->setBackgroundColor(platform::graphics::Color::white(0, 0.4));
  auto card = std::make_shared<platform::ui::View>(Rect(12, 80, 351, 260));
  card->setBackgroundColor(platform::graphics::Color::white(0.97));
  card->layer()->setCornerRadius(8);
  card->setClipsToBounds(true);
  root->addSubview(card);
  // The buttons live in this controller's own view, so a strong capture in their handlers would
  // form a cycle and keep the controller alive.
  std::weak_ptr<VXSFacebookComposeViewController> weak =
      sharedAs<VXSFacebookComposeViewController>();
  auto cancelButton = std::make_shared<platform::ui::Button>(Rect(8, 6, 90, 32));
  cancelButton->setTitle(vxsSocialLocalized("Cancel"), platform::ui::kControlStateNormal);
  cancelButton->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->cancel();
      },
      platform::ui::kControlEventTouchUpInside);
  auto postButton = std::make_shared<platform::ui::Button>(Rect(253, 6, 90, 32));
  postButton->setTitle(vxsSocialLocalized("Post"), platform::ui::kControlStateNormal);
  postButton->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->post();
      },
      platform::ui::kControlEventTouchUpInside);
  // The system sheet's look: blue actions, Post in bold, the title in between. The blue is
  // taken a shade darker where it would not read on the card.
  const auto actionColor = VXStyleReadableShade(platform::graphics::Color::fromRgbHex(0x1877f2),
                                                platform::graphics::Color::white(0.97));
  for (const auto& button : {cancelButton, postButton})
    button->setTitleColor(actionColor, platform::ui::kControlStateNormal);
  postButton->titleLabel()->setFont(platform::graphics::Font::boldSystemFontOfSize(17));
  // The title fills the gap between the buttons exactly: Cancel ends at 8 + 90 = 98, and 98 + 155
  // = 253 is where Post begins.
  auto title = std::make_shared<platform::ui::Label>(Rect(98, 6, 155, 32));
  title->setText("Facebook");
  title->setFont(platform::graphics::Font::boldSystemFontOfSize(17));
  title->setTextAlignment(platform::graphics::TextAlignment::Center);
  card->addSubview(cancelButton);
  card->addSubview(title);
  card->addSubview(postButton);
  textView_ = std::make_shared<platform::ui::TextView>(Rect(12, 44, 250, 150));
  textView_->setText(text_);
  card->addSubview(textView_);
  // Addresses stack below the text view, which ends at 44 + 150 = 194. Rows start at 200, 220, 240
  // and so on; the third ends at 258, just inside the card's height of 260, and the card clips
  // what lies beyond.
  double y = 200;
  for (const auto& address : urlStrings_) {
    auto link = std::make_shared<platform::ui::Label>(Rect(12, y, 327, 18));
    link->setText(address);
    link->setFont(platform::graphics::Font::systemFontOfSize(13));
    link->setTextColor(platform::graphics::Color::white(0.4));
    card->addSubview(link);
    y += 20;
  }
  if (!images_.empty()) {
    auto picture = std::make_shared<platform::ui::ImageView>(Rect(270, 48, 70, 70));
    picture->setImage(images_.front());
    picture->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    card->addSubview(picture);
  }
  setView(root);
}

void VXSFacebookComposeViewController::post() {
  if (sending_ || finished_ || !post_)
    return;
  sending_ = true;
  // Edits stay in the text view and are not copied back to the stored text, which serves only when
  // the view was never loaded.
  post_->setMessage(textView_ ? textView_->text() : text_);
  std::weak_ptr<VXSFacebookComposeViewController> weak =
      sharedAs<VXSFacebookComposeViewController>();
  post_->publishInBackgroundWithCompletionHandler(
      [weak](int result, const std::optional<platform::Error>&) {
        // The post answers where its last step ran.
        platform::RunLoop::main().post([weak, result] {
          if (auto self = weak.lock())
            self->sent(result);
        });
      });
}

// Clearing the sending flag comes first, because Try Again goes back through post(), which returns
// early while it is set. Posted closes with 1 and a post handler's takeover with 2; other results
// leave the sheet open under the alert.
void VXSFacebookComposeViewController::sent(int backgroundResult) {
  sending_ = false;
  if (backgroundResult == VXSBackgroundPostingResultPosted) {
    close(1);
    return;
  }
  if (backgroundResult == VXSBackgroundPostingResultHandledByPostHandler) {
    close(2);
    return;
  }
  const std::string text = post_ && post_->message ? *post_->message : std::string();
  alert_ = platform::ui::AlertView::create(
      vxsSocialLocalized("Cannot Send Message"),
      vxsFillPlaceholders(
          vxsSocialLocalized(
              "The message, \"%@\" cannot be sent because the connection to Facebook failed."),
          {text}),
      std::static_pointer_cast<platform::ui::AlertViewDelegate>(
          sharedAs<VXSFacebookComposeViewController>()),
      vxsSocialLocalized("Cancel"), {vxsSocialLocalized("Try Again")});
  alert_->show();
}

void VXSFacebookComposeViewController::alertViewClickedButtonAtIndex(platform::ui::AlertView& alert,
                                                                     int buttonIndex) {
  if (buttonIndex != alert.cancelButtonIndex())
    post();
}

void VXSFacebookComposeViewController::cancel() {
  if (!finished_)
    close(0);
}

// Reports 0 for cancel, 1 for posted or 2 for handled elsewhere, after the dismissal if the sheet
// was presented and immediately if not. The handler is emptied before it is called, so it runs at
// most once even if closing is requested again.
void VXSFacebookComposeViewController::close(int result) {
  finished_ = true;
  auto report = [weak = std::weak_ptr<VXSFacebookComposeViewController>(
                     sharedAs<VXSFacebookComposeViewController>()),
                 result] {
    if (auto self = weak.lock())
      if (auto handler = std::exchange(self->completionHandler, nullptr))
        handler(result);
  };
  if (presentingViewController())
    dismissViewControllerAnimated(true, report);
  else
    report();
}
