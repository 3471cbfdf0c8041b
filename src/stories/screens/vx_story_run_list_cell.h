#pragma once

#include <memory>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view_cell.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/uikit/readymade/vx_circular_progress_view.h"

// "mm:ss" below an hour, "h:mm:ss" from one hour on.
std::string storyRunPositionText(double seconds);
// The story's length in whole minutes with the unit ("37 min").
std::string storyRunDurationText(std::int32_t seconds);

// One story of the list: picture, title, subtitle, length, a badge for new stories and one
// button that downloads the audio (then shows the download's ring and a cancel button) or
// picks the story for the next session, asking first whether to resume one left part-way.
class VXStoryRunListCell : public platform::ui::TableViewCell,
                           public platform::ui::AlertViewDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "VXStoryRunCell";

  explicit VXStoryRunListCell(const std::string& reuseIdentifier = kReuseIdentifier);
  ~VXStoryRunListCell() override;
  std::string className() const override { return "VXStoryRunListCell"; }

  void prepareForReuse() override;
  void layoutSubviews() override;

  const std::shared_ptr<VXStoryRun>& storyRun() const { return storyRun_; }
  void setStoryRun(const std::shared_ptr<VXStoryRun>& story);
  void updateUI();
  void storyRunButtonPressed();
  void cancelDownloadButtonPressed();
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView&, int buttonIndex) override;

  std::shared_ptr<platform::ui::ImageView> backgroundImageView;
  std::shared_ptr<platform::ui::View> shadeView;
  std::shared_ptr<platform::ui::Label> titleLabel, subTitleLabel, durationLabel, storyRunNewLabel;
  std::shared_ptr<platform::ui::View> storyRunNewBackgroundView;
  std::shared_ptr<platform::ui::ImageView> durationIcon, disclosureIcon;
  std::shared_ptr<platform::ui::Button> startButton, cancelDownloadButton;
  std::shared_ptr<platform::ui::View> progressContainerView;
  std::shared_ptr<VXCircularProgressView> progressView;

 private:
  void registerDownloadNotifications();
  void unregisterDownloadNotifications();
  void updateStartButtonWithType(int type);

  std::shared_ptr<VXStoryRun> storyRun_;
  std::vector<platform::ObserverToken> tokens_;
};
