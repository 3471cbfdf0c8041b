#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/alert_view.h"

class VXStoryRun;

// What the list rows and the detail pages do alike.
namespace story_screens {

// Follows the story's download notifications (only this story's) as long as the tokens live:
// changed on start, finish, fail and cancel, progress with the fraction.
std::vector<platform::ObserverToken> observeDownloads(const std::shared_ptr<VXStoryRun>& story,
                                                      std::function<void()> changed,
                                                      std::function<void(float)> progress);
// Starts the story's download; a download that fails is told to the user (the page or row that
// started it shows "Download" again, which alone would look as if the press did nothing).
void downloadTellingFailure(const std::shared_ptr<VXStoryRun>& story);
// Hands the story to the next session (the notification, then the session start handler).
void pickForNextSession(const std::shared_ptr<VXStoryRun>& story);
// Asks whether to resume a story played beyond the threshold; false when it was not asked.
bool askToResume(const std::shared_ptr<VXStoryRun>& story,
                 std::weak_ptr<platform::ui::AlertViewDelegate> delegate);
// The answer to the question: "Restart" (index 0) forgets the position; either picks it.
void answerResumeQuestion(const std::shared_ptr<VXStoryRun>& story, int buttonIndex);

}  // namespace story_screens
