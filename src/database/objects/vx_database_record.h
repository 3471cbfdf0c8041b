#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/database/objects/vx_session_managed_object.h"

class VXDatabaseRecord;

// The personal records a session set.
class VXDatabaseRecordsInfo : public VXSessionManagedObject<VXDatabaseRecordsInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseRecordsInfo";

  std::vector<std::shared_ptr<VXDatabaseRecord>> records() const;
  void addRecord(const std::shared_ptr<VXDatabaseRecord>& record);
  void removeRecord(const std::shared_ptr<VXDatabaseRecord>& record);
};

// One personal record: types 0..9 are the fastest km, mile, 3 mi, 5 km, 10 km, 20 km, half
// marathon, marathon, 50 km and 100 km.
class VXDatabaseRecord : public VXManagedObjectClass<VXDatabaseRecord> {
 public:
  static constexpr const char* kClassName = "VXDatabaseRecord";

  // "fastestKm" … "fastest100k"; empty for another type.
  static std::string nameForType(std::uint64_t type);

  // 0 also for a record without a type (a server name outside the table); see hasType().
  std::uint64_t type() const { return valueOnQueue("typeEnum").unsignedLongLongValue(); }
  bool hasType() const { return !valueOnQueue("typeEnum").isNull(); }
  // Stores the type and, for types 0..9, its name; another type keeps the name.
  void setType(std::uint64_t type);
  std::string name() const { return stringOnQueue("name"); }
  void setName(const std::string& v) { setStringOnQueue("name", v); }
  std::optional<double> duration() const { return numberOnQueue("duration"); }
  void setDuration(std::optional<double> v) { setNumberOnQueue("duration", v); }
  std::optional<platform::Date> timestamp() const { return dateOnQueue("timestamp"); }
  void setTimestamp(std::optional<platform::Date> d) { setDateOnQueue("timestamp", d); }
  std::shared_ptr<VXDatabaseRecordsInfo> recordsInfo() const {
    return relatedObjectOnQueue<VXDatabaseRecordsInfo>("recordsInfo");
  }
};
