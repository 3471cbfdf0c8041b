/*
 * Answers fetch requests by combining rows read from the root store with changes not yet saved in
 * this context and its ancestors. Most entry points go through fetchObjects, which gathers pending
 * IDs with collectPending, has the store plan and run the query, swaps stored matches for
 * in-memory ones where an object is changed or deleted, then sorts and cuts the window. The
 * ID-and-values fetch can answer straight from store columns, but only when no relevant change is
 * pending and SQL can do the whole job. Counts, IDs and dictionaries are derived from the fetched
 * objects.
 */
#include "platform/coredata/managed_object_context.h"

#include <algorithm>
#include <cmath>

#include "platform/coredata/detail/field.h"
#include "platform/coredata/detail/sqlite_store.h"

namespace platform::coredata {

// Ancestors report first, each on its own queue, so the nearer context has the last word on
// deletions: an object changed in the parent but deleted here leaves `dirty` and enters `deleted`.
// An ID may still end up in both sets when a deletion above meets a change here; fetchObjects lets
// the deletion win.
Status ManagedObjectContext::collectPending(
    const FetchRequest& request,
    std::unordered_set<ManagedObjectID, ManagedObjectIDHash>& dirty,
    std::unordered_set<ManagedObjectID, ManagedObjectIDHash>& deleted) {
  if (parent_) {
    Status st;
    parent_->runSync([&] { st = parent_->collectPending(request, dirty, deleted); });
    if (!st)
      return st;
  }
  forEachDeletedID([&](const ManagedObjectID& id) {
    deleted.insert(id);
    dirty.erase(id);
  });
  for (const auto& o : changed_) {
    // Being listed in changed_ is not enough; an entry without actual changes would needlessly
    // turn on the overlay path.
    if (!o->hasChanges())
      continue;
    if (o->isDeleted()) {
      deleted.insert(o->id_);
      dirty.erase(o->id_);
    } else {
      dirty.insert(o->id_);
    }
  }
  return {};
}

// Returns live objects registered in this context. `applyWindow` says whether fetchLimit and
// fetchOffset are honoured; the window is cut in SQL when possible and otherwise at the very end,
// after filtering and sorting.
Result<std::vector<ManagedObjectPtr>> ManagedObjectContext::fetchObjects(const FetchRequest& req,
                                                                         bool applyWindow) {
  checkQueue("ManagedObjectContext fetch");
  auto coordinator = persistentStoreCoordinator();
  auto store = rootStore();
  if (!coordinator || !store) {
    return coreDataError(kPersistentStoreOperationError,
                         "The context has no persistent store to fetch from");
  }
  const EntityDescription* entity = coordinator->managedObjectModel().entityNamed(req.entityName);
  if (!entity)
    return coreDataError(kValidationValueError, "Unknown entity '" + req.entityName + "'");
  refreshNames();
  std::unordered_set<ManagedObjectID, ManagedObjectIDHash> dirty, deleted;
  if (auto st = collectPending(req, dirty, deleted); !st)
    return st.error();
  auto matchesEntity = [&](const EntityDescription& e) {
    return req.includesSubentities ? e.isKindOfEntity(*entity) : &e == entity;
  };
  // Pending changes to unrelated entities are dropped so they don't force the overlay. Relatives
  // under the same root entity stay for now, and the entity test in the second loop below removes
  // those that don't match the request.
  for (auto it = dirty.begin(); it != dirty.end();) {
    it = matchesEntity(*it->entity()) || &it->entity()->rootEntity() == &entity->rootEntity()
             ? std::next(it)
             : dirty.erase(it);
  }
  auto plan = store->plan(*entity, req.predicate, req.sortDescriptors,
                          storedAs_.empty() ? nullptr : &storedAs_);
  if (!plan)
    return plan.error();
  bool overlay = !dirty.empty() || !deleted.empty();
  // SQL may cut the window only if its rows are already the final answer in the final order. With
  // a limit of 10 and one of the first ten rows deleted here, a cut in SQL would return nine
  // objects although an eleventh row matches.
  bool sqlWindow = applyWindow && !overlay && !plan->residual && plan->sortedInSql;
  auto rows = store->fetch(*entity, req.includesSubentities, *plan, sqlWindow ? req.fetchLimit : 0,
                           sqlWindow ? req.fetchOffset : 0);
  if (!rows)
    return rows.error();
  std::vector<ManagedObjectPtr> out;
  out.reserve(rows->size());
  for (auto& row : *rows) {
    // The ID is translated first because the set lookups and the registry lookup below compare
    // against IDs as this context names them.
    row.id = nameHere(row.id);
    nameAsHere(row);
    // The stored row is stale for a changed object: it may match where the object no longer does.
    // Changed objects are judged by their current values in the next loop, so keeping the row
    // would also risk duplicates.
    if (overlay && (dirty.count(row.id) || deleted.count(row.id)))
      continue;
    auto o = liveObject(row.id);
    if (!o)
      o = registerObject(row.id);
    // A loaded object keeps the values it has and the row is ignored; awakeFromFetch runs only for
    // objects filled here.
    if (!(o->flags_ & ManagedObject::kLoaded)) {
      adoptRow(*o, std::move(row));
      o->awakeFromFetch();
    }
    // The residual is the part of the predicate the plan left out of SQL. It is evaluated on the
    // object, hence after the row has been adopted.
    if (plan->residual && !plan->residual->evaluate(Value(o)))
      continue;
    out.push_back(std::move(o));
  }
  for (const auto& id : dirty) {
    if (deleted.count(id))
      continue;
    auto o = objectWithID(id);
    if (!fulfillFault(*o) || o->isDeleted() || !matchesEntity(o->entity()))
      continue;
    // SQL never vouched for these objects, so the whole predicate is evaluated, not just the
    // residual.
    if (req.predicate && !req.predicate->evaluate(Value(o)))
      continue;
    out.push_back(std::move(o));
  }
  // Deletions only remove rows and leave SQL's order intact, but changed objects were appended at
  // the end, so any of them calls for a new sort.
  if (!req.sortDescriptors.empty() && (!plan->sortedInSql || !dirty.empty())) {
    // Key paths are read once per object, and indices are sorted instead of objects, so the
    // comparator never has to walk a key path.
    std::vector<std::vector<Value>> keys(out.size());
    std::vector<size_t> index(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
      index[i] = i;
      for (const auto& s : req.sortDescriptors)
        keys[i].push_back(out[i]->valueForKeyPath(s.key));
    }
    std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) {
      for (size_t k = 0; k < req.sortDescriptors.size(); ++k) {
        auto c = compareValues(keys[a][k], keys[b][k]);
        // Values that can't be compared count as equal under this descriptor, and the next one
        // decides.
        if (c && *c != 0)
          return req.sortDescriptors[k].ascending ? *c < 0 : *c > 0;
      }
      // Ties get a fixed order: stored objects come before temporary ones, then the lower number
      // wins. A stored object with key 7 precedes a temporary one numbered 1.
      const auto& ia = out[a]->objectID();
      const auto& ib = out[b]->objectID();
      if (ia.isTemporaryID() != ib.isTemporaryID())
        return !ia.isTemporaryID();
      return ia.isTemporaryID() ? ia.temporaryNumber() < ib.temporaryNumber()
                                : ia.primaryKey() < ib.primaryKey();
    });
    std::vector<ManagedObjectPtr> sorted;
    sorted.reserve(out.size());
    for (size_t i : index)
      sorted.push_back(out[i]);
    out = std::move(sorted);
  }
  if (applyWindow && !sqlWindow) {
    // An offset past the end gives an empty result, and a limit of 0 means no limit. With 25
    // objects, offset 20 and limit 10, start is 20 and end is 25, leaving five.
    size_t start = std::min(req.fetchOffset, out.size());
    size_t end = req.fetchLimit ? std::min(out.size(), start + req.fetchLimit) : out.size();
    out = std::vector<ManagedObjectPtr>(out.begin() + static_cast<long>(start),
                                        out.begin() + static_cast<long>(end));
  }
  return out;
}

Result<std::vector<ManagedObjectPtr>> ManagedObjectContext::executeFetchRequest(
    const FetchRequest& request) {
  return fetchObjects(request, true);
}

Result<std::vector<ManagedObjectID>> ManagedObjectContext::fetchObjectIDs(
    const FetchRequest& request) {
  auto objects = fetchObjects(request, true);
  if (!objects)
    return objects.error();
  std::vector<ManagedObjectID> ids;
  for (const auto& o : *objects)
    ids.push_back(o->objectID());
  return ids;
}

// Values come back in the order of propertiesToFetch, nulls included. Each name must be an
// attribute of the entity itself; a key path or relationship is refused with an error.
Result<std::vector<ManagedObjectContext::IDAndValues>> ManagedObjectContext::fetchIDsAndValues(
    const FetchRequest& req) {
  checkQueue("ManagedObjectContext fetch");
  auto coordinator = persistentStoreCoordinator();
  auto store = rootStore();
  if (!coordinator || !store) {
    return coreDataError(kPersistentStoreOperationError,
                         "The context has no persistent store to fetch from");
  }
  const EntityDescription* entity = coordinator->managedObjectModel().entityNamed(req.entityName);
  if (!entity)
    return coreDataError(kValidationValueError, "Unknown entity '" + req.entityName + "'");
  std::vector<const AttributeDescription*> attributes;
  for (const auto& key : req.propertiesToFetch) {
    const AttributeDescription* a = entity->attributeNamed(key);
    if (!a)
      return coreDataError(kValidationValueError,
                           "'" + key + "' is no attribute of '" + req.entityName + "'");
    attributes.push_back(a);
  }
  refreshNames();
  std::unordered_set<ManagedObjectID, ManagedObjectIDHash> dirty, deleted;
  if (auto st = collectPending(req, dirty, deleted); !st)
    return st.error();
  // A deletion of any entity counts as pending, while a change counts only within the same entity
  // hierarchy.
  const bool pending = !deleted.empty() || std::any_of(dirty.begin(), dirty.end(), [&](auto& id) {
    return &id.entity()->rootEntity() == &entity->rootEntity();
  });
  if (!pending) {
    auto plan = store->plan(*entity, req.predicate, req.sortDescriptors,
                            storedAs_.empty() ? nullptr : &storedAs_);
    if (!plan)
      return plan.error();
    // Here the window can go to SQL unconditionally, since nothing is left to filter or sort
    // afterwards.
    if (!plan->residual && (req.sortDescriptors.empty() || plan->sortedInSql)) {
      auto rows = store->fetchColumns(*entity, req.includesSubentities, *plan, attributes,
                                      req.fetchLimit, req.fetchOffset);
      if (!rows)
        return rows.error();
      std::vector<IDAndValues> out;
      out.reserve(rows->size());
      for (auto& row : *rows) {
        IDAndValues item{nameHere(row.id), {}};
        item.values.reserve(attributes.size());
        // row.fields is read in parallel with `attributes`, so both must keep the same order.
        for (size_t k = 0; k < attributes.size(); ++k)
          item.values.push_back(detail::valueFromField(*attributes[k], row.fields[k]));
        out.push_back(std::move(item));
      }
      return out;
    }
  }
  // Changes waiting to be saved, or a predicate SQL cannot answer: the objects know.
  auto objects = fetchObjects(req, true);
  if (!objects)
    return objects.error();
  std::vector<IDAndValues> out;
  out.reserve(objects->size());
  for (const auto& o : *objects) {
    IDAndValues item{o->objectID(), {}};
    for (const auto& key : req.propertiesToFetch)
      item.values.push_back(o->valueForKey(key));
    out.push_back(std::move(item));
  }
  return out;
}

// Counts after the window is applied: 25 matches with a limit of 10 give 10. The objects are
// fetched to be counted.
Result<size_t> ManagedObjectContext::countForFetchRequest(const FetchRequest& request) {
  auto objects = fetchObjects(request, true);
  if (!objects)
    return objects.error();
  return objects->size();
}

// Without expressions, gives one dictionary per object, leaving out null values. With expressions,
// gives exactly one dictionary holding an aggregate under each expression's name.
Result<std::vector<Value>> ManagedObjectContext::fetchDictionaries(const FetchRequest& request) {
  FetchRequest all = request;
  if (!request.expressionsToFetch.empty()) {
    // Aggregates cover every match, so a window must not cut their input, and sorting would be
    // wasted work.
    all.sortDescriptors.clear();
    all.fetchLimit = all.fetchOffset = 0;
  }
  auto objects = fetchObjects(all, true);
  if (!objects)
    return objects.error();
  std::vector<Value> out;
  if (request.expressionsToFetch.empty()) {
    for (const auto& o : *objects) {
      Value row = Value::dictionary({});
      if (request.propertiesToFetch.empty()) {
        for (const auto& a : o->entity().attributes()) {
          Value v = o->valueForKey(a.name);
          if (!v.isNull())
            row.set(a.name, v);
        }
      } else {
        for (const auto& k : request.propertiesToFetch) {
          Value v = o->valueForKeyPath(k);
          if (!v.isNull())
            row.set(k, v);
        }
      }
      out.push_back(std::move(row));
    }
    return out;
  }
  Value row = Value::dictionary({});
  for (const auto& ex : request.expressionsToFetch) {
    std::string fn = ex.function;
    // Accepts "sum:" as well as "sum"; a single trailing colon is removed.
    if (!fn.empty() && fn.back() == ':')
      fn.pop_back();
    double sum = 0;
    size_t n = 0;
    Value best;
    for (const auto& o : *objects) {
      Value v = o->valueForKeyPath(ex.keyPath);
      // Nulls take no part, not even in the divisor: 4, null and 8 give a sum of 12, a count of 2
      // and an average of 6.
      if (v.isNull())
        continue;
      ++n;
      sum += v.doubleValue();
      if (best.isNull()) {
        best = v;
      } else if (auto c = compareValues(v, best)) {
        if ((fn == "max" && *c > 0) || (fn == "min" && *c < 0))
          best = v;
      }
    }
    Value result;
    // With no non-null values, sum and count are 0 while average, max and min are null. An unknown
    // function fails the whole request, even when nothing matched.
    if (fn == "sum")
      result = Value(sum);
    else if (fn == "average")
      result = n ? Value(sum / static_cast<double>(n)) : Value();
    else if (fn == "count")
      result = Value(static_cast<long long>(n));
    else if (fn == "max" || fn == "min")
      result = best;
    else
      return coreDataError(kValidationValueError,
                           "Unknown aggregate function '" + ex.function + "'");
    // Only numbers are converted, so the max of a text attribute passes through unchanged. Integer
    // types round halves away from zero: an average of 2.5 becomes 3.
    if (!result.isNull() && result.isNumber()) {
      switch (ex.resultType) {
        case AttributeType::Float:
          // Passing through float reduces the value to single precision, although it is stored as
          // a double.
          result = Value(static_cast<double>(result.floatValue()));
          break;
        case AttributeType::Double:
          result = Value(result.doubleValue());
          break;
        case AttributeType::Int16:
        case AttributeType::Int32:
        case AttributeType::Int64:
        case AttributeType::Integer:
          result = Value(static_cast<long long>(std::llround(result.doubleValue())));
          break;
        default:
          break;
      }
    }
    row.set(ex.name, result);
  }
  out.push_back(std::move(row));
  return out;
}

}  // namespace platform::coredata
