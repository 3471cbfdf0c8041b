/*
 * Keeps a row per reported event and a satisfaction record per rule and event in a SQLite store,
 * with two maps in memory as the index. The store opens lazily: lookups and writes go through
 * managedObjectContext(), which builds the model, attaches the file and loads the maps on first
 * need. Lookups are then answered from the maps without a fetch, so whatever inserts or deletes a
 * row must change the matching map as well. Changes wait in the context until flush(), which
 * saveContext() reaches unless saves are being deferred.
 */
#include "src/rules/engine/vx_rule_event_store.h"

#include <filesystem>
#include <mutex>

#include "platform/coredata/fetch_request.h"
#include "platform/coredata/managed_object_context.h"
#include "platform/coredata/model.h"
#include "platform/coredata/persistent_store_coordinator.h"
#include "platform/coredata/predicate.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"

using namespace platform;
using namespace platform::coredata;

namespace {

constexpr const char* kRuleEventEntity = "VXRuleEvent";
constexpr const char* kRuleEventInfoEntity = "VXRuleEventInfo";

// Anything that is not a date, an unset attribute included, becomes an empty optional.
std::optional<Date> dateOf(const Value& v) {
  if (v.isDate())
    return v.asDate();
  return std::nullopt;
}

}  // namespace

std::string VXRuleEvent::identifier() const {
  return valueForKey("identifier").stringValue();
}
std::optional<Date> VXRuleEvent::createdAt() const {
  return dateOf(valueForKey("createdAt"));
}
std::optional<Date> VXRuleEvent::updatedAt() const {
  return dateOf(valueForKey("updatedAt"));
}
std::int32_t VXRuleEvent::hitCount() const {
  return valueForKey("hitCount").intValue();
}
// Null stands for three cases the caller cannot tell apart: no object was reported, the stored
// value is not binary data, or decoding failed. Only the last one leaves a warning in the log.
Value VXRuleEvent::object() const {
  Value stored = valueForKey("object");
  if (!stored.isData())
    return {};
  auto decoded = KeyedUnarchiver::unarchiveObjectWithData(stored.asData());
  if (!decoded) {
    logWarning("Rule event object could not be decoded: " + decoded.error().localizedDescription());
    return {};
  }
  return std::move(*decoded);
}

std::string VXRuleEventInfo::ruleName() const {
  return valueForKey("ruleName").stringValue();
}
std::optional<Date> VXRuleEventInfo::satisfiedDate() const {
  return dateOf(valueForKey("satisfiedDate"));
}
// An empty date writes a null value and so clears the attribute.
void VXRuleEventInfo::setSatisfiedDate(std::optional<Date> date) {
  (void)setValue("satisfiedDate", date ? Value(*date) : Value());
}
std::int32_t VXRuleEventInfo::satisfiedHitCount() const {
  return valueForKey("satisfiedHitCount").intValue();
}
void VXRuleEventInfo::setSatisfiedHitCount(std::int32_t count) {
  (void)setValue("satisfiedHitCount", Value(count));
}
// Null for a record made while its event had never been reported.
std::shared_ptr<VXRuleEvent> VXRuleEventInfo::event() const {
  return std::dynamic_pointer_cast<VXRuleEvent>(objectForKey("event"));
}

// The instance factories make inserted and fetched rows the C++ classes above; the dynamic casts
// in the rest of the store depend on them.
std::shared_ptr<ManagedObjectModel> VXRuleEventStore::makeModel() {
  auto m = ManagedObjectModel::create("VXRuleEventStore");
  m->addEntity(kRuleEventEntity)
      .addAttribute({.name = "identifier", .type = AttributeType::String, .indexed = true})
      .addAttribute({.name = "createdAt", .type = AttributeType::Date})
      .addAttribute({.name = "updatedAt", .type = AttributeType::Date})
      .addAttribute({.name = "hitCount", .type = AttributeType::Int32, .defaultValue = 0})
      .addAttribute({.name = "object", .type = AttributeType::Binary})
      // A deleted event takes its satisfaction records with it, so a reset
      // leaves no record reachable through the id.
      .addRelationship({.name = "ruleEventInfos",
                        .destination = kRuleEventInfoEntity,
                        .inverse = "event",
                        .toMany = true,
                        .deleteRule = DeleteRule::Cascade})
      .setInstanceFactory([] { return std::make_shared<VXRuleEvent>(); });
  // The event side is to-one and may stay unset, which is how a record for an unreported event is
  // stored.
  m->addEntity(kRuleEventInfoEntity)
      .addAttribute({.name = "ruleName", .type = AttributeType::String, .indexed = true})
      .addAttribute({.name = "satisfiedDate", .type = AttributeType::Date})
      .addAttribute({.name = "satisfiedHitCount", .type = AttributeType::Int32})
      .addRelationship(
          {.name = "event", .destination = kRuleEventEntity, .inverse = "ruleEventInfos"})
      .setInstanceFactory([] { return std::make_shared<VXRuleEventInfo>(); });
  return m;
}

std::shared_ptr<VXRuleEventStore> VXRuleEventStore::create() {
  return std::shared_ptr<VXRuleEventStore>(new VXRuleEventStore());
}

VXRuleEventStore::~VXRuleEventStore() = default;

std::string VXRuleEventStore::applicationDocumentsDirectory() const {
  auto paths = searchPathForDirectories(SearchPathDirectory::Document);
  // The last directory found wins; the platform's documents directory is used when the search
  // finds none.
  return paths.empty() ? documentsDirectory() : paths.back();
}

std::string VXRuleEventStore::storePath() const {
  return (std::filesystem::path(applicationDocumentsDirectory()) / kVXRuleEventStoreFileName)
      .string();
}

bool VXRuleEventStore::open() {
  // A non-null context is the sign of an open store. A failure is remembered as well, so later
  // lookups return at once instead of trying the file again, until resetDatabase() clears the
  // mark.
  if (context_)
    return true;
  if (openFailed_)
    return false;
  if (!model_) {
    model_ = makeModel();
    if (auto st = model_->finalize(); !st) {
      log(LogLevel::Error, "Rule event model is invalid: " + st.error().localizedDescription());
      openFailed_ = true;
      return false;
    }
  }
  auto path = storePath();
  auto coordinator = PersistentStoreCoordinator::create(model_);
  auto st = coordinator->addPersistentStore(StoreType::SQLite, path);
  if (!st) {
    // A damaged or foreign file would otherwise stop every count for good: keep it
    // for inspection and start a new store.
    logWarning("Rule event store could not be opened, moving it aside: " +
               st.error().localizedDescription());
    std::error_code ec;
    auto aside = path + ".damaged";
    // SQLite keeps a write-ahead log and a shared-memory file next to the database, so the three
    // move together; an old log must not end up beside a new database. The earlier .damaged copy
    // of each is removed first, so at most one generation is kept. File errors are not checked
    // here: the second attempt to open decides.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::remove(aside + suffix, ec);
      if (std::filesystem::exists(path + suffix, ec))
        std::filesystem::rename(path + suffix, aside + suffix, ec);
    }
    coordinator = PersistentStoreCoordinator::create(model_);
    st = coordinator->addPersistentStore(StoreType::SQLite, path);
    if (!st) {
      log(LogLevel::Error,
          "Rule event store could not be created: " + st.error().localizedDescription());
      openFailed_ = true;
      return false;
    }
  }
  // The members are set only after the store is attached, so a failed attempt leaves no half-open
  // state behind.
  coordinator_ = std::move(coordinator);
  context_ = ManagedObjectContext::create(ConcurrencyType::MainQueue);
  context_->setPersistentStoreCoordinator(coordinator_);
  // Has to follow the lines above, because it fetches through context_ and may flush it.
  loadIndex();
  return true;
}

// The key is the rule name, a NUL, and for a linked record the letter e and the event id. Rule
// "rate" with event "app.open" gives rate, NUL, eapp.open; without an event it gives rate, NUL.
// The letter keeps an empty id apart from no id, and the NUL marks where the name ends, which the
// prefix and suffix searches below rely on.
std::string VXRuleEventStore::infoKey(const std::string& ruleName,
                                      const std::optional<std::string>& eventIdentifier) {
  std::string key = ruleName;
  key.push_back('\0');
  if (eventIdentifier) {
    key.push_back('e');
    key += *eventIdentifier;
  }
  return key;
}

void VXRuleEventStore::loadIndex() {
  events_.clear();
  infos_.clear();
  auto events = context_->executeFetchRequest(FetchRequest::withEntityName(kRuleEventEntity));
  if (events) {
    for (auto& row : *events)
      if (auto event = std::dynamic_pointer_cast<VXRuleEvent>(row))
        events_[event->identifier()] = event;  // the last row of an id wins
  }
  auto infos = context_->executeFetchRequest(FetchRequest::withEntityName(kRuleEventInfoEntity));
  std::size_t duplicates = 0;
  if (infos) {
    for (auto& row : *infos) {
      auto info = std::dynamic_pointer_cast<VXRuleEventInfo>(row);
      if (!info)
        continue;
      auto event = info->event();
      auto key = infoKey(info->ruleName(),
                         event ? std::optional<std::string>(event->identifier()) : std::nullopt);
      // At most one record per rule and event: further ones (left by earlier versions, which
      // added one at every firing for an id never reported) would outlive every reset.
      if (!infos_.try_emplace(key, info).second) {
        // The first record of a key stays in the map, and later ones are deleted from the context.
        // For events it is the other way round: the last row replaces earlier ones in the map, and
        // no row is deleted.
        context_->deleteObject(info);
        ++duplicates;
      }
    }
  }
  if (duplicates > 0) {
    logWarning("Rule event store: " + std::to_string(duplicates) +
               " duplicate satisfaction records removed");
    // Called directly instead of saveContext(), so the clean-up is written even if the store is
    // first opened while saves are deferred.
    flush();
  }
}

// A failed open shows up as a null context, which is what the callers test.
std::shared_ptr<ManagedObjectContext> VXRuleEventStore::managedObjectContext() {
  open();
  return context_;
}

// The model is built before the file is touched, so it can be there even when
// managedObjectContext() gives null.
std::shared_ptr<const ManagedObjectModel> VXRuleEventStore::managedObjectModel() {
  open();
  return model_;
}

std::shared_ptr<VXRuleEvent> VXRuleEventStore::eventForIdentifier(const std::string& identifier) {
  // Asked for before the map is read, because opening is what fills the map; otherwise an event
  // from an earlier launch would look as if it had never occurred.
  auto context = managedObjectContext();
  if (!context)
    return nullptr;
  auto it = events_.find(identifier);
  return it == events_.end() ? nullptr : it->second;
}

// Creates the row on the first report and updates it on later ones. Nothing is saved here; the
// caller does that once the rules have run.
std::shared_ptr<VXRuleEvent> VXRuleEventStore::storeEventWithIdentifier(
    const std::string& identifier,
    const Value& object) {
  auto context = managedObjectContext();
  if (!context)
    return nullptr;
  auto event = eventForIdentifier(identifier);
  if (!event) {
    event = std::dynamic_pointer_cast<VXRuleEvent>(context->insertNewObject(kRuleEventEntity));
    if (!event)
      return nullptr;
    (void)event->setValue("createdAt", Value(Date(Clock::current().now())));
    (void)event->setValue("hitCount", Value(0));
    // Indexed at once, so a second report finds this row before anything is saved. Its count
    // starts at 0 and is raised below, so the first report leaves it at 1.
    events_[identifier] = event;
  }
  (void)event->setValue("identifier", Value(identifier));
  (void)event->setValue("updatedAt", Value(Date(Clock::current().now())));
  // Starts as null and is written in any case: a report without an object, or with one that cannot
  // be archived, clears the object of the report before it.
  Value archived;
  if (!object.isNull()) {
    auto data = KeyedArchiver::archivedDataWithRootObject(object);
    if (data)
      archived = Value(std::move(*data));
    else
      logWarning("Rule event object could not be archived: " + data.error().localizedDescription());
  }
  (void)event->setValue("object", archived);
  // Counted in 64 bits and kept in the 32-bit range, so a long-lived count never
  // overflows.
  std::int64_t next = static_cast<std::int64_t>(event->hitCount()) + 1;
  (void)event->setValue("hitCount",
                        Value(static_cast<std::int32_t>(std::min<std::int64_t>(next, INT32_MAX))));
  return event;
}

// Without an identifier this looks for the rule's record that has no event. Null means either that
// there is no such record or that the store is not available.
std::shared_ptr<VXRuleEventInfo> VXRuleEventStore::ruleEventInfoForRulename(
    const std::string& ruleName,
    const std::optional<std::string>& eventIdentifier) {
  auto context = managedObjectContext();
  if (!context)
    return nullptr;
  auto it = infos_.find(infoKey(ruleName, eventIdentifier));
  return it == infos_.end() ? nullptr : it->second;
}

std::shared_ptr<VXRuleEventInfo> VXRuleEventStore::createRuleEventInfoForRulename(
    const std::string& ruleName,
    const std::optional<std::string>& eventIdentifier) {
  // An existing record is returned as it is, so calling this twice adds one row only.
  if (auto found = ruleEventInfoForRulename(ruleName, eventIdentifier))
    return found;
  auto context = managedObjectContext();
  if (!context)
    return nullptr;
  // The rule's record for an id never reported carries no event, so the lookup above cannot
  // find it; it is the one such record of the rule (a rule firing on such an id again must not
  // add a row at every firing).
  if (eventIdentifier && !eventForIdentifier(*eventIdentifier)) {
    if (auto it = infos_.find(infoKey(ruleName, std::nullopt)); it != infos_.end())
      return it->second;
  }
  auto info =
      std::dynamic_pointer_cast<VXRuleEventInfo>(context->insertNewObject(kRuleEventInfoEntity));
  if (!info)
    return nullptr;
  (void)info->setValue("ruleName", Value(ruleName));
  // The key must tell what was really linked, not what was asked for, since loadIndex() rebuilds
  // it from the record's event at the next launch. Say rule r fires on an unreported id a: the
  // record is filed without an event. If a is reported later and r fires again, the lookup with a
  // finds nothing and a second, linked record is made.
  std::optional<std::string> linked;
  if (eventIdentifier) {
    if (auto event = eventForIdentifier(*eventIdentifier)) {
      (void)info->setObject("event", event);
      linked = eventIdentifier;
    }
  }
  // A record whose event was never reported has no event, so it is found as
  // such; it is not linked to a later row of that id.
  infos_[infoKey(ruleName, linked)] = info;
  return info;
}

std::vector<std::shared_ptr<VXRuleEventInfo>> VXRuleEventStore::ruleEventInfosForRuleName(
    const std::string& ruleName) {
  std::vector<std::shared_ptr<VXRuleEventInfo>> out;
  auto context = managedObjectContext();
  if (!context)
    return out;
  // With the NUL included, the prefix of "rate" does not match the records of "rate2".
  auto prefix = ruleName;
  prefix.push_back('\0');
  for (const auto& [key, info] : infos_)
    if (key.compare(0, prefix.size(), prefix) == 0)
      out.push_back(info);
  return out;
}

void VXRuleEventStore::resetEventInfosForRuleName(const std::string& ruleName) {
  std::weak_ptr<VXRuleEventStore> weak = sharedAs<VXRuleEventStore>();
  // Runs later on the main run loop, so a lookup straight after the call can still find the
  // records. If the store is destroyed first, nothing is reset.
  RunLoop::main().post([weak, ruleName] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto context = self->managedObjectContext()) {
      // The loop walks a separate vector, so erasing from the map inside it is harmless to the
      // iteration.
      for (auto& info : self->ruleEventInfosForRuleName(ruleName)) {
        // The event is read before the record is deleted, because the map key is built from it.
        auto event = info->event();
        self->infos_.erase(infoKey(
            ruleName, event ? std::optional<std::string>(event->identifier()) : std::nullopt));
        context->deleteObject(info);
      }
    }
    self->saveContext();
  });
}

void VXRuleEventStore::resetEvent(const std::string& identifier) {
  std::weak_ptr<VXRuleEventStore> weak = sharedAs<VXRuleEventStore>();
  RunLoop::main().post([weak, identifier] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto context = self->managedObjectContext()) {
      if (auto event = self->eventForIdentifier(identifier)) {
        // Its satisfaction records go with it.
        auto suffix = std::string("\0e", 2) + identifier;
        // The cascade removes the rows but not the map entries, which would otherwise go on
        // handing out deleted records. Matching the NUL and the letter e along with the id keeps
        // ids apart: resetting "open" drops the key ending in NUL, eopen but not the one ending in
        // NUL, eapp.open.
        std::erase_if(self->infos_, [&](const auto& entry) {
          const auto& key = entry.first;
          return key.size() >= suffix.size() &&
                 key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
        });
        self->events_.erase(identifier);
        context->deleteObject(event);
      }
    }
    self->saveContext();
  });
}

// Works at once, unlike the two resets above, and drops unsaved changes together with the context.
// The next access opens the store anew.
void VXRuleEventStore::resetDatabase() {
  if (coordinator_) {
    // Read while the store is still attached; the files are destroyed only after the coordinator
    // has let go of them.
    auto path = coordinator_->storePath();
    coordinator_->removePersistentStore();
    if (!path.empty())
      PersistentStoreCoordinator::destroyPersistentStoreAtPath(path);
  }
  events_.clear();
  infos_.clear();
  context_.reset();
  coordinator_.reset();
  model_.reset();
  // Gives a store that failed to open another chance.
  openFailed_ = false;
}

// Deferrals are counted, so with two open, one end still holds saves back, and an end without a
// beginning is ignored. Ending does not save by itself: the caller follows it with saveContext().
void VXRuleEventStore::endDeferringSaves() {
  if (deferSaves_ > 0)
    --deferSaves_;
}

void VXRuleEventStore::saveContext() {
  // A save skipped here is not queued; the changes stay in the context for the next save to write.
  if (deferSaves_ > 0)
    return;
  flush();
}

// Ignores the deferral, which is how a satisfaction reaches the disk in the middle of a report. It
// does not open the store: without a context there is nothing to write.
void VXRuleEventStore::flush() {
  if (!context_ || !context_->hasChanges())
    return;
  // A failed save is only logged, so callers cannot tell that the data did not reach the disk.
  if (auto st = context_->save(); !st)
    logWarning("Rule event store could not be saved: " + st.error().localizedDescription());
}
