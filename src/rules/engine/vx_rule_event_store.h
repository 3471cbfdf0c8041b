#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/coredata/managed_object.h"
#include "platform/foundation/date.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform::coredata {
class ManagedObjectContext;
class ManagedObjectModel;
class PersistentStoreCoordinator;
}  // namespace platform::coredata

inline constexpr const char* kVXRuleEventStoreFileName = "VXRuleEventStore.sqlite";

// One row per event id: how often and when it was reported, and the object of
// its last report.
class VXRuleEvent : public platform::coredata::ManagedObject {
 public:
  std::string identifier() const;
  std::optional<platform::Date> createdAt() const;
  std::optional<platform::Date> updatedAt() const;
  std::int32_t hitCount() const;
  // The object of the last report (a registered archivable object or a plain
  // value); null when there was none or it can no longer be read.
  platform::Value object() const;
};

// The satisfaction record of one rule for one event (no event for container rules).
class VXRuleEventInfo : public platform::coredata::ManagedObject {
 public:
  std::string ruleName() const;
  std::optional<platform::Date> satisfiedDate() const;
  void setSatisfiedDate(std::optional<platform::Date> date);
  std::int32_t satisfiedHitCount() const;
  void setSatisfiedHitCount(std::int32_t count);
  std::shared_ptr<VXRuleEvent> event() const;
};

// The rule engine's memory across launches: "VXRuleEventStore.sqlite" in the
// Documents folder. Main thread only; the stack opens on first use. A file that
// cannot be opened is moved aside and a new, empty store takes its place, so
// reports keep counting.
class VXRuleEventStore : public platform::Object {
 public:
  static std::shared_ptr<VXRuleEventStore> create();
  ~VXRuleEventStore() override;

  // Records one report: row created when missing, hitCount + 1, updatedAt now,
  // object replaced. Does not save. nullptr only when no store could be opened.
  std::shared_ptr<VXRuleEvent> storeEventWithIdentifier(const std::string& identifier,
                                                        const platform::Value& object);
  std::shared_ptr<VXRuleEvent> eventForIdentifier(const std::string& identifier);

  // Find or create the record; an id that was never reported gives a record
  // without event. Does not save.
  std::shared_ptr<VXRuleEventInfo> createRuleEventInfoForRulename(
      const std::string& ruleName,
      const std::optional<std::string>& eventIdentifier);
  std::shared_ptr<VXRuleEventInfo> ruleEventInfoForRulename(
      const std::string& ruleName,
      const std::optional<std::string>& eventIdentifier);
  std::vector<std::shared_ptr<VXRuleEventInfo>> ruleEventInfosForRuleName(
      const std::string& ruleName);

  // Queued on the main queue: delete, then save. Deleting an event deletes its
  // satisfaction records with it.
  void resetEventInfosForRuleName(const std::string& ruleName);
  void resetEvent(const std::string& identifier);
  // Removes the store file and forgets the stack; the next use opens a new one.
  void resetDatabase();
  void saveContext();

  // While a report is handled, saves wait until the engine flushes them (before a
  // satisfied callback runs and at the end of the report), so one satisfaction
  // costs one write, not one per sub-rule.
  void beginDeferringSaves() { ++deferSaves_; }
  void endDeferringSaves();
  // Saves now, also while deferring.
  void flush();

  std::string applicationDocumentsDirectory() const;
  std::string storePath() const;

  // The stack (opened on first use).
  std::shared_ptr<platform::coredata::ManagedObjectContext> managedObjectContext();
  std::shared_ptr<const platform::coredata::ManagedObjectModel> managedObjectModel();

  // The object model of the store, registered as "VXRuleEventStore".
  static std::shared_ptr<platform::coredata::ManagedObjectModel> makeModel();

 private:
  VXRuleEventStore() = default;
  bool open();
  void loadIndex();
  static std::string infoKey(const std::string& ruleName,
                             const std::optional<std::string>& eventIdentifier);

  std::shared_ptr<platform::coredata::ManagedObjectModel> model_;
  std::shared_ptr<platform::coredata::PersistentStoreCoordinator> coordinator_;
  std::shared_ptr<platform::coredata::ManagedObjectContext> context_;
  bool openFailed_ = false;
  int deferSaves_ = 0;
  // Every row is looked up many times per report: the rows live in the one
  // context, indexed here by id and by (rule name, id).
  std::unordered_map<std::string, std::shared_ptr<VXRuleEvent>> events_;
  std::unordered_map<std::string, std::shared_ptr<VXRuleEventInfo>> infos_;
};
