/*
 * Answers the collection view's questions on item counts, sizes and insets from the section, the
 * row and whether a picker is open, holding no state itself. The count and the sizes must agree on
 * the picker item, so both take the same flag.
 */
#include "src/screens/sessiondetail/vx_after_session_layout.h"

using platform::graphics::Size;

int VXAfterSessionLayout::numberOfItemsInSection(int section, bool pickerOpen) {
  if (section == 1)
    return pickerOpen ? 5 : 4;
  return section == 0 || section == 2 ? 1 : 0;
}

Size VXAfterSessionLayout::sizeForItem(const platform::ui::IndexPath& path,
                                       double width,
                                       bool pickerOpen,
                                       double noteHeight) {
  if (path.section == 0 && path.row == 0)
    return Size{width, 180};
  if (path.section == 1) {
    switch (path.row) {
      case 0:
        return Size{width, 75};
      case 1:
        return Size{width, 90};
      // The two tiles share one line: at a width of 375 each takes 187.5.
      case 2:
      case 3:
        return Size{width / 2, 75};
      case kPickerItem:
        if (pickerOpen)
          return Size{width, 170};
        break;
      default:
        break;
    }
  }
  if (path.section == 2 && path.row == 0)
    return Size{width, noteHeight};
  return Size{0, 0};
}

platform::graphics::EdgeInsets VXAfterSessionLayout::insetForSection(int section) {
  return platform::graphics::EdgeInsets{section == 0 ? 0.0 : 5.0, 0, 5, 0};
}
