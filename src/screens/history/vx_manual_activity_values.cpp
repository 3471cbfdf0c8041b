/*
 * Turns an activity's stored values into row texts and maps rows to tags and back. The formatters
 * take the locale and unit setting at construction, so a later change needs a new object. The two
 * mappings undo each other only when given the same distance flag and picker row.
 */
#include "src/screens/history/vx_manual_activity_values.h"

#include "platform/foundation/locale.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"

using platform::Value;

VXManualActivityValues::VXManualActivityValues() {
  auto locale = platform::Locale::current();
  dateFormatter_ = std::make_shared<platform::DateFormatter>();
  dateFormatter_->setLocale(locale);
  // The template names the fields wanted; the locale decides their order and, through j, the 12 or
  // 24 hour clock.
  dateFormatter_->setDateFormat(
      platform::DateFormatter::dateFormatFromTemplate("EdMMMjmm", locale));
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  durationFormatter_ = std::make_shared<VXDurationFormatter>(1, metric);
  distanceFormatter_ = std::make_shared<VXDistanceFormatter>(1, metric, true);
  distanceFormatter_->setShowInLargeUnitOnly(true);
  caloriesFormatter_ = std::make_shared<VXCaloriesFormatter>(0, metric, true);
}

VXManualActivityValues::~VXManualActivityValues() = default;

std::string VXManualActivityValues::textForTag(long tag, const Entry& entry) const {
  switch (tag) {
    case kTagDuration:
      // Dividing by 1000.0 keeps fractions: 1500 ms is passed on as 1.5 s.
      return durationFormatter_->stringForObjectValue(Value(entry.durationMs / 1000.0))
          .value_or("");
    case kTagDistance:
      return distanceFormatter_->stringForObjectValue(Value(entry.distance)).value_or("");
    case kTagCalories:
      return caloriesFormatter_->stringForObjectValue(Value(static_cast<long long>(entry.calories)))
          .value_or("");
    case kTagStart:
      // Whole seconds, as the start picker sets them.
      return dateFormatter_->stringFromDate(
          platform::Date(static_cast<double>(entry.startUnixTimestamp / 1000)));
    default:
      return "";
  }
}

int VXManualActivityValues::numberOfRows(bool distanceIrrelevant, bool pickerOpen) {
  return 4 - (distanceIrrelevant ? 1 : 0) + (pickerOpen ? 1 : 0);
}

// Without distance and with the picker at row 2, row 3 first becomes 2 and then tag 3, the start.
long VXManualActivityValues::tagForRow(int row,
                                       bool distanceIrrelevant,
                                       std::optional<int> pickerRow) {
  if (pickerRow) {
    if (row == *pickerRow)
      return kTagNone;
    if (row > *pickerRow)
      --row;
  }
  long tag = row;
  if (distanceIrrelevant && row > 0)
    ++tag;
  return tag;
}

// Ask for the distance tag only while its row exists; otherwise 1 becomes 0, the duration's row.
int VXManualActivityValues::rowForTag(long tag,
                                      bool distanceIrrelevant,
                                      std::optional<int> pickerRow) {
  int row = static_cast<int>(tag);
  if (distanceIrrelevant && tag > kTagDuration)
    --row;
  // The row is still counted without the picker here, so one equal to the picker's row lies below
  // it and moves down. Tag 3 without distance gives 2, then 3 with the picker at row 2.
  if (pickerRow && row >= *pickerRow)
    ++row;
  return row;
}
