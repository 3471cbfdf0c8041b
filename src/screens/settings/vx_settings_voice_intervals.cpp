/*
 * Offers the distance and time intervals as picker rows and translates between a row, the stored
 * number and the text on screen. A tag selects the list and the matching setting. Row 0 means off
 * in both lists and is stored as -1. load must run before the selected rows are used, and choose
 * keeps the setting and the selected row in step afterwards.
 */
#include "src/screens/settings/vx_settings_voice_intervals.h"

#include <cstdio>

#include "platform/foundation/text.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/screens/settings/vx_settings_voice_rows.h"
#include "src/voice/vx_voice_settings.h"

namespace {

// %g drops trailing zeros: 0.5 stays "0.5" and 1.0 becomes "1".
std::string voiceFormatG(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string voiceOffText() {
  return platform::text::uppercased(VXSettingsLocalized("off"));
}

// Every tag other than the time tag maps to the distance setting, so choose checks the tag before
// it writes.
const VXSettingsKey<float>& voiceIntervalKey(int tag) {
  return tag == VXSettingsVoiceIntervals::kTimeTag ? settings::vfbTimeBetweenFeedback
                                                   : settings::vfbDistanceBetweenFeedback;
}

}  // namespace

VXSettingsVoiceIntervals::VXSettingsVoiceIntervals() {
  distance_ = {platform::Value("-")};
  for (double d : {0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0})
    distance_.emplace_back(d);
  time_ = {platform::Value("-")};
  for (double t : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 30, 45, 60})
    time_.emplace_back(t);
}

void VXSettingsVoiceIntervals::load() {
  auto store = VXSettings::settings();
  selectedDistance_ = rowForValue(store->get(settings::vfbDistanceBetweenFeedback), distance_);
  selectedTime_ = rowForValue(store->get(settings::vfbTimeBetweenFeedback), time_);
}

// The exact comparison works because 0.5 and the whole numbers in the lists have exact float
// values. A stored number that isn't listed selects row 0.
int VXSettingsVoiceIntervals::rowForValue(float value,
                                          const std::vector<platform::Value>& choices) {
  if (value == -1)
    return 0;
  // Starts at 1 because row 0 holds the text "-", not a number.
  for (size_t i = 1; i < choices.size(); ++i)
    if (choices[i].floatValue() == value)
      return static_cast<int>(i);
  return 0;
}

const std::vector<platform::Value>* VXSettingsVoiceIntervals::choices(int tag) const {
  if (tag == kDistanceTag)
    return &distance_;
  if (tag == kTimeTag)
    return &time_;
  return nullptr;
}

int VXSettingsVoiceIntervals::rowCount(int tag) const {
  const auto* data = choices(tag);
  return data ? static_cast<int>(data->size()) : 0;
}

std::string VXSettingsVoiceIntervals::title(int tag, int row) const {
  const auto* data = choices(tag);
  if (!data || row < 0 || row >= static_cast<int>(data->size()))
    return std::string();
  const auto& entry = (*data)[static_cast<size_t>(row)];
  if (row == 0)
    return entry.isString() ? entry.stringValue() : std::string("-");
  if (tag == kDistanceTag)
    return voiceFormatG(entry.floatValue());
  return std::to_string(static_cast<int>(entry.floatValue())) + " ";
}

std::string VXSettingsVoiceIntervals::unit(int tag) {
  return tag == kTimeTag ? VXSettingsLocalized("min") : VXSettingsVoiceRows::unitName();
}

// Reads the setting itself, not the selected row. A stored 0 counts as off, just like -1.
std::string VXSettingsVoiceIntervals::storedText(int tag) {
  const float value = VXSettings::settings()->get(voiceIntervalKey(tag));
  if (value == -1 || value == 0)
    return voiceOffText();
  return voiceFormatG(value) + " " + unit(tag);
}

// Example: time row 11 is 15, since rows 1 to 10 hold 1 to 10. It stores 15 and returns "15" with
// the unit. Row 0 stores -1 and returns the off text. An invalid tag or row returns nothing and
// leaves the setting alone.
std::optional<std::string> VXSettingsVoiceIntervals::choose(int tag, int row) {
  const auto* data = choices(tag);
  if (!data || row < 0 || row >= static_cast<int>(data->size()))
    return std::nullopt;
  const float value = row == 0 ? -1.0f : (*data)[static_cast<size_t>(row)].floatValue();
  VXSettings::settings()->set(voiceIntervalKey(tag), value);
  (tag == kTimeTag ? selectedTime_ : selectedDistance_) = row;
  if (row == 0)
    return voiceOffText();
  if (tag == kDistanceTag)
    return voiceFormatG(value) + " " + unit(tag);
  return std::to_string(static_cast<int>(value)) + " " + unit(tag);
}
