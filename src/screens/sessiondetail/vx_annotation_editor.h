#pragma once

// The one model of what a session's annotation editors share, used by the after-session screen
// and by the detail's pictures tab and manual page: the note as it is typed, the weather and
// temperature wheels, the photos of the strip (stored, the story's picture, added), the
// add-photo sheet and picker with the storing of a picked photo, and the take-photo hint.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"
#include "platform/imagepicker/image_picker_controller.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/text_view.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/screens/sessiondetail/vx_geotagging_controller.h"
#include "src/screens/sessiondetail/vx_pictures_view.h"
#include "src/uikit/pickers/vx_base_picker_view.h"
#include "src/uikit/views/vx_text_view.h"

class VXDatabaseSession;
class VXSessionGeoImagesLoader;
class VXWeatherAndTemperaturePickerView;

// The photos a strip shows, in order: the story's picture (a session run with a story), the
// session's stored photos as their loads arrive, then the photos added since the screen opened.
// A place whose picture has not arrived shows empty.
class VXAnnotationPhotos : public platform::Object, public VXPicturesViewDelegate {
 public:
  static constexpr const char* kStoryPictureKey = "storyRun";
  using Image = std::shared_ptr<platform::graphics::Image>;

  explicit VXAnnotationPhotos(std::shared_ptr<VXSessionGeoImagesLoader> loader = nullptr);
  ~VXAnnotationPhotos() override;
  std::string className() const override { return "VXAnnotationPhotos"; }

  // Called whenever what the strip shows changed.
  std::function<void()> onChange;

  // Starts loading the session's photos (nullptr: none); the story's picture first when asked.
  void load(const std::shared_ptr<VXDatabaseSession>& session, bool withStoryPicture);
  // Forgets everything: loads under way report nothing.
  void clear();
  // The stored photos are still being handed to their loaders: nothing is added meanwhile.
  bool isLoading() const { return loading_; }
  // The places of the stored photos, the story's picture included.
  std::int32_t numberOfLoadedPhotos() const { return numberOfLoaded_; }
  const std::vector<std::string>& storedPhotoIds() const { return storedIds_; }
  const std::map<std::string, Image>& loadedPhotos() const { return loaded_; }
  bool hasStoryPicture() const { return hasStoryPicture_; }
  // The photos added here, in order.
  std::vector<VXPictureImage> addedPhotos() const;

  // A photo added: shown at the end of the strip. Answers its id.
  std::uint64_t add(VXPictureImage image);
  // An added photo that could not be stored leaves the strip; an id not shown yet is dropped
  // when it comes.
  void remove(std::uint64_t id);
  // The id a photo will be added under, reserved before it shows (add(image, id)).
  std::uint64_t reserveId() { return nextId_++; }
  // Adds under a reserved id, unless it was removed before it showed; false then.
  bool add(VXPictureImage image, std::uint64_t id);

  std::int32_t count() const;
  VXPictureImage imageAt(std::int32_t index) const;

  std::optional<std::int32_t> picturesViewNumberOfItemsInView(VXPicturesView&) override {
    return count();
  }
  VXPictureImage picturesViewImageForItemAtIndex(VXPicturesView&, std::int32_t index) override {
    return imageAt(index);
  }

 private:
  struct Added {
    std::uint64_t id = 0;
    VXPictureImage image;
  };
  void changed() const;
  std::shared_ptr<VXSessionGeoImagesLoader> loader_;
  std::vector<std::string> storedIds_;
  std::map<std::string, Image> loaded_;
  std::vector<Added> added_;
  std::vector<std::uint64_t> removedBeforeShown_;
  std::uint64_t nextId_ = 1;
  std::int32_t numberOfLoaded_ = 0;
  bool loading_ = false;
  bool hasStoryPicture_ = false;
};

// What the editor asks of the screen it serves.
class VXAnnotationEditorHost {
 public:
  virtual ~VXAnnotationEditorHost() = default;
  // The note as shown, after every key and at the end of the editing (`ended`).
  virtual void annotationNoteChanged(const std::string& note, bool ended) = 0;
  // The note's editing began: the screen makes room for the keyboard.
  virtual void annotationNoteBegan() {}
  // A weather (its code, 1 and up) or a temperature (as stored) turned on the wheels.
  virtual void annotationWeatherChosen(std::int64_t weather) = 0;
  virtual void annotationTemperatureChosen(double celsius) = 0;
  // A picked photo shows in the strip now.
  virtual void annotationPhotoAdded() {}
  // A picked photo was stored with the session (`stored`), or could not be and left the strip.
  virtual void annotationPhotoStored(bool stored) {}
  // The screen that shows the sheet and presents the picker.
  virtual std::shared_ptr<platform::ui::ViewController> annotationPresenter() = 0;
  // Where the sheet shows; nullptr: the presenter's view.
  virtual platform::ui::View* annotationSheetView() { return nullptr; }
};

class VXAnnotationEditor : public platform::Object,
                           public platform::ui::TextViewDelegate,
                           public platform::ui::ActionSheetDelegate,
                           public platform::imagepicker::ImagePickerControllerDelegate,
                           public VXBasePickerViewDelegate,
                           public VXHintBubbleDelegate {
 public:
  explicit VXAnnotationEditor(
      std::weak_ptr<VXAnnotationEditorHost> host,
      std::function<std::shared_ptr<VXGeotaggingController>()> makeGeotagging = nullptr);
  ~VXAnnotationEditor() override;
  std::string className() const override { return "VXAnnotationEditor"; }

  void setHost(std::weak_ptr<VXAnnotationEditorHost> host) { host_ = std::move(host); }
  // The session photos are stored with.
  void setSession(std::shared_ptr<VXDatabaseSession> session) { session_ = std::move(session); }

  // --- The note.
  const std::string& note() const { return note_; }
  // The stored note, before any editing.
  void setNote(std::string note) { note_ = std::move(note); }
  bool isEditingNote() const { return editing_; }
  // The note's text view as a cell shows it: the note, the placeholder, this editor as its
  // delegate.
  void attachNoteTextView(const std::shared_ptr<VXTextView>& text);
  std::shared_ptr<VXTextView> noteTextView() const { return text_.lock(); }
  // A tap on the note's row: the note is edited, wherever the tap landed in its row.
  void startNote();
  // Ends the editing, the note stored as shown.
  void endNote();
  // How far down a list scrolls for the keyboard: only as far as puts the note's bottom (in the
  // list's content) just above the keyboard, never past the content's end, never back up.
  static double offsetShowingNote(double noteBottom,
                                  double listHeight,
                                  double keyboardHeight,
                                  double offset,
                                  double contentHeight);

  void textViewDidBeginEditing(platform::ui::TextView& textView) override;
  bool textViewShouldChangeTextInRange(platform::ui::TextView& textView,
                                       platform::ui::TextRange range,
                                       const std::string& text) override;
  void textViewDidChange(platform::ui::TextView& textView) override;
  void textViewDidEndEditing(platform::ui::TextView& textView) override;

  // --- Weather and temperature.
  // Sets the wheels to the session's weather (none yet: the first, which is not stored until
  // turned) and temperature (none: 0) and takes what they choose. Tags tell the screen's other
  // pickers apart; the editor knows its wheels by themselves.
  void attachWeatherPicker(VXWeatherAndTemperaturePickerView& picker,
                           std::int64_t weather,
                           std::optional<double> temperature,
                           int weatherTag = 0);
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override;

  // --- Photos.
  const std::shared_ptr<VXAnnotationPhotos>& photos() const { return photos_; }
  // The strip whose photos picked ones join (the after-session screen's photo cell has its own).
  void setPhotos(std::shared_ptr<VXAnnotationPhotos> photos) { photos_ = std::move(photos); }
  // The add-photo sheet: Choose Photo, and Take Photo only where there is a camera. Ignored
  // while the stored photos are still being handed to their loaders.
  void addPhotoPressed();
  // The sheet's buttons after Cancel, in order.
  static std::vector<std::string> addPhotoButtonTitles(bool camera);
  const std::shared_ptr<platform::ui::ActionSheet>& photoSheet() const { return photoSheet_; }
  const std::shared_ptr<VXGeotaggingController>& geotaggingController() const {
    return geotagging_;
  }
  void actionSheetDidDismissWithButtonIndex(platform::ui::ActionSheet& sheet,
                                            int buttonIndex) override;
  void imagePickerControllerDidFinishPickingMediaWithInfo(
      platform::imagepicker::ImagePickerController& picker,
      const platform::Value& info) override;
  void imagePickerControllerDidCancel(platform::imagepicker::ImagePickerController&) override;
  // The picture a picker's result carries: the edited one where editing was allowed, else (or
  // without one) the original.
  static VXPictureImage pickedImage(const platform::Value& info, bool allowsEditing);

  // --- The take-photo hint.
  // Whether the session has no photo of its own: the hint is for those.
  static bool sessionHasNoPhotos(VXDatabaseSession* session);
  // Shows the hint pointing at the rectangle (window points), unless it shows or another
  // overlay does.
  void showPhotoHint(platform::graphics::Rect inWindow, int tag = 0);
  void hidePhotoHint();
  const std::shared_ptr<VXHintBubble>& photoHint() const { return hint_; }
  void hintBubbleDismissedOnTap(VXHintBubble& bubble, bool onHighlight) override;

 private:
  void report(bool ended);
  std::weak_ptr<VXAnnotationEditorHost> host_;
  std::function<std::shared_ptr<VXGeotaggingController>()> makeGeotagging_;
  std::shared_ptr<VXDatabaseSession> session_;
  std::string note_;
  bool editing_ = false;
  std::weak_ptr<VXTextView> text_;
  std::weak_ptr<VXBasePickerView> weatherWheel_, temperatureWheel_;
  std::vector<std::shared_ptr<const platform::graphics::Image>> weatherIcons_;
  std::shared_ptr<VXAnnotationPhotos> photos_;
  std::shared_ptr<platform::ui::ActionSheet> photoSheet_;
  bool sheetOffersCamera_ = false;
  std::shared_ptr<VXGeotaggingController> geotagging_;
  std::shared_ptr<VXHintBubble> hint_;
};
