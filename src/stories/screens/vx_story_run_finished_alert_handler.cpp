#include "src/stories/screens/vx_story_run_finished_alert_handler.h"

#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/image_view.h"
#include "src/stories/screens/vx_story_run_screen_texts.h"
#include "src/stories/screens/vx_story_run_services.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

void VXStoryRunFinishedAlertHandler::showStoryRunFinishedAlertView(
    std::function<void()> completion) {
  storyRunAlertHandlerCompletionBlock_ = std::move(completion);
  // The module forgets its selected story when the session resets, which happens before the
  // alert shows; the story of the stopped session stays.
  auto module = VXStoryRunningModule::sharedModule();
  auto story = module ? module->storyRunOfStoppedSession() : nullptr;
  if (!story) {
    platform::logInfo("No story ended with the session; no completion alert");
    complete();
    return;
  }
  storyRunKey_ = story->storyRunKey;
  auto header = std::make_shared<platform::ui::ImageView>(
      platform::graphics::Image::imageNamed(story->imageFileName() + "_alert.jpg"));
  header->setFrame({0, 0, 305, 290});
  header->setContentMode(platform::ui::ContentMode::Center);
  header->setClipsToBounds(true);
  // A story whose audio broke off was not completed: the user learns why it stopped and that
  // the list offers it for download again.
  audioWasDamaged_ = module->storyRunWithDamagedAudio() == story;
  if (audioWasDamaged_)
    alert_ = VXAlertView::make(
        header, sharedAs<VXStoryRunFinishedAlertHandler>(), story_screens::damagedAudioTitle(),
        story_screens::damagedAudioMessage(""), std::nullopt, story_screens::localized("OK"));
  else
    alert_ = VXAlertView::make(header, sharedAs<VXStoryRunFinishedAlertHandler>(),
                               story_screens::localized("Story Run Completed"), story->shareTitle(),
                               story_screens::localized("Share"), story_screens::localized("Done"));
  if (auto sheet = VXStyleSheet::globalStyleSheet()) {
    const auto fallback = platform::graphics::Color::blackColor();
    alert_->alertViewBorderColor = platform::graphics::Color::clearColor();
    alert_->alertViewBorderWidth = 0;
    alert_->alertViewBackgroundColor = sheet->colorWhite();
    alert_->headlineFont = sheet->fontWithSize(4, 2, sheet->tintColor().value_or(fallback));
    alert_->subtitleFont = sheet->fontWithSize(3, 2, sheet->fontColorGreyDark().value_or(fallback));
  }
  alert_->showWithAnimation(VXAlertViewAnimationInPlace);
}

void VXStoryRunFinishedAlertHandler::alertViewDidCloseWithButtonType(VXAlertView&,
                                                                     unsigned buttonType) {
  if (buttonType == VXAlertViewButtonTypeCancel || audioWasDamaged_) {
    complete();
    return;
  }
  std::weak_ptr<VXStoryRunFinishedAlertHandler> weak = sharedAs<VXStoryRunFinishedAlertHandler>();
  auto shown = VXStoryRunServices::showShareViewController(storyRunKey_, true, [weak] {
    platform::RunLoop::main().post([weak] {
      if (auto self = weak.lock())
        self->complete();
    });
  });
  if (!shown) {
    // No share screen in this build: the user is done all the same.
    platform::logInfo(shown.error().localizedDescription());
    complete();
  }
}

void VXStoryRunFinishedAlertHandler::complete() {
  // Once only, and a missing block is skipped.
  auto block = std::move(storyRunAlertHandlerCompletionBlock_);
  storyRunAlertHandlerCompletionBlock_ = nullptr;
  if (block)
    block();
}
