/*
 * Shows one workout item and passes the user's edits on through callbacks. The owner hands in the
 * item, the editable flag and two blocks; taps, the switch and the picker's delegate call then
 * arrive at the public handlers. The three intensity taps meet in one private method. The item is
 * shared with the owner, while the views are held weakly, so something else has to keep them
 * alive.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/view_controller.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

// Forward declarations suffice for the pointers held here; code that calls members of these types
// must include their headers.
class VXDatabaseWorkoutItem;
class VXDistanceFormatter;
class VXDistancePickerView;
class VXDurationFormatter;
class VXDurationPickerView;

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
  // A new block replaces the former one. Calling an empty std::function throws
  // std::bad_function_call, so a block that was never set has to be tested before use.
  void setDeleteButtonActionBlock(ItemBlock block) { deleteButtonActionBlock = std::move(block); }
  void setItemChangedBlock(ItemBlock block) { itemChangedBlock = std::move(block); }

  void onDeleteButtonTapped();
  void onTimeDistanceValueChanged();
  // Slow, medium and fast are numbered 0, 1 and 2, and the private intensity methods take that
  // number.
  void onSlowButtonTapped() { intensityTapped(0); }
  void onMediumButtonTapped() { intensityTapped(1); }
  void onFastButtonTapped() { intensityTapped(2); }
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override;
  void metricSettingChanged(bool isMetric);
  void updateDisplayedValues();
  // An empty optional is accepted as a colour, so the result of colorForIntensity can be passed
  // straight in.
  void setBackgroundColor(std::optional<platform::graphics::Color> color, bool animated);

  // Lock each weak pointer and test it before use: it yields null until a view is assigned and
  // again once that view is destroyed.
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
