#pragma once

#include <optional>

#include "platform/ui/lists/index_path.h"

// The zones editor's table: a section per zone (0 "Red Line" at the top), a hint at the end, and
// at most one picker open, either the rest/max picker in the first section or a border picker
// right below its zone.
class VXHeartRateZoneSections {
 public:
  void openRestMaxPicker();
  // The border picker at the section (its zone's section plus one).
  void openBorderPicker(int section);
  void closePicker();

  bool pickerOpen() const { return restMaxPickerOpen_ || borderPicker_.has_value(); }
  bool restMaxPickerOpen() const { return restMaxPickerOpen_; }
  // The section of the open border picker.
  std::optional<int> borderPickerSection() const { return borderPicker_; }
  std::optional<platform::ui::IndexPath> borderPickerIndexPath() const;

  int count() const { return pickerOpen() ? 7 : 6; }
  int zoneForSection(int section) const;
  int sectionForZone(int zone) const;
  bool isRestMaxPicker(int section) const { return restMaxPickerOpen_ && section == 0; }
  bool isBorderPicker(int section) const { return borderPicker_ == section; }
  bool isHint(int section) const { return section == count() - 1; }
  // Neither a picker nor the hint: a zone's row.
  bool isZone(int section) const;

 private:
  bool restMaxPickerOpen_ = false;
  std::optional<int> borderPicker_;
};
