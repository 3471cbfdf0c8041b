#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/training/vx_interval_choose_button.h"
#include "src/screens/training/vx_interval_detail_form.h"
#include "src/screens/training/vx_interval_detail_rows.h"
#include "src/screens/training/vx_interval_item_view_controller.h"
#include "src/screens/training/vx_interval_workout_edit_model.h"
#include "src/screens/training/vx_interval_workout_visualization_view_controller.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

class VXDatabaseWorkout;
class VXDatabaseWorkoutItem;

// One interval workout: name, totals, warm-up and cool-down, the bars with the selected interval's
// editor, the description of a default workout and the button that selects it for the next
// session. type 0 shows (own workouts get Edit/Done), type 1 adds (Save and Cancel).
class VXIntervalDetailViewController : public VXKestravonBaseViewController,
                                       public platform::ui::TextFieldDelegate,
                                       public VXBasePickerViewDelegate,
                                       public VXIntervalWorkoutVisualizationDelegate,
                                       public VXIntervalWorkoutEditListener {
 public:
  using ItemPtr = std::shared_ptr<VXDatabaseWorkoutItem>;
  static constexpr const char* kSceneName = "VXIntervalDetailViewController";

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
  void intervalWillBeRemoved(const ItemPtr& item) override;
  void intervalAdded(const ItemPtr& item,
                     const ItemPtr& anchor,
                     bool beforeAnchor,
                     size_t index) override;
  void intervalUpdated(const ItemPtr& item) override;

  std::shared_ptr<VXDatabaseWorkout> intervalWorkout;
  long type = 0;
  std::shared_ptr<VXIntervalWorkoutVisualizationViewController> intervalVisualizationViewController;
  std::shared_ptr<VXIntervalItemViewController> intervalItemViewController;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tapGestureRecognizer;
  // The button that selects the workout for the next session.
  const VXIntervalChooseButton& chooseButton() const { return chooseButton_; }
  // The rows and their cells.
  VXIntervalDetailForm form;

 private:
  void initialize();
  void initializeUI();
  void styleUI();
  void localizeUI();
  void setWorkoutInfo();
  void updateEditButton();
  void updateDeleteButtonState();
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
  // The edits of intervalWorkout, told to the bars.
  VXIntervalWorkoutEditModel& edits();

  bool edgeOpen() const { return rows_->openEdge() != VXIntervalDetailForm::kNoEdge; }

  // The table's rows, with the picker row of the open edge.
  VXIntervalChooseButton chooseButton_;
  std::shared_ptr<VXIntervalDetailRows> rows_ = std::make_shared<VXIntervalDetailRows>(form);
  VXIntervalWorkoutEditModel edits_;
  bool editing_ = false;
  bool tapAttached_ = false;
  bool cancelled_ = false;
};
