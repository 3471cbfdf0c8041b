#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/ui/lists/index_path.h"

class VXDatabaseSession;
class VXDatabaseUser;

// Filter types as stored: 1 all, 2 year, 3 month, 4 week.
enum VXHistoryFilterType : std::int64_t {
  kHistoryFilterAll = 1,
  kHistoryFilterYear = 2,
  kHistoryFilterMonth = 3,
  kHistoryFilterWeek = 4,
};

// The week-based year and week of a moment, as "ww YYYY" shows them, and its year and month,
// in a calendar; one section key per filter.
struct VXHistorySectionKey {
  std::int64_t year = 0, month = 0, weekOfYear = 0, yearForWeekOfYear = 0;
};

// The history list's sessions, newest first, cut into sections by the filter: which session
// sits at which row, and each section's title and count.
class VXHistoryListModel {
 public:
  // A listed session with the two columns the list reads; the session itself stays unloaded.
  struct Entry {
    std::shared_ptr<VXDatabaseSession> session;
    std::int64_t startUnixTimestamp = 0;
    std::int64_t globalId = 0;
  };

  VXHistoryListModel();

  static std::int64_t historyFilterTypeForIndex(long index);
  static long indexForHistoryFilterType(std::int64_t type);
  // An unknown stored value (an older or damaged setting) reads as month.
  static std::int64_t validFilterType(std::int64_t stored);
  // The calendar sections are cut in (tests fix locale and zone).
  static platform::Calendar calendar();
  static void setCalendarProviderForTesting(std::function<platform::Calendar()> provider);

  // Replaces the list with the user's stored sessions; false (and the list empty) when the
  // store could not be read.
  bool loadSessionsOfUser(VXDatabaseUser& user);
  void setEntries(std::vector<Entry> entries);
  void recalculateSections(std::int64_t filterType);

  const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions() const { return sessions_; }
  const std::vector<std::vector<std::shared_ptr<VXDatabaseSession>>>& sections() const {
    return sections_;
  }
  long sectionCount() const { return static_cast<long>(sections_.size()); }
  bool isEmpty() const { return sessions_.empty(); }
  bool contains(const platform::ui::IndexPath& path) const;
  std::shared_ptr<VXDatabaseSession> sessionAt(const platform::ui::IndexPath& path) const;
  // The row of the session with this server id, or with this start when it has none yet.
  std::optional<platform::ui::IndexPath> indexPathOfSession(std::int64_t globalId,
                                                            std::int64_t startUnixTimestamp) const;
  // Takes a row out of its section, and the section with its last row, as the table animates.
  void removeRowAt(const platform::ui::IndexPath& path);

  std::optional<std::string> headerDateStringForSection(long section) const;
  std::optional<std::string> headerSessionsStringForSection(long section) const;

 private:
  std::vector<Entry> entries_;
  std::vector<std::shared_ptr<VXDatabaseSession>> sessions_;
  std::vector<std::vector<std::shared_ptr<VXDatabaseSession>>> sections_;
  std::vector<std::int64_t> sectionStarts_;
  std::int64_t filterType_ = kHistoryFilterMonth;
  std::shared_ptr<platform::DateFormatter> sectionHeaderDateFormatter_;
};
