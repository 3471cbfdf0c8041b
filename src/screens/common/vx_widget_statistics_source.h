#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"

// Posted by the statistics when new figures are available.
inline constexpr const char* kNotifyStatisticsHelperNewValuesAvailable =
    "kNotifyStatisticsHelperNewValuesAvailable";

// What the widget's summary needs of the statistics screens, handed to the widget handler by the
// app's start-up; without it the summary says that it is not available and stays empty.
class VXWidgetStatisticsSource {
 public:
  virtual ~VXWidgetStatisticsSource() = default;
  // The period's rows against the previous period (0 week, 1 month, 2 year, 3 all), each an
  // archivable object; the number of sessions last.
  virtual std::vector<std::shared_ptr<platform::Object>> calculateStatisticsForPeriod(
      int period) = 0;
  // A row's current value as text.
  virtual std::string currentValueOfStatisticItem(const platform::Object& item) = 0;
};
