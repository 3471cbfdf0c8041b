/*
 * Shows one interval of a workout and lets the user edit it. loadView builds a read-only pair of
 * labels and the editing controls in the same area, viewDidLoad styles and wires them, and
 * setEditable switches between the two sets. The item given to setWorkoutItem is shared with the
 * caller: the edit handlers write into it directly and then report it through itemChangedBlock,
 * while deleting is handed on through deleteButtonActionBlock. Times are held in milliseconds and
 * distances in metres, whatever unit system is displayed.
 */
#include "src/screens/training/vx_interval_item_view_controller.h"

#include <memory>

#include "platform/graphics/text.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_distance_pace_pickers.h"
#include "src/uikit/pickers/vx_duration_picker_view.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

namespace {

// Positions for the 290-point-high design in loadView. From top to bottom, the switch ends at 12 +
// 29 = 41, the picker runs from 48 to 48 + 162 = 210, and the intensity row starts at 290 - 44 =
// 246. A change to one height has to keep these bands apart.
constexpr double kSegmentTop = 12;
constexpr double kSegmentHeight = 29;
constexpr double kPickerTop = 48;
constexpr double kPickerHeight = 162;
constexpr double kButtonsHeight = 44;
constexpr double kSideMargin = 15;
constexpr double kDeleteButtonSize = 44;

// Falls back to plain white when the style sheet defines none. The alpha argument is applied in
// both cases, so the default of 1 gives an opaque colour.
Color white(double alpha = 1) {
  auto c = VXStyleSheet::globalStyleSheet()->colorWhite().value_or(Color::whiteColor());
  return c.withAlphaComponent(alpha);
}

std::shared_ptr<View> plainView(const Rect& frame, unsigned mask) {
  auto v = std::make_shared<View>(frame);
  v->setAutoresizingMask(mask);
  return v;
}

}  // namespace

VXIntervalItemViewController::VXIntervalItemViewController() = default;

// Takes back the observer that viewDidLoad registered for the metric setting, so settings keeps no
// entry for a destroyed controller. It tests the pointer first, so nothing is done when there is
// no settings object.
VXIntervalItemViewController::~VXIntervalItemViewController() {
  if (auto s = VXSettings::settings())
    s->removeObserverWithTarget(this);
}

// Maps the stored intensity 0, 1 or 2 to its colour, in the same order as the slow, medium and
// fast buttons. Other values give no colour, and the style sheet may also lack one, so callers
// need a fallback or must accept an empty optional.
std::optional<Color> VXIntervalItemViewController::colorForIntensity(std::int64_t intensity) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  switch (intensity) {
    case 0:
      return sheet->colorGreenLight();
    case 1:
      return sheet->colorOrange();
    case 2:
      return sheet->colorRed();
    default:
      return std::nullopt;
  }
}

// The layout: labels of the view mode in the middle; above them the switch and delete, the
// picker between two white lines and the three intensity buttons at the bottom for editing.
void VXIntervalItemViewController::loadView() {
  using namespace platform::ui;
  // A design size only: the autoresizing masks below adapt the children when the container gives
  // the view its real bounds.
  const double w = 375, h = 290;
  auto root = std::make_shared<View>(Rect(0, 0, w, h));
  setView(root);
  auto overlay =
      plainView(root->bounds(), kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  // Starts invisible because setBackgroundColor uses this view as a second colour layer to fade
  // between. It is added before the other children so that it covers the root's colour but none of
  // the content.
  overlay->setAlpha(0);
  overlay->setUserInteractionEnabled(false);
  root->addSubview(overlay);
  additionalBackground = overlay;
  auto darkAlpha = plainView(Rect(0, 0, w, kPickerTop - 4), kAutoresizingFlexibleWidth);
  darkAlpha->setBackgroundColor(Color::blackColor().withAlphaComponent(0.1));
  darkAlpha->setUserInteractionEnabled(false);
  root->addSubview(darkAlpha);
  upperDarkAlphaView = darkAlpha;

  auto viewOnly =
      plainView(root->bounds(), kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  viewOnly->setUserInteractionEnabled(false);
  root->addSubview(viewOnly);
  // The members set in this method are weak references, and the view tree owns the views. That is
  // why the other methods lock each one and skip it when it is gone or the view was never loaded.
  viewOnlyView = viewOnly;
  // The type over the value, kept together in the middle however tall the item gets.
  auto valueBox = plainView(Rect(kSideMargin, (h - 64) / 2, w - 2 * kSideMargin, 64),
                            kAutoresizingFlexibleWidth | kAutoresizingFlexibleTopMargin |
                                kAutoresizingFlexibleBottomMargin);
  // The box is 64 high for the 24-point type label plus the 40-point value label. It starts at
  // (290 - 64) / 2 = 113, and its flexible top and bottom margins share any extra height.
  valueBox->setUserInteractionEnabled(false);
  viewOnly->addSubview(valueBox);
  auto typeLabel = std::make_shared<Label>(Rect(0, 0, w - 2 * kSideMargin, 24));
  auto valueLabel = std::make_shared<Label>(Rect(0, 24, w - 2 * kSideMargin, 40));
  for (auto& l : {typeLabel, valueLabel}) {
    l->setTextAlignment(TextAlignment::Center);
    l->setAutoresizingMask(kAutoresizingFlexibleWidth);
    valueBox->addSubview(l);
  }
  itemTypeLabel = typeLabel;
  itemValueLabel = valueLabel;

  auto segment = std::make_shared<SegmentedControl>(std::vector<std::string>{"", ""});
  // Three side margins are taken off: left of the switch, between switch and delete button, and
  // right of the button. At a width of 375 the switch is 375 - 45 - 44 = 286 wide and ends at 301,
  // leaving 15 before the button at 316.
  segment->setFrame(
      Rect(kSideMargin, kSegmentTop, w - 3 * kSideMargin - kDeleteButtonSize, kSegmentHeight));
  segment->setAutoresizingMask(kAutoresizingFlexibleWidth);
  root->addSubview(segment);
  distanceTimeSegmentedControl = segment;
  auto trash = Button::buttonWithType(ButtonType::Custom);
  // Centred vertically on the switch, whose middle is at 12 + 14.5 = 26.5, so the 44-point button
  // starts at 4.5. It sticks to the right edge as the view widens.
  trash->setFrame(Rect(w - kSideMargin - kDeleteButtonSize,
                       kSegmentTop + kSegmentHeight / 2 - kDeleteButtonSize / 2, kDeleteButtonSize,
                       kDeleteButtonSize));
  trash->setAutoresizingMask(kAutoresizingFlexibleLeftMargin);
  root->addSubview(trash);
  deleteButton = trash;

  auto upperLine = plainView(Rect(0, kPickerTop - 1, w, 0.5), kAutoresizingFlexibleWidth);
  auto lowerLine =
      plainView(Rect(0, kPickerTop + kPickerHeight, w, 0.5), kAutoresizingFlexibleWidth);
  root->addSubview(upperLine);
  root->addSubview(lowerLine);
  upperWhiteLine = upperLine;
  lowerWhiteLine = lowerLine;
  // Both pickers take the same frame between the two lines. The item's kind decides which one is
  // shown, so code that changes the kind must hide one and show the other.
  auto duration = std::make_shared<VXDurationPickerView>(Rect(0, kPickerTop, w, kPickerHeight));
  auto distance = std::make_shared<VXDistancePickerView>(Rect(0, kPickerTop, w, kPickerHeight));
  for (std::shared_ptr<View> p :
       {std::static_pointer_cast<View>(duration), std::static_pointer_cast<View>(distance)}) {
    p->setAutoresizingMask(kAutoresizingFlexibleWidth);
    p->setClipsToBounds(true);
    root->addSubview(p);
  }
  // The wheels follow their picker, so the selection band spans the whole width.
  for (auto* picker : {static_cast<VXBasePickerView*>(duration.get()),
                       static_cast<VXBasePickerView*>(distance.get())})
    if (auto wheels = picker->pickerView()) {
      // The wheels are placed by frame and mask here, so the mask has to be translated into
      // constraints for that placement to count in layout.
      wheels->setTranslatesAutoresizingMaskIntoConstraints(true);
      wheels->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
      wheels->setFrame(picker->bounds());
    }
  durationPicker = duration;
  distancePicker = distance;

  // Only the top margin and the width are flexible, which keeps the row at the bottom edge at a
  // constant height when the item gets taller.
  auto buttons = plainView(Rect(0, h - kButtonsHeight, w, kButtonsHeight),
                           kAutoresizingFlexibleWidth | kAutoresizingFlexibleTopMargin);
  root->addSubview(buttons);
  intervalButtonsContainer = buttons;
  const double third = w / 3;
  std::shared_ptr<View> backgrounds[3];
  std::shared_ptr<Button> intensityButtons[3];
  for (int i = 0; i < 3; ++i) {
    // Inner sides have flexible margins and the outer sides are fixed: the first column keeps its
    // left edge at 0 and the last keeps its right edge on the container's. With 375 points each
    // column is 125 wide, starting at 0, 125 and 250.
    const unsigned mask = kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight |
                          (i > 0 ? unsigned{kAutoresizingFlexibleLeftMargin} : 0u) |
                          (i < 2 ? unsigned{kAutoresizingFlexibleRightMargin} : 0u);
    backgrounds[i] = plainView(Rect(third * i, 0, third, kButtonsHeight), mask);
    buttons->addSubview(backgrounds[i]);
    intensityButtons[i] = Button::buttonWithType(ButtonType::Custom);
    intensityButtons[i]->setFrame(Rect(third * i, 0, third, kButtonsHeight));
    intensityButtons[i]->setAutoresizingMask(mask);
  }
  auto dark =
      plainView(buttons->bounds(), kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  // This shade lies above the coloured backgrounds but below the buttons, which are added
  // afterwards, so it darkens the colours and leaves the titles alone. Its alpha of 0.1 is tied to
  // the factor 0.9 used for the title colours in viewDidLoad.
  dark->setBackgroundColor(Color::blackColor().withAlphaComponent(0.1));
  dark->setUserInteractionEnabled(false);
  buttons->addSubview(dark);
  for (auto& b : intensityButtons)
    buttons->addSubview(b);
  intervalBackgroundSlow = backgrounds[0];
  intervalBackgroundMedium = backgrounds[1];
  intervalBackgroundFast = backgrounds[2];
  intervalBackgroundDarkOverlay = dark;
  intervalButtonSlow = intensityButtons[0];
  intervalButtonMedium = intensityButtons[1];
  intervalButtonFast = intensityButtons[2];
}

// Runs once the views exist. The formatters and picker limits are set before the final setEditable
// call, and setWorkoutItem relies on all of it being done when it fills in an item.
void VXIntervalItemViewController::viewDidLoad() {
  platform::ui::ViewController::viewDidLoad();
  auto settings = VXSettings::settings();
  const bool metric = settings->get(settings::isMetric);
  durationFormatter = std::make_shared<VXDurationFormatter>(0, metric);
  distanceFormatter = std::make_shared<VXDistanceFormatter>(1, metric, true);
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color fontWhite = sheet->fontColorWhite().value_or(white());
  // Both pickers report to this controller through a weak pointer, so a picker does not keep alive
  // the controller whose view contains it.
  std::weak_ptr<VXBasePickerViewDelegate> delegate =
      std::dynamic_pointer_cast<VXBasePickerViewDelegate>(sharedAs<VXIntervalItemViewController>());
  if (auto duration = durationPicker.lock()) {
    duration->setCustomLabelFont(sheet->fontWithSize(3, 2, fontWhite));
    duration->setCustomValueFont(sheet->fontWithSize(6, 2, fontWhite));
    duration->setDelegate(delegate);
    duration->setType(2);
    // Limits in milliseconds: 5000 is 5 seconds and 3540000 is 3540 seconds, or 59 minutes.
    duration->setMinValue(5000);
    duration->setMaxValue(3540000);
    duration->setSecondsStepSize(1);
  }
  if (auto distance = distancePicker.lock()) {
    distance->setCustomLabelFont(sheet->fontWithSize(3, 2, fontWhite));
    distance->setCustomValueFont(sheet->fontWithSize(6, 2, fontWhite));
    distance->setDelegate(delegate);
    distance->setIsMetric(metric);
    // The minimum is given in metres in both unit systems: 100 m, or 0.1 mile converted to about
    // 161 m. metricSettingChanged repeats this choice, so the two places must stay in step.
    distance->setMinValue(metric ? 100.0
                                 : static_cast<double>(VXUnitConverter::milesToMeter(0.1f)));
  }
  // Texts.
  if (auto b = intervalButtonSlow.lock())
    b->setTitle(VXTrainingLocalized("Slow"), platform::ui::kControlStateNormal);
  if (auto b = intervalButtonMedium.lock())
    b->setTitle(VXTrainingLocalized("Medium"), platform::ui::kControlStateNormal);
  if (auto b = intervalButtonFast.lock())
    b->setTitle(VXTrainingLocalized("Fast"), platform::ui::kControlStateNormal);
  if (auto s = distanceTimeSegmentedControl.lock()) {
    s->setTitle(VXTrainingLocalized("Distance"), 0);
    s->setTitle(VXTrainingLocalized("Time"), 1);
    s->setTintColor(white());
  }
  // Style.
  if (auto v = intervalBackgroundSlow.lock())
    v->setBackgroundColor(sheet->colorGreenLight());
  if (auto v = intervalBackgroundMedium.lock())
    v->setBackgroundColor(sheet->colorOrange());
  if (auto v = intervalBackgroundFast.lock())
    v->setBackgroundColor(sheet->colorRed());
  const std::weak_ptr<platform::ui::Button> intensityButtons[] = {
      intervalButtonSlow, intervalButtonMedium, intervalButtonFast};
  for (std::int64_t i = 0; i < 3; ++i)
    if (auto b = intensityButtons[i].lock()) {
      // Titles on their intensity's colour under the row's 10 % shade: white where it reads,
      // else dark; the unchosen ones dimmed only as far as they still read.
      const auto c = colorForIntensity(i).value_or(white()).rgbaComponents();
      // Black at 10 % over a colour leaves 90 % of each channel, for example 1.0 becomes 0.9. The
      // title colour is chosen against this result because it is what the user sees behind the
      // text.
      const Color ground = Color::rgba(c.r * 0.9, c.g * 0.9, c.b * 0.9);
      const Color title = VXStyleTextColorOn(ground);
      setStyleSheetFont(*b->titleLabel(), sheet->fontWithSize(3, 3, title));
      b->setTitleColor(VXStyleDimmedTextColor(title, ground), platform::ui::kControlStateNormal);
      b->setTitleColor(title, platform::ui::kControlStateSelected);
      // Selected plus highlighted is a state of its own. Setting it keeps the chosen button's
      // title at full strength while a finger is on it.
      b->setTitleColor(
          title, platform::ui::kControlStateSelected | platform::ui::kControlStateHighlighted);
    }
  for (auto& weak : {upperWhiteLine, lowerWhiteLine})
    if (auto v = weak.lock())
      v->setBackgroundColor(white(0.5));
  if (auto trash = deleteButton.lock()) {
    trash->setImage(imageNamed("ic_trash", white()), platform::ui::kControlStateNormal);
    trash->setImage(imageNamed("ic_trash", sheet->colorGreyLight().value_or(white(0.5))),
                    platform::ui::kControlStateDisabled);
    trash->setTintColor(white());
    trash->setAccessibilityLabel(VXTrainingLocalized("Delete"));
  }
  if (auto l = itemTypeLabel.lock())
    setStyleSheetFont(*l, sheet->fontWithSize(3, 2, fontWhite));
  if (auto l = itemValueLabel.lock())
    setStyleSheetFont(*l, sheet->fontWithSize(8, 3, fontWhite));

  // Actions.
  std::weak_ptr<VXIntervalItemViewController> weak = sharedAs<VXIntervalItemViewController>();
  // Connects a button to a member function. The handler keeps only a weak reference, since a
  // strong one would form a cycle: controller, view, button, handler and back to the controller. A
  // tap after the controller is gone does nothing.
  auto bind = [&](const std::weak_ptr<platform::ui::Button>& button,
                  void (VXIntervalItemViewController::*m)()) {
    if (auto b = button.lock())
      b->addTarget(
          [weak, m](platform::ui::Control&, const platform::ui::Event*) {
            if (auto self = weak.lock())
              ((*self).*m)();
          },
          platform::ui::kControlEventTouchUpInside);
  };
  bind(deleteButton, &VXIntervalItemViewController::onDeleteButtonTapped);
  bind(intervalButtonSlow, &VXIntervalItemViewController::onSlowButtonTapped);
  bind(intervalButtonMedium, &VXIntervalItemViewController::onMediumButtonTapped);
  bind(intervalButtonFast, &VXIntervalItemViewController::onFastButtonTapped);
  if (auto s = distanceTimeSegmentedControl.lock())
    s->addTarget(
        [weak](platform::ui::Control&, const platform::ui::Event*) {
          if (auto self = weak.lock())
            self->onTimeDistanceValueChanged();
        },
        platform::ui::kControlEventValueChanged);
  // Paired with the removal in the destructor.
  settings->addObserverForSetting(settings::isMetric, sharedAs<VXIntervalItemViewController>(),
                                  &VXIntervalItemViewController::metricSettingChanged);
  // setEditable only stores the flag while the view is not loaded. Repeating it here applies a
  // mode chosen earlier to the views that now exist.
  setEditable(editable_);
}

// Shows another item, or forgets the current one when given null. With null the controls keep what
// they last displayed, but the edit handlers find no item to change.
void VXIntervalItemViewController::setWorkoutItem(const ItemPtr& item) {
  workoutItem_ = item;
  // Must come before the weak view members are locked, because they are empty until loadView has
  // run. The item is already stored, so the setEditable call in viewDidLoad picks the right picker
  // for it.
  loadViewIfNeeded();
  if (!item)
    return;
  auto duration = durationPicker.lock();
  auto distance = distancePicker.lock();
  if (item->itemType() == 1) {
    if (auto s = distanceTimeSegmentedControl.lock())
      s->setSelectedSegmentIndex(1);
    if (duration) {
      duration->setCurrentValue(item->value().value_or(0));
      duration->setHidden(!editable_);
    }
    if (distance)
      distance->setHidden(true);
  } else if (item->itemType() == 0) {
    if (auto s = distanceTimeSegmentedControl.lock())
      s->setSelectedSegmentIndex(0);
    if (distance) {
      distance->setCurrentValue(item->value().value_or(0));
      distance->setHidden(!editable_);
    }
    if (duration)
      duration->setHidden(true);
  }
  for (auto& weak : {upperWhiteLine, lowerWhiteLine})
    if (auto v = weak.lock())
      v->setHidden(!editable_);
  updateDisplayedValues();
  const std::int64_t intensity = item->intensity();
  // An intensity outside 0 to 2 leaves the button selection as it was, while the background call
  // below receives an empty colour.
  if (intensity >= 0 && intensity <= 2)
    selectIntensityButton(intensity);
  setBackgroundColor(colorForIntensity(intensity), true);
}

// Writes the item's kind and value into the read-only labels. It returns early without an item,
// and skips a value whose formatter has not been created yet.
void VXIntervalItemViewController::updateDisplayedValues() {
  if (!workoutItem_)
    return;
  auto type = itemTypeLabel.lock();
  auto value = itemValueLabel.lock();
  const double v = workoutItem_->value().value_or(0);
  if (workoutItem_->itemType() == 1) {
    if (type)
      type->setText(VXTrainingLocalized("Time"));
    if (value && durationFormatter)
      value->setText(
          durationFormatter->stringForObjectValue(platform::Value(static_cast<float>(v / 1000.0)))
              .value_or(""));
  } else if (workoutItem_->itemType() == 0) {
    if (type)
      type->setText(VXTrainingLocalized("Distance"));
    if (value && distanceFormatter)
      value->setText(distanceFormatter->stringForObjectValue(platform::Value(v)).value_or(""));
  }
}

// Shows at most one picker: the one matching the item's kind, and only while editing. Without an
// item both stay hidden.
void VXIntervalItemViewController::showPickerOfItemKind() {
  const bool isDuration = workoutItem_ && workoutItem_->itemType() == 1;
  const bool isDistance = workoutItem_ && workoutItem_->itemType() == 0;
  if (auto p = durationPicker.lock())
    p->setHidden(!(editable_ && isDuration));
  if (auto p = distancePicker.lock())
    p->setHidden(!(editable_ && isDistance));
}

// Can be called before the view is loaded, in which case viewDidLoad applies the stored flag
// later. Otherwise the editing controls and the read-only views get opposite visibility; the
// pickers go through showPickerOfItemKind because the item's kind matters as well.
void VXIntervalItemViewController::setEditable(bool editable) {
  editable_ = editable;
  if (!isViewLoaded())
    return;
  for (auto& weak : {std::weak_ptr<View>(deleteButton.lock()),
                     std::weak_ptr<View>(distanceTimeSegmentedControl.lock()),
                     intervalButtonsContainer, upperWhiteLine, lowerWhiteLine, upperDarkAlphaView})
    if (auto v = weak.lock())
      v->setHidden(!editable);
  showPickerOfItemKind();
  if (auto v = viewOnlyView.lock())
    v->setHidden(editable);
  for (auto& weak : {itemTypeLabel, itemValueLabel})
    if (auto l = weak.lock())
      l->setHidden(editable);
}

// Changes the item's kind after the user moves the switch. The old number would mean nothing in
// the other unit, so the value restarts at a default: 60000 ms (one minute) for time, and 1000 m
// or one mile (about 1609 m) for distance. The pickers are shown without testing editable_, since
// setEditable hides the switch itself outside editing.
void VXIntervalItemViewController::onTimeDistanceValueChanged() {
  auto segment = distanceTimeSegmentedControl.lock();
  if (!segment || !workoutItem_)
    return;
  if (segment->selectedSegmentIndex() == 1) {
    workoutItem_->setItemType(1);
    workoutItem_->setValue(60000.0);
    if (auto p = durationPicker.lock()) {
      p->setCurrentValue(60000);
      p->setHidden(false);
    }
    if (auto p = distancePicker.lock())
      p->setHidden(true);
  } else {
    const bool metric = VXSettings::settings()->get(settings::isMetric);
    workoutItem_->setItemType(0);
    workoutItem_->setValue(metric ? 1000.0
                                  : static_cast<double>(VXUnitConverter::milesToMeter(1.0f)));
    if (auto p = distancePicker.lock()) {
      p->setCurrentValue(workoutItem_->value().value_or(0));
      p->setHidden(false);
    }
    if (auto p = durationPicker.lock())
      p->setHidden(true);
  }
  // Reported only after both kind and value are set, so the listener does not meet a time item
  // that still carries metres. Nothing is saved in this handler.
  if (itemChangedBlock)
    itemChangedBlock(workoutItem_);
}

// Selects the matching button and deselects the others. A number outside 0 to 2 would deselect all
// three, which is why setWorkoutItem checks the range first.
void VXIntervalItemViewController::selectIntensityButton(std::int64_t intensity) {
  const std::weak_ptr<platform::ui::Button> buttons[] = {intervalButtonSlow, intervalButtonMedium,
                                                         intervalButtonFast};
  for (int i = 0; i < 3; ++i)
    if (auto b = buttons[i].lock())
      b->setSelected(i == intensity);
}

// Updates the button and the background first, even when there is no item. With an item, the new
// intensity is stored in it and save is called before the listener is told, unlike the kind and
// value handlers, which leave saving to others.
void VXIntervalItemViewController::intensityTapped(std::int64_t intensity) {
  selectIntensityButton(intensity);
  setBackgroundColor(colorForIntensity(intensity), true);
  if (!workoutItem_)
    return;
  workoutItem_->setIntensity(intensity);
  (void)workoutItem_->save();
  if (itemChangedBlock)
    itemChangedBlock(workoutItem_);
}

// Serves both pickers without asking which one called: the number goes into the item unchanged, as
// milliseconds or metres according to the item's current kind. The labels are refreshed although
// they are hidden during editing, because setEditable does not refill them when it shows them
// again.
void VXIntervalItemViewController::pickerViewDidChangeCurrentValue(VXBasePickerView&,
                                                                   double value,
                                                                   int) {
  if (!workoutItem_)
    return;
  workoutItem_->setValue(value);
  updateDisplayedValues();
  if (itemChangedBlock)
    itemChangedBlock(workoutItem_);
}

// Removes nothing itself: the current item, which may be null, goes to the block and its owner
// decides what to do.
void VXIntervalItemViewController::onDeleteButtonTapped() {
  if (deleteButtonActionBlock)
    deleteButtonActionBlock(workoutItem_);
}

// Cross-fades by taking turns between the root's colour and the overlay above it. If the overlay
// is clear, it gets the new colour and fades in; the next call finds it visible, so the root gets
// the new colour beneath it and the overlay fades out. Going from green to orange to red thus uses
// overlay, root, overlay, provided it starts with a green root and a clear overlay.
void VXIntervalItemViewController::setBackgroundColor(std::optional<Color> color, bool animated) {
  // The selected segment is filled white; its title takes the interval's colour.
  if (auto segment = distanceTimeSegmentedControl.lock()) {
    platform::graphics::TextAttributes selected;
    selected.foregroundColor = color.value_or(Color::darkGrayColor());
    segment->setTitleTextAttributes(selected, platform::ui::kControlStateSelected);
  }
  // The switch title is already updated at this point; only the background needs the root and the
  // overlay.
  auto root = view();
  auto overlay = additionalBackground.lock();
  if (!root || !overlay)
    return;
  // Without animation the colour goes to the root, and the overlay is cleared so that an earlier
  // colour does not cover it.
  if (!animated) {
    root->setBackgroundColor(color);
    overlay->setAlpha(0);
    return;
  }
  // The animation blocks hold the overlay weakly, so a running fade does not extend its life.
  std::weak_ptr<View> weakOverlay = overlay;
  if (overlay->alpha() > 0) {
    root->setBackgroundColor(color);
    View::animateWithDuration(kBackgroundFadeDuration, 0,
                              platform::ui::kAnimationOptionBeginFromCurrentState, [weakOverlay] {
                                if (auto o = weakOverlay.lock())
                                  o->setAlpha(0);
                              });
  } else {
    overlay->setBackgroundColor(color);
    View::animateWithDuration(kBackgroundFadeDuration, 0,
                              platform::ui::kAnimationOptionBeginFromCurrentState, [weakOverlay] {
                                if (auto o = weakOverlay.lock())
                                  o->setAlpha(1);
                              });
  }
}

// Updates only the distance picker. The item needs no conversion because its value stays in
// metres, but the minimum has to be set again as it differs between the systems.
void VXIntervalItemViewController::metricSettingChanged(bool isMetric) {
  // The labels keep the unit system the screen was loaded with.
  if (auto p = distancePicker.lock()) {
    p->setIsMetric(isMetric);
    p->setMinValue(isMetric ? 100.0 : static_cast<double>(VXUnitConverter::milesToMeter(0.1f)));
  }
}
