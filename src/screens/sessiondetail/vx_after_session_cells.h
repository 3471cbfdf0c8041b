#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/lists/collection_view.h"
#include "platform/ui/view_controller.h"
#include "src/screens/sessiondetail/vx_annotation_editor.h"
#include "src/screens/sessiondetail/vx_annotation_strip.h"
#include "src/screens/sessiondetail/vx_pictures_view.h"

class VXDatabaseSession;

class VXAfterSessionGeoImageCell;

class VXAfterSessionGeoImageCellDelegate {
 public:
  virtual ~VXAfterSessionGeoImageCellDelegate() = default;
  // False: not implemented (the add button then does nothing).
  virtual bool afterSessionGeoImageCellWantsToAddGeoImage(VXAfterSessionGeoImageCell&) {
    return false;
  }
};

// The after-session screen's photo row: the session's stored photos and the ones
// added since in a picture strip with an add button.
class VXAfterSessionGeoImageCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "VXAfterSessionGeoImageCell";
  VXAfterSessionGeoImageCell() = default;
  std::string className() const override { return kNibName; }

  std::weak_ptr<platform::ui::View> picturesViewContainerView;
  std::weak_ptr<VXAfterSessionGeoImageCellDelegate> delegate;

  // What the strip shows: the stored photos as they load, then the ones added.
  const std::shared_ptr<VXAnnotationPhotos>& photos() const { return photos_; }
  bool sessionGeoImagesLoopIsRunning() const { return photos_->isLoading(); }
  std::int32_t numberOfLoadedGeoImages() const { return photos_->numberOfLoadedPhotos(); }
  const std::map<std::string, std::shared_ptr<platform::graphics::Image>>& sessionImages() const {
    return photos_->loadedPhotos();
  }
  std::vector<VXPictureImage> addedSessionImages() const { return photos_->addedPhotos(); }
  // The object ids of the stored photos, in order, as loading started.
  const std::vector<std::string>& storedGeoImageIds() const { return photos_->storedPhotoIds(); }

  const std::shared_ptr<VXPicturesView>& picturesView() const { return picturesView_; }
  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  void setSession(std::shared_ptr<VXDatabaseSession> session);
  std::shared_ptr<platform::ui::ViewController> parentViewController() const {
    return parentViewController_.lock();
  }
  void setParentViewController(const std::shared_ptr<platform::ui::ViewController>& controller);

  void addNewImageToPicturesView(VXPictureImage image);
  void takeGeoImagePressed();
  void updateGeoImageComponent();

  void awakeFromNib() override;
  void prepareForReuse() override;

 private:
  std::shared_ptr<VXPicturesView> picturesView_;
  std::shared_ptr<VXAddPictureView> placeholder_;
  std::shared_ptr<VXDatabaseSession> session_;
  std::weak_ptr<platform::ui::ViewController> parentViewController_;
  std::shared_ptr<VXAnnotationPhotos> photos_ = std::make_shared<VXAnnotationPhotos>();
};

// A collection cell hosting one picker chosen by its type: 0 weather and
// temperature, 1 none, 2 heart rate. Every setType makes a new picker.
class VXPickerCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kVXPickerCollectionViewCellIdentifier =
      "kVXPickerCollectionViewCellIdentifier";
  static constexpr const char* kAfterSessionIdentifier = "VXPickerCollectionViewCell";
  static std::string cellIdentifier() { return kVXPickerCollectionViewCellIdentifier; }

  explicit VXPickerCollectionViewCell(
      const platform::graphics::Rect& frame = platform::graphics::Rect(0, 0, 320, 162));
  std::string className() const override { return "VXPickerCollectionViewCell"; }

  const std::shared_ptr<platform::ui::View>& pickerView() const { return pickerView_; }
  unsigned type() const { return type_; }
  void setType(unsigned type);
  void setFrame(const platform::graphics::Rect& frame);
  void layoutSubviews() override;

 private:
  void initVXPickerCollectionViewCell();
  std::shared_ptr<platform::ui::View> pickerView_;
  unsigned type_ = 1;
};

void VXRegisterAfterSessionCellNibs();
