/*
 * Copies the running session's live values, a statistics summary and the session state into a
 * preferences suite for a widget to show. init() opens the suite, fills in starting values and
 * subscribes to two notifications; until then the setters find no suite and return. Notification
 * and session callbacks hop to the main queue holding only a weak reference, change the suite
 * there, and leave the file write to a serial background queue. The destructor waits for that
 * queue before a last write.
 */
#include "src/screens/activity/vx_widget_handler.h"

#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/date.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/tools.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/screens/activity/vx_session_stat.h"
#include "src/screens/common/vx_activity_log.h"
#include "src/screens/common/vx_activity_texts.h"

namespace {

struct WidgetPositionKeys {
  const char* value;
  const char* description;
  const char* unit;
};

// The order matters: entry i receives the stat at dictionary position i + 1, because position 0 is
// the main value. The left entry therefore takes position 1 and the right one position 3.
constexpr WidgetPositionKeys kWidgetSubValueKeys[] = {
    {kSharedKestravonUserDefaultsActivityLiveLeftValueKey,
     kSharedKestravonUserDefaultsActivityLiveLeftDescriptionKey,
     kSharedKestravonUserDefaultsActivityLiveLeftUnitKey},
    {kSharedKestravonUserDefaultsActivityLiveMiddleValueKey,
     kSharedKestravonUserDefaultsActivityLiveMiddleDescriptionKey,
     kSharedKestravonUserDefaultsActivityLiveMiddleUnitKey},
    {kSharedKestravonUserDefaultsActivityLiveRightValueKey,
     kSharedKestravonUserDefaultsActivityLiveRightDescriptionKey,
     kSharedKestravonUserDefaultsActivityLiveRightUnitKey},
};

// The value at a position of the posted dictionary; anything but a VXSessionStat is none.
std::shared_ptr<VXSessionStat> widgetStatAt(const platform::Value& stats, int position) {
  if (!stats.isDictionary())
    return nullptr;
  // Positions are keyed by their decimal text, so position 2 is looked up as "2".
  return stats[std::to_string(position)].asObjectOf<VXSessionStat>();
}

}  // namespace

// The edition picks the suite name, so the two editions use separate names. Whoever reads the
// values has to open this same path.
std::string VXWidgetHandler::suitePath() {
  const char* suite = Tools::isProVersion() ? kSharedKestravonProUserDefaultsSuiteName
                                            : kSharedKestravonLiteUserDefaultsSuiteName;
  return (std::filesystem::path(platform::preferencesDirectory()) / (std::string(suite) + ".plist"))
      .string();
}

// The queue is serial so that file writes run one at a time in the order they were requested.
VXWidgetHandler::VXWidgetHandler()
    : writeQueue_(platform::DispatchQueue::createSerial("com.kestravon.widget")),
      monthFormatter_("MMMM", platform::Locale::current()) {}

VXWidgetHandler::~VXWidgetHandler() {
  // Observers go first, then queued writes are drained, and the final synchronize stores what is
  // still only in memory.
  observers_.clear();
  waitForWrites();
  if (sharedDefaults_)
    sharedDefaults_->synchronize();
}

void VXWidgetHandler::synchronizeInBackground(const char* what) {
  // The block captures the suite and a finished message rather than this, so a pending write needs
  // neither the handler nor the caller's text. A failed write is only logged.
  auto suite = sharedDefaults_;
  std::string failure = std::string("widget: ") + what + " could not be written";
  writeQueue_->async([suite, failure] {
    if (suite && !suite->synchronize())
      VXActivityLogError(failure);
  });
}

void VXWidgetHandler::waitForWrites() {
  // An empty block run synchronously on a serial queue returns once everything queued before it
  // has finished. Calling this from the write queue itself would deadlock.
  writeQueue_->sync([] {});
}

void VXWidgetHandler::init() {
  std::error_code ec;
  // The error code overload keeps a failure here from throwing.
  std::filesystem::create_directories(platform::preferencesDirectory(), ec);
  sharedDefaults_ = std::make_shared<platform::UserDefaultsSuite>(suitePath());
  // Replaces live values left from an earlier run with "-". The suite must exist by now, or both
  // setters would return without doing anything.
  setWidgetValuesWithVisibleSessionStats({});
  setWidgetStatisticsValues();
  // Weak, so that the subscriptions don't keep the handler alive. The handler must already be
  // owned by a shared pointer, which is why this can't move to the constructor.
  std::weak_ptr<VXWidgetHandler> weak = sharedAs<VXWidgetHandler>();
  auto& center = platform::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(kNotifyMainViewSessionStatsUpdated, nullptr,
                                          [weak](const platform::Notification& n) {
                                            if (auto self = weak.lock())
                                              self->sessionStatsUpdated(n);
                                          }));
  observers_.push_back(center.addObserver(kNotifyStatisticsHelperNewValuesAvailable, nullptr,
                                          [weak](const platform::Notification&) {
                                            if (auto self = weak.lock())
                                              self->newStatisticsAvailable();
                                          }));
}

// Runs the work with the handler if it still exists by then; otherwise the work is dropped.
void VXWidgetHandler::onMainQueue(std::function<void(VXWidgetHandler&)> work) {
  std::weak_ptr<VXWidgetHandler> weak = sharedAs<VXWidgetHandler>();
  platform::runOnMainThread([weak, work = std::move(work)] {
    if (auto self = weak.lock())
      work(*self);
  });
}

void VXWidgetHandler::setWidgetValuesWithVisibleSessionStats(const platform::Value& stats) {
  if (!sharedDefaults_)
    return;
  auto& suite = *sharedDefaults_;
  // The screen refreshes its values each second; the file is written only when what the
  // widget shows changed.
  bool changed = false;
  // Stores a text only if it differs from the one in the suite. When just the main value moves
  // from "5" to "6", one of the twelve keys is set and a single write follows.
  auto put = [&](std::string text, std::string_view key) {
    platform::Value value(std::move(text));
    if (suite.objectForKey(key) == value)
      return;
    suite.setObject(std::move(value), key);
    changed = true;
  };
  auto main = widgetStatAt(stats, 0);
  // A missing stat or value shows "-", while a missing title or unit becomes empty text.
  put(main && main->value ? *main->value : std::string("-"),
      kSharedKestravonUserDefaultsActivityLiveMainValueKey);
  put(main ? main->title : std::string(),
      kSharedKestravonUserDefaultsActivityLiveMainDescriptionKey);
  put(main && main->unit ? *main->unit : std::string(),
      kSharedKestravonUserDefaultsActivityLiveMainUnitKey);
  for (int i = 0; i < 3; ++i) {
    auto stat = widgetStatAt(stats, i + 1);
    std::string value = "-";
    std::string description;
    std::string unit;
    if (stat) {
      // Sub positions prefer the short forms and fall back to the full ones. A stat with neither
      // value shows "-" but keeps its title.
      value = stat->shortValue ? *stat->shortValue : stat->value.value_or("-");
      description = stat->shortTitle ? *stat->shortTitle : stat->title;
      unit = stat->unit.value_or("");
    }
    put(std::move(value), kWidgetSubValueKeys[i].value);
    put(std::move(description), kWidgetSubValueKeys[i].description);
    put(std::move(unit), kWidgetSubValueKeys[i].unit);
  }
  if (changed)
    synchronizeInBackground("the live values");
}

void VXWidgetHandler::setWidgetStatisticsValues() {
  if (!sharedDefaults_)
    return;
  auto& suite = *sharedDefaults_;
  std::vector<std::shared_ptr<platform::Object>> rows;
  // Without a source the rows stay empty and the summary is still written, with no items and a
  // count of "0".
  auto source = statisticsSource_.lock();
  if (source)
    rows = source->calculateStatisticsForPeriod(1);
  else
    VXActivityLogInfo("widget: the statistics are not available");
  platform::Value items = platform::Array{};
  // The last row is left out because it supplies the count below: of four rows, three are
  // archived. Writing i + 1 < size avoids the unsigned wraparound that size - 1 would give for no
  // rows.
  for (size_t i = 0; i + 1 < rows.size(); ++i)
    items.append(platform::Value(rows[i]));
  // If archiving fails, the items stored earlier stay, while the title, subtitle and flag are
  // still updated.
  if (auto archived = platform::KeyedArchiver::archivedDataWithRootObject(items))
    suite.setObject(platform::Value(*archived), kSharedKestravonUserDefaultsSummaryItemsKey);
  else
    VXActivityLogError("widget: the summary rows could not be archived");
  suite.setObject(platform::Value(monthFormatter_.stringFromDate(platform::Date::now())),
                  kSharedKestravonUserDefaultsSummaryTitleKey);
  const std::string count =
      source && !rows.empty() ? source->currentValueOfStatisticItem(*rows.back()) : "0";
  // The count is compared as text, so just "1" takes the singular; "0" takes the plural.
  const std::string word = activityLocalized(count == "1" ? "Activity" : "Activities");
  suite.setObject(platform::Value(count + " " + word),
                  kSharedKestravonUserDefaultsSummarySubtitleKey);
  // Set on every call, even for unchanged rows, and before the write is queued so it is included.
  suite.setBool(true, kSharedKestravonUserDefaultsSummaryChangedKey);
  synchronizeInBackground("the summary");
}

void VXWidgetHandler::sessionStatsUpdated(const platform::Notification& n) {
  // The values are read on the main queue: the screen changes them there.
  platform::Value stats = notifications::userObject(n);
  onMainQueue([stats](VXWidgetHandler& self) {
    // The widget shows a session's live values; without one it keeps "-", also when the
    // screen refreshes its values after the reset or ticks its clock at rest.
    if (!self.sessionIsActive())
      return;
    self.setWidgetValuesWithVisibleSessionStats(stats);
  });
}

void VXWidgetHandler::newStatisticsAvailable() {
  // The statistics read the store's main context: compute them on the main queue, whoever
  // posted.
  onMainQueue([](VXWidgetHandler& self) { self.setWidgetStatisticsValues(); });
}

void VXWidgetHandler::sessionDidReset(const platform::Notification&) {
  // Skips the active-session check that live updates pass through, so the placeholders are written
  // even when no session is active.
  onMainQueue([](VXWidgetHandler& self) { self.setWidgetValuesWithVisibleSessionStats({}); });
}

void VXWidgetHandler::sessionModuleStateChanged(VXSessionModuleState state) {
  onMainQueue([state](VXWidgetHandler& self) {
    if (!self.sharedDefaults_)
      return;
    // The enum's number is what gets stored, so renumbering its cases changes what a reader of
    // this key sees.
    self.sharedDefaults_->setInteger(static_cast<std::int64_t>(state),
                                     kSharedKestravonUserDefaultsActivityStateKey);
    self.synchronizeInBackground("the state");
  });
}
