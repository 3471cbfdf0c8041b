#pragma once

#include "platform/graphics/geometry.h"
#include "platform/ui/lists/index_path.h"

// Where the after-session screen's items sit. Section 0 is the photo strip; section 1 the
// feeling and surface rows, the heart-rate and weather tiles and, while one is open, their
// picker; section 2 the note, as tall as its text.
class VXAfterSessionLayout {
 public:
  static constexpr int kPickerItem = 4;

  static int numberOfItemsInSection(int section, bool pickerOpen);
  static platform::graphics::Size sizeForItem(const platform::ui::IndexPath& path,
                                              double width,
                                              bool pickerOpen,
                                              double noteHeight);
  static platform::graphics::EdgeInsets insetForSection(int section);
};
