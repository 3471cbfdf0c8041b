/*
 * Declares the view controller that lets the user annotate a finished session, together with the
 * delegate that closes it. The controller is the data source and layout delegate of its own
 * collection view, and it also receives the callbacks of the option views, the heart-rate picker,
 * the photo cell, the annotation editor and the share screen. Edited values gather in one
 * annotation object, while separate members record which picker is open, how tall the note row is
 * and whether the annotation has been stored. The note and the photos belong to the editor, which
 * the screen owns and which knows the screen through its host interface.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/graphics/image.h"
#include "platform/imagepicker/image_picker_controller.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/text_view.h"
#include "platform/ui/lists/collection_view.h"
#include "platform/ui/navigation_controller.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/sessiondetail/vx_after_session_annotation.h"
#include "src/screens/sessiondetail/vx_after_session_cell_builder.h"
#include "src/screens/sessiondetail/vx_after_session_cells.h"
#include "src/screens/sessiondetail/vx_annotation_editor.h"
#include "src/screens/sessiondetail/vx_annotation_note_keyboard.h"
#include "src/screens/sessiondetail/vx_geotagging_controller.h"
#include "src/screens/sessiondetail/vx_visual_option_view.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

// A forward declaration is enough here because the header handles sessions through shared_ptr
// alone, which may be copied and destroyed while the type is incomplete. Code that calls into the
// session must include its definition.
class VXDatabaseSession;
class VXAfterSessionViewController;

// The text equals the constant's own name. Being inline, the constant has one definition however
// many source files include this header.
inline constexpr const char* kNotifyVXAfterSessionViewControllerDoneButtonTapped =
    "kNotifyVXAfterSessionViewControllerDoneButtonTapped";

// The screen refers to its delegate weakly, so an implementer has to be kept alive by someone
// else. The completion may be empty, and calling an empty std::function throws, so test it before
// the call.
class VXAfterSessionViewControllerDelegate {
 public:
  virtual ~VXAfterSessionViewControllerDelegate() = default;
  // Closes the screen (animated) and runs completion, when given, once it is gone.
  virtual void afterSessionScreenClosedWithSession(
      VXAfterSessionViewController& screen,
      const std::shared_ptr<VXDatabaseSession>& session,
      std::function<void()> completion) = 0;
};

// The screen on which a session that has just ended is annotated: feeling, surface,
// heart rate, weather and temperature, a note and photos. Done writes the annotation,
// saves and uploads the session, and opens the share screen or closes.
class VXAfterSessionViewController : public VXKestravonBaseViewController,
                                     public platform::ui::CollectionViewDataSource,
                                     public platform::ui::CollectionViewDelegateFlowLayout,
                                     public platform::ui::NavigationControllerDelegate,
                                     public VisualOptionViewDelegate,
                                     public VXHeartRatePickerViewDelegate,
                                     public VXAfterSessionGeoImageCellDelegate,
                                     public VXAnnotationEditorHost,
                                     public VXShareViewControllerDelegate {
 public:
  static constexpr const char* kNibName = "VXAfterSessionViewController";
  static constexpr const char* kScreenName = "session_summary";
  // Marks that no picker is open, and is the starting value of pickerStatus_. The other two values
  // are taken from the cell builder, so the screen and the builder compare the same numbers; zero
  // must stay distinct from both.
  static constexpr std::uint64_t kPickerNone = 0;
  static constexpr std::uint64_t kPickerHeartRate = VXAfterSessionCellBuilder::kHeartRatePicker;
  static constexpr std::uint64_t kPickerWeather = VXAfterSessionCellBuilder::kWeatherPicker;

  VXAfterSessionViewController();
  ~VXAfterSessionViewController() override;
  std::string className() const override { return "VXAfterSessionViewController"; }

  // Returns a reference to the member, so it shows whatever setSession stored last. Copy the
  // pointer to hold on to a session across a replacement.
  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  // Only swaps the pointer: nothing is reloaded, and annotation keeps its values. Cells already on
  // screen therefore do not follow a session set later.
  void setSession(std::shared_ptr<VXDatabaseSession> session) { session_ = std::move(session); }
  // Weak, so the screen does not prolong its delegate's life. Lock it at each use and allow for a
  // null result.
  std::weak_ptr<VXAfterSessionViewControllerDelegate> delegate;
  bool hideToolbar = false;

  // The values being edited.
  VXAfterSessionAnnotation annotation;
  std::uint64_t currentPickerStatus() const { return pickerStatus_; }
  // The note's row and the keyboard it brings.
  const VXAnnotationNoteKeyboard& noteKeyboard() const { return noteKeyboard_; }
  // This getter and the two after it ask noteKeyboard_ on every call and cache nothing here, so
  // layout code reads the current size, inset and offset.
  double currentAdditionalInfoNoteCellSizeHeight() const { return noteKeyboard_.noteSize().height; }
  platform::graphics::EdgeInsets currentAdditionalInfoNoteCellEdgeInsets() const {
    return noteKeyboard_.noteInset();
  }
  platform::graphics::Point contentOffsetBeforeKeyboardShown() const {
    return noteKeyboard_.offsetBeforeKeyboard();
  }
  // Null until the view has been set up, since the member has no initial value; the same holds for
  // doneButton().
  const std::shared_ptr<platform::ui::CollectionView>& collectionView() const {
    return collectionView_;
  }
  const std::shared_ptr<platform::ui::BarButtonItem>& doneButton() const { return doneButton_; }
  // True once Done has written and saved the annotation.
  bool annotationSaved() const { return saved_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void loadView() override;
  platform::Value additionalTrackingParameters() const override;

  void onDoneButtonTapped();
  void shareButtonTapped();
  void shareViewControllerWantsToCancel(VXShareScreen&) override;
  void shareViewControllerWantsToDismiss(VXShareScreen&) override;
  void showOrHidePickerForCellIdentifier(std::int64_t item);
  void hideCurrentlyVisiblePicker();
  void updateAdditionalInfoNoteCellSize();
  void keyboardWasShown(const platform::Value& userInfo);
  void keyboardWillBeHidden(const platform::Value& userInfo);

  // Collection view.
  int numberOfSectionsInCollectionView(platform::ui::CollectionView&) override { return 3; }
  // The section count above is fixed at 3, so this must answer for sections 0 to 2. A new section
  // means raising that count and extending the cell, size and inset methods along with this one.
  int collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& view,
      const platform::ui::IndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView&,
                                              const platform::ui::IndexPath& path) override;
  std::optional<platform::graphics::Size> collectionViewLayoutSizeForItemAtIndexPath(
      platform::ui::CollectionView& view,
      platform::ui::CollectionViewLayout&,
      const platform::ui::IndexPath& path) override;
  std::optional<platform::graphics::EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
      platform::ui::CollectionView&,
      platform::ui::CollectionViewLayout&,
      int section) override;

  // Callbacks.
  void visualOptionViewDidSelectIndex(VXVisualOptionView& view, std::int32_t index) override;
  // The picker arrives as its base type. Weather and temperature have callbacks of their own
  // further down, which come from the editor.
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override;
  void navigationControllerDidShowViewController(platform::ui::NavigationController&,
                                                 platform::ui::ViewController& shown,
                                                 bool animated) override;
  bool afterSessionGeoImageCellWantsToAddGeoImage(VXAfterSessionGeoImageCell&) override;

  // The editor's note and photos.
  void annotationNoteChanged(const std::string& text, bool ended) override;
  void annotationNoteBegan() override;
  void annotationWeatherChosen(std::int64_t weather) override;
  void annotationTemperatureChosen(double temperature) override;
  void annotationPhotoAdded() override;
  std::shared_ptr<platform::ui::ViewController> annotationPresenter() override;
  // The note, the photos, the add-photo sheet and picker, and the add-photo hint.
  const std::shared_ptr<VXAnnotationEditor>& annotationEditor() const { return editor_; }

  void showAddPhotoBubble();
  // This getter and the two below go through editor_ without a null check. That works even before
  // the view loads, because the editor is created along with the screen, so editor_ must never be
  // reset to null.
  const std::shared_ptr<VXHintBubble>& geotagHintBubble() const { return editor_->photoHint(); }
  // The photo sheet while it shows.
  const std::shared_ptr<platform::ui::ActionSheet>& photoSheet() const {
    return editor_->photoSheet();
  }
  const std::shared_ptr<VXGeotaggingController>& geotaggingController() const {
    return editor_->geotaggingController();
  }

 private:
  void initialize();
  void setupRulez();
  void hideAddPhotoBubble();
  void initializeUI();
  void setupToolbar();
  void closeThroughDelegate(std::function<void()> completion);
  // The Done steps up to Apple Health, once; false when the annotation could not be stored (the
  // user has been told and the screen stays).
  bool storeAnnotationOnce();
  // The item comes first and the section second. Both are plain ints, so swapped arguments would
  // compile and reload the wrong row.
  void reloadItem(int item, int section);

  // Null until setSession is called.
  std::shared_ptr<VXDatabaseSession> session_;
  std::shared_ptr<platform::ui::CollectionView> collectionView_;
  std::shared_ptr<platform::ui::BarButtonItem> doneButton_;
  std::unique_ptr<VXAfterSessionCellBuilder> cells_;
  // A shared reference, so the cell stays alive even after the collection view lets go of it.
  std::shared_ptr<VXAfterSessionGeoImageCell> geoImageCell_;
  // Starts with an empty host, because a weak reference to the screen cannot be had while its
  // members are still being constructed. Until a host is supplied, the editor's callbacks have
  // nowhere to go. The weak link also avoids a cycle, as the screen owns the editor.
  std::shared_ptr<VXAnnotationEditor> editor_ =
      std::make_shared<VXAnnotationEditor>(std::weak_ptr<VXAnnotationEditorHost>());
  // One value rather than a set of flags per row, so a single picker is recorded as open at a
  // time.
  std::uint64_t pickerStatus_ = kPickerNone;
  // A one-line note sits lower in its taller row.
  VXAnnotationNoteKeyboard noteKeyboard_{{50, 40, platform::graphics::EdgeInsets{8, 0, 0, 0}}};
  bool saved_ = false;
  // Declared last and so destroyed first: the screen drops its observers before the note keyboard,
  // the editor and the cell builder go away.
  std::vector<std::shared_ptr<platform::Object>> observers_;
};

// Makes the after-session screen for the Activity screens; keep the returned object
// alive for as long as the registration should hold.
std::shared_ptr<VXAfterSessionScreenFactory> VXRegisterAfterSessionScreen();
