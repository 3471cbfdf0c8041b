#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/rules/engine/vx_rules.h"
#include "src/uikit/controllers/vx_rule_engine_reporting.h"

// Event ids of the engine's vocabulary.
inline constexpr const char* kMasterViewControllerAppStarted = "master.appStarted";
inline constexpr const char* kMasterViewControllerUserLoggedInEvent = "master.userLoggedIn";
inline constexpr const char* kSessionDetailOpenedEvent = "history_detail.opened";
inline constexpr const char* kSessionDetailOpenedMapDetailsEvent = "history_detail.openMapDetails";
inline constexpr const char* kSessionDetailSharedSessionEvent = "history_detail.shareSession";
inline constexpr const char* kSessionDetailOpenedAdditionalInfosEvent =
    "history_detail.openAdditionalInfos";
inline constexpr const char* kAppRatedEvent = "history_detail.rated";
inline constexpr const char* kSessionResumedEvent = "session.resumed";
inline constexpr const char* kSessionStartedEvent = "session.started";
inline constexpr const char* kSessionUsedAutoPause = "session.usedAutoPause";
inline constexpr const char* kSessionStartedWithLiveTrackingEvent = "session.startWithLiveTracking";
inline constexpr const char* kSessionCompletedEvent = "session.completed";
inline constexpr const char* kStartButtonClickedEvent = "startbutton.clicked";
inline constexpr const char* kSlidingTabSwipeEvent = "mainview.musicTabSwipe";
inline constexpr const char* kHeartrateConnectEvent = "mainview.heartrateConnectEvent";
inline constexpr const char* kStartSetupHintShownEvent =
    "mainview.startSetupBubble.startSetupHintShown";
inline constexpr const char* kSessionSetupSwipeEvent = "mainview.sessionSetupSwipe";
inline constexpr const char* kMainscreenValuesChangeEvent = "mainview.valueChanged";
inline constexpr const char* kHistoryManualSessionButtonEvent = "history.manualSessionButtonTapped";
inline constexpr const char* kAfterSessionScreenGeoTagAddedEvent = "aftersession.geotagAdded";
inline constexpr const char* kCrossPromoDownloadButtonPressed = "crosspromo.download";
inline constexpr const char* kTarvoViewerModuleFoundTarvoWithState = "tarvo.found";
inline constexpr const char* kTarvoViewerModuleConnectedToTarvo = "tarvo.connect";
inline constexpr const char* kVXPullNotificationModuleNotificationReceived =
    "kVXPullNotificationModuleNotificationReceived";

// Counts reported events persistently and fires the registered rules. Reports
// from any thread are queued to the main queue and handled there one after the
// other: store, evaluate, save, log. Rules are ungrouped (every satisfied one
// fires) or in named groups (the first satisfied rule of a group fires).
//
// Evaluation walks a snapshot of the rule lists: a rule removed by a callback
// during the walk is skipped, one added waits for the next report.
class VXRuleEngine : public platform::Object, public VXRuleEngineReporting {
 public:
  // Created on the first call from any thread and kept for the process.
  static std::shared_ptr<VXRuleEngine> defaultEngine();
  // Tests: drop the engine; the next defaultEngine() creates a new one.
  static void resetDefaultEngine();

  VXRuleEngine();
  ~VXRuleEngine() override;

  // Reporting and queries.
  void reportEvent(const std::string& identifier, const platform::Value& object = {});
  void reportScreen(const std::string& screenName) override;
  static std::string eventIdentifierForScreen(const std::string& screenName);
  bool didEventEverOccur(const std::string& identifier);
  std::optional<platform::Date> lastOccurrenceOfEvent(const std::string& identifier);
  std::int32_t hitCountOfEvent(const std::string& identifier);
  const std::shared_ptr<VXRuleEventStore>& eventStore() const { return eventStore_; }

  bool loggingEnabled() const;
  void setLoggingEnabled(bool enabled);

  // Rules and groups.
  void addRule(const std::shared_ptr<VXBaseRule>& rule);
  void removeRule(const std::shared_ptr<VXBaseRule>& rule);
  void addRulesFromArray(const std::vector<std::shared_ptr<VXBaseRule>>& rules);
  void removeRulesFromArray(const std::vector<std::shared_ptr<VXBaseRule>>& rules);
  void addRule(const std::shared_ptr<VXBaseRule>& rule, const std::string& ruleGroup);
  void removeRule(const std::shared_ptr<VXBaseRule>& rule, const std::string& ruleGroup);
  void addRulesFromArray(const std::vector<std::shared_ptr<VXBaseRule>>& rules,
                         const std::string& ruleGroup);
  void removeRulesFromArray(const std::vector<std::shared_ptr<VXBaseRule>>& rules,
                            const std::string& ruleGroup);
  void clearRuleGroup(const std::string& ruleGroup);
  void clearAllRules();
  void enableRules(const std::vector<std::shared_ptr<VXBaseRule>>& rules);
  void disableRules(const std::vector<std::shared_ptr<VXBaseRule>>& rules);
  void enableRulesInRuleGroup(const std::string& ruleGroup);
  void disableRulesInRuleGroup(const std::string& ruleGroup);

  // Copies of the lists.
  std::vector<std::shared_ptr<VXBaseRule>> rules() const;
  std::map<std::string, std::vector<std::shared_ptr<VXBaseRule>>> ruleGroups() const;

  // The steps of one report, each callable (main thread).
  std::shared_ptr<VXRuleEvent> storeEvent(const std::string& identifier,
                                          const platform::Value& object);
  void evaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger);
  void evaluateRulesForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger);
  void evaluateRuleGroupsForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger);
  bool isRuleSatisfiedForTriggerEvent(const std::shared_ptr<VXBaseRule>& rule,
                                      const std::shared_ptr<VXRuleEvent>& trigger);
  void callSatisfiedBlockForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger,
                                         const std::shared_ptr<VXBaseRule>& rule);

 private:
  using RuleList = std::vector<std::shared_ptr<VXBaseRule>>;
  void addOrReplaceRule(const std::shared_ptr<VXBaseRule>& rule, RuleList& list);
  bool isRegistered(const std::shared_ptr<VXBaseRule>& rule,
                    const std::optional<std::string>& group) const;
  void handleReport(const std::string& identifier, const platform::Value& object);

  mutable std::recursive_mutex lock_;
  std::shared_ptr<VXRuleEventStore> eventStore_;
  RuleList rules_;
  std::map<std::string, RuleList> ruleGroups_;
  bool loggingEnabled_ = false;
};
