#include "src/screens/history/vx_manual_activity_picker_cells.h"

using platform::ui::TableViewCell;

void VXManualActivityDatePickerCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  if (auto picker = datePickerView.lock())
    if (picker->frame() != contentView()->bounds())
      picker->setFrame(contentView()->bounds());
}

void VXManualActivityValuePickerCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  if (!picker)
    return;
  if (picker->frame() != contentView()->bounds())
    picker->setFrame(contentView()->bounds());
  // The wheels fill the row and stay inside it: their frame is set here, not solved from their
  // natural height.
  if (auto wheels = picker->pickerView()) {
    if (!wheels->translatesAutoresizingMaskIntoConstraints())
      wheels->setTranslatesAutoresizingMaskIntoConstraints(true);
    if (wheels->frame() != picker->bounds())
      wheels->setFrame(picker->bounds());
  }
}
