/*
 * Turns a video id into a page address and hands it to the browser once the screen has appeared.
 * videoPageAddress() is the gate: an unusable id or a page format without a placeholder gives an
 * empty string, and viewDidAppear() then opens nothing. The address is not cached, so each
 * appearance reads the setting again and opens the page again.
 */
#include "src/stories/screens/vx_you_tube_video_player_view_controller.h"

#include "platform/foundation/log.h"
#include "platform/ui/application.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/vx_story_run_settings.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"

VXYouTubeVideoPlayerViewController::VXYouTubeVideoPlayerViewController(std::string videoIdentifier)
    : videoIdentifier_(std::move(videoIdentifier)) {}

std::string VXYouTubeVideoPlayerViewController::videoPageAddress() const {
  // The id comes from the catalogue and goes into an address: the same rule as story keys.
  if (!isValidStoryRunKey(videoIdentifier_))
    return {};
  std::string format = storyRunSetting(settings::storyRunTrailerURLFormat);
  const auto at = format.find("%@");
  if (at == std::string::npos)
    return {};
  // Replaces the two characters of "%@", first occurrence only, in a local copy of the setting.
  return format.replace(at, 2, videoIdentifier_);
}

void VXYouTubeVideoPlayerViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  view()->setBackgroundColor(platform::graphics::Color::blackColor());
}

void VXYouTubeVideoPlayerViewController::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  // Posted before the address is checked, so a trailer that cannot be opened still counts as a
  // screen view.
  postViewDidAppearNotificationWithScreenName(*this, std::string("story_running_video"),
                                              std::string("Story Running - Video"), std::nullopt,
                                              platform::Value());
  const std::string address = videoPageAddress();
  if (address.empty()) {
    platform::logWarning("The story trailer has no usable video id");
    return;
  }
  if (!platform::ui::Application::shared().openURL(address))
    platform::logInfo("No browser takes the story trailer's page");
}
