/*
 * Declares a picker with one component that shows images. It supplies a view for each row and no
 * titles, and leaves the value and its limits to the base class.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/image.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

// A picker whose rows are images; its value is the image index
// (minValue + row × stepSize). Rows start at image minValue.
class VXIconPickerView : public VXBasePickerView {
 public:
  using Images = std::vector<std::shared_ptr<const platform::graphics::Image>>;
  explicit VXIconPickerView(const platform::graphics::Rect& frame = {});
  VXIconPickerView(const platform::graphics::Rect& frame, float rowHeight);
  std::string className() const override { return "VXIconPickerView"; }

  // A reference to the picker's own list; setIconImages() replaces its contents.
  const Images& iconImages() const { return iconImages_; }
  // Taken by value so that a caller can move a list in.
  void setIconImages(Images images);

  int numberOfComponentsInPickerView(platform::ui::PickerView&) override { return 1; }
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView& p, int component) override;
  double pickerViewWidthForComponent(platform::ui::PickerView& p, int component) override;
  std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView&, int, int) override {
    // No title, because pickerViewViewForRow() draws the row.
    return std::nullopt;
  }
  std::shared_ptr<platform::ui::View> pickerViewViewForRow(
      platform::ui::PickerView& p,
      int row,
      int component,
      std::shared_ptr<platform::ui::View> reusing) override;

 private:
  // Shared with whoever else holds the images. The position in the list is the index that rows are
  // counted from.
  Images iconImages_;
};
