/*
 * Shows the image picker and turns a picked photo into a stored photo of a session. The picker
 * call records the source type, which the storing call later reads to decide whether the photo
 * also goes into the photo library. Storing copies its inputs into one shared job, looks the
 * session up and resizes on a global queue, then returns to the main queue for live tracking and
 * the completion. Only object ids of the database records cross between queues; each side looks up
 * its own record.
 */
#include "src/screens/sessiondetail/vx_geotagging_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/geotag.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/screens/sessiondetail/vx_picture_scaling.h"
#include "src/session/geotagging/vx_geo_image_files.h"
#include "src/session/livetracking/vx_live_tracking_module.h"
#include "src/session/vx_gps_module.h"
#include "src/session/vx_session_module.h"

using platform::graphics::Image;
using platform::graphics::Size;

// Each callable looks its module up when it is called, not here, so an environment built before a
// module exists still works later. A missing module reads as no fix or no active session, and the
// live-tracking call then does nothing.
VXGeotaggingEnvironment VXGeotaggingEnvironment::shared() {
  VXGeotaggingEnvironment e;
  e.mostRecentLocation = []() -> std::optional<platform::Location> {
    auto gps = VXGPSModule::sharedModule();
    return gps ? gps->mostRecentLocation() : std::nullopt;
  };
  e.sessionIsActive = [] {
    auto sessions = VXSessionModule::sharedInstance();
    return sessions && sessions->sessionIsActive();
  };
  e.addLiveGeoImage = [](const std::string& objectId) {
    if (auto live = VXLiveTrackingModule::sharedModule())
      live->addLiveGeoImage(objectId);
  };
  e.maxGeoImageSize = [] { return VXSettings::settings()->get(settings::maxGeoImageSize); };
  return e;
}

// For example, 4000 x 3000 with a limit of 800 gives side 800 and factor 0.2, so 800 x 600. With a
// limit of 5000 the side is 4000 and the size stays as it is.
Size geotaggingStoredPixelSize(Size pixels, std::int32_t maxGeoImageSize) {
  const double longer = std::max(pixels.width, pixels.height);
  double side = std::trunc(std::min(longer, static_cast<double>(maxGeoImageSize)));
  // A zero or negative limit lands here, including the 0 that the storing call passes when the
  // environment has no limit function.
  if (side < 1)
    side = kVXGeotagFallbackImageSize;
  // An empty photo must leave before the division below. The zero size makes geotaggingRedrawn
  // return nullptr, so nothing is stored for it.
  if (longer <= 0)
    return Size{0, 0};
  const double factor = side / longer;
  // The longer side becomes the square's side; the other keeps the aspect.
  auto fit = [&](double v) { return v == longer ? side : std::max(1.0, std::round(v * factor)); };
  // The longer side takes the exact square side without rounding, and the shorter is kept at 1 or
  // more: 4000 x 1 at 800 would round to height 0, which could not be drawn.
  return Size{fit(pixels.width), fit(pixels.height)};
}

namespace {

void geotaggingLogError(const std::string& message) {
  if (auto log = VXLoggingService::sharedService())
    log->logErrorWithFormat("Geotagging > %s", message.c_str());
}

// The photo drawn upright into a new bitmap of the pixel size.
std::shared_ptr<Image> geotaggingRedrawn(const Image& photo, Size pixels) {
  // Sizes below one pixel are turned away before a context is begun, so this exit has nothing to
  // end.
  if (pixels.width < 1 || pixels.height < 1)
    return nullptr;
  // The bitmap is opaque and has scale 1, so the size given in pixels is also the size in drawing
  // units used for the rectangle below.
  platform::graphics::beginImageContextWithOptions(pixels, true, 1);
  auto ctx = platform::graphics::currentContext();
  // The image context is ended on this path too, so that each begin keeps its matching end.
  if (!ctx) {
    platform::graphics::endImageContext();
    return nullptr;
  }
  ctx->setInterpolationQuality(platform::graphics::InterpolationQuality::High);
  photo.drawInRect(*ctx, platform::graphics::Rect(0, 0, pixels.width, pixels.height));
  auto out = platform::graphics::imageFromCurrentImageContext();
  platform::graphics::endImageContext();
  return out;
}

// Turns points into whole pixels: 1000 x 750 points at scale 2 gives 2000 x 1500.
Size geotaggingOrientedPixels(const Image& photo) {
  const Size points = photo.size();
  return Size{std::round(points.width * photo.scale()), std::round(points.height * photo.scale())};
}

}  // namespace

std::shared_ptr<Image> geotaggingResizedImage(const Image& photo, std::int32_t maxGeoImageSize) {
  const Size target = geotaggingStoredPixelSize(geotaggingOrientedPixels(photo), maxGeoImageSize);
  // A camera photo is several times the stored size: halving it by averaging first
  // leaves the high-quality filter a fraction of the pixels (and looks the same).
  if (auto smaller = pictureHalvedDownTo(photo, std::max(target.width, target.height)))
    return geotaggingRedrawn(*smaller, target);
  // With no halved copy to start from, the photo itself is scaled to the target in one draw.
  return geotaggingRedrawn(photo, target);
}

std::optional<platform::Location> geotaggingLibraryFix(
    const std::optional<platform::Location>& fix) {
  // A negative accuracy marks a position that is not valid, so such a fix is dropped along with
  // impossible coordinates.
  if (!fix || fix->horizontalAccuracy < 0 || !platform::coordinate2DIsValid(fix->coordinate))
    return std::nullopt;
  // Fixes carry the recording's date (a replay's own).
  const double age = platform::RecordingClock::now() - fix->timestamp.timeIntervalSince1970();
  // A fix exactly 600 seconds old is still used; one of 601 seconds is not.
  if (age > kVXGeotagMaximumFixAge)
    return std::nullopt;
  return fix;
}

void geotaggingSaveToLibrary(const Image& photo, const std::optional<platform::Location>& fix) {
  // The library keeps pixels without an orientation tag: draw a turned photo upright.
  std::shared_ptr<const Image> upright;
  // A photo that is already upright keeps its pixels and scale, which avoids a second full-size
  // bitmap. Only turned photos are redrawn, at their full size rather than the stored size.
  if (photo.imageOrientation() == platform::graphics::ImageOrientation::Up)
    upright = photo.withScale(photo.scale(), platform::graphics::ImageOrientation::Up);
  else
    upright = geotaggingRedrawn(photo, geotaggingOrientedPixels(photo));
  if (!upright) {
    geotaggingLogError("the camera photo could not be drawn for the photo library");
    return;
  }
  // The tagged save returns at once, so the photo is not written a second time by the plain save
  // below.
  if (auto usable = geotaggingLibraryFix(fix)) {
    saveImageToLibraryWithLocation(*upright, usable);
    return;
  }
  // Without a usable fix the original still goes to the library, untagged.
  if (auto st = VXSavedPhotosAlbum::writeImage(*upright); !st)
    geotaggingLogError("the camera photo could not be saved: " + st.error().localizedDescription());
}

// Picker.

std::shared_ptr<platform::imagepicker::ImagePickerController>
VXGeotaggingController::takePhotoWithPresentingViewController(
    const std::shared_ptr<platform::ui::ViewController>& controller) {
  return showImagePickerWithSourceType(SourceType::Camera, controller);
}

void VXGeotaggingController::handleAddPhotoSheetButton(
    int buttonIndex,
    int firstOtherButtonIndex,
    const std::shared_ptr<platform::ui::ViewController>& controller) {
  // With a first other index of 1, button 1 opens the camera, button 2 the library, and button 0
  // is ignored. The camera branch leaves allowsEditing false for later pickers as well.
  if (buttonIndex == firstOtherButtonIndex) {
    if (platform::imagepicker::ImagePickerController::isSourceTypeAvailable(SourceType::Camera)) {
      allowsEditing = false;
      takePhotoWithPresentingViewController(controller);
    }
  } else if (buttonIndex == firstOtherButtonIndex + 1) {
    choosePhotoFromLibraryWithPresentingViewController(controller);
  }
}

std::shared_ptr<platform::imagepicker::ImagePickerController>
VXGeotaggingController::choosePhotoFromLibraryWithPresentingViewController(
    const std::shared_ptr<platform::ui::ViewController>& controller) {
  return showImagePickerWithSourceType(SourceType::PhotoLibrary, controller);
}

std::shared_ptr<platform::imagepicker::ImagePickerController>
VXGeotaggingController::showImagePickerWithSourceType(
    SourceType type,
    const std::shared_ptr<platform::ui::ViewController>& controller) {
  // This is remembered beyond the picker: resizeAndSaveGeotaggingPhoto reads it to tell a camera
  // photo from a library one. Showing another picker before the photo is stored changes that
  // answer.
  sourceType = type;
  auto picker = std::make_shared<platform::imagepicker::ImagePickerController>();
  if (auto delegate =
          std::dynamic_pointer_cast<platform::imagepicker::ImagePickerControllerDelegate>(
              controller))
    picker->setDelegate(delegate);
  picker->setAllowsEditing(allowsEditing);
  picker->setSourceType(type);
  // Without a presenting controller the configured picker is still returned, only not shown.
  if (controller) {
    // The presentation's completion holds the picker weakly, so it does not keep a dismissed one
    // alive.
    std::weak_ptr<platform::imagepicker::ImagePickerController> weak = picker;
    controller->presentViewController(picker, true, [weak] {
      if (auto shown = weak.lock())
        shown->setNeedsStatusBarAppearanceUpdate();
    });
  }
  return picker;
}

// Storing.

void VXGeotaggingController::resizeAndSaveGeotaggingPhoto(
    std::shared_ptr<const Image> photo,
    std::optional<std::string> note,
    const std::shared_ptr<VXDatabaseSession>& session,
    Completion completion) {
  // Everything the work needs is copied now: it must not depend on this controller
  // living on, nor read the modules' state from another thread.
  struct Job {
    std::shared_ptr<const Image> photo;
    std::string note;
    std::string sessionObjectId;
    bool fromCamera;
    std::optional<platform::Location> fix;
    bool sessionIsActive;
    std::int32_t maxGeoImageSize;
    std::function<void(const std::string&)> addLiveGeoImage;
    Completion completion;
  };
  auto job = std::make_shared<Job>();
  job->photo = std::move(photo);
  job->note = note.value_or("");
  // The id is kept instead of the session object, because the worker finds the session again
  // itself. A null session becomes an empty id, which ends in the failure path.
  job->sessionObjectId = session ? session->objectId() : std::string();
  job->fromCamera = sourceType == SourceType::Camera;
  // Calling an empty std::function throws, so each environment member is tested first and a
  // neutral value is used in its place.
  job->fix = environment_.mostRecentLocation ? environment_.mostRecentLocation() : std::nullopt;
  job->sessionIsActive = environment_.sessionIsActive && environment_.sessionIsActive();
  job->maxGeoImageSize = environment_.maxGeoImageSize ? environment_.maxGeoImageSize() : 0;
  job->addLiveGeoImage = environment_.addLiveGeoImage;
  job->completion = std::move(completion);

  platform::DispatchQueue::global()->async([job] {
    // An empty id stands for failure from here on, whichever step failed: no photo, no session, no
    // resized image or no stored record.
    std::string storedId;
    if (job->photo && !job->sessionObjectId.empty()) {
      auto found = VXDatabaseSession::findByObjectId(job->sessionObjectId);
      auto session = found ? *found : nullptr;
      if (session) {
        // The library copy is its own task, so the session's copy does not wait for the full-size
        // save. It is queued before resizing, so the library gets the photo even if storing it
        // with the session fails.
        if (job->fromCamera) {
          auto photo = job->photo;
          auto fix = job->fix;
          platform::DispatchQueue::global()->async(
              [photo, fix] { geotaggingSaveToLibrary(*photo, fix); });
        }
        // The session's photo is passed the fix as it was read; the age and accuracy check applies
        // to the library copy.
        if (auto resized = geotaggingResizedImage(*job->photo, job->maxGeoImageSize)) {
          if (auto stored =
                  geotagging::saveGeoTaggingImage(*session, *resized, job->note, job->fix))
            storedId = stored->objectId();
        }
      }
    }
    if (storedId.empty())
      geotaggingLogError("the photo could not be stored with the session");
    // The completion is reached after failures too, with a null photo, so a caller can always end
    // its waiting state.
    platform::DispatchQueue::main()->async([job, storedId] {
      std::shared_ptr<VXDatabaseGeoImage> geoImage;
      if (!storedId.empty()) {
        auto found = VXDatabaseGeoImage::findByObjectId(storedId);
        geoImage = found ? *found : nullptr;
      }
      // This uses the session state from when the photo was handed in, so a session that ended
      // meanwhile still gets its photo sent.
      if (geoImage && job->sessionIsActive && job->addLiveGeoImage)
        job->addLiveGeoImage(storedId);
      if (job->completion)
        job->completion(geoImage);
    });
  });
}

void VXGeotaggingController::autoSendImageToServer(
    const std::shared_ptr<VXDatabaseGeoImage>& geoImage) {
  // Unlike the storing path, this asks for the session state at the time of the call. The storing
  // path already hands its own photo over, so calling this for the same one hands it over twice.
  if (!geoImage || !environment_.sessionIsActive || !environment_.sessionIsActive())
    return;
  if (environment_.addLiveGeoImage)
    environment_.addLiveGeoImage(geoImage->objectId());
}
