/*
 * Fills a single wheel with images instead of titles. The image list and the minimum value
 * together give the row count and the image for a row, and a new list reloads the wheel. Row views
 * are recycled where possible.
 */
#include "src/uikit/pickers/vx_icon_picker_view.h"

#include <algorithm>

#include "platform/ui/controls/image_view.h"

using platform::graphics::Rect;
using platform::ui::PickerView;

VXIconPickerView::VXIconPickerView(const Rect& frame) : VXBasePickerView(frame) {
  pickerView()->reloadAllComponents();
}

VXIconPickerView::VXIconPickerView(const Rect& frame, float rowHeight)
    : VXBasePickerView(frame, rowHeight) {
  pickerView()->reloadAllComponents();
}

// The comparison is by pointer, not by picture: a list holding the same image objects in the same
// order does not reload the wheel.
void VXIconPickerView::setIconImages(Images images) {
  if (images == iconImages_)
    return;
  iconImages_ = std::move(images);
  pickerView()->reloadAllComponents();
}

int VXIconPickerView::pickerViewNumberOfRowsInComponent(PickerView&, int) {
  // Ten images with a minimum of 3 leave 7 rows; a minimum past the end of the list leaves none.
  long rows = static_cast<long>(iconImages_.size()) - VXPickerInteger(minValue());
  return static_cast<int>(std::clamp<long>(rows, 0, INT32_MAX));
}

double VXIconPickerView::pickerViewWidthForComponent(PickerView& p, int) {
  return p.bounds().width();
}

std::shared_ptr<platform::ui::View> VXIconPickerView::pickerViewViewForRow(
    PickerView& p,
    int row,
    int,
    std::shared_ptr<platform::ui::View> reusing) {
  // Gives null both for no view and for a view of another kind; either way a new one is made.
  auto view = std::dynamic_pointer_cast<platform::ui::ImageView>(reusing);
  if (!view) {
    auto size = p.rowSizeForComponent(0);
    view = std::make_shared<platform::ui::ImageView>(Rect(0, 0, size.width, size.height));
    view->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  }
  long index = row + VXPickerInteger(minValue());
  // An index outside the list clears the image, so a recycled view cannot keep its former one.
  view->setImage(index >= 0 && index < static_cast<long>(iconImages_.size()) ? iconImages_[index]
                                                                             : nullptr);
  return view;
}
