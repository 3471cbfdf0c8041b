/*
 * Maps between zones and table sections by shifting for the picker that is open; opening either
 * picker closes the other, so at most one shift applies.
 */
#include "src/screens/settings/vx_heart_rate_zone_sections.h"

void VXHeartRateZoneSections::openRestMaxPicker() {
  borderPicker_.reset();
  restMaxPickerOpen_ = true;
}

void VXHeartRateZoneSections::openBorderPicker(int section) {
  restMaxPickerOpen_ = false;
  borderPicker_ = section;
}

void VXHeartRateZoneSections::closePicker() {
  restMaxPickerOpen_ = false;
  borderPicker_.reset();
}

std::optional<platform::ui::IndexPath> VXHeartRateZoneSections::borderPickerIndexPath() const {
  if (!borderPicker_)
    return std::nullopt;
  return platform::ui::IndexPath::forRow(0, *borderPicker_);
}

int VXHeartRateZoneSections::zoneForSection(int section) const {
  const bool below = borderPicker_ && *borderPicker_ < section;
  return section - (restMaxPickerOpen_ ? 1 : 0) - (below ? 1 : 0);
}

int VXHeartRateZoneSections::sectionForZone(int zone) const {
  const int r = restMaxPickerOpen_ ? 1 : 0;
  // Compares with <= where zoneForSection uses <, as this side starts from the unshifted position:
  // with the picker at section 3, zone 2 stays at 2 and zone 3 moves to 4.
  const bool below = borderPicker_ && *borderPicker_ <= zone + r;
  return zone + r + (below ? 1 : 0);
}

bool VXHeartRateZoneSections::isZone(int section) const {
  return !isRestMaxPicker(section) && !isBorderPicker(section) && !isHint(section);
}
