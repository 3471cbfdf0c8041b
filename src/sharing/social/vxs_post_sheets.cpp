// Interactive publishing: the system compose sheets for Twitter and Sina Weibo, and the app's
// own Facebook compose sheet, with their results mapped to posting results.
#include "platform/foundation/run_loop.h"
#include "platform/social/compose_view_controller.h"
#include "platform/social/social_request.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "src/sharing/social/vxs_facebook_compose_view_controller.h"
#include "src/sharing/social/vxs_post.h"

// Stores the handler before starting the UI because publishWithUI may answer through it at once,
// as the base version does. There is a single slot, so a later call replaces the handler of an
// earlier one.
void VXSPost::publishWithCompletionHandler(PostingCompletionHandler handler) {
  postingCompletionHandler = std::move(handler);
  publishWithUI();
}

// Sets the presenter first, since publishing reads it. The field is a weak reference: the caller
// has to keep the controller alive until the sheet is presented, otherwise
// presentingViewController falls back to the key window's root.
void VXSPost::publishWithViewController(
    const std::shared_ptr<platform::ui::ViewController>& controller,
    PostingCompletionHandler handler) {
  viewControllerForPresentation = controller;
  publishWithCompletionHandler(std::move(handler));
}

// Fallback for a post class without a sheet of its own: it reports before returning, while the
// overrides below present from a block queued on the main run loop.
void VXSPost::publishWithUI() {
  // Calls a local copy, so a callback that sets a new handler on the post does not destroy the one
  // still running.
  if (auto handler = postingCompletionHandler)
    handler(VXSPostingResultUnavailable, std::nullopt);
}

int VXSPost::postingResultForSystemSheetResult(int result) {
  switch (result) {
    case static_cast<int>(platform::social::ComposeViewControllerResult::Done):
      return VXSPostingResultPosted;
    case static_cast<int>(platform::social::ComposeViewControllerResult::Cancelled):
      return VXSPostingResultCancelled;
    default:
      return VXSPostingResultUnknown;
  }
}

// Singles out 0 and 2 and counts other values as posted, so 1 gives VXSPostingResultPosted. The
// system sheet's mapping differs: it turns values it does not know into Unknown.
int VXSPost::postingResultForFacebookSheetResult(int result) {
  switch (result) {
    case 0:
      return VXSPostingResultCancelled;
    case 2:
      return VXSPostingResultHandledByPostHandler;
    default:
      return VXSPostingResultPosted;
  }
}

std::shared_ptr<platform::ui::ViewController> VXSPost::presentingViewController() const {
  if (auto controller = viewControllerForPresentation.lock())
    return controller;
  auto* window = platform::ui::Application::shared().keyWindow();
  return window ? window->rootViewController() : nullptr;
}

void VXSPost::publishWithSystemSheet(const std::string& serviceType) {
  // Held in a field because the queued block below needs the sheet after this method has returned,
  // and takes an empty field as the sign that the service has no sheet.
  composeViewController_ =
      platform::social::ComposeViewController::composeViewControllerForServiceType(serviceType);
  if (auto sheet = composeViewController_) {
    sheet->setInitialText(message.value_or(""));
    // An address that does not parse is left out and the remaining ones are still added.
    for (const auto& address : urlStrings)
      if (auto url = platform::URL::parse(address))
        sheet->addURL(*url);
    for (const auto& image : images)
      sheet->addImage(image);
    // The post owns the sheet and the sheet owns this handler, so a strong capture of either would
    // form a cycle that keeps both alive.
    std::weak_ptr<VXSPost> weak = sharedAs<VXSPost>();
    std::weak_ptr<platform::social::ComposeViewController> weakSheet = sheet;
    sheet->setCompletionHandler([weak, weakSheet](platform::social::ComposeViewControllerResult r) {
      const int result = postingResultForSystemSheetResult(static_cast<int>(r));
      auto shown = weakSheet.lock();
      auto report = [weak, result] {
        if (auto self = weak.lock())
          if (auto handler = self->postingCompletionHandler)
            handler(result, std::nullopt);
      };
      // The sheet is gone before the caller hears the result.
      if (shown && shown->presentingViewController())
        shown->dismissViewControllerAnimated(true, report);
      else
        report();
    });
  }
  std::weak_ptr<VXSPost> weak = sharedAs<VXSPost>();
  // An unavailable service is reported from this block too, so the caller hears of it only after
  // publishWithUI has returned. The block holds the post weakly: the caller must keep the post
  // alive, or nothing is shown.
  platform::RunLoop::main().post([weak] {
    auto self = weak.lock();
    if (!self)
      return;
    if (!self->composeViewController_) {
      if (auto handler = self->postingCompletionHandler)
        handler(VXSPostingResultUnavailable, std::nullopt);
      return;
    }
    if (auto presenter = self->presentingViewController())
      presenter->presentViewController(self->composeViewController_, true);
  });
}

void VXSTwitterPost::publishWithUI() {
  publishWithSystemSheet(platform::social::kServiceTypeTwitter);
}

void VXSSinaWeiboPost::publishWithUI() {
  publishWithSystemSheet(platform::social::kServiceTypeSinaWeibo);
}

void VXSFacebookPost::publishWithUI() {
  auto sheet = std::make_shared<VXSFacebookComposeViewController>(sharedAs<VXSPost>());
  sheet->setInitialText(message.value_or(""));
  for (const auto& address : urlStrings)
    sheet->addURLString(address);
  for (const auto& image : images)
    sheet->addImage(image);
  std::weak_ptr<VXSPost> weak = sharedAs<VXSPost>();
  sheet->completionHandler = [weak](int result) {
    if (auto self = weak.lock())
      if (auto handler = self->postingCompletionHandler)
        handler(postingResultForFacebookSheetResult(result), std::nullopt);
  };
  // No field holds this sheet; the strong capture keeps it alive until the block has run.
  platform::RunLoop::main().post([weak, sheet] {
    auto self = weak.lock();
    auto presenter = self ? self->presentingViewController() : nullptr;
    if (!presenter)
      return;
    auto* window = platform::ui::Application::shared().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    // Both styles are read before either is changed, because presenter and root can be the same
    // controller. Reading the root's style after the first change would save CurrentContext and
    // later restore that instead of the original.
    const auto presenterStyle = presenter->modalPresentationStyle();
    const auto rootStyle = root ? root->modalPresentationStyle() : presenterStyle;
    presenter->setModalPresentationStyle(platform::ui::ModalPresentationStyle::CurrentContext);
    if (root)
      root->setModalPresentationStyle(platform::ui::ModalPresentationStyle::CurrentContext);
    sheet->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CoverVertical);
    sheet->setModalPresentationStyle(platform::ui::ModalPresentationStyle::OverCurrentContext);
    std::weak_ptr<platform::ui::ViewController> weakPresenter = presenter, weakRoot = root;
    // The original styles come back only in the completion, once the presentation that relies on
    // the temporary ones is over. Weak captures let either controller go away in the meantime.
    presenter->presentViewController(sheet, true,
                                     [weakPresenter, weakRoot, presenterStyle, rootStyle] {
                                       if (auto p = weakPresenter.lock())
                                         p->setModalPresentationStyle(presenterStyle);
                                       if (auto r = weakRoot.lock())
                                         r->setModalPresentationStyle(rootStyle);
                                     });
  });
}
