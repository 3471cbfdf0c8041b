#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"

// The voice coach's two intervals and their wheels: coaching every so many kilometres (or
// miles) and every so many minutes, or off. Row 0 of each wheel is "-" (off); a stored value
// the wheel does not offer opens it at "-" while its row still shows the value.
class VXSettingsVoiceIntervals {
 public:
  static constexpr int kDistanceTag = 4;
  static constexpr int kTimeTag = 5;

  VXSettingsVoiceIntervals();
  // The wheels' rows for the stored intervals.
  void load();

  // The wheel's row of a value; 0 for -1 (off) and for values it does not offer.
  static int rowForValue(float value, const std::vector<platform::Value>& choices);
  // The wheel's entries: "-", then the numbers; nullptr for another tag.
  const std::vector<platform::Value>* choices(int tag) const;
  int rowCount(int tag) const;
  // A wheel row's title: "-", "0.5", "10"; the time wheel's numbers are followed by a space.
  std::string title(int tag, int row) const;
  int selectedRow(int tag) const { return tag == kTimeTag ? selectedTime_ : selectedDistance_; }

  // The stored interval as its row shows it: "OFF" for -1 and 0, else "1 km", "12 min".
  static std::string storedText(int tag);
  // The unit beside the wheel.
  static std::string unit(int tag);
  // Stores the row's interval (-1 for "-") and selects it; the interval row's new text, none for
  // a row or tag outside the wheels.
  std::optional<std::string> choose(int tag, int row);

 private:
  std::vector<platform::Value> distance_;
  std::vector<platform::Value> time_;
  int selectedDistance_ = 0;
  int selectedTime_ = 0;
};
