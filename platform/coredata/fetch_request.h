#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/coredata/model.h"
#include "platform/coredata/predicate.h"

namespace platform::coredata {

// One sort key (a key path; to-one steps allowed) with its direction.
struct SortDescriptor {
  std::string key;
  bool ascending = true;
};

// Parses "a,b, c" into one descriptor per key, all in the given direction.
std::vector<SortDescriptor> sortDescriptorsFromKeys(const std::string& keys, bool ascending);

enum class FetchResultType { ManagedObject, ManagedObjectID, Dictionary, Count };

// An aggregate column of a dictionary fetch: function "sum:", "min:", "max:", "average:" or
// "count:" over a key path, returned under name.
struct ExpressionDescription {
  std::string name;
  std::string function;
  std::string keyPath;
  AttributeType resultType = AttributeType::Double;
};

struct FetchRequest {
  std::string entityName;
  std::optional<Predicate> predicate;
  std::vector<SortDescriptor> sortDescriptors;
  size_t fetchLimit = 0;  // 0: no limit
  size_t fetchOffset = 0;
  bool includesSubentities = true;
  FetchResultType resultType = FetchResultType::ManagedObject;
  // Dictionary results: plain attributes per object, or aggregates over all matches.
  std::vector<std::string> propertiesToFetch;
  std::vector<ExpressionDescription> expressionsToFetch;

  static FetchRequest withEntityName(std::string name) {
    FetchRequest r;
    r.entityName = std::move(name);
    return r;
  }
};

}  // namespace platform::coredata
