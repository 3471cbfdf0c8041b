/*
 * Opens the camera for the page and hands the photo taken to the geotagging helper, which is made
 * on first use and then kept. The picker's answer comes back through the two delegate methods. A
 * finished pick and a cancelled one end in the same dismissal.
 */
#include "src/screens/activity/vx_main_page_camera.h"

#include "platform/graphics/image.h"
#include "src/screens/common/vx_activity_log.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/session/vx_session_module.h"

namespace ip = platform::imagepicker;

void VXMainPageCamera::takePhoto(const std::shared_ptr<platform::ui::ViewController>& presenter) {
  if (!geotagging_) {
    geotagging_ = VXActivityServices::makeGeotagging();
    if (!geotagging_)
      return;
    geotagging_->setAllowsEditing(false);
  }
  if (!ip::ImagePickerController::isSourceTypeAvailable(
          ip::ImagePickerControllerSourceType::Camera)) {
    VXActivityLogInfo("camera: not available");
    return;
  }
  geotagging_->takePhotoWithPresentingViewController(presenter);
}

void VXMainPageCamera::imagePickerControllerDidFinishPickingMediaWithInfo(
    ip::ImagePickerController& picker,
    const platform::Value& info) {
  const bool edited = geotagging_ && geotagging_->allowsEditing();
  // takePhoto turns editing off when it makes the helper, so unless that is switched on later,
  // `image` is null here and the original below is taken.
  auto image =
      edited ? info[ip::kImagePickerControllerEditedImage].asObjectOf<platform::graphics::Image>()
             : nullptr;
  if (!image)
    image = info[ip::kImagePickerControllerOriginalImage].asObjectOf<platform::graphics::Image>();
  auto module = VXSessionModule::sharedModule();
  if (image && geotagging_)
    geotagging_->resizeAndSaveGeotaggingPhoto(image, module ? module->currentSession() : nullptr);
  else
    VXActivityLogInfo("camera: no photo to store");
  // Closes the picker whether or not a photo was handed on.
  imagePickerControllerDidCancel(picker);
}

void VXMainPageCamera::imagePickerControllerDidCancel(ip::ImagePickerController& picker) {
  if (auto* presenting = picker.presentingViewController())
    presenting->dismissViewControllerAnimated(true);
}
