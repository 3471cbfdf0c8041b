#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/lists/table_view_cell.h"
#include "src/uikit/cells/vx_label_cells.h"

namespace platform {
class VolumeView;
}
class VXMultiValuePickerView;
class VXCircularProgressView;

// The inline interval picker of the voice-coach screen.
class VXPickerCell : public platform::ui::TableViewCell {
 public:
  explicit VXPickerCell(std::string reuseIdentifier = "VXPickerCell");
  std::string className() const override { return "VXPickerCell"; }

  std::weak_ptr<VXMultiValuePickerView> pickerView;

  void awakeFromNib() override;
  void initVXPickerCell();
};

// The device volume: the system volume slider between a quiet and a loud speaker.
class VXVolumeSliderCell : public platform::ui::TableViewCell {
 public:
  explicit VXVolumeSliderCell(std::string reuseIdentifier = "VXVolumeSliderCell");
  std::string className() const override { return "VXVolumeSliderCell"; }

  std::weak_ptr<platform::VolumeView> volumeView;
  std::weak_ptr<platform::ui::ImageView> soundOffImageView;
  std::weak_ptr<platform::ui::ImageView> soundOnImageView;

  void awakeFromNib() override;
  void setup();
};

// A voice row: flag, name and a progress ring while its pack downloads or waits for it.
class VXDownloadVoiceCell : public VXLabelCell {
 public:
  explicit VXDownloadVoiceCell(std::string reuseIdentifier = "VXDownloadVoiceCell");
  std::string className() const override { return "VXDownloadVoiceCell"; }

  std::weak_ptr<platform::ui::View> progressContainerView;
  std::shared_ptr<VXCircularProgressView> progressView;

  void awakeFromNib() override;
  void initVXDownloadVoiceCell();
  void showProgressView();
  void hideProgressView();
  void updateProgressViewWithProgress(float progress);
  void updateProgressViewToFailed() {}
  bool isDownloading() const { return isDownloading_; }
  void setIsDownloading(bool downloading);

 private:
  bool isDownloading_ = false;
};

// Registers the nibs of the three cells (once; again after the registry was cleared).
void VXRegisterSettingsVoiceCellNibs();
