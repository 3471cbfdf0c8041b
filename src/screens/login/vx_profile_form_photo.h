#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/object.h"
#include "platform/graphics/image.h"
#include "platform/imagepicker/image_picker_controller.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/lists/table_view.h"

class VXDatabaseUser;
class VXLoginController;
class VXLoginPhotoPopover;

// The profile form's photo: the user's stored or downloaded picture, and the choice of a new
// one (a sheet to take or select one, the picker, on a pad a popover at the name row's photo).
// The form is its host: the picker is presented from it.
class VXProfileFormPhoto : public platform::Object,
                           public platform::ui::ActionSheetDelegate,
                           public platform::imagepicker::ImagePickerControllerDelegate {
 public:
  VXProfileFormPhoto(std::weak_ptr<platform::ui::ViewController> host,
                     std::weak_ptr<platform::ui::TableView> table);
  ~VXProfileFormPhoto() override;

  // The user's picture from its file, its address or Facebook; a chosen one stays.
  void load(const std::shared_ptr<VXDatabaseUser>& user,
            const std::shared_ptr<VXLoginController>& loginController);
  const std::shared_ptr<const platform::graphics::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const platform::graphics::Image> image);
  std::shared_ptr<const platform::graphics::Image> imageOrDefault(bool male) const;
  // The picture is the user's own choice and goes with the next save.
  bool didChange() const { return didChange_; }
  void setDidChange(bool changed) { didChange_ = changed; }

  // The sheet to take or select a photo; on a pad the popover points at anchor.
  void choose(const std::shared_ptr<platform::ui::View>& anchor);
  // Puts the popover back at the name row after the screen turned.
  void followRotation();
  // What the host, or the container it sits in, presents.
  std::shared_ptr<platform::ui::ViewController> presentedScreen() const;
  const std::shared_ptr<platform::ui::ActionSheet>& sheet() const { return sheet_; }
  const std::shared_ptr<VXLoginPhotoPopover>& popover() const { return popover_; }

  void actionSheetDidDismissWithButtonIndex(platform::ui::ActionSheet& sheet,
                                            int buttonIndex) override;
  void imagePickerControllerDidFinishPickingMediaWithInfo(
      platform::imagepicker::ImagePickerController& picker,
      const platform::Value& info) override;
  void imagePickerControllerDidCancel(platform::imagepicker::ImagePickerController&) override;

  // Before the sheet shows: the form closes its wheels and keyboard.
  std::function<void()> willChoose;
  // A loaded picture replaces the one on the name row.
  std::function<void()> imageLoaded;
  // The user picked a picture.
  std::function<void()> imagePicked;
  // The picker went away after a picture was picked.
  std::function<void()> pickerDismissedAfterPick;

 private:
  std::shared_ptr<platform::ui::View> hostView() const;
  platform::graphics::Rect nameRowFrame(bool photoOnly) const;

  std::weak_ptr<platform::ui::ViewController> host_;
  std::weak_ptr<platform::ui::TableView> table_;
  std::shared_ptr<const platform::graphics::Image> image_;
  bool didChange_ = false;
  std::shared_ptr<platform::Object> imageLoad_;
  std::shared_ptr<platform::ui::ActionSheet> sheet_;
  std::weak_ptr<platform::ui::View> sheetAnchor_;
  std::shared_ptr<VXLoginPhotoPopover> popover_;
  std::shared_ptr<platform::imagepicker::ImagePickerController> picker_;
};
