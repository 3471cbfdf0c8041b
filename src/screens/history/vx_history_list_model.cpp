/*
 * Turns a user's stored sessions into the sections and rows of the history table. A load reads ids
 * and two columns from the store, newest first, and passes them to setEntries, which replaces the
 * list and drops the old sections. recalculateSections must run after that: it walks the entries
 * once and opens a new section where the period changes. Row lookups and section titles then read
 * its result, so before it has run there are no sections to find anything in. Sections and their
 * start times are parallel arrays and change together.
 */
#include "src/screens/history/vx_history_list_model.h"

#include <mutex>

#include "platform/coredata/managed_object_context.h"
#include "platform/coredata/predicate.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_parts.h"

using platform::Value;
using platform::ui::IndexPath;

namespace {

struct HistoryCalendarSlot {
  // Guards provider, which a test may replace while another thread asks for the calendar.
  std::mutex mutex;
  std::function<platform::Calendar()> provider;
};

// A local static is built on first use, so the slot exists even for a caller that runs during
// static initialisation.
HistoryCalendarSlot& historyCalendarSlot() {
  static HistoryCalendarSlot slot;
  return slot;
}

}  // namespace

VXHistoryListModel::VXHistoryListModel()
    : sectionHeaderDateFormatter_(std::make_shared<platform::DateFormatter>()) {
  sectionHeaderDateFormatter_->setDateStyle(platform::DateFormatter::Style::Long);
  sectionHeaderDateFormatter_->setTimeStyle(platform::DateFormatter::Style::None);
}

// The segments run opposite to the stored types: index 1 gives 5 - 1 = 4 (week) and index 4 gives
// 1 (all). An index outside 1 to 4 gives month.
std::int64_t VXHistoryListModel::historyFilterTypeForIndex(long index) {
  return index >= 1 && index <= 4 ? 5 - index : kHistoryFilterMonth;
}

// The inverse of historyFilterTypeForIndex, by the same subtraction. An unknown type gives 2, the
// index of month, which agrees with validFilterType.
long VXHistoryListModel::indexForHistoryFilterType(std::int64_t type) {
  return type >= 1 && type <= 4 ? static_cast<long>(5 - type) : 2;
}

std::int64_t VXHistoryListModel::validFilterType(std::int64_t stored) {
  // The segment shows month for such a value, so the list groups by month too.
  return stored >= 1 && stored <= 4 ? stored : kHistoryFilterMonth;
}

platform::Calendar VXHistoryListModel::calendar() {
  // The provider is copied under the lock and called after it is released. The mutex is not
  // recursive, so a provider that itself came back to the slot would otherwise deadlock.
  std::function<platform::Calendar()> provider;
  {
    std::lock_guard lock(historyCalendarSlot().mutex);
    provider = historyCalendarSlot().provider;
  }
  return provider ? provider() : platform::Calendar::current();
}

void VXHistoryListModel::setCalendarProviderForTesting(
    std::function<platform::Calendar()> provider) {
  std::lock_guard lock(historyCalendarSlot().mutex);
  historyCalendarSlot().provider = std::move(provider);
}

// The list needs only each session's start (for the sections) and ids: those columns are read,
// and the sessions stay unloaded until their rows are shown.
bool VXHistoryListModel::loadSessionsOfUser(VXDatabaseUser& user) {
  // Emptying the list first means that each failing return below leaves no rows of an earlier user
  // behind.
  setEntries({});
  // Sessions with a deletion time are left out. The predicate is written with property names,
  // which translatePredicate maps to the entity's own before the fetch.
  auto predicate = platform::coredata::Predicate::parse(
      "deletedUnixTimestamp = nil && sessionInfo.userId == %@", {Value(user.objectId())});
  auto context = VXDatabaseSession::contextForCurrentThread();
  if (!predicate || !context)
    return false;
  const auto& cls = VXDatabaseSession::databaseClassInfo();
  auto request = platform::coredata::FetchRequest::withEntityName(cls.entityName);
  request.predicate = VXDatabaseObject::translatePredicate(cls, *predicate);
  const std::string start = VXDatabaseObject::resolveProperty(cls, "startUnixTimestamp");
  // Descending by start. The sections depend on this order, because recalculateSections compares a
  // session only with the one before it.
  request.sortDescriptors = {{start, false}};
  // The order here fixes the indexes used below: values[0] is the start, values[1] the global id.
  request.propertiesToFetch = {start, VXDatabaseObject::resolveProperty(cls, "globalId")};
  auto found = context->fetchIDsAndValues(request);
  if (!found) {
    historyLog("the sessions could not be read: " + found.error().localizedDescription());
    return false;
  }
  std::vector<Entry> entries;
  entries.reserve(found->size());
  for (const auto& item : *found) {
    // An id that yields no object is skipped, so the list can be shorter than the fetch result.
    auto object = context->objectWithID(item.id);
    if (!object)
      continue;
    entries.push_back({VXDatabaseSession::databaseObjectWithCoreDataObject(object),
                       item.values[0].integerValue(), item.values[1].integerValue()});
  }
  setEntries(std::move(entries));
  return true;
}

void VXHistoryListModel::setEntries(std::vector<Entry> entries) {
  // sessions_ repeats the session pointers of entries_ in the same order. The sections are cleared
  // because they were cut from the previous list; the caller has to recalculate them.
  entries_ = std::move(entries);
  sessions_.clear();
  sessions_.reserve(entries_.size());
  for (const auto& entry : entries_)
    sessions_.push_back(entry.session);
  sections_.clear();
  sectionStarts_.clear();
}

void VXHistoryListModel::recalculateSections(std::int64_t filterType) {
  sections_.clear();
  sectionStarts_.clear();
  // Stored before the return for an empty list, so that the titles follow the latest filter in
  // that case too.
  filterType_ = filterType;
  if (entries_.empty())
    return;
  const auto calendar = VXHistoryListModel::calendar();
  // Titles must be formatted in the zone the sections are cut in. With a UTC calendar and a
  // formatter at UTC+1, a session at 23:30 on 31 January would be grouped under January but titled
  // February.
  sectionHeaderDateFormatter_->setLocale(calendar.locale());
  sectionHeaderDateFormatter_->setTimeZone(calendar.timeZone());
  // YYYY is the week-based year and belongs with ww: by ISO weeks, 29 December 2014 lies in week 1
  // of 2015, where yyyy would print 2014. The pattern is empty for "all", whose title doesn't use
  // the formatter.
  sectionHeaderDateFormatter_->setDateFormat(filterType == kHistoryFilterYear    ? "yyyy"
                                             : filterType == kHistoryFilterMonth ? "MMMM yyyy"
                                             : filterType == kHistoryFilterWeek  ? "ww YYYY"
                                                                                 : "");
  VXHistorySectionKey previous;
  bool first = true;
  for (const auto& entry : entries_) {
    // Stored starts are in milliseconds and Date takes seconds; dividing as double keeps the
    // fraction.
    const platform::Date start(static_cast<double>(entry.startUnixTimestamp) / 1000.0);
    auto c = calendar.components(
        platform::kCalendarUnitYear | platform::kCalendarUnitMonth | platform::kCalendarUnitDay |
            platform::kCalendarUnitWeekOfYear | platform::kCalendarUnitYearForWeekOfYear,
        start);
    VXHistorySectionKey key{c.year, c.month, c.weekOfYear, c.yearForWeekOfYear};
    bool join = false;
    // Month and week are compared together with their year, or March 2013 would join March 2014
    // when nothing lies between them. By month, starts on 3 March, 1 March and 20 February 2014
    // give two sections, of two rows and one row.
    switch (filterType) {
      case kHistoryFilterAll:
        join = !first;
        break;
      case kHistoryFilterYear:
        join = !first && key.year == previous.year;
        break;
      case kHistoryFilterMonth:
        join = !first && key.year == previous.year && key.month == previous.month;
        break;
      default:
        join = !first && key.weekOfYear == previous.weekOfYear &&
               key.yearForWeekOfYear == previous.yearForWeekOfYear;
        break;
    }
    // The first entry always lands here, so back() below has a section to return. Its start, the
    // newest of the section, is the one the title is formatted from.
    if (!join) {
      sections_.emplace_back();
      sectionStarts_.push_back(entry.startUnixTimestamp);
    }
    sections_.back().push_back(entry.session);
    previous = key;
    first = false;
  }
}

// The section is checked before it is used as an index, and negative values are refused before
// they could turn into huge unsigned ones.
bool VXHistoryListModel::contains(const IndexPath& path) const {
  return path.section >= 0 && path.section < static_cast<int>(sections_.size()) && path.row >= 0 &&
         path.row < static_cast<int>(sections_[path.section].size());
}

std::shared_ptr<VXDatabaseSession> VXHistoryListModel::sessionAt(const IndexPath& path) const {
  return contains(path) ? sections_[path.section][path.row] : nullptr;
}

std::optional<IndexPath> VXHistoryListModel::indexPathOfSession(
    std::int64_t globalId,
    std::int64_t startUnixTimestamp) const {
  std::optional<IndexPath> match;
  // Sections hold the list's sessions in order: the n-th session is at the n-th place.
  size_t i = 0;
  for (size_t s = 0; s < sections_.size(); ++s)
    for (size_t r = 0; r < sections_[s].size() && i < entries_.size(); ++r, ++i) {
      const auto& entry = entries_[i];
      // An entry with a server id is compared by id alone, one without by start alone. The loop
      // goes on after a hit, so the last matching row is returned.
      const bool hit = entry.globalId > 0 ? entry.globalId == globalId
                                          : entry.startUnixTimestamp == startUnixTimestamp;
      if (hit)
        match = IndexPath::forRow(static_cast<int>(r), static_cast<int>(s));
    }
  return match;
}

void VXHistoryListModel::removeRowAt(const IndexPath& path) {
  if (!contains(path))
    return;
  // The section goes with its last row, and its start with it; otherwise the later sections would
  // take their titles from the wrong start. Sections therefore never stay empty.
  if (sections_[path.section].size() == 1) {
    sections_.erase(sections_.begin() + path.section);
    sectionStarts_.erase(sectionStarts_.begin() + path.section);
  } else {
    sections_[path.section].erase(sections_[path.section].begin() + path.row);
  }
}

std::optional<std::string> VXHistoryListModel::headerDateStringForSection(long section) const {
  if (section < 0 || section >= static_cast<long>(sections_.size()))
    return std::nullopt;
  const platform::Date start(static_cast<double>(sectionStarts_[section]) / 1000.0);
  switch (filterType_) {
    case kHistoryFilterAll:
      return historyLocalized("All");
    case kHistoryFilterYear:
    case kHistoryFilterMonth:
      return sectionHeaderDateFormatter_->stringFromDate(start);
    case kHistoryFilterWeek:
      return historyFormat(historyLocalized("Week %@", "Week number e.g. Week 2, 2014"),
                           {sectionHeaderDateFormatter_->stringFromDate(start)});
    // A type outside the four gives an empty title, while nullopt is kept for a section that
    // doesn't exist.
    default:
      return std::string();
  }
}

std::optional<std::string> VXHistoryListModel::headerSessionsStringForSection(long section) const {
  if (section < 0 || section >= static_cast<long>(sections_.size()))
    return std::nullopt;
  // One row gives "1 Activity", three give "3 Activities", each noun in the user's language.
  const size_t count = sections_[section].size();
  return historyFormat(
      "%tu %@", {std::to_string(count), historyLocalized(count < 2 ? "Activity" : "Activities")});
}
