#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/imagepicker/image_picker_controller.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/text_view.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/lists/collection_view.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/screens/sessiondetail/vx_annotation_choosers.h"
#include "src/screens/sessiondetail/vx_annotation_editor.h"
#include "src/screens/sessiondetail/vx_annotation_note_keyboard.h"
#include "src/screens/sessiondetail/vx_annotation_page_cells.h"
#include "src/screens/sessiondetail/vx_annotation_photo_hint.h"
#include "src/screens/sessiondetail/vx_annotation_rows.h"
#include "src/screens/sessiondetail/vx_pictures_view.h"
#include "src/screens/sessiondetail/vx_reuseable_collection_view_data_source.h"
#include "src/screens/sessiondetail/vx_session_detail_banner_slot.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/pickers/vx_base_picker_view.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"
#include "src/uikit/views/vx_expand_collection_view_cell.h"

class VXDatabaseSession;
class VXSessionDetailData;
class VXAdditionalInfoNoteCell;
class VXBackgroundBoxCollectionViewFlowLayout;

// What the two annotation pages share: a photo strip over a list whose sections are
// known by identifier, the feeling and surface choosers, the weather and temperature
// picker and the note. Rows are told apart by identity, never by position. Every
// change is marked for upload and saved at once; leaving after a change syncs.
class VXSessionAnnotationPage : public VXKestravonBaseViewController,
                                public VXReuseableCollectionViewDataSourceDelegate,
                                public platform::ui::CollectionViewDelegateFlowLayout,
                                public VXAnnotationEditorHost,
                                public VXExpandCollectionViewCellDelegate {
 public:
  // Where a page keeps its annotation rows.
  struct Sections {
    std::int64_t weather;      // the weather and temperature rows
    std::int64_t picker;       // the picker row, while open
    std::int32_t pickerIndex;  // its section position
    std::int64_t choosers;     // the feeling and surface rows
    std::int64_t note;         // the note row
  };

  ~VXSessionAnnotationPage() override;
  const Sections& sections() const { return sections_; }

  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  void setSession(std::shared_ptr<VXDatabaseSession> session) { session_ = std::move(session); }
  std::weak_ptr<VXSlidingTabViewController> slidingTabViewController;

  const std::shared_ptr<platform::ui::CollectionView>& collectionView() const {
    return collectionView_;
  }
  const std::shared_ptr<VXReuseableCollectionViewDataSource>& dataSource() const {
    return dataSource_;
  }
  const std::shared_ptr<VXPicturesView>& picturesView() const { return picturesView_; }
  // The note, the photos, the add-photo sheet and picker; the take-photo hint's bubble.
  const std::shared_ptr<VXAnnotationEditor>& annotationEditor() const { return editor_; }
  const std::shared_ptr<VXAnnotationPhotoHint>& photoHint() const { return photoHint_; }
  const std::shared_ptr<platform::ui::View>& bannerViewContainer() const {
    return bannerViewContainer_;
  }
  // 0 while the banner shows, minus its height while it waits below the edge.
  double bannerViewContainerBottom() const;
  bool markedForUpload() const { return markedForUpload_; }
  bool visualOptionViewIsVisible() const { return choosers_.isWidened(); }
  bool isIndoorSportType() const { return isIndoorSportType_; }
  bool sessionGeoImagesLoopIsRunning() const { return editor_->photos()->isLoading(); }
  std::int32_t numberOfLoadedGeoImages() const { return editor_->photos()->numberOfLoadedPhotos(); }
  std::size_t numberOfAddedSessionImages() const { return editor_->photos()->addedPhotos().size(); }
  // The note's row and the keyboard it brings.
  const VXAnnotationNoteKeyboard& noteKeyboard() const { return noteKeyboard_; }
  platform::graphics::Point contentOffsetBeforeKeyboardShown() const {
    return noteKeyboard_.offsetBeforeKeyboard();
  }
  bool keyboardDismissTapAttached() const { return noteKeyboard_.dismissTapAttached(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void hideWeatherPickerIfVisible(std::function<void()> completion);
  virtual platform::graphics::EdgeInsets contentInsets() const = 0;
  std::int32_t currentNoteCellIndex() const;
  // Fits the note's row to its text; a changed height lays the list out again.
  void updateAdditionalInfoNoteCellSize();
  void markSessionForUpload();
  void keyboardWasShown(const platform::Value& userInfo);
  void keyboardWillBeHidden(const platform::Value& userInfo);
  void dismissKeyboard();
  void addPictureViewPressed();

  // Data source and layout.
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewConfigureCellWithCellInfo(
      platform::ui::CollectionView& view,
      const platform::Value& cellInfo,
      std::int64_t identifier,
      const platform::ui::IndexPath& path) override;
  std::shared_ptr<platform::ui::CollectionReusableView>
  collectionViewViewForSupplementaryElementOfKindAtIndexPath(
      platform::ui::CollectionView& view,
      const std::string& kind,
      const platform::ui::IndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView&,
                                              const platform::ui::IndexPath& path) override;
  std::optional<platform::graphics::Size> collectionViewLayoutSizeForItemAtIndexPath(
      platform::ui::CollectionView& view,
      platform::ui::CollectionViewLayout&,
      const platform::ui::IndexPath& path) override;
  std::optional<platform::graphics::Size> collectionViewLayoutReferenceSizeForHeaderInSection(
      platform::ui::CollectionView& view,
      platform::ui::CollectionViewLayout&,
      int section) override;
  std::optional<platform::graphics::Size> collectionViewLayoutReferenceSizeForFooterInSection(
      platform::ui::CollectionView&,
      platform::ui::CollectionViewLayout&,
      int) override {
    return platform::graphics::Size{0, 0};
  }
  void scrollViewWillBeginDragging(platform::ui::ScrollView&) override;

  // Choosers.
  void collectionViewCellDidSelectPosition(VXExpandCollectionViewCell& cell,
                                           long position) override;

  // The editor's note and photos.
  void annotationNoteChanged(const std::string& note, bool ended) override;
  void annotationNoteBegan() override;
  void annotationWeatherChosen(std::int64_t weather) override;
  void annotationTemperatureChosen(double temperature) override;
  void annotationPhotoAdded() override;
  void annotationPhotoStored(bool stored) override;
  std::shared_ptr<platform::ui::ViewController> annotationPresenter() override;
  platform::ui::View* annotationSheetView() override;

  // Banner.
  void adBannerShouldDisappear();

 protected:
  explicit VXSessionAnnotationPage(Sections sections)
      : sections_(sections),
        editor_(std::make_shared<VXAnnotationEditor>(std::weak_ptr<VXAnnotationEditorHost>())),
        photoHint_(std::make_shared<VXAnnotationPhotoHint>(editor_)),
        cells_(rows_, sections.picker, choosers_, noteKeyboard_, editor_) {}
  // The page's own rows and sections, added in display order without animation.
  virtual void buildSections() = 0;
  // Cells of the sections only this page has.
  virtual std::shared_ptr<platform::ui::CollectionViewCell> configureOwnCell(
      platform::ui::CollectionView& view,
      const std::shared_ptr<VXSessionDetailData>& row,
      std::int64_t identifier,
      const platform::ui::IndexPath& path) = 0;
  virtual platform::graphics::Size ownItemSize(std::int64_t identifier,
                                               std::int32_t item,
                                               double width) = 0;
  virtual double chooserHeight() const = 0;
  virtual double keyboardInsetExtra() const = 0;
  // The rows a widened chooser pushes out: contiguous, in their order.
  virtual std::vector<std::shared_ptr<VXSessionDetailData>> rowsGivingWayTo(
      const std::shared_ptr<VXSessionDetailData>& chooser) = 0;
  // Whether a tap on the row opens the picker.
  virtual bool opensPicker(std::int64_t identifier,
                           const std::shared_ptr<VXSessionDetailData>& row) const = 0;
  // Pictures tab only: change notifications, rules, hint and banner.
  virtual bool reportsChanges() const = 0;

  Sections sections_;
  // The rows and where they sit in the list.
  VXAnnotationRows rows_;

 protected:
  void initializePicturesView();
  void loadSessionImages();
  void widenChooser(const std::shared_ptr<VXSessionDetailData>& row);
  void reloadItem(std::int64_t identifier, std::int32_t index);
  // A weather row shows a chosen value: stored, drawn again and, where the page tells, told.
  void weatherRowChanged(const std::shared_ptr<VXSessionDetailData>& row, const char* notification);
  void layoutBanner();

  std::shared_ptr<VXDatabaseSession> session_;
  std::shared_ptr<platform::ui::CollectionView> collectionView_;
  std::shared_ptr<VXBackgroundBoxCollectionViewFlowLayout> layout_;
  std::shared_ptr<VXReuseableCollectionViewDataSource> dataSource_;
  std::shared_ptr<platform::ui::View> bannerViewContainer_;
  std::shared_ptr<VXSessionDetailBannerSlot> bannerSlot_;
  VXAnnotationChoosers choosers_;
  bool isIndoorSportType_ = false;
  bool markedForUpload_ = false;
  VXAnnotationNoteKeyboard noteKeyboard_;

  std::shared_ptr<VXAnnotationEditor> editor_;
  std::shared_ptr<VXAnnotationPhotoHint> photoHint_;
  VXAnnotationPageCells cells_;
  std::shared_ptr<VXPicturesView> picturesView_;
  std::shared_ptr<platform::ui::View> addPictureView_;
};
