#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/screens/activity/vx_session_stat.h"

class VXVisibleSessionStatsView;
class VXAvailableSessionStatsView;

// What the controller asks of the screen that hosts the two value views.
class VXSessionStatsHost {
 public:
  virtual ~VXSessionStatsHost() = default;
  // Shows or hides the value picker; when its animation ends the host sets settingsShown.
  virtual void toggleSessionStatsSettings() = 0;
  virtual void dismissMapFromFullscreen() {}
};

// Loads the live-value catalogue and the user's layout, keeps every value's text current
// (each second while a session runs, the clock while none does), applies and saves layout
// changes and tells the app that the values changed. Main thread.
class VXSessionStatsController : public platform::Object {
 public:
  static constexpr std::uint64_t kNotVisible = std::numeric_limits<std::uint64_t>::max();

  // Loaded and running; both views get the controller and their values.
  static std::shared_ptr<VXSessionStatsController> create(
      std::weak_ptr<VXSessionStatsHost> parent,
      const std::shared_ptr<VXVisibleSessionStatsView>& visibleView,
      const std::shared_ptr<VXAvailableSessionStatsView>& availableView);
  VXSessionStatsController();
  ~VXSessionStatsController() override;

  void loadSessionStats();
  void saveSessionStats();
  void updateSessionStats();
  void updateHeartrateStats();
  void metricSettingChanged(bool isMetric);
  void mainValueSwitchedToIndex(std::int64_t position);
  void toggleSessionStatSettings();
  void updateSelectedSessionIndex();
  void replaceSelectedVisibleSessionStatWithSessionStat(const VXSessionStatPtr& stat);
  void replaceSessionStatAtPosition(std::uint64_t position, const std::string& name);
  void updateSessionStatsWithOldStat(const VXSessionStatPtr& oldStat,
                                     const VXSessionStatPtr& newStat);
  void deselectSessionStats();
  bool isSessionStatVisible(const std::string& name) const;
  std::uint64_t positionForSessionStat(const std::string& name) const;
  bool settingsShown() const { return settingsShown_; }
  void setSettingsShown(bool shown);
  void dismissFullscreen();

  void startTimerForTimeUpdatesWhileInactive();
  void stopTimerForTimeUpdatesWhileInactive();
  void updateTimeStat();
  bool hasTimeUpdateTimer() const { return timeUpdateTimer_ != nullptr; }

  const VXSessionStatMap& availableSessionStats() const { return availableSessionStats_; }
  const VXSessionStatMap& visibleSessionStats() const { return visibleSessionStats_; }
  const std::optional<std::string>& visibleSessionStatsPlistPath() const {
    return visibleSessionStatsPlistPath_;
  }
  // The positions of a layout file's "visibleSessionStats" dictionary: every key of decimal
  // digits naming a value of the catalogue; anything else is left out with a log line.
  static VXSessionStatMap positionsFromLayout(const platform::Value& layout,
                                              const VXSessionStatMap& catalogue);
  // The posted dictionary of the visible values.
  static platform::Value valuesDictionary(const VXSessionStatMap& visible);

 private:
  void registerNotifications();
  std::string currentTimeText() const;

  std::weak_ptr<VXSessionStatsHost> parent_;
  std::weak_ptr<VXVisibleSessionStatsView> visibleSessionStatView_;
  std::weak_ptr<VXAvailableSessionStatsView> availableSessionStatView_;
  bool settingsShown_ = false;
  std::optional<platform::DateFormatter> dateFormatter_;
  std::optional<std::string> visibleSessionStatsPlistPath_;
  VXSessionStatMap availableSessionStats_;
  VXSessionStatMap visibleSessionStats_;
  std::shared_ptr<platform::Timer> timeUpdateTimer_;
  std::vector<platform::ObserverToken> observers_;
  VXSettingsObserverToken metricObserver_;
};
