/*
 * Styles a table cell and keeps the picker inside it at the cell's size. The picker is installed
 * by a subclass after this base is constructed, and each layout pass fits it again.
 */
#include "src/uikit/pickers/vx_picker_cells.h"

#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;

VXBasePickerCell::VXBasePickerCell(platform::ui::TableViewCellStyle style,
                                   std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
  initVXBasePickerCell();
}

void VXBasePickerCell::initVXBasePickerCell() {
  styleVXBasePickerCell();
}

// The content view is clear so that the cell's own background, from the style sheet, shows behind
// the picker.
void VXBasePickerCell::styleVXBasePickerCell() {
  contentView()->setBackgroundColor(Color::clearColor());
  setBackgroundColor(VXStyleSheet::globalStyleSheet()->tableBgColor());
}

void VXBasePickerCell::installPicker(std::shared_ptr<VXBasePickerView> picker) {
  pickerView_ = std::move(picker);
  contentView()->addSubview(pickerView_);
}

void VXBasePickerCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // A plain base cell has no picker until one is given to it.
  if (pickerView_)
    pickerView_->setFrame(bounds());
}
