#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/graphics/image.h"
#include "platform/imagepicker/image_picker_controller.h"
#include "platform/location/location.h"
#include "platform/ui/view_controller.h"

class VXDatabaseSession;
class VXDatabaseGeoImage;

// What storing a photo asks of the rest of the app, read when the photo is handed
// in. The defaults ask the shared GPS, session and live-tracking modules and the
// settings; tests give their own.
struct VXGeotaggingEnvironment {
  std::function<std::optional<platform::Location>()> mostRecentLocation;
  std::function<bool()> sessionIsActive;
  std::function<void(const std::string& geoImageObjectId)> addLiveGeoImage;
  std::function<std::int32_t()> maxGeoImageSize;

  static VXGeotaggingEnvironment shared();
};

// A camera photo's library copy carries the fix only when it is a real one
// (non-negative accuracy) at most this old.
inline constexpr double kVXGeotagMaximumFixAge = 10 * 60;
// The side a photo is fitted into when no positive limit is known.
inline constexpr std::int32_t kVXGeotagFallbackImageSize = 800;

// The pixel size a photo of that pixel size is stored at: fitted into a T x T
// square, T the smaller of its longer side and the limit (the fallback below 1).
platform::graphics::Size geotaggingStoredPixelSize(platform::graphics::Size pixels,
                                                   std::int32_t maxGeoImageSize);
// The photo redrawn upright at that pixel size with high interpolation quality
// (scale 1); nullptr when it cannot be drawn.
std::shared_ptr<platform::graphics::Image> geotaggingResizedImage(
    const platform::graphics::Image& photo,
    std::int32_t maxGeoImageSize);
// The fix a library copy may carry, checked against now.
std::optional<platform::Location> geotaggingLibraryFix(
    const std::optional<platform::Location>& fix);
// Saves the full-size photo, upright, into the photo library: with the fix as GPS
// tags when it is usable, else plain. Any thread.
void geotaggingSaveToLibrary(const platform::graphics::Image& photo,
                             const std::optional<platform::Location>& fix);

// Shows the image picker for a screen and turns a picked photo into a stored
// photo of a session: resized to the size limit, tagged with the latest fix,
// copied into the photo library when it came from the camera and handed to live
// tracking while a session runs. The work runs on a global queue; the completion
// gets the stored photo (nullptr when storing failed) on the main queue.
class VXGeotaggingController : public platform::Object {
 public:
  using Completion = std::function<void(const std::shared_ptr<VXDatabaseGeoImage>&)>;
  using SourceType = platform::imagepicker::ImagePickerControllerSourceType;

  explicit VXGeotaggingController(
      VXGeotaggingEnvironment environment = VXGeotaggingEnvironment::shared())
      : environment_(std::move(environment)) {}
  std::string className() const override { return "VXGeotaggingController"; }

  bool allowsEditing = false;
  SourceType sourceType = SourceType::PhotoLibrary;

  // The presenting controller becomes the picker's delegate when it is one.
  std::shared_ptr<platform::imagepicker::ImagePickerController>
  takePhotoWithPresentingViewController(
      const std::shared_ptr<platform::ui::ViewController>& controller);
  std::shared_ptr<platform::imagepicker::ImagePickerController>
  choosePhotoFromLibraryWithPresentingViewController(
      const std::shared_ptr<platform::ui::ViewController>& controller);
  // The add-photo sheet's answer: its first other button takes a photo (when there is a
  // camera), the next chooses one from the library; anything else does nothing.
  void handleAddPhotoSheetButton(int buttonIndex,
                                 int firstOtherButtonIndex,
                                 const std::shared_ptr<platform::ui::ViewController>& controller);
  std::shared_ptr<platform::imagepicker::ImagePickerController> showImagePickerWithSourceType(
      SourceType type,
      const std::shared_ptr<platform::ui::ViewController>& controller);

  // Main thread. The source type, the fix and whether a session runs are taken
  // now: releasing the controller afterwards changes nothing of what happens.
  void resizeAndSaveGeotaggingPhoto(std::shared_ptr<const platform::graphics::Image> photo,
                                    std::optional<std::string> note,
                                    const std::shared_ptr<VXDatabaseSession>& session,
                                    Completion completion = {});
  // Hands the stored photo to live tracking while a session runs.
  void autoSendImageToServer(const std::shared_ptr<VXDatabaseGeoImage>& geoImage);

 private:
  VXGeotaggingEnvironment environment_;
};
