/*
 * Reads the current user's undeleted sessions, groups them into sections by the stored filter and
 * serves them to the table. A reload clears the old data, fetches light rows, rebuilds the
 * sections and then refreshes the table, header and placeholder, in that order. Row models and
 * images are made on demand and cached by id or name. Header texts depend on the date formatter
 * that the regrouping sets up, so a changed filter needs a regrouping before its headers are asked
 * for.
 */
#include "src/screens/history/vx_history_view_controller.h"

// The history list's data: the sessions read from the store, their sections by the filter,
// and the table's rows and footers.

#include <cmath>
#include <functional>
#include <mutex>

#include "platform/coredata/managed_object_context.h"
#include "platform/coredata/predicate.h"
#include "platform/foundation/calendar.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_parts.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/vx_user_module.h"

using platform::Value;
using platform::graphics::Color;
using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

// Process-wide override of the calendar, shared by historyCalendar and the test setter; both hold
// the mutex while they touch provider.
struct HistoryCalendarSlot {
  std::mutex mutex;
  std::function<platform::Calendar()> provider;
};

HistoryCalendarSlot& historyCalendarSlot() {
  static HistoryCalendarSlot slot;
  return slot;
}

// The provider is copied under the lock but called after its release. The mutex is not recursive,
// so a provider that set another provider while the lock was held would block itself.
platform::Calendar historyCalendar() {
  std::function<platform::Calendar()> provider;
  {
    std::lock_guard lock(historyCalendarSlot().mutex);
    provider = historyCalendarSlot().provider;
  }
  return provider ? provider() : platform::Calendar::current();
}

}  // namespace

void VXHistoryViewController::setCalendarProviderForTesting(
    std::function<platform::Calendar()> provider) {
  std::lock_guard lock(historyCalendarSlot().mutex);
  historyCalendarSlot().provider = std::move(provider);
}

// --- list -------------------------------------------------------------------------------------

// The list needs only each session's start (for the sections) and ids: those columns are read,
// and the sessions stay unloaded until their rows are shown.
void VXHistoryViewController::fetchHistoryList(VXDatabaseUser& user) {
  auto predicate = platform::coredata::Predicate::parse(
      "deletedUnixTimestamp = nil && sessionInfo.userId == %@", {Value(user.objectId())});
  auto context = VXDatabaseSession::contextForCurrentThread();
  if (!predicate || !context)
    return;
  const auto& cls = VXDatabaseSession::databaseClassInfo();
  auto request = platform::coredata::FetchRequest::withEntityName(cls.entityName);
  request.predicate = VXDatabaseObject::translatePredicate(cls, *predicate);
  const std::string start = VXDatabaseObject::resolveProperty(cls, "startUnixTimestamp");
  // Sections are built by comparing neighbouring sessions, so the rows have to arrive ordered by
  // start time.
  request.sortDescriptors = {{start, false}};
  // The order here fixes the indexes read below: values[0] is the start and values[1] the global
  // id.
  request.propertiesToFetch = {start, VXDatabaseObject::resolveProperty(cls, "globalId")};
  auto found = context->fetchIDsAndValues(request);
  if (!found) {
    historyLog("the sessions could not be read: " + found.error().localizedDescription());
    return;
  }
  sessions_.reserve(found->size());
  sessionStarts_.reserve(found->size());
  sessionGlobalIds_.reserve(found->size());
  for (const auto& item : *found) {
    auto object = context->objectWithID(item.id);
    // The skip comes before any push, which keeps the three vectors parallel: one index describes
    // the same session in each of them.
    if (!object)
      continue;
    sessions_.push_back(VXDatabaseSession::databaseObjectWithCoreDataObject(object));
    sessionStarts_.push_back(item.values[0].integerValue());
    sessionGlobalIds_.push_back(item.values[1].integerValue());
  }
}

// Rebuilds everything from the store. The vectors are emptied before the user is looked up, so
// without a current user the list ends empty and the placeholder is shown. The model cache is
// dropped too, so that edited sessions get fresh row models. The header comes after the clamping
// of currentSection_, which depends on the new sections.
void VXHistoryViewController::reloadSessionsAnimated(bool animated) {
  sessions_.clear();
  sessionStarts_.clear();
  sessionGlobalIds_.clear();
  auto users = VXUserModule::sharedModule();
  if (auto user = users ? users->currentUser() : nullptr)
    fetchHistoryList(*user);
  cellDataModelCache_.clear();
  recalculateHistoryListSections();
  // A reload may bring fewer sections than before (a sync removed sessions): the header must
  // never show a section past the end.
  if (currentSection_ >= static_cast<long>(sections_.size()))
    currentSection_ = sections_.empty() ? 0 : static_cast<long>(sections_.size()) - 1;
  if (currentSection_ < 0)
    currentSection_ = 0;
  // During a deletion the table has already removed the row in its own batch update, and a full
  // reload would cut that animation short.
  if (!isDeleteSessionSync_)
    historyList_->reloadData();
  updateStatsAndSectionHeaderAnimated(animated);
  showEmptyTableViewController(sessions_.empty());
}

// Makes one pass over the sessions and opens a new section when a session's key differs from that
// of the one before. With the year filter, sessions from 2015, 2014 and 2014 give two sections, of
// one and two rows. sections_, sectionKeys_ and sectionStarts_ grow together and share their
// indexes.
void VXHistoryViewController::recalculateHistoryListSections() {
  sections_.clear();
  sectionKeys_.clear();
  sectionStarts_.clear();
  if (sessions_.empty())
    return;
  const auto calendar = historyCalendar();
  const std::int64_t type = storedFilterType();
  // The formatter takes the locale and time zone of the grouping calendar; otherwise a session
  // near midnight could sit in one month and be labelled with another.
  sectionHeaderDateFormatter_->setLocale(calendar.locale());
  sectionHeaderDateFormatter_->setTimeZone(calendar.timeZone());
  // "YYYY" is the week-based year and matches the week key below. Under ISO rules 29 December 2014
  // lies in week 1 of 2015, which "yyyy" would label as week 1 of 2014.
  sectionHeaderDateFormatter_->setDateFormat(type == kHistoryFilterYear    ? "yyyy"
                                             : type == kHistoryFilterMonth ? "MMMM yyyy"
                                             : type == kHistoryFilterWeek  ? "ww YYYY"
                                                                           : "");
  VXHistorySectionKey previous;
  bool first = true;
  for (size_t i = 0; i < sessions_.size(); ++i) {
    // Starts are stored in milliseconds and Date takes seconds: 1500 becomes 1.5.
    const platform::Date start(static_cast<double>(sessionStarts_[i]) / 1000.0);
    auto c = calendar.components(
        platform::kCalendarUnitYear | platform::kCalendarUnitMonth | platform::kCalendarUnitDay |
            platform::kCalendarUnitWeekOfYear | platform::kCalendarUnitYearForWeekOfYear,
        start);
    VXHistorySectionKey key{c.year, c.month, c.weekOfYear, c.yearForWeekOfYear};
    bool join = false;
    switch (type) {
      case kHistoryFilterAll:
        // With no date compared, the first session opens the single section and the others join
        // it.
        join = !first;
        break;
      case kHistoryFilterYear:
        join = !first && key.year == previous.year;
        break;
      case kHistoryFilterMonth:
        join = !first && key.year == previous.year && key.month == previous.month;
        break;
      // Week grouping also serves a filter type that is none of the known ones, although its
      // header text is then empty.
      default:
        // Comparing the week's own year keeps a week that spans New Year in one section, where the
        // calendar year would split it.
        join = !first && key.weekOfYear == previous.weekOfYear &&
               key.yearForWeekOfYear == previous.yearForWeekOfYear;
        break;
    }
    if (!join) {
      sections_.emplace_back();
      sectionKeys_.push_back(key);
      // The start of the section's first session stands for the whole section when its header date
      // is formatted.
      sectionStarts_.push_back(sessionStarts_[i]);
    }
    sections_.back().push_back(sessions_[i]);
    previous = key;
    first = false;
  }
}

// Returns nullopt for a section out of range, and empty text for an unknown filter. The pattern
// was set by the last regrouping while the filter is read anew here, so the two must agree.
std::optional<std::string> VXHistoryViewController::headerDateStringForSection(long section) {
  if (section < 0 || section >= static_cast<long>(sections_.size()))
    return std::nullopt;
  const platform::Date start(static_cast<double>(sectionStarts_[section]) / 1000.0);
  switch (storedFilterType()) {
    case kHistoryFilterAll:
      return historyLocalized("All");
    case kHistoryFilterYear:
    case kHistoryFilterMonth:
      return sectionHeaderDateFormatter_->stringFromDate(start);
    case kHistoryFilterWeek:
      return historyFormat(historyLocalized("Week %@", "Week number e.g. Week 2, 2014"),
                           {sectionHeaderDateFormatter_->stringFromDate(start)});
    default:
      return std::string();
  }
}

// Gives "1 Activity" for one session and "3 Activities" for three; the noun is localized
// separately from the count.
std::optional<std::string> VXHistoryViewController::headerSessionsStringForSection(
    long section) const {
  if (section < 0 || section >= static_cast<long>(sections_.size()))
    return std::nullopt;
  const size_t count = sections_[section].size();
  return historyFormat(
      "%tu %@", {std::to_string(count), historyLocalized(count < 2 ? "Activity" : "Activities")});
}

// --- table ------------------------------------------------------------------------------------

int VXHistoryViewController::numberOfSectionsInTableView(TableView&) {
  return static_cast<int>(sections_.size());
}

int VXHistoryViewController::tableViewNumberOfRowsInSection(TableView&, int section) {
  return section >= 0 && section < static_cast<int>(sections_.size())
             ? static_cast<int>(sections_[section].size())
             : 0;
}

// Builds a row's model on first use and keeps it under the session's object id. A change to the
// session therefore reaches its row only after reloadSessionsAnimated has cleared the cache.
std::shared_ptr<VXHistoryCellDataModel> VXHistoryViewController::rowModelFor(
    const std::shared_ptr<VXDatabaseSession>& session) {
  const std::string id = session->objectId();
  auto it = cellDataModelCache_.find(id);
  if (it != cellDataModelCache_.end())
    return it->second;
  auto model = VXHistoryCellDataModel::initWithDatabaseSession(session);
  cellDataModelCache_[id] = model;
  return model;
}

// Weather icons are loaded by name without a colour, while the others are requested in the sheet's
// grey, or plain grey when the sheet has none. A name that yields no image is cached as null, so
// the lookup is not repeated for each row.
std::shared_ptr<const platform::graphics::Image> VXHistoryViewController::cachedIcon(
    const std::string& name) {
  auto it = cellImagesCache_.find(name);
  if (it != cellImagesCache_.end())
    return it->second;
  std::shared_ptr<const platform::graphics::Image> image;
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (name.rfind("ic_weather_", 0) == 0) {
    if (auto icon = platform::graphics::Image::imageNamed(name))
      image = resizedImageWithSize(*icon, {15, 15});
  } else if (auto icon =
                 imageNamed(name, historySheetColor(sheet ? sheet->colorGrey() : std::nullopt,
                                                    Color::grayColor()))) {
    image = resizedImageWithSize(*icon, {14, 14});
  }
  cellImagesCache_[name] = image;
  return image;
}

std::shared_ptr<const platform::graphics::Image> VXHistoryViewController::sportImage(
    std::int64_t sportType) {
  // The prefix keeps sport entries apart from the icon names that share this cache: type 3 is
  // stored as "sportType:3".
  const std::string key = "sportType:" + std::to_string(sportType);
  auto it = cellImagesCache_.find(key);
  if (it != cellImagesCache_.end())
    return it->second;
  std::shared_ptr<const platform::graphics::Image> image;
  if (auto name = VXSportTypesHelper::imageNameForSportType(sportType)) {
    std::string base = *name;
    // The name is cut at its last ".png", because the image is asked for by its base name; a name
    // without the extension passes unchanged.
    if (auto dot = base.rfind(".png"); dot != std::string::npos)
      base.erase(dot);
    auto sheet = VXStyleSheet::globalStyleSheet();
    image = imageNamed(
        base, historySheetColor(sheet ? sheet->tintColor() : std::nullopt, Color::blueColor()));
  }
  cellImagesCache_[key] = image;
  return image;
}

// Fills a reused cell from the row's model. If no history cell can be dequeued, a plain empty one
// is returned, and a path beyond the sections or without a model returns the cell unfilled. The
// labels and the image view are weak references, so each is locked and skipped if gone.
std::shared_ptr<platform::ui::TableViewCell>
VXHistoryViewController::tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXHistoryTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXHistoryTableViewCell::kNibName, path));
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  if (path.section >= static_cast<int>(sections_.size()) ||
      path.row >= static_cast<int>(sections_[path.section].size()))
    return cell;
  const auto& session = sections_[path.section][path.row];
  auto model = rowModelFor(session);
  if (!model)
    return cell;
  const platform::Date end(static_cast<double>(model->endUnixTimestamp) / 1000.0);
  const platform::Date start(static_cast<double>(model->startUnixTimestamp) / 1000.0);
  if (auto label = cell->dateLabel.lock()) {
    // The end decides whether a session counts as today's: one that ran from 23:50 yesterday to
    // 00:20 today gets the short form. Older sessions show their start, with the time.
    if (historyCalendar().isDateInToday(end))
      label->setText(historyFormat("%@", {sessionDateFormatter_->stringForObjectValue(end)}));
    else
      label->setText(historyFormat("%@, %@", {sessionDateFormatter_->stringForObjectValue(start),
                                              sessionTimeFormatter_->stringFromDate(start)}));
  }
  // Milliseconds are cut to whole seconds, so 90,500 is shown as 90 seconds.
  if (auto label = cell->durationValueLabel.lock())
    label->setText(durationFormatter_
                       ->stringForObjectValue(Value(static_cast<long long>(model->duration / 1000)))
                       .value_or(""));
  auto value = cell->distanceValueLabel.lock();
  auto description = cell->distanceDescriptionLabel.lock();
  // Sports without a meaningful distance show calories in the same two labels. Both branches set
  // value and description, since a reused cell still holds the texts of its former row.
  if (VXSportTypesHelper::isDistanceIrrelevantSportType(model->sportType)) {
    if (value)
      value->setText(
          caloriesFormatter_->stringForObjectValue(Value(static_cast<long long>(model->calories)))
              .value_or(""));
    if (description)
      description->setText(historyLocalized("Calories"));
  } else {
    // A NaN or infinite distance is shown as 0, and the unit below is asked for with that same
    // value so that it fits the number.
    const double distance = std::isfinite(model->distance) ? model->distance : 0.0;
    if (value)
      value->setText(distanceFormatter_->stringForObjectValue(Value(distance)).value_or(""));
    if (description)
      description->setText(historyFormat(
          "%@ (%@)",
          {historyLocalized("Distance"), distanceFormatter_->unit(Value(distance)).value_or("")}));
  }
  if (auto image = cell->sportTypeImageView.lock())
    image->setImage(sportImage(model->sportType));
  std::vector<std::shared_ptr<const platform::graphics::Image>> icons;
  // Names without an image are left out, so the remaining icons close up without a gap.
  for (const auto& name : VXHistoryRowIconNames(*model))
    if (auto icon = cachedIcon(name))
      icons.push_back(icon);
  cell->setIconsViewDataSource(std::move(icons));
  return cell;
}

// A footer separates a section from the next one, so the last has none: of three sections, 0 and 1
// get the height and 2 gets zero.
std::optional<double> VXHistoryViewController::tableViewHeightForFooterInSection(TableView&,
                                                                                 int section) {
  return section + 1 < static_cast<int>(sections_.size()) ? kFooterHeight : 0.0;
}

// The footer of a section carries the date and count of the section after it, hence section + 1,
// and so acts as the heading of the rows that follow. The range check matches the one for the
// height.
std::shared_ptr<platform::ui::View> VXHistoryViewController::tableViewViewForFooterInSection(
    TableView& table,
    int section) {
  if (section + 1 >= static_cast<int>(sections_.size()))
    return nullptr;
  auto footer = std::dynamic_pointer_cast<VXHistoryFooterView>(
      table.dequeueReusableHeaderFooterViewWithIdentifier(VXHistoryFooterView::reuseIdentifier()));
  if (!footer)
    footer = std::make_shared<VXHistoryFooterView>(VXHistoryFooterView::reuseIdentifier());
  // A reused footer may come from a table of another width, so it is laid out anew each time.
  footer->layoutForWidth(table.bounds().width(), kFooterHeight);
  footer->dateTimeLabel->setText(headerDateStringForSection(section + 1).value_or(""));
  footer->nrOfSessionsLabel->setText(headerSessionsStringForSection(section + 1).value_or(""));
  return footer;
}

void VXHistoryViewController::tableViewDidSelectRowAtIndexPath(TableView& table,
                                                               const IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  openSessionAtIndexPath(path, true);
}
