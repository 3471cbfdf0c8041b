/*
 * Adds unit labels and separator texts to a picker view and keeps them aligned with its wheels.
 * Label positions are computed from the selected rows' rectangles and the measured width of
 * titles, which need both a data source and a delegate; until both are set, the placing methods
 * return early. Changes of text, wiring, rows or layout each place the labels concerned again.
 * Fonts come from the custom setting or else from the global style sheet.
 */
#include "src/uikit/pickers/vx_multi_value_picker_view.h"

#include "platform/graphics/text.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// Empty text measures zero by zero. Without a style sheet font the system font of size 17 is used
// for measuring.
Size measurePickerText(const std::string& text, const std::optional<VXStyleSheetFont>& font) {
  if (text.empty())
    return {};
  return platform::graphics::sizeWithFont(
      text, font ? font->font() : platform::graphics::Font::systemFontOfSize(17));
}

std::shared_ptr<platform::ui::Label> makeClearPickerLabel(const std::optional<VXStyleSheetFont>& font) {
  auto label = std::make_shared<platform::ui::Label>(Rect());
  label->setBackgroundColor(Color::clearColor());
  setStyleSheetFont(*label, font);
  return label;
}

}  // namespace

VXMultiValuePickerView::VXMultiValuePickerView(const Rect& frame) : PickerView(frame) {
  setShowsSelectionIndicator(true);
  // Both labels exist from construction on, so the setters use them without a null check.
  rightDescLabel_ = makeClearPickerLabel(labelFont());
  leftDescLabel_ = makeClearPickerLabel(labelFont());
  addSubview(rightDescLabel_);
  addSubview(leftDescLabel_);
}

// Looked up at each call, so a change in the style sheet is seen the next time the font is needed.
std::optional<VXStyleSheetFont> VXMultiValuePickerView::valueFont() const {
  return customValueFont_ ? customValueFont_ : VXStyleSheet::globalStyleSheet()->pickerValueFont();
}

std::optional<VXStyleSheetFont> VXMultiValuePickerView::labelFont() const {
  return customLabelFont_ ? customLabelFont_ : VXStyleSheet::globalStyleSheet()->pickerLabelFont();
}

void VXMultiValuePickerView::setLeftLabelText(std::string text) {
  leftLabelText_ = std::move(text);
  leftDescLabel_->setText(leftLabelText_);
  setupLeftLabelFrame();
}

void VXMultiValuePickerView::setRightLabelText(std::string text) {
  rightLabelText_ = std::move(text);
  rightDescLabel_->setText(rightLabelText_);
  setupRightLabelFrame();
}

void VXMultiValuePickerView::setCustomLabelFont(std::optional<VXStyleSheetFont> f) {
  // Stored first, because labelFont() reads it: nullopt brings both labels back to the style
  // sheet's font.
  customLabelFont_ = std::move(f);
  setStyleSheetFont(*leftDescLabel_, labelFont());
  setStyleSheetFont(*rightDescLabel_, labelFont());
}

void VXMultiValuePickerView::setSeparatorText(const std::string& text, int afterComponent) {
  if (!wired() || afterComponent < 0)
    return;
  // Creates an empty entry on first use, filled just below. Later texts for the same component
  // reuse that label, and an empty text blanks it without removing it.
  auto& label = separators_[afterComponent];
  if (!label) {
    label = makeClearPickerLabel(valueFont());
    addSubview(label);
  }
  label->setText(text);
  label->sizeToFit();
  updateSeparatorFrames();
}

void VXMultiValuePickerView::updateSeparatorFrames() {
  int n = numberOfComponents();
  if (n < 2)
    return;
  // Each separator is centred on the component after its own, so i + 1 has to exist. With 5
  // components i runs from 0 to 3, and separators 0 and 2 stand over components 1 and 3.
  for (int i = 0; i <= n - 2; ++i) {
    auto it = separators_.find(i);
    if (it == separators_.end())
      continue;
    auto& label = it->second;
    // setCustomValueFont() only stores the font; it reaches the separators here. It has to be set
    // before sizeToFit(), which measures with it.
    setStyleSheetFont(*label, valueFont());
    label->sizeToFit();
    label->setCenter({selectedRowRect(i + 1).midX(), bounds().midY()});
  }
}

void VXMultiValuePickerView::reloadAllComponents() {
  // The rows are reloaded first, since the label frames are computed from them.
  PickerView::reloadAllComponents();
  reloadLabelFrames();
}

void VXMultiValuePickerView::setDelegate(std::weak_ptr<platform::ui::PickerViewDelegate> d) {
  // Stored before the labels are placed, because wired() checks it. Whichever of delegate and data
  // source is set second makes the placing take effect.
  PickerView::setDelegate(std::move(d));
  setupLeftLabelFrame();
  setupRightLabelFrame();
}

void VXMultiValuePickerView::setDataSource(std::weak_ptr<platform::ui::PickerViewDataSource> d) {
  PickerView::setDataSource(std::move(d));
  setupLeftLabelFrame();
  setupRightLabelFrame();
}

void VXMultiValuePickerView::reloadLabelFrames() {
  if (!wired())
    return;
  setupRightLabelFrame();
  setupLeftLabelFrame();
  updateSeparatorFrames();
}

// The last row's title stands in for the width of the wheel's values when the labels are placed.
// Empty without a delegate or without rows.
std::string VXMultiValuePickerView::lastTitle(int component) const {
  auto d = delegate();
  int rows = numberOfRowsInComponent(component);
  if (!d || rows <= 0)
    return {};
  // The delegate's method takes a non-const picker, hence the cast in this const method.
  return d->pickerViewTitleForRow(const_cast<VXMultiValuePickerView&>(*this), rows - 1, component)
      .value_or("");
}

Rect VXMultiValuePickerView::selectedRowRect(int component) const {
  int row = selectedRowInComponent(component);
  if (auto view = row >= 0 ? viewForRow(row, component) : nullptr)
    return view->convertRectToView(view->bounds(), this);
  // A wheel without rows: its band.
  Rect wheel = rectForComponent(component);
  // No rectangle for the component either: an empty one at the picker's centre gives the labels a
  // defined position.
  if (wheel.isNull())
    return Rect(bounds().midX(), bounds().midY(), 0, 0);
  double h = rowSizeForComponent(component).height;
  return Rect(wheel.minX(), bounds().midY() - h / 2, wheel.width(), h);
}

void VXMultiValuePickerView::setupLeftLabelFrame() {
  if (!wired() || numberOfComponents() < 1)
    return;
  Size text = measurePickerText(leftLabelText_, labelFont());
  Rect r = selectedRowRect(0);
  double v = measurePickerText(lastTitle(0), valueFont()).width;
  // Leaves a gap of 10 before a title taken to end at the row's right edge. With that edge at 100,
  // a title 20 wide and a label 15 wide, the label runs from 55 to 70 and the title starts at 80.
  leftDescLabel_->setFrame(
      Rect(r.maxX() - v - 10 - text.width, bounds().midY() - text.height / 2, text.width,
           text.height));
}

void VXMultiValuePickerView::setupRightLabelFrame() {
  int n = numberOfComponents();
  if (!wired() || n < 1)
    return;
  int c = n - 1;
  Size text = measurePickerText(rightLabelText_, labelFont());
  double x;
  // A single wheel is taken as centred in the picker, so the label starts 10 past half its width:
  // a centre of 160 and a width of 60 give 200.
  if (n == 1) {
    double width = delegate()->pickerViewWidthForComponent(*this, c);
    x = bounds().midX() + width / 2 + 10;
  } else {
    // With several wheels the last title is taken to start at the row's left edge, and the label
    // follows 10 after it.
    x = selectedRowRect(c).minX() + measurePickerText(lastTitle(c), valueFont()).width + 10;
  }
  rightDescLabel_->setFrame(
      Rect(x, bounds().midY() - text.height / 2, text.width, text.height));
}

void VXMultiValuePickerView::layoutSubviews() {
  // The wheels are laid out first, because the labels are placed from their rows.
  PickerView::layoutSubviews();
  reloadLabelFrames();
}
