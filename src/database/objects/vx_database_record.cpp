/*
 * Links personal records to a session's records info and gives the record types their fixed names,
 * doing its relation and type access on the queue.
 */
#include "src/database/objects/vx_database_record.h"

std::vector<std::shared_ptr<VXDatabaseRecord>> VXDatabaseRecordsInfo::records() const {
  return relatedOnQueue<VXDatabaseRecord>("records");
}

void VXDatabaseRecordsInfo::addRecord(const std::shared_ptr<VXDatabaseRecord>& record) {
  if (record)
    onContextQueue([&] { (void)addObject("records", record); });
}

void VXDatabaseRecordsInfo::removeRecord(const std::shared_ptr<VXDatabaseRecord>& record) {
  if (record)
    onContextQueue([&] { (void)removeObject("records", record); });
}

std::string VXDatabaseRecord::nameForType(std::uint64_t type) {
  // The position is the type number: 5 gives "fastest20k", 9 "fastest100k". The limit of 10 here
  // and in setType() is the table's length and must change with it.
  static const char* kNames[] = {
      "fastestKm",  "fastestMi",           "fastest3Mi",      "fastest5k",  "fastest10k",
      "fastest20k", "fastestHalfMarathon", "fastestMarathon", "fastest50k", "fastest100k"};
  return type < 10 ? kNames[type] : std::string();
}

void VXDatabaseRecord::setType(std::uint64_t type) {
  setValueOnQueue("typeEnum", platform::Value(type));
  if (type < 10)
    setName(nameForType(type));
}
