/*
 * Turns a set of wheels into a number chosen from a minimum, a maximum and a step. The wheels put
 * their questions to an inner forwarder, which passes them to the picker's virtual methods, so a
 * subclass changes the rows by overriding those. Setting a value selects a row; picking a row
 * stores a value and tells the delegate. Both directions and the row count work from the same
 * whole-number minimum and step, so they have to change together. A picker built without wheels
 * leaves the wheel pointer null, which the setters check before using it.
 */
#include "src/uikit/pickers/vx_base_picker_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/graphics/text.h"
#include "platform/ui/controls/label.h"
#include "src/uikit/pickers/vx_picker_support.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::TextAlignment;
using platform::ui::PickerView;
using platform::ui::View;

long VXPickerInteger(double value) {
  // NaN needs its own test: comparisons with it are false, so std::clamp would hand it on
  // unchanged to a cast that is undefined for it.
  if (std::isnan(value))
    return 0;
  // The cap leaves headroom in a 64-bit long: callers subtract two results, and 1e15 - (-1e15)
  // still fits.
  constexpr double kLimit = 1e15;
  return static_cast<long>(std::clamp(value, -kLimit, kLimit));
}

// Forwards the wheels' questions to the picker that owns it; the wheels hold it
// weakly, so it ends with the picker.
class VXBasePickerView::Wheels : public platform::ui::PickerViewDataSource,
                                 public VXMultiValuePickerViewDelegate {
 public:
  explicit Wheels(VXBasePickerView* owner) : owner_(owner) {}
  int numberOfComponentsInPickerView(PickerView& p) override {
    return owner_->numberOfComponentsInPickerView(p);
  }
  int pickerViewNumberOfRowsInComponent(PickerView& p, int c) override {
    return owner_->pickerViewNumberOfRowsInComponent(p, c);
  }
  double pickerViewWidthForComponent(PickerView& p, int c) override {
    return owner_->pickerViewWidthForComponent(p, c);
  }
  double pickerViewRowHeightForComponent(PickerView& p, int c) override {
    return owner_->pickerViewRowHeightForComponent(p, c);
  }
  std::optional<std::string> pickerViewTitleForRow(PickerView& p, int row, int c) override {
    return owner_->pickerViewTitleForRow(p, row, c);
  }
  std::shared_ptr<View> pickerViewViewForRow(PickerView& p,
                                             int row,
                                             int c,
                                             std::shared_ptr<View> reusing) override {
    return owner_->pickerViewViewForRow(p, row, c, std::move(reusing));
  }
  void pickerViewDidSelectRow(PickerView& p, int row, int c) override {
    owner_->pickerViewDidSelectRow(p, row, c);
  }

 private:
  // A plain pointer, because the picker owns this object through wheels_ and an owning pointer
  // back would form a cycle that keeps both alive.
  VXBasePickerView* owner_;
};

// Static, since constructors call it for their arguments before the object's members exist.
float VXBasePickerView::defaultRowHeight() {
  return static_cast<float>(VXStyleSheet::globalStyleSheet()->pickerRowHeight().value_or(30));
}

VXBasePickerView::VXBasePickerView(const Rect& frame)
    : VXBasePickerView(frame, defaultRowHeight()) {}

VXBasePickerView::VXBasePickerView(const Rect& frame, float rowHeight)
    : View(frame), rowHeight_(rowHeight) {
  initVXBasePickerView();
}

VXBasePickerView::VXBasePickerView(const Rect& frame, float rowHeight, NoWheels)
    : View(frame), rowHeight_(rowHeight) {}

VXBasePickerView::~VXBasePickerView() = default;

void VXBasePickerView::labelWheels(const std::string& key, const std::string& comment) {
  if (pickerView_)
    pickerView_->setAccessibilityLabel(VXPickerLocalized(key, comment));
}

// Runs inside the base constructor, where virtual calls still reach this class's versions. A
// subclass with its own rows therefore has to reload the wheels from its own constructor.
void VXBasePickerView::initVXBasePickerView() {
  pickerView_ = std::make_shared<VXMultiValuePickerView>(bounds());
  wheels_ = std::make_shared<Wheels>(this);
  pickerView_->setDelegate(wheels_);
  pickerView_->setDataSource(wheels_);
  addSubview(pickerView_);
}

void VXBasePickerView::layoutSubviews() {
  View::layoutSubviews();
  // The wheels fill the view; laid out here, since constraints made while this view is
  // being built would not hold on to it.
  if (pickerView_)
    pickerView_->setFrame(bounds());
}

// The reload comes first so that the row is selected against the new range and step, not the old
// row count.
void VXBasePickerView::reloadAndReselect() {
  if (pickerView_)
    pickerView_->reloadAllComponents();
  selectCurrentValue();
}

void VXBasePickerView::setMinValue(double v) {
  if (v == minValue_)
    return;
  minValue_ = v;
  reloadAndReselect();
}

void VXBasePickerView::setMaxValue(double v) {
  if (v == maxValue_)
    return;
  maxValue_ = v;
  reloadAndReselect();
}

void VXBasePickerView::setStepSize(double v) {
  // Judged by the whole part because the rows are computed from it: 0.5 becomes 1, while 2.7 is
  // stored as it is and moves the rows by 2.
  if (VXPickerInteger(v) <= 0)
    v = 1;
  if (v == stepSize_)
    return;
  stepSize_ = v;
  reloadAndReselect();
}

void VXBasePickerView::setCurrentValue(double v) {
  currentValue_ = v;
  selectCurrentValue();
}

void VXBasePickerView::setCustomValueFont(std::optional<VXStyleSheetFont> f) {
  // Copied before the move below empties f; labelForRow reads this copy for each row it fills.
  customValueFont_ = f;
  if (!pickerView_)
    return;
  pickerView_->setCustomValueFont(std::move(f));
  pickerView_->reloadAllComponents();
}

void VXBasePickerView::setCustomLabelFont(std::optional<VXStyleSheetFont> f) {
  // baseWidthForComponent measures with this font too, so a change can alter the column widths as
  // well as the label.
  customLabelFont_ = f;
  if (!pickerView_)
    return;
  pickerView_->setCustomLabelFont(std::move(f));
  pickerView_->reloadAllComponents();
}

void VXBasePickerView::selectCurrentValue() {
  // Compared in single precision, so a value that differs from the minimum by less than a float
  // can hold is not taken as below it. NaN passes the comparison and is caught separately; in both
  // cases the wheels stay where they are.
  if (!pickerView_ || static_cast<float>(currentValue_) < static_cast<float>(minValue_) ||
      std::isnan(currentValue_))
    return;
  long step = std::max(1L, VXPickerInteger(stepSize_));
  // Division rounds down to a row at or below the value: with minimum 10 and step 5, 23 gives (23
  // - 10) / 5 = row 2, which shows 20. The value itself stays 23.
  long row = (VXPickerInteger(currentValue_) - VXPickerInteger(minValue_)) / step;
  pickerView_->selectRow(static_cast<int>(std::min<long>(row, INT32_MAX)), 0, false);
}

void VXBasePickerView::informDelegateOfValueChange() {
  // The delegate is held weakly; locking it keeps it alive for the length of the call, and one
  // that is gone is skipped.
  if (auto d = delegate())
    d->pickerViewDidChangeCurrentValue(*this, currentValue_, 0);
}

int VXBasePickerView::numberOfComponentsInPickerView(PickerView&) {
  return 1;
}

int VXBasePickerView::pickerViewNumberOfRowsInComponent(PickerView&, int) {
  long step = std::max(1L, VXPickerInteger(stepSize_));
  // From 0 to 100 by 5 this gives 20 rows, the last titled 95. A maximum below the minimum gives a
  // negative count, which the clamp turns into no rows.
  long rows = (VXPickerInteger(maxValue_) - VXPickerInteger(minValue_)) / step;
  return static_cast<int>(std::clamp<long>(rows, 0, INT32_MAX));
}

double VXBasePickerView::baseWidthForComponent(PickerView& picker, int component) {
  // Row count and title come from the virtual methods, so a subclass's own titles are measured.
  // The last row stands for the widest, which holds as long as titles grow with the row.
  int rows = pickerViewNumberOfRowsInComponent(picker, component);
  std::string title = pickerViewTitleForRow(picker, rows - 1, component).value_or("");
  auto font =
      customLabelFont_ ? customLabelFont_ : VXStyleSheet::globalStyleSheet()->pickerLabelFont();
  double width =
      title.empty() || !font ? 0 : platform::graphics::sizeWithFont(title, font->font()).width;
  // A title 40 wide gives about 72; one 20 wide would give 36 and is raised to 50.
  return std::max(50.0, width * static_cast<double>(1.8f));
}

double VXBasePickerView::pickerViewWidthForComponent(PickerView& picker, int component) {
  return baseWidthForComponent(picker, component);
}

double VXBasePickerView::pickerViewRowHeightForComponent(PickerView&, int) {
  return rowHeight_;
}

std::shared_ptr<View> VXBasePickerView::labelForRow(PickerView& picker,
                                                    int row,
                                                    int component,
                                                    std::shared_ptr<View> reusing) {
  // The cast gives null both for no view and for a view of another type, and a new label is made
  // then. Font, alignment and text are set below on every call, so a reused label keeps none of
  // its old row's.
  auto label = std::dynamic_pointer_cast<platform::ui::Label>(reusing);
  if (!label) {
    label = std::make_shared<platform::ui::Label>(Rect());
    label->setBackgroundColor(Color::clearColor());
  }
  setStyleSheetFont(*label, customValueFont_ ? customValueFont_
                                             : VXStyleSheet::globalStyleSheet()->pickerValueFont());
  int last = picker.numberOfComponents() - 1;
  // Outer columns lean towards the middle so that their texts sit close together. With a single
  // column, component 0 is also the last, and the first test wins: right-aligned.
  label->setTextAlignment(component == 0      ? TextAlignment::Right
                          : component == last ? TextAlignment::Left
                                              : TextAlignment::Center);
  label->setText(pickerViewTitleForRow(picker, row, component).value_or(""));
  return label;
}

std::shared_ptr<View> VXBasePickerView::pickerViewViewForRow(PickerView& picker,
                                                             int row,
                                                             int component,
                                                             std::shared_ptr<View> reusing) {
  return labelForRow(picker, row, component, std::move(reusing));
}

std::optional<std::string> VXBasePickerView::pickerViewTitleForRow(PickerView&, int row, int) {
  long step = std::max(1L, VXPickerInteger(stepSize_));
  return std::to_string(VXPickerInteger(minValue_) + row * step);
}

void VXBasePickerView::pickerViewDidSelectRow(PickerView&, int row, int) {
  long step = std::max(1L, VXPickerInteger(stepSize_));
  // The inverse of selectCurrentValue: minimum 10, step 5 and row 3 give 25. The field is written
  // directly rather than through setCurrentValue, as the wheels already stand on this row.
  currentValue_ = static_cast<double>(VXPickerInteger(minValue_) + row * step);
  informDelegateOfValueChange();
}
