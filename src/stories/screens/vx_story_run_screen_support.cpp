/*
 * Ties the story screens to the download module, the notification center and the next session's
 * start. Download observers are filtered by the story's address, so a screen hears its own story
 * only. The resume flow is in two halves: askToResume shows the alert and reports whether it did,
 * and the delegate later passes the pressed button to answerResumeQuestion, which ends in
 * pickForNextSession. When askToResume returns false nothing has been picked yet, and that step is
 * left to the caller.
 */
#include "src/stories/screens/vx_story_run_screen_support.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/screens/vx_story_run_screen_texts.h"
#include "src/stories/screens/vx_story_run_services.h"
#include "src/stories/vx_story_running_module.h"
#include "src/stories/vx_story_running_notifications.h"
#include "src/uikit/alert/vx_choice_alert.h"
#include "src/voice/vx_voice_notifications.h"

namespace story_screens {

namespace {
// A saved position beyond this asks whether to resume.
constexpr double kResumeThreshold = 30;
}  // namespace

std::vector<platform::ObserverToken> observeDownloads(const std::shared_ptr<VXStoryRun>& story,
                                                      std::function<void()> changed,
                                                      std::function<void(float)> progress) {
  std::vector<platform::ObserverToken> tokens;
  auto& center = platform::NotificationCenter::defaultCenter();
  for (const char* name : {kNotifyStoryRunDownloadDidStart, kNotifyStoryRunDownloadDidFinish,
                           kNotifyStoryRunDownloadDidFail, kNotifyStoryRunDownloadDidCancel})
    tokens.push_back(center.addObserver(name, story.get(),
                                        [changed](const platform::Notification&) { changed(); }));
  // Progress is kept apart from the four state changes because it carries a value, the fraction in
  // the notification's user object.
  tokens.push_back(center.addObserver(kNotifyStoryRunDownloadDidProgress, story.get(),
                                      [progress](const platform::Notification& n) {
                                        progress(notifications::userObject(n).floatValue());
                                      }));
  return tokens;
}

// Does nothing without a module or a story. The token list is shared with the observers' own
// closures, so it outlives this function and keeps them registered until one of the three endings
// clears it.
void downloadTellingFailure(const std::shared_ptr<VXStoryRun>& story) {
  auto module = VXStoryRunningModule::sharedModule();
  if (!module || !story)
    return;
  // Observed until the download ends, whichever screen is still up then.
  auto tokens = std::make_shared<std::vector<platform::ObserverToken>>();
  auto ended = [tokens](bool failed, const std::string& title) {
    // Not inside the notification's own delivery: the tokens hold the observer running now.
    platform::DispatchQueue::main()->async([tokens] { tokens->clear(); });
    if (failed)
      VXChoiceAlert::show(downloadFailedTitle(), downloadFailedMessage(title),
                          {localized("OK"), nullptr});
  };
  auto& center = platform::NotificationCenter::defaultCenter();
  // Copied now, so that the closures need not hold the story for the alert's text.
  const std::string title = story->title();
  tokens->push_back(
      center.addObserver(kNotifyStoryRunDownloadDidFail, story.get(),
                         [ended, title](const platform::Notification&) { ended(true, title); }));
  for (const char* name : {kNotifyStoryRunDownloadDidFinish, kNotifyStoryRunDownloadDidCancel})
    tokens->push_back(center.addObserver(
        name, story.get(), [ended, title](const platform::Notification&) { ended(false, title); }));
  // Comes after the observers are in place, so a failure posted during this very call is still
  // told.
  module->downloadStoryRun(story);
}

void pickForNextSession(const std::shared_ptr<VXStoryRun>& story) {
  notifications::postNotificationName(platform::NotificationCenter::defaultCenter(),
                                      kNotifySessionStartParameterStoryRunSelected, nullptr,
                                      platform::Value(story));
  // The notification has already gone out by now; a missing handler is only logged and the user
  // sees nothing.
  if (auto status = VXStoryRunServices::selectStoryRunForNextSession(story); !status)
    platform::logInfo(status.error().localizedDescription());
}

bool askToResume(const std::shared_ptr<VXStoryRun>& story,
                 std::weak_ptr<platform::ui::AlertViewDelegate> delegate) {
  auto item = story ? story->selectedLanguageItem() : nullptr;
  // The threshold itself does not ask: a position of 30 returns false, 31 shows the question.
  if (!item || item->lastDuration <= kResumeThreshold)
    return false;
  platform::ui::AlertView::create(resumeQuestionTitle(), resumeQuestionMessage(item->lastDuration),
                                  std::move(delegate), localized("Restart"), {localized("Resume")})
      ->show();
  return true;
}

void answerResumeQuestion(const std::shared_ptr<VXStoryRun>& story, int buttonIndex) {
  if (!story)
    return;
  auto item = story->selectedLanguageItem();
  // Must precede the pick, so that the story is handed on with its position already at 0. Without
  // a language item there is no position to forget, and the story is picked all the same.
  if (buttonIndex == 0 && item)
    item->lastDuration = 0;
  pickForNextSession(story);
}

}  // namespace story_screens
