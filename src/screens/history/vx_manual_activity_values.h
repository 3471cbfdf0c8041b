#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date_formatter.h"

class VXDistanceFormatter;
class VXDurationFormatter;
class VXCaloriesFormatter;

// The manual entry's rows: duration, distance (left out where distance means nothing for the
// sport), calories and start, with the open picker's row under the row it belongs to; and the
// values as the rows show them, in the user's units and language.
class VXManualActivityValues {
 public:
  enum Tag : long {
    kTagNone = -1,
    kTagDuration = 0,
    kTagDistance = 1,
    kTagCalories = 2,
    kTagStart = 3
  };

  // A session's values in stored units: milliseconds and metres.
  struct Entry {
    std::int64_t durationMs = 0;
    double distance = 0;
    std::int64_t calories = 0;
    std::int64_t startUnixTimestamp = 0;
  };

  // Formats for the locale and unit setting now.
  VXManualActivityValues();
  ~VXManualActivityValues();

  std::string textForTag(long tag, const Entry& entry) const;

  static int numberOfRows(bool distanceIrrelevant, bool pickerOpen);
  // Tag of a visible row (kTagNone for the picker's row), and the row of a tag.
  static long tagForRow(int row, bool distanceIrrelevant, std::optional<int> pickerRow);
  static int rowForTag(long tag, bool distanceIrrelevant, std::optional<int> pickerRow);

 private:
  std::shared_ptr<platform::DateFormatter> dateFormatter_;
  std::shared_ptr<VXDurationFormatter> durationFormatter_;
  std::shared_ptr<VXDistanceFormatter> distanceFormatter_;
  std::shared_ptr<VXCaloriesFormatter> caloriesFormatter_;
};
