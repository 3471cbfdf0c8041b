#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults_suite.h"
#include "platform/foundation/value.h"
#include "src/screens/common/vx_widget_statistics_source.h"
#include "src/session/vx_session_aware_object.h"

// The suite of each edition, shared with the Today widget.
inline constexpr const char* kSharedKestravonProUserDefaultsSuiteName = "group.com.kestravon.pro";
inline constexpr const char* kSharedKestravonLiteUserDefaultsSuiteName = "group.com.kestravon.lite";

inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveMainValueKey =
    "activityLive.main.value";
inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveMainDescriptionKey =
    "activityLive.main.description";
inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveMainUnitKey =
    "activityLive.main.unit";
inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveLeftValueKey =
    "activityLive.left.value";
inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveLeftDescriptionKey =
    "activityLive.left.description";
inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveLeftUnitKey =
    "activityLive.left.unit";
inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveMiddleValueKey =
    "activityLive.middle.value";
inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveMiddleDescriptionKey =
    "activityLive.middle.description";
inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveMiddleUnitKey =
    "activityLive.middle.unit";
inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveRightValueKey =
    "activityLive.right.value";
inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveRightDescriptionKey =
    "activityLive.right.description";
inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveRightUnitKey =
    "activityLive.right.unit";
inline constexpr const char* kSharedKestravonUserDefaultsSummaryItemsKey = "activitySummary.items";
inline constexpr const char* kSharedKestravonUserDefaultsSummaryTitleKey = "activitySummary.title";
inline constexpr const char* kSharedKestravonUserDefaultsSummarySubtitleKey =
    "activitySummary.subtitle";
inline constexpr const char* kSharedKestravonUserDefaultsSummaryChangedKey =
    "activitySummary.changed";
inline constexpr const char* kSharedKestravonUserDefaultsActivityStateKey = "activityState";
inline constexpr const char* kSharedKestravonUserDefaultsActivityLiveViewCount =
    "activityLive.viewCount";

// Writes the Today widget's suite: the four visible live values, a summary of the month and
// the session state. Every write happens on the main queue, whichever thread posted.
class VXWidgetHandler : public VXSessionAwareObject {
  VX_MODULE(VXWidgetHandler)

 public:
  // The suite of the running edition under <app home>/Library/Preferences.
  static std::string suitePath();

  VXWidgetHandler();
  ~VXWidgetHandler() override;
  // Opens the suite, writes empty live values and the summary, observes.
  void init();
  // Where the summary's figures come from (held weakly). Main thread.
  void setStatisticsSource(std::weak_ptr<VXWidgetStatisticsSource> source) {
    statisticsSource_ = std::move(source);
  }

  void setWidgetValuesWithVisibleSessionStats(const platform::Value& stats);
  void setWidgetStatisticsValues();
  void sessionStatsUpdated(const platform::Notification& n);
  void newStatisticsAvailable();
  void sessionDidReset(const platform::Notification& n) override;
  void sessionModuleStateChanged(VXSessionModuleState state) override;

  // Waits until the suite's file has every value set so far.
  void waitForWrites();
  const std::shared_ptr<platform::UserDefaultsSuite>& sharedDefaults() const {
    return sharedDefaults_;
  }

 private:
  void onMainQueue(std::function<void(VXWidgetHandler&)> work);
  // The file is written on a queue of its own: the values are set on the main thread, the
  // locked, atomic write of the suite keeps no tick waiting.
  void synchronizeInBackground(const char* what);

  std::shared_ptr<platform::UserDefaultsSuite> sharedDefaults_;
  std::shared_ptr<platform::DispatchQueue> writeQueue_;
  platform::DateFormatter monthFormatter_;
  std::vector<platform::ObserverToken> observers_;
  std::weak_ptr<VXWidgetStatisticsSource> statisticsSource_;
};
