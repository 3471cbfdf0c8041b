#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/object.h"
#include "src/screens/common/vx_widget_statistics_source.h"
#include "src/session/sync/vx_session_sync_module.h"

class VXDatabaseSession;

// One statistics row: the previous and the current period's value as text, and how they compare
// (0 equal, 1 the current one is greater, 2 it is not).
class VXStatisticItem : public platform::Object {
 public:
  static constexpr const char* kArchiveTag = "VXStatisticItem";
  std::string className() const override { return "VXStatisticItem"; }

  std::optional<std::string> name;
  std::optional<std::string> iconName;
  std::optional<std::string> oldValue;
  std::optional<std::string> currentValue;
  std::int64_t statisticComparison = 0;

  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  // Absent or damaged fields read as nil and 0.
  static std::shared_ptr<VXStatisticItem> initWithCoder(const platform::KeyedUnarchiver& coder);
  // Makes archives of rows readable (done by the helper's first use too).
  static void registerArchiveClass();
};

// Periods: 0 week, 1 month, 2 year, 3 all (any other value counts as all).
struct VXStatisticPeriodBounds {
  std::int64_t start = 0;          // ms, included
  std::int64_t previousStart = 0;  // ms, included; the previous period ends at start
  std::int64_t now = 0;            // ms, excluded
};

// Compares this week, month or year so far with the whole previous one, from the store.
class VXStatisticsHelper : public platform::Object, public VXSessionSyncModuleDelegate {
 public:
  static std::shared_ptr<VXStatisticsHelper> sharedInstance();
  ~VXStatisticsHelper() override;
  std::string className() const override { return "VXStatisticsHelper"; }

  // The seven rows: distance, duration, elevation gain and loss, calories, cheers, sessions.
  // Any thread.
  std::vector<std::shared_ptr<VXStatisticItem>> calculateStatisticsForPeriod(unsigned period);
  // The current user's stored, not deleted sessions starting in [start, end).
  std::vector<std::shared_ptr<VXDatabaseSession>> sessionsBetweenStartTimestamp(std::int64_t start,
                                                                                std::int64_t end);
  // In the user's calendar (first weekday, time zone) at `now`.
  static VXStatisticPeriodBounds boundsForPeriod(unsigned period,
                                                 platform::Date now,
                                                 const platform::Calendar& calendar);

  void registerNotifications();
  void syncModuleDidFinishSync(VXSessionSyncModule&) override;
  void notifiedAfterSessionDoneButtonTapped();

  // The calendar used for the periods (tests give one with a fixed locale and zone).
  void setCalendarProvider(std::function<platform::Calendar()> provider);

 private:
  platform::Calendar calendar() const;
  std::function<platform::Calendar()> calendarProvider_;
  mutable std::mutex mutex_;
  bool registered_ = false;
};

// The widget's summary reads the month rows through this.
class VXStatisticsWidgetSource : public VXWidgetStatisticsSource {
 public:
  std::vector<std::shared_ptr<platform::Object>> calculateStatisticsForPeriod(int period) override;
  std::string currentValueOfStatisticItem(const platform::Object& item) override;
};
