#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/coredata/fetched_results_controller.h"
#include "platform/graphics/color.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/controls/text_view.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/view_controller.h"
#include "src/screens/training/vx_interval_workout_visualization_view_controller.h"
#include "src/uikit/cells/vx_settings_cell.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

class VXDatabaseWorkout;
class VXDatabaseWorkoutItem;
class VXDistanceFormatter;
class VXDistancePickerView;
class VXDurationFormatter;
class VXDurationPickerView;
class VXPaceFormatter;
class VXSpeedFormatter;

inline constexpr const char* kVXIntervalStoryboardName = "IntervalStoryboard";
// Posted after Reset put the interval speed zones back to their defaults.
inline constexpr const char* kNotifyIntervalWorkoutZonesReset = "kNotifyIntervalWorkoutZonesReset";

// Registers the storyboard "IntervalStoryboard" and the nibs of its cells. Once per process.
void VXRegisterIntervalScreens();

// One interval of an interval workout: its kind and length on the intensity's colour, or, while
// editable, the distance/time switch, the picker of the kind, the intensity buttons and delete.
// It saves the item only when the intensity changes; every change goes to itemChangedBlock.
class VXIntervalItemViewController : public platform::ui::ViewController,
                                     public VXBasePickerViewDelegate {
 public:
  using ItemPtr = std::shared_ptr<VXDatabaseWorkoutItem>;
  using ItemBlock = std::function<void(const ItemPtr&)>;
  static constexpr const char* kSceneName = "VXIntervalItemViewController";
  static constexpr double kBackgroundFadeDuration = 0.25;

  VXIntervalItemViewController();
  ~VXIntervalItemViewController() override;
  std::string className() const override { return "VXIntervalItemViewController"; }

  void loadView() override;
  void viewDidLoad() override;

  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  const ItemPtr& workoutItem() const { return workoutItem_; }
  void setWorkoutItem(const ItemPtr& item);
  void setDeleteButtonActionBlock(ItemBlock block) { deleteButtonActionBlock = std::move(block); }
  void setItemChangedBlock(ItemBlock block) { itemChangedBlock = std::move(block); }

  void onDeleteButtonTapped();
  void onTimeDistanceValueChanged();
  void onSlowButtonTapped() { intensityTapped(0); }
  void onMediumButtonTapped() { intensityTapped(1); }
  void onFastButtonTapped() { intensityTapped(2); }
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override;
  void metricSettingChanged(bool isMetric);
  void updateDisplayedValues();
  void setBackgroundColor(std::optional<platform::graphics::Color> color, bool animated);

  std::weak_ptr<platform::ui::View> additionalBackground, upperDarkAlphaView, viewOnlyView;
  std::weak_ptr<platform::ui::Label> itemTypeLabel, itemValueLabel;
  std::weak_ptr<VXDurationPickerView> durationPicker;
  std::weak_ptr<VXDistancePickerView> distancePicker;
  std::weak_ptr<platform::ui::View> upperWhiteLine, lowerWhiteLine;
  std::weak_ptr<platform::ui::Button> deleteButton;
  std::weak_ptr<platform::ui::SegmentedControl> distanceTimeSegmentedControl;
  std::weak_ptr<platform::ui::View> intervalButtonsContainer, intervalBackgroundSlow,
      intervalBackgroundMedium, intervalBackgroundFast, intervalBackgroundDarkOverlay;
  std::weak_ptr<platform::ui::Button> intervalButtonSlow, intervalButtonMedium, intervalButtonFast;
  ItemBlock deleteButtonActionBlock;
  ItemBlock itemChangedBlock;
  std::shared_ptr<VXDurationFormatter> durationFormatter;
  std::shared_ptr<VXDistanceFormatter> distanceFormatter;

 private:
  void intensityTapped(std::int64_t intensity);
  void selectIntensityButton(std::int64_t intensity);
  void showPickerOfItemKind();
  static std::optional<platform::graphics::Color> colorForIntensity(std::int64_t intensity);

  bool editable_ = false;
  ItemPtr workoutItem_;
};

// Cells of the interval editor, each the first object of the nib of its name.
class VXIntervalNameCell : public platform::ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXIntervalNameCell"; }
  std::weak_ptr<platform::ui::TextField> nameTextField;
};
class VXIntervalStatsCell : public platform::ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXIntervalStatsCell"; }
  std::weak_ptr<platform::ui::Label> totalStatsLabel, fastIntervalsLabel, mediumIntervalsLabel,
      slowIntervalsLabel;
  std::weak_ptr<platform::ui::View> fastIntervalsView, mediumIntervalsView, slowIntervalsView;
};
class VXIntervalWarmUpCoolDownCell : public platform::ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXIntervalWarmUpCoolDownCell"; }
  std::weak_ptr<platform::ui::Label> warmUpTextLabel, warmUpValueLabel, coolDownTextLabel,
      coolDownValueLabel;
  std::weak_ptr<platform::ui::View> warmUpView, coolDownView;
  std::weak_ptr<platform::ui::Button> warmUpButton, coolDownButton;
};
class VXIntervalItemsContentCell : public platform::ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXIntervalItemsContentCell"; }
  std::weak_ptr<platform::ui::View> intervalVisualizationView, intervalItemContainerView;
  std::weak_ptr<platform::ui::Button> leftAddButton, rightAddButton;
};
class VXIntervalDescriptionCell : public platform::ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXIntervalDescriptionCell"; }
  std::weak_ptr<platform::ui::Label> descriptionTextLabel;
  std::weak_ptr<platform::ui::TextView> descriptionValueTextView;
};

// One interval workout: name, totals, warm-up and cool-down, the bars with the selected interval's
// editor, the description of a default workout and the button that selects it for the next
// session. type 0 shows (own workouts get Edit/Done), type 1 adds (Save and Cancel).
class VXIntervalDetailViewController : public VXKestravonBaseViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate,
                                       public platform::ui::TextFieldDelegate,
                                       public VXBasePickerViewDelegate,
                                       public VXIntervalWorkoutVisualizationDelegate {
 public:
  using ItemPtr = std::shared_ptr<VXDatabaseWorkoutItem>;
  static constexpr const char* kSceneName = "VXIntervalDetailViewController";
  static constexpr double kIntervalsCellEditingHeight = 348;
  static constexpr double kIntervalsCellHeight = 223;
  static constexpr double kPickerRowHeight = 162;
  static constexpr double kChooseButtonHeight = 50;

  ~VXIntervalDetailViewController() override;
  std::string className() const override { return "VXIntervalDetailViewController"; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;

  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { setEditing(editing, false); }
  void setEditing(bool editing, bool animated);

  void addWorkoutSaveButtonTapped();
  void addWorkoutCancelButtonTapped();
  void warmUpCoolDownSelected(int tag);
  void onLeftAddButtonTapped() { addInterval(true); }
  void onRightAddButtonTapped() { addInterval(false); }
  void chooseWorkoutButtonTapped();
  void onTap(platform::graphics::Point inTable);
  void hideWarmUpOrCoolDownPickerIfNecessary();
  void saveNameAndHideKeyboard();
  void metricSettingChanged();
  void updateWorkoutDetails();
  void resetWarmUpAndCoolDownValues();

  bool textFieldShouldBeginEditing(platform::ui::TextField&) override;
  bool textFieldShouldReturn(platform::ui::TextField&) override;
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override;
  void intervalVisualizationDidSelectWorkout(const ItemPtr& item, size_t index) override;

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&, int) override {
    return 1;
  }
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }

  std::shared_ptr<VXDatabaseWorkout> intervalWorkout;
  long type = 0;
  std::map<int, std::vector<std::shared_ptr<platform::ui::TableViewCell>>> tableCells;
  std::shared_ptr<VXIntervalWorkoutVisualizationViewController> intervalVisualizationViewController;
  std::shared_ptr<VXIntervalItemViewController> intervalItemViewController;
  // 0 warm-up, 1 cool-down, 2 none.
  int warmUpCoolDownSelection = 2;
  std::shared_ptr<VXDurationFormatter> warmUpCoolDownFormatter;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tapGestureRecognizer;
  std::weak_ptr<platform::ui::Button> chooseWorkoutButton;
  // Between the view's bottom and the button's: the bottom bars' height, or minus the button's
  // height while editing.
  std::weak_ptr<platform::ui::LayoutConstraint> chooseWorkoutButtonBottomConstraint;
  std::shared_ptr<VXIntervalNameCell> nameCell;
  std::shared_ptr<VXIntervalStatsCell> statsCell;
  std::shared_ptr<VXIntervalWarmUpCoolDownCell> warmUpCoolDownCell;
  std::shared_ptr<platform::ui::TableViewCell> pickerCell;
  std::shared_ptr<VXIntervalItemsContentCell> intervalsCell;
  std::shared_ptr<VXIntervalDescriptionCell> descriptionCell;

 private:
  void initialize();
  void initializeUI();
  void styleUI();
  void localizeUI();
  void setWorkoutInfo();
  void updateEditButton();
  void updateDeleteButtonState();
  void updateIntervalCellSize();
  void placeChooseButton();
  void addInterval(bool left);
  void deleteItem(const ItemPtr& item);
  void itemChanged(const ItemPtr& item);
  // false when the store refused the workout; the user has been told.
  bool saveWorkout();
  void saveAndSendNotification();
  // What is typed and changed is stored when the screen goes or the app ends mid-edit.
  void keepPendingEdits();
  void showItem(const ItemPtr& item);
  VXDurationPickerView* durationPickerView() const;
  std::shared_ptr<VXDatabaseWorkoutItem> firstItemOfIntensity(std::int64_t intensity) const;
  int regularIntervalCount() const;

  bool editing_ = false;
  bool tapAttached_ = false;
  bool cancelled_ = false;
};

// Where the speeds between too slow, slow, steady, fast and too fast lie, as pace or speed.
class VXIntervalZonesSettingViewController : public VXKestravonBaseViewController,
                                             public platform::ui::TableViewDataSource,
                                             public platform::ui::TableViewDelegate,
                                             public VXBasePickerViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXIntervalZonesSettingViewController";
  static constexpr double kPickerRowHeight = 170;
  static constexpr double kSwitchFooterHeight = 70;

  ~VXIntervalZonesSettingViewController() override;
  std::string className() const override { return "VXIntervalZonesSettingViewController"; }
  void viewDidLoad() override;

  bool isPickerVisible() const { return isPickerVisible_; }
  void setIsPickerVisible(bool visible);
  int pickerIndex() const { return pickerIndex_; }
  // 1 fast-high, 2 fast-low, 3 slow-high, 4 slow-low; 0.0 otherwise.
  static float valueForIntervalZone(int zone);
  // Stores the bound and pushes its neighbours to keep one unit (km/h or mph) between them.
  static void updateSettingForIntervalZoneToNewValue(int zone, float speed);
  std::string labelTextForIntervalZone(int zone);
  std::shared_ptr<platform::ui::View> footerViewForIntervalZone(int zone);
  void resetIntervalZones();
  void onIntensityTargetBaseChanged(int selectedIndex);
  void switchValueChanged(bool on);
  platform::graphics::Size valueLabelSize() const { return valueLabelSize_; }

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return 0;
  }
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForFooterInSection(platform::ui::TableView&,
                                                                      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override;

  std::shared_ptr<VXSettingsCell> voiceCoachSettingCell;

 private:
  // The zone row of a table section (1 too fast … 5 too slow), 0 for others and the picker.
  int zoneOfSection(int section) const;

  bool isPickerVisible_ = false;
  int pickerIndex_ = 0;
  std::shared_ptr<VXSpeedFormatter> speedFormatter_;
  std::shared_ptr<VXPaceFormatter> paceFormatter_;
  platform::graphics::Size valueLabelSize_{0, 0};
};

// A row of the interval list: name, totals and the bars of one interval workout.
class VXIntervalOverviewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXIntervalOverviewCell";
  explicit VXIntervalOverviewCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXIntervalOverviewCell"; }

  void setWorkout(const std::shared_ptr<VXDatabaseWorkout>& workout);
  const std::shared_ptr<VXDatabaseWorkout>& workout() const { return workout_; }
  void setHighlighted(bool highlighted, bool animated) override;
  void setSelected(bool selected, bool animated) override;

  std::weak_ptr<platform::ui::Label> titleLabel, valueLabel;
  std::weak_ptr<platform::ui::View> intervalsView;
  double valueLabelTrailingSpace = 0;
  double intervalsViewTrailingSpace = 0;
  void layoutSubviews() override;
  std::shared_ptr<VXIntervalWorkoutVisualizationViewController> visualizationController;

 private:
  std::shared_ptr<VXDatabaseWorkout> workout_;
};

// The interval workouts: own ones first, then the defaults. contextType 0 is the app section
// (rows open the editor, a last row opens the speed zones); 1 chooses the next session's workout.
class VXIntervalOverviewViewController
    : public VXKestravonBaseViewController,
      public platform::ui::TableViewDataSource,
      public platform::ui::TableViewDelegate,
      public platform::coredata::FetchedResultsControllerDelegate {
 public:
  static constexpr const char* kSceneName = "VXIntervalOverviewViewController";
  static constexpr double kWorkoutRowHeight = 70;

  ~VXIntervalOverviewViewController() override;
  std::string className() const override { return "VXIntervalOverviewViewController"; }
  bool isDrawerEnabled() const override { return true; }
  long contextType() const { return contextType_; }
  void setContextType(long type) { contextType_ = type; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void prepareForSegue(platform::ui::StoryboardSegue& segue,
                       const std::shared_ptr<platform::Object>& sender) override;

  void addIntervalTrainingButtonTapped() { showAddIntervalViewWithNewItem(); }
  void showAddIntervalViewWithNewItem();
  void drawerButtonTapped();
  void metricSettingChanged();
  std::shared_ptr<VXDatabaseWorkout> newSavedDefaultIntervalWorkout();
  bool hasOwnWorkouts() const;
  std::shared_ptr<platform::coredata::FetchedResultsController> requestFetchedResultsController(
      bool withDelegate);

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath& indexPath) override;
  platform::ui::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  void tableViewCommitEditingStyleForRowAtIndexPath(
      platform::ui::TableView& table,
      platform::ui::TableViewCellEditingStyle style,
      const platform::ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

  void controllerWillChangeContent(platform::coredata::FetchedResultsController&) override;
  void controllerDidChangeSection(platform::coredata::FetchedResultsController&,
                                  const platform::coredata::FetchedResultsSectionInfo&,
                                  size_t sectionIndex,
                                  platform::coredata::FetchedResultsChangeType) override;
  void controllerDidChangeObject(
      platform::coredata::FetchedResultsController&,
      const platform::coredata::ManagedObjectPtr&,
      std::optional<platform::coredata::IndexPath> indexPath,
      platform::coredata::FetchedResultsChangeType type,
      std::optional<platform::coredata::IndexPath> newIndexPath) override;
  void controllerDidChangeContent(platform::coredata::FetchedResultsController&) override;

  bool deletedByUI = false;
  std::shared_ptr<platform::coredata::FetchedResultsController> fetchedResultsController;
  std::shared_ptr<VXSettingsCell> zonesSettingCell;

 private:
  int fetchedSectionCount() const;
  std::shared_ptr<VXDatabaseWorkout> workoutAt(const platform::ui::IndexPath& p) const;
  void configureCell(VXIntervalOverviewCell& cell, const platform::ui::IndexPath& p);
  void openWorkoutInEditor(const std::shared_ptr<VXDatabaseWorkout>& workout, long type);
  void performIntervalSegue(const std::string& identifier);

  long contextType_ = 0;
  std::shared_ptr<VXDatabaseWorkout> selectedWorkout_;
};
