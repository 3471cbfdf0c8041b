/*
 * Handles the editing of a session's note, weather, temperature and photos and passes the results
 * to a weakly held host. VXAnnotationPhotos keeps the photo strip in a fixed order: the story's
 * picture, then the stored photos, then those picked during this visit. Adding a photo leads from
 * addPhotoPressed through the action sheet and the image picker to two steps, storing and showing,
 * that may finish in either order; an id reserved beforehand ties them together. The note is
 * copied from the text view on every change, so it outlives the cell that shows it.
 */
#include "src/screens/sessiondetail/vx_annotation_editor.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_session_geo_images_loader.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/pickers/vx_icon_picker_view.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

namespace {

void editorLog(const std::string& message) {
  std::fprintf(stderr, "annotation: %s\n", message.c_str());
}

}  // namespace

// Photos ------------------------------------------------------------------------------------

VXAnnotationPhotos::VXAnnotationPhotos(std::shared_ptr<VXSessionGeoImagesLoader> loader)
    : loader_(loader ? std::move(loader) : std::make_shared<VXSessionGeoImagesLoader>()) {}

// A load still running is called off, since nobody is left to show its pictures.
VXAnnotationPhotos::~VXAnnotationPhotos() {
  loader_->cancel();
}

void VXAnnotationPhotos::changed() const {
  if (onChange)
    onChange();
}

// Removals waiting for a photo that was not yet shown are forgotten too. onChange is not called,
// so the caller has to refresh the strip.
void VXAnnotationPhotos::clear() {
  loader_->cancel();
  storedIds_.clear();
  loaded_.clear();
  added_.clear();
  removedBeforeShown_.clear();
  numberOfLoaded_ = 0;
  loading_ = false;
  hasStoryPicture_ = false;
}

// The ids are known when this returns, while the pictures arrive later through the callback. The
// strip therefore has its full length at once, and each arrival or the end of the load is
// announced through onChange.
void VXAnnotationPhotos::load(const std::shared_ptr<VXDatabaseSession>& session,
                              bool withStoryPicture) {
  clear();
  if (!session)
    return;
  // A session run with a story starts the strip with the story's picture; a story the catalogue
  // does not know keeps its place without a picture.
  if (auto info = session->storyRunInfo();
      withStoryPicture && info && !info->storyRunKey().empty()) {
    hasStoryPicture_ = true;
    auto module = VXStoryRunningModule::sharedModule();
    auto story = module ? module->storyRunForKey(info->storyRunKey()) : nullptr;
    if (story)
      if (auto image = platform::graphics::Image::imageNamed(story->imageFileName() + "_alert.jpg"))
        loaded_[kStoryPictureKey] = std::move(image);
  }
  // This is set before the loader starts, so that a load finishing within the call is not marked
  // as running afterwards.
  loading_ = true;
  std::weak_ptr<VXAnnotationPhotos> weak = sharedAs<VXAnnotationPhotos>();
  storedIds_ = loader_->loadSessionImages(
      session,
      [weak](const std::string& id, Image image) {
        auto self = weak.lock();
        // A picture that could not be loaded keeps its place in the strip, and imageAt gives null
        // for it.
        if (!self || !image)
          return;
        self->loaded_[id] = std::move(image);
        self->changed();
      },
      [weak] {
        auto self = weak.lock();
        if (!self)
          return;
        self->loading_ = false;
        self->changed();
      });
  // Three stored photos and a story picture make 4, and the photos picked later are numbered from
  // there.
  numberOfLoaded_ = static_cast<std::int32_t>(storedIds_.size()) + (hasStoryPicture_ ? 1 : 0);
}

std::vector<VXPictureImage> VXAnnotationPhotos::addedPhotos() const {
  std::vector<VXPictureImage> out;
  for (const auto& a : added_)
    out.push_back(a.image);
  return out;
}

std::uint64_t VXAnnotationPhotos::add(VXPictureImage image) {
  const std::uint64_t id = reserveId();
  add(std::move(image), id);
  return id;
}

// False means that the photo's removal came first: the mark left by remove is used up, and neither
// the strip nor onChange sees the photo.
bool VXAnnotationPhotos::add(VXPictureImage image, std::uint64_t id) {
  if (auto it = std::find(removedBeforeShown_.begin(), removedBeforeShown_.end(), id);
      it != removedBeforeShown_.end()) {
    removedBeforeShown_.erase(it);
    return false;
  }
  added_.push_back({id, std::move(image)});
  changed();
  return true;
}

// An id that is not in the strip is remembered instead of ignored. If storing photo 7 fails while
// the picker is still closing, remove(7) finds nothing and leaves a mark, and the later add of 7
// drops the photo.
void VXAnnotationPhotos::remove(std::uint64_t id) {
  auto it = std::find_if(added_.begin(), added_.end(), [id](const Added& a) { return a.id == id; });
  if (it == added_.end()) {
    removedBeforeShown_.push_back(id);
    return;
  }
  added_.erase(it);
  changed();
}

// Places whose picture has not arrived are counted as well.
std::int32_t VXAnnotationPhotos::count() const {
  return numberOfLoaded_ + static_cast<std::int32_t>(added_.size());
}

// With a story picture, two stored photos and one added, index 0 is the story, 1 and 2 are the
// stored ones and 3 is the added one. Null means either an index outside the strip or a picture
// that is not there yet.
VXPictureImage VXAnnotationPhotos::imageAt(std::int32_t index) const {
  if (index < 0)
    return nullptr;
  if (index < numberOfLoaded_) {
    std::string key;
    if (hasStoryPicture_ && index == 0) {
      key = kStoryPictureKey;
    } else {
      const std::int32_t stored = index - (hasStoryPicture_ ? 1 : 0);
      if (stored >= static_cast<std::int32_t>(storedIds_.size()))
        return nullptr;
      key = storedIds_[static_cast<std::size_t>(stored)];
    }
    auto it = loaded_.find(key);
    return it == loaded_.end() ? nullptr : it->second;
  }
  const auto at = static_cast<std::size_t>(index - numberOfLoaded_);
  return at < added_.size() ? added_[at].image : nullptr;
}

// The editor -------------------------------------------------------------------------------

VXAnnotationEditor::VXAnnotationEditor(
    std::weak_ptr<VXAnnotationEditorHost> host,
    std::function<std::shared_ptr<VXGeotaggingController>()> makeGeotagging)
    : host_(std::move(host)),
      makeGeotagging_(std::move(makeGeotagging)),
      photos_(std::make_shared<VXAnnotationPhotos>()) {}

// The delayed cursor move was scheduled under this object and is cancelled with it. A hint still
// on screen would otherwise stay there and remain registered with the overlay manager.
VXAnnotationEditor::~VXAnnotationEditor() {
  platform::RunLoop::main().cancelPerforms(this);
  if (hint_) {
    if (auto overlays = VXOverlayManager::sharedInstance())
      overlays->unregisterOverlay(hint_);
    hint_->hideHintBubble();
  }
}

// Note.

void VXAnnotationEditor::attachNoteTextView(const std::shared_ptr<VXTextView>& text) {
  if (!text)
    return;
  text->setPlaceholderText(sessionDetailLocalized("Add a note...", "note placeholder"),
                           VXStyleSheet::globalStyleSheet()->fontColorGrey(),
                           platform::graphics::Font::systemFontOfSize(14));
  // The text comes from note_, not from the view, so a newly made or reused cell shows what was
  // typed before.
  text->setText(note_);
  text->setDelegate(
      std::static_pointer_cast<platform::ui::TextViewDelegate>(sharedAs<VXAnnotationEditor>()));
  text->setScrollEnabled(false);
  text_ = text;
}

void VXAnnotationEditor::startNote() {
  if (auto text = text_.lock(); text && !text->isFirstResponder())
    text->becomeFirstResponder();
}

void VXAnnotationEditor::endNote() {
  auto text = text_.lock();
  if (text && text->isFirstResponder())
    text->resignFirstResponder();
}

// Gives the scroll offset at which the note's lower edge stands 8 points above the keyboard. For a
// note ending at 700 in a list 600 high with a keyboard of 250, that is 708 less 350, so 358. An
// offset already beyond this is kept, so the list does not jump back.
double VXAnnotationEditor::offsetShowingNote(double noteBottom,
                                             double listHeight,
                                             double keyboardHeight,
                                             double offset,
                                             double contentHeight) {
  constexpr double kGapAboveKeyboard = 8;
  const double wanted = noteBottom + kGapAboveKeyboard - (listHeight - keyboardHeight);
  // The furthest useful offset, counting the keyboard as extra room under the content. Content 900
  // high gives 550 here; content that fits above the keyboard gives 0, and the result is then 0
  // whatever was wanted.
  const double last = std::max(0.0, contentHeight + keyboardHeight - listHeight);
  return std::min(std::max(offset, wanted), last);
}

void VXAnnotationEditor::report(bool ended) {
  if (auto host = host_.lock())
    host->annotationNoteChanged(note_, ended);
}

void VXAnnotationEditor::textViewDidBeginEditing(platform::ui::TextView& textView) {
  editing_ = true;
  hidePhotoHint();
  std::weak_ptr<platform::ui::TextView> weakText = textView.sharedAs<platform::ui::TextView>();
  // The move waits for a later turn of the run loop, after the start of editing has been handled.
  // The text view is held weakly because its cell may be gone by then.
  platform::RunLoop::main().performAfterDelay(this, "moveCursorToEnd", 0.01, [weakText] {
    if (auto text = weakText.lock())
      text->setSelectedRange({text->text().size(), 0});
  });
  if (auto host = host_.lock())
    host->annotationNoteBegan();
}

bool VXAnnotationEditor::textViewShouldChangeTextInRange(platform::ui::TextView& textView,
                                                         platform::ui::TextRange,
                                                         const std::string& text) {
  // The note as it stands before the key, whatever set it.
  if (textView.text() != note_) {
    note_ = textView.text();
    report(false);
  }
  // The return key ends the note; it is no part of it.
  if (text == "\n") {
    // Giving up the focus leads to textViewDidEndEditing, which reports the note as ended. Only a
    // lone newline does this; a pasted text with a newline inside it goes through.
    textView.resignFirstResponder();
    return false;
  }
  return true;
}

void VXAnnotationEditor::textViewDidChange(platform::ui::TextView& textView) {
  // Every key is kept as it shows: whatever ends the editing finds the note as typed.
  note_ = textView.text();
  report(false);
}

// The host hears of the end even when nothing was typed, with the final text and the ended flag
// set.
void VXAnnotationEditor::textViewDidEndEditing(platform::ui::TextView& textView) {
  editing_ = false;
  note_ = textView.text();
  report(true);
}

// Weather and temperature.

void VXAnnotationEditor::attachWeatherPicker(VXWeatherAndTemperaturePickerView& picker,
                                             std::int64_t weather,
                                             std::optional<double> temperature,
                                             int weatherTag) {
  auto self = std::static_pointer_cast<VXBasePickerViewDelegate>(sharedAs<VXAnnotationEditor>());
  auto settings = VXSettings::settings();
  // The icons are fetched on the first attach and kept for later ones.
  if (weatherIcons_.empty())
    weatherIcons_ = VXAdditionalInfoIconHelper::weatherIcons();
  auto icons = picker.weatherPicker();
  icons->setTag(weatherTag);
  icons->setDelegate(self);
  icons->setIconImages(VXIconPickerView::Images(weatherIcons_.begin(), weatherIcons_.end()));
  icons->setIsMetric(settings->get(settings::isMetric));
  icons->setMinValue(1);
  // A weather that is not set has no row: show the first one without storing it.
  icons->setCurrentValue(static_cast<double>(std::max<std::int64_t>(weather, 1)));
  auto degrees = picker.temperaturePicker();
  // The temperature wheel takes the next tag, so for a weather tag of 10 the caller must leave 11
  // free.
  degrees->setTag(weatherTag + 1);
  degrees->setDelegate(self);
  // On this wheel the metric flag stands for Celsius and follows a setting of its own, apart from
  // the one given to the weather wheel.
  degrees->setIsMetric(settings->get(settings::isCelsius));
  degrees->setMinValue(-60);
  // A temperature that is not set shows as 0, within a range of -60 to 60.
  degrees->setCurrentValue(temperature.value_or(0));
  degrees->setStepSize(1);
  degrees->setMaxValue(60);
  // pickerViewDidChangeCurrentValue tells the wheels apart by these pointers. Each attach replaces
  // them, so changes from an earlier picker are ignored.
  weatherWheel_ = icons;
  temperatureWheel_ = degrees;
}

void VXAnnotationEditor::pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                                         double value,
                                                         int) {
  auto host = host_.lock();
  if (!host)
    return;
  if (&picker == weatherWheel_.lock().get())
    host->annotationWeatherChosen(static_cast<std::int64_t>(VXPickerInteger(value)));
  else if (&picker == temperatureWheel_.lock().get())
    host->annotationTemperatureChosen(value);
}

// Photos.

std::vector<std::string> VXAnnotationEditor::addPhotoButtonTitles(bool camera) {
  std::vector<std::string> titles;
  if (camera)
    titles.push_back(sessionDetailLocalized("Take Photo", "action sheet"));
  titles.push_back(sessionDetailLocalized("Choose Photo", "action sheet"));
  return titles;
}

void VXAnnotationEditor::addPhotoPressed() {
  // A press is ignored while the stored photos are still loading.
  if (photos_ && photos_->isLoading())
    return;
  auto host = host_.lock();
  auto presenter = host ? host->annotationPresenter() : nullptr;
  if (!presenter)
    return;
  // Without a camera there is nothing to take a photo with: the sheet offers only the choice.
  const bool camera = platform::imagepicker::ImagePickerController::isSourceTypeAvailable(
      platform::imagepicker::ImagePickerControllerSourceType::Camera);
  // Kept until the sheet closes, since the same button index means different things with and
  // without a camera.
  sheetOffersCamera_ = camera;
  photoSheet_ = platform::ui::ActionSheet::create(
      "",
      std::static_pointer_cast<platform::ui::ActionSheetDelegate>(sharedAs<VXAnnotationEditor>()),
      sessionDetailLocalized("Cancel", "Cancel"), std::nullopt, addPhotoButtonTitles(camera));
  platform::ui::View* where = host->annotationSheetView();
  photoSheet_->showInView(where ? where : presenter->view().get());
}

void VXAnnotationEditor::actionSheetDidDismissWithButtonIndex(platform::ui::ActionSheet& sheet,
                                                              int buttonIndex) {
  photoSheet_.reset();
  // Counts from the first button that is not Cancel. If that one has index 1, a press on index 2
  // gives choice 1: the photo library when a camera was offered, and out of range otherwise.
  const int choice = buttonIndex - sheet.firstOtherButtonIndex();
  const int choices = sheetOffersCamera_ ? 2 : 1;
  if (buttonIndex == sheet.cancelButtonIndex() || sheet.firstOtherButtonIndex() < 0 || choice < 0 ||
      choice >= choices)
    return;
  auto host = host_.lock();
  auto presenter = host ? host->annotationPresenter() : nullptr;
  if (!presenter)
    return;
  if (!geotagging_)
    geotagging_ = makeGeotagging_ ? makeGeotagging_() : std::make_shared<VXGeotaggingController>();
  using Source = platform::imagepicker::ImagePickerControllerSourceType;
  const bool take = sheetOffersCamera_ && choice == 0;
  if (take)
    geotagging_->allowsEditing = false;
  auto picker = geotagging_->showImagePickerWithSourceType(
      take ? Source::Camera : Source::PhotoLibrary, presenter);
  if (picker)
    picker->setDelegate(
        std::static_pointer_cast<platform::imagepicker::ImagePickerControllerDelegate>(
            sharedAs<VXAnnotationEditor>()));
}

// The edited picture counts only if editing was allowed, and the original stands in when there is
// none. Null means that the picker delivered neither.
VXPictureImage VXAnnotationEditor::pickedImage(const platform::Value& info, bool allowsEditing) {
  namespace ip = platform::imagepicker;
  VXPictureImage image;
  if (allowsEditing)
    image = info[ip::kImagePickerControllerEditedImage].asObjectOf<platform::graphics::Image>();
  if (!image)
    image = info[ip::kImagePickerControllerOriginalImage].asObjectOf<platform::graphics::Image>();
  return image;
}

void VXAnnotationEditor::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::imagepicker::ImagePickerController& picker,
    const platform::Value& info) {
  auto host = host_.lock();
  auto presenter = host ? host->annotationPresenter() : nullptr;
  auto image = pickedImage(info, picker.allowsEditing());
  // The picker has to be closed here too, or it would stay open over the page.
  if (!image) {
    editorLog("the picker gave no picture");
    if (presenter)
      presenter->dismissViewControllerAnimated(true);
    return;
  }
  if (!geotagging_)
    geotagging_ = makeGeotagging_ ? makeGeotagging_() : std::make_shared<VXGeotaggingController>();
  auto photos = photos_;
  // The id is reserved before storing starts, so that a failure can name the photo even if the
  // strip does not have it yet. The callbacks share ownership of the photos object, so it lasts
  // until both have run, even if the editor goes first.
  const std::uint64_t id = photos ? photos->reserveId() : 0;
  std::weak_ptr<VXAnnotationEditor> weak = sharedAs<VXAnnotationEditor>();
  geotagging_->resizeAndSaveGeotaggingPhoto(
      image, std::nullopt, session_,
      [weak, photos, id](const std::shared_ptr<VXDatabaseGeoImage>& stored) {
        // A photo that was not stored would vanish on the next visit: it leaves the strip now.
        if (!stored) {
          editorLog("a picked photo could not be stored");
          if (photos)
            photos->remove(id);
        }
        auto self = weak.lock();
        auto host = self ? self->host_.lock() : nullptr;
        if (host)
          host->annotationPhotoStored(stored != nullptr);
      });
  // A refused add means that storing has already failed, so the host is not told of a new photo.
  auto shown = [weak, photos, image, id] {
    if (!photos || !photos->add(image, id))
      return;
    auto self = weak.lock();
    auto host = self ? self->host_.lock() : nullptr;
    if (host)
      host->annotationPhotoAdded();
  };
  // The strip shows the photo once the picker is gone; the storing goes on off the main thread.
  if (presenter)
    presenter->dismissViewControllerAnimated(true, shown);
  else
    shown();
}

void VXAnnotationEditor::imagePickerControllerDidCancel(
    platform::imagepicker::ImagePickerController&) {
  auto host = host_.lock();
  if (auto presenter = host ? host->annotationPresenter() : nullptr)
    presenter->dismissViewControllerAnimated(true);
}

// Hint.

bool VXAnnotationEditor::sessionHasNoPhotos(VXDatabaseSession* session) {
  if (!session)
    return false;
  auto images = session->geoImageInfo();
  return !images || images->geoImages().empty();
}

void VXAnnotationEditor::showPhotoHint(platform::graphics::Rect inWindow, int tag) {
  // One hint at a time: while it is up, another call changes neither its place nor its tag.
  if (hint_)
    return;
  hint_ = VXHintBubble::initWithRectInWindow(
      inWindow, sessionDetailLocalized("A picture's worth...", "take photo hint title"),
      sessionDetailLocalized("A thousand words! Remember to add pics to your activity.",
                             "take photo hint"),
      true, false);
  hint_->setTag(tag);
  hint_->delegate = std::static_pointer_cast<VXHintBubbleDelegate>(sharedAs<VXAnnotationEditor>());
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(hint_);
  hint_->showHintBubble();
}

void VXAnnotationEditor::hidePhotoHint() {
  if (!hint_)
    return;
  // The field is emptied before the bubble is hidden, so a call that comes back in during the
  // hiding finds no hint and does nothing.
  auto bubble = std::move(hint_);
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(bubble);
  bubble->hideHintBubble();
}

void VXAnnotationEditor::hintBubbleDismissedOnTap(VXHintBubble& bubble, bool) {
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(bubble.sharedAs<platform::Object>());
  // Only the current hint is let go; a tap on an older bubble must not drop a newer one.
  if (hint_.get() == &bubble)
    hint_.reset();
}
