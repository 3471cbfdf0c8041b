/*
 * Keeps the pending notifications, delivers them when their time comes and mirrors the list to a
 * property list on disk. entries_ stays sorted by next fire date, so one timer for the first entry
 * is enough. Scheduling and cancelling edit entries_, then call save() and arm(). When the timer
 * runs, fireDue() takes out what is due, puts repeats back with their next date and hands copies
 * to deliver(), which chooses between the delegate and the presenter.
 */
#include "platform/notifications/local_notification_center.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/foundation/app_home.h"
#include "platform/foundation/application.h"
#include "platform/foundation/log.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/notifications/notification_presenter.h"

namespace platform {
namespace {

constexpr const char* kErrorDomain = "KVLocalNotificationErrorDomain";
constexpr std::int64_t kScheduleVersion = 1;
// A timer may land a hair before the wall-clock instant it was set for.
constexpr double kFireTolerance = 0.001;

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<LocalNotificationCenter>& sharedSlot() {
  static std::shared_ptr<LocalNotificationCenter> center;
  return center;
}

// scheduledLocalNotifications() hands out copies, so equal stored content counts as a match as
// well as the same object.
bool sameNotification(const LocalNotification& a, const LocalNotification& b) {
  return &a == &b || a.dictionaryRepresentation() == b.dictionaryRepresentation();
}

}  // namespace

std::string LocalNotificationCenter::defaultSchedulePath() {
  return (std::filesystem::path(libraryDirectory()) / "LocalNotifications" / "Schedule.plist")
      .string();
}

std::shared_ptr<LocalNotificationCenter> LocalNotificationCenter::sharedCenter() {
  // Held during create() too, so two first callers cannot build two centers on the same file.
  std::lock_guard lock(sharedMutex());
  auto& slot = sharedSlot();
  if (!slot) slot = create(defaultSchedulePath(), NotificationPresenter::createDefault());
  return slot;
}

void LocalNotificationCenter::resetSharedCenter() {
  // Declared outside the locked block so that the old center, if this was its last owner, is
  // destroyed after the mutex is released.
  std::shared_ptr<LocalNotificationCenter> old;
  {
    std::lock_guard lock(sharedMutex());
    old.swap(sharedSlot());
  }
}

std::shared_ptr<LocalNotificationCenter> LocalNotificationCenter::create(
    std::string schedulePath,
    std::shared_ptr<NotificationPresenter> presenter) {
  auto center = std::make_shared<LocalNotificationCenter>(std::move(schedulePath), std::move(presenter));
  // load() can reach arm(), which uses shared_from_this(); that needs a shared_ptr to own the
  // center already, so this call cannot move into the constructor.
  center->load();
  return center;
}

LocalNotificationCenter::LocalNotificationCenter(std::string schedulePath,
                                                 std::shared_ptr<NotificationPresenter> presenter)
    : path_(std::move(schedulePath)), presenter_(std::move(presenter)) {
  if (!presenter_) presenter_ = std::make_shared<LogNotificationPresenter>();
}

LocalNotificationCenter::~LocalNotificationCenter() {
  if (timerToken_) RunLoop::main().cancel(timerToken_);
}

Result<LocalNotificationCenter::Schedule> LocalNotificationCenter::parseSchedule(const Data& data) {
  auto plist = PropertyListSerialization::propertyListWithData(data);
  if (!plist) return plist.error();
  const Value& root = *plist;
  if (!root.isDictionary() || root["version"].integerValue() != kScheduleVersion ||
      !root["notifications"].isArray()) {
    return Error(kErrorDomain, 1, "The notification schedule is not valid.");
  }
  Schedule schedule;
  // Bits other than the three known types are dropped: 15 becomes 7.
  schedule.allowedTypes = static_cast<unsigned>(root["allowedTypes"].integerValue()) &
                          (kUserNotificationTypeBadge | kUserNotificationTypeSound |
                           kUserNotificationTypeAlert);
  for (const Value& item : root["notifications"].asArray()) {
    auto notification = LocalNotification::fromDictionary(item);
    if (!notification || !item["nextFireDate"].isDate()) {
      // One bad entry refuses the whole schedule, so load() does not take over part of a file.
      return Error(kErrorDomain, 1, "The notification schedule holds a damaged entry.");
    }
    schedule.entries.push_back({notification, item["nextFireDate"].asDate()});
  }
  return schedule;
}

void LocalNotificationCenter::load() {
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return;
  Data data;
  {
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (f) {
      std::uint8_t buffer[8192];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
      std::fclose(f);
    }
  }
  auto schedule = parseSchedule(data);
  if (!schedule) {
    // The center starts empty after this, and its next save() would otherwise overwrite the old
    // data.
    std::filesystem::rename(path_, path_ + ".damaged", ec);
    logWarning("damaged notification schedule moved aside to " + path_ + ".damaged: " +
               schedule.error().localizedDescription());
    return;
  }
  allowedTypes_ = schedule->allowedTypes;
  Date now = Date::now();
  bool skipped = false;
  for (auto& entry : schedule->entries) {
    // An entry due at this instant or earlier is not delivered. A daily one missed three times
    // continues as one entry at its first date after now; a one-time one is dropped.
    if (entry.next.timeIntervalSince(now) <= 0) {
      // Missed while the app was not running: continue with the next one.
      skipped = true;
      auto next = entry.notification->nextFireDateAfter(now);
      if (!next) continue;
      entry.next = *next;
    }
    insert(std::move(entry));
  }
  if (skipped) save();
  arm();
}

void LocalNotificationCenter::save() {
  Value root = Value::dictionary({{"version", kScheduleVersion},
                                  {"allowedTypes", static_cast<std::int64_t>(allowedTypes_)}});
  Value list = Value::array({});
  for (const auto& entry : entries_) {
    Value item = entry.notification->dictionaryRepresentation();
    // Only the file loses a userInfo that a property list cannot hold; the entry in memory keeps
    // it.
    if (!PropertyListSerialization::propertyListIsValid(item["userInfo"])) item.remove("userInfo");
    item.set("nextFireDate", entry.next);
    list.append(std::move(item));
  }
  root.set("notifications", std::move(list));
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  // Binary keeps fractions of a second, which XML would round away.
  auto status = PropertyListSerialization::writePropertyListToFile(root, path_,
                                                                   PropertyListFormat::Binary);
  if (!status) logWarning("could not write the notification schedule: " + status.error().localizedDescription());
}

// An entry goes behind those with the same date, so equal dates fire in the order they were added:
// 20 put into 10, 20, 30 lands between 20 and 30.
void LocalNotificationCenter::insert(Entry entry) {
  auto at = std::upper_bound(entries_.begin(), entries_.end(), entry.next,
                             [](Date d, const Entry& e) { return d < e.next; });
  entries_.insert(at, std::move(entry));
}

// Must follow each change to entries_, as the first entry may be a different one. A date already
// past gives a delay of 0, and the weak pointer keeps a waiting timer from holding the center
// alive.
void LocalNotificationCenter::arm() {
  if (timerToken_) {
    RunLoop::main().cancel(timerToken_);
    timerToken_ = 0;
  }
  if (entries_.empty()) return;
  double delay = std::max(0.0, entries_.front().next.timeIntervalSince(Date::now()));
  std::weak_ptr<LocalNotificationCenter> weak =
      std::static_pointer_cast<LocalNotificationCenter>(shared_from_this());
  timerToken_ = RunLoop::main().postAfter(delay, [weak] {
    if (auto self = weak.lock()) {
      // This timer has already run, so its token is cleared before fireDue() reaches arm(), which
      // would try to cancel it.
      self->timerToken_ = 0;
      self->fireDue();
    }
  });
}

void LocalNotificationCenter::fireDue() {
  Date now = Date::now();
  std::vector<std::shared_ptr<LocalNotification>> due;
  while (!entries_.empty() && entries_.front().next.timeIntervalSince(now) <= kFireTolerance) {
    Entry entry = std::move(entries_.front());
    entries_.erase(entries_.begin());
    due.push_back(entry.notification);
    // The timer may come slightly early. With 09:00:00 due and now at 08:59:59.9995, asking for a
    // date after now would return 09:00:00 again and the loop would take the same entry without
    // end. Using the later of the two dates moves on to the next repeat; when the timer is late,
    // now is the later one and repeats already past are left out.
    if (auto next = entry.notification->nextFireDateAfter(std::max(now, entry.next))) {
      insert({entry.notification, *next});
    }
  }
  // List, file and timer are settled before delivery, because a delegate may schedule or cancel
  // from its callback.
  if (!due.empty()) save();
  arm();
  for (const auto& notification : due) deliver(notification->copy());
}

void LocalNotificationCenter::deliver(const std::shared_ptr<LocalNotification>& notification) {
  auto app = Application::sharedApplication();
  // An active application gets the notification through its delegate alone: no badge change, no
  // presenter, and allowedTypes_ is not consulted.
  if (app->applicationState() == ApplicationState::Active) {
    if (auto delegate = delegate_.lock()) delegate->applicationDidReceiveLocalNotification(notification);
    return;
  }
  if ((allowedTypes_ & kUserNotificationTypeBadge) && notification->applicationIconBadgeNumber() != 0) {
    app->setApplicationIconBadgeNumber(notification->applicationIconBadgeNumber());
  }
  if (allowedTypes_ & kUserNotificationTypeAlert) {
    presenter_->present(*notification, allowedTypes_);
  } else {
    logInfo("notification fired without alert permission: not shown");
  }
}

void LocalNotificationCenter::registerUserNotificationSettings(unsigned types) {
  auto defaults = UserDefaults::standardUserDefaults();
  Value setting = defaults->objectForKey(kAllowedTypesSettingKey);
  // With no setting stored, ~0u lets each requested known type pass. A request for 7 with a
  // setting of 5 yields 5: badge and alert without sound.
  unsigned allowed = setting.isNull() ? ~0u : static_cast<unsigned>(setting.integerValue());
  allowedTypes_ = types & allowed &
                  (kUserNotificationTypeBadge | kUserNotificationTypeSound | kUserNotificationTypeAlert);
  save();
  std::weak_ptr<LocalNotificationCenter> weak =
      std::static_pointer_cast<LocalNotificationCenter>(shared_from_this());
  // The delegate is told from the run loop, not inside this call, and gets allowedTypes_ as it
  // stands at that time.
  RunLoop::main().post([weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->delegate_.lock()) {
      delegate->applicationDidRegisterUserNotificationSettings(self->allowedTypes_);
    }
  });
}

void LocalNotificationCenter::scheduleLocalNotification(
    const std::shared_ptr<LocalNotification>& notification) {
  if (!notification || !notification->fireDate()) return;
  auto copy = notification->copy();
  Date now = Date::now();
  Date next = *copy->fireDate();
  // A repeat that starts in the past joins at its next occurrence. A past one-time date is kept,
  // and arm() then sets its timer with a delay of 0.
  if (next < now && copy->repeatInterval() != 0) {
    if (auto later = copy->nextFireDateAfter(now)) next = *later;
  }
  insert({copy, next});
  save();
  arm();
}

void LocalNotificationCenter::cancelLocalNotification(
    const std::shared_ptr<LocalNotification>& notification) {
  if (!notification) return;
  // Each matching entry goes, so a notification scheduled twice is removed by one call.
  auto removed = std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return sameNotification(*e.notification, *notification);
  });
  if (removed == entries_.end()) return;
  entries_.erase(removed, entries_.end());
  save();
  arm();
}

void LocalNotificationCenter::cancelAllLocalNotifications() {
  entries_.clear();
  // Without writing the empty list, the next start would load the old entries again.
  save();
  arm();
}

// Soonest first. The copies carry the original fire date, not the next one due.
std::vector<std::shared_ptr<LocalNotification>> LocalNotificationCenter::scheduledLocalNotifications()
    const {
  std::vector<std::shared_ptr<LocalNotification>> list;
  for (const auto& entry : entries_) list.push_back(entry.notification->copy());
  return list;
}

void LocalNotificationCenter::presentLocalNotificationNow(
    const std::shared_ptr<LocalNotification>& notification) {
  if (notification) deliver(notification->copy());
}

std::optional<Date> LocalNotificationCenter::nextFireDate() const {
  if (entries_.empty()) return std::nullopt;
  return entries_.front().next;
}

}  // namespace platform
