#pragma once

#include <memory>

#include "platform/imagepicker/image_picker_controller.h"
#include "platform/ui/view_controller.h"

class VXActivityGeotagging;

// The camera of the Activity bar during a session: it opens the camera over the page and stores
// the photo taken (the edited one only while editing is on) into the running session.
class VXMainPageCamera : public platform::imagepicker::ImagePickerControllerDelegate {
 public:
  // Opens the camera over `presenter`, which hands the picker's answer on; nothing happens
  // without a camera.
  void takePhoto(const std::shared_ptr<platform::ui::ViewController>& presenter);
  void imagePickerControllerDidFinishPickingMediaWithInfo(
      platform::imagepicker::ImagePickerController& picker,
      const platform::Value& info) override;
  void imagePickerControllerDidCancel(
      platform::imagepicker::ImagePickerController& picker) override;

  // Made on the first photo.
  const std::shared_ptr<VXActivityGeotagging>& geotagging() const { return geotagging_; }

 private:
  std::shared_ptr<VXActivityGeotagging> geotagging_;
};
