/*
 * Builds the photo strip and acts as its data source. The strip shows three runs in a fixed order:
 * the story's picture if there is one, the session's stored images, and photos added during this
 * visit. Stored images arrive one by one after their ids are known, so a place can exist before
 * its picture does. A new photo goes from action sheet to picker, and is then stored while the
 * picker closes; the two may finish in either order and are matched by an id.
 */
#include "src/screens/sessiondetail/vx_session_detail_additional_info_view_controller.h"

// The photo strip over the pages: the session's pictures, and photos taken or chosen.

#include <algorithm>

#include "platform/foundation/notification_center.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_after_session_cells.h"
#include "src/screens/sessiondetail/vx_geotagging_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_additional_info_parts.h"
#include "src/screens/sessiondetail/vx_session_detail_notifications.h"
#include "src/screens/sessiondetail/vx_session_geo_images_loader.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

// GCC 12 reports moves of Value's variant as possibly uninitialized (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;
using Page = VXSessionAnnotationPage;

// Photos ----------------------------------------------------------------------------------

void Page::initializePicturesView() {
  picturesView_ = VXPicturesView::make(Rect(0, 0, annotationScreenWidth(), kAnnotationStripHeight));
  picturesView_->loadingImage = Image::imageNamed("img_valley_blurred");
  const Color white =
      annotationColor(VXStyleSheet::globalStyleSheet()->colorWhite(), Color::whiteColor());
  if (auto close = Image::imageNamed("ic_close_x"))
    picturesView_->closeIcon = colorWith(*close, white);
  std::weak_ptr<Page> weak = sharedAs<Page>();
  // One closure serves both the add button and the placeholder, so a tap on either takes the same
  // path.
  auto add = [weak] {
    if (auto page = weak.lock())
      page->addPictureViewPressed();
  };
  std::shared_ptr<const Image> addIcon;
  // A missing icon leaves addIcon null, and the button is still set up. The placeholder below uses
  // the same picture at a larger size.
  if (auto icon = Image::imageNamed("ic_add_photo_multi"))
    addIcon = resizedImageWithSize(*icon, Size{40, 40});
  picturesView_->addTargetToAddButton([add](auto&, auto) { add(); }, addIcon);
  auto placeholder = std::make_shared<VXAddPictureView>(picturesView_->bounds());
  placeholder->backgroundImageView()->setImage(Image::imageNamed("img_valley_blurred"));
  if (auto icon = Image::imageNamed("ic_add_photo_multi"))
    placeholder->imageView()->setImage(resizedImageWithSize(*icon, Size{68, 68}));
  placeholder->setImageViewCenterYAdjustment(22);
  placeholder->addTarget(add);
  placeholder->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                   platform::ui::kAutoresizingFlexibleHeight);
  picturesView_->placeHolderView = placeholder;
  addPictureView_ = placeholder;
  picturesView_->doneButtonTitle = sessionDetailLocalized("Done", "picture viewer done");
  double tabHeight = 0;
  if (auto tabs = slidingTabViewController.lock())
    tabHeight = tabs->tabViewHeight();
  picturesView_->loadingIndicatorCenterYAdjustment = static_cast<float>(tabHeight / 2);
  picturesView_->parentViewController = sharedAs<platform::ui::ViewController>();
  // Set before reloadData, which needs the delegate for the number of pictures and the pictures
  // themselves.
  picturesView_->delegate = std::static_pointer_cast<VXPicturesViewDelegate>(sharedAs<Page>());
  picturesView_->reloadData();
}

void Page::loadSessionImages() {
  // Both are reset before the session check, so a page without a session counts no loaded
  // pictures.
  numberOfLoadedGeoImages_ = 0;
  hasStoryPicture_ = false;
  if (!session_)
    return;
  // A session run with a story starts the strip with the story's picture; a story the catalogue
  // does not know keeps its place without a picture.
  if (auto info = session_->storyRunInfo(); info && !info->storyRunKey().empty()) {
    hasStoryPicture_ = true;
    auto module = VXStoryRunningModule::sharedModule();
    auto story = module ? module->storyRunForKey(info->storyRunKey()) : nullptr;
    if (story)
      if (auto image = Image::imageNamed(story->imageFileName() + "_alert.jpg"))
        sessionImages_[kStoryPictureKey] = std::move(image);
  }
  // Set before the loader is called: if it finished within the call, setting the flag afterwards
  // would leave it true and block the add button for good.
  loopRunning_ = true;
  std::weak_ptr<Page> weak = sharedAs<Page>();
  // The returned ids fix the order and the number of places; the images come through the first
  // callback, and the second one ends the load.
  storedIds_ = loader_->loadSessionImages(
      session_,
      [weak](const std::string& id, std::shared_ptr<Image> image) {
        auto page = weak.lock();
        if (!page || !image)
          return;
        // Stored under its id, so images may arrive in any order and still land in their own
        // place.
        page->sessionImages_[id] = std::move(image);
        if (page->picturesView_)
          page->picturesView_->reloadData();
      },
      [weak] {
        auto page = weak.lock();
        if (!page)
          return;
        if (page->picturesView_)
          page->picturesView_->reloadData();
        page->loopRunning_ = false;
      });
  // Three stored images and a story picture count as 4, whether or not their images have arrived.
  numberOfLoadedGeoImages_ =
      static_cast<std::int32_t>(storedIds_.size()) + (hasStoryPicture_ ? 1 : 0);
}

std::optional<std::int32_t> Page::picturesViewNumberOfItemsInView(VXPicturesView&) {
  return numberOfLoadedGeoImages_ + static_cast<std::int32_t>(added_.size());
}

// With a story, three stored images and two added photos, index 0 is the story, 1 to 3 are
// storedIds_[0] to [2], and 4 and 5 are added_[0] and [1]. The result is null for an index outside
// the list and for a picture that has not arrived.
VXPictureImage Page::picturesViewImageForItemAtIndex(VXPicturesView&, std::int32_t index) {
  if (index < 0)
    return nullptr;
  if (index < numberOfLoadedGeoImages_) {
    if (hasStoryPicture_ && index == 0) {
      auto it = sessionImages_.find(kStoryPictureKey);
      return it == sessionImages_.end() ? nullptr : it->second;
    }
    // The story takes the first place, so stored images sit one further along than in storedIds_.
    const std::int32_t stored = index - (hasStoryPicture_ ? 1 : 0);
    if (stored >= static_cast<std::int32_t>(storedIds_.size()))
      return nullptr;
    auto it = sessionImages_.find(storedIds_[static_cast<std::size_t>(stored)]);
    return it == sessionImages_.end() ? nullptr : it->second;
  }
  const auto at = static_cast<std::size_t>(index - numberOfLoadedGeoImages_);
  return at < added_.size() ? added_[at].image : nullptr;
}

void Page::addPictureViewPressed() {
  // No photo can be added until the load's final callback has cleared the flag.
  if (loopRunning_)
    return;
  photoSheet_ = platform::ui::ActionSheet::create(
      "", std::static_pointer_cast<platform::ui::ActionSheetDelegate>(sharedAs<Page>()),
      sessionDetailLocalized("Cancel", "Cancel"), std::nullopt,
      {sessionDetailLocalized("Take Photo", "action sheet"),
       sessionDetailLocalized("Choose Photo", "action sheet")});
  auto tabs = slidingTabViewController.lock();
  photoSheet_->showInView(tabs && tabs->isViewLoaded() ? tabs->view().get() : view().get());
}

void Page::actionSheetDidDismissWithButtonIndex(platform::ui::ActionSheet& sheet, int buttonIndex) {
  // Created on first use, here or when a picture is picked, and then kept for later photos.
  if (!geotaggingController_)
    geotaggingController_ = std::make_shared<VXGeotaggingController>();
  geotaggingController_->handleAddPhotoSheetButton(buttonIndex, sheet.firstOtherButtonIndex(),
                                                   sharedAs<Page>());
  // Reset last, because sheet may be the very object photoSheet_ holds and must not be used
  // afterwards.
  photoSheet_.reset();
}

void Page::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::imagepicker::ImagePickerController& picker,
    const Value& info) {
  namespace ip = platform::imagepicker;
  // A picker that allows editing delivers the cropped picture under its own key; the original is
  // taken otherwise.
  auto image = info[picker.allowsEditing() ? ip::kImagePickerControllerEditedImage
                                           : ip::kImagePickerControllerOriginalImage]
                   .asObjectOf<Image>();
  if (!image) {
    annotationPageLog("the picker gave no picture");
    dismissViewControllerAnimated(true);
    return;
  }
  if (!geotaggingController_)
    geotaggingController_ = std::make_shared<VXGeotaggingController>();
  // The id ties the storing callback to the dismissal callback, since neither can count on running
  // first.
  const std::uint64_t id = nextAddedId_++;
  std::weak_ptr<Page> weak = sharedAs<Page>();
  geotaggingController_->resizeAndSaveGeotaggingPhoto(
      image, std::nullopt, session_, [weak, id](const std::shared_ptr<VXDatabaseGeoImage>& stored) {
        if (auto page = weak.lock())
          page->photoStored(id, stored != nullptr);
      });
  // The photo joins the strip once the picker is gone. If storing has failed by then, its id is
  // waiting in failedBeforeShown_: it is removed and the photo is neither shown nor announced.
  dismissViewControllerAnimated(true, [weak, image, id] {
    auto page = weak.lock();
    if (!page)
      return;
    auto& failed = page->failedBeforeShown_;
    if (auto it = std::find(failed.begin(), failed.end(), id); it != failed.end()) {
      failed.erase(it);
      return;
    }
    page->added_.push_back({id, image});
    if (page->picturesView_)
      page->picturesView_->reloadData();
    if (page->reportsChanges())
      platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailAddedPicture);
  });
}

// Handles the outcome of storing on either side of the dismissal. If photo 3 fails while the
// picker is still closing, added_ has no 3, so the id is noted and the dismissal drops the photo.
// If it fails later, the photo is already in added_ and is taken out of the strip here.
void Page::photoStored(std::uint64_t id, bool stored) {
  if (stored) {
    markedForUpload_ = true;
    return;
  }
  // A photo that was not stored would vanish on the next visit: take it out now.
  annotationPageLog("a picked photo could not be stored");
  auto it =
      std::find_if(added_.begin(), added_.end(), [id](const AddedImage& a) { return a.id == id; });
  if (it == added_.end()) {
    failedBeforeShown_.push_back(id);
    return;
  }
  // Stored ids and the loaded count stay as they are, because added photos are counted apart from
  // them.
  added_.erase(it);
  if (picturesView_)
    picturesView_->reloadData();
}

void Page::imagePickerControllerDidCancel(platform::imagepicker::ImagePickerController&) {
  dismissViewControllerAnimated(true);
}
