#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/foundation/error.h"
#include "src/database/core/vx_database_object.h"
#include "src/database/core/vx_objects_from_range_helper.h"
#include "src/database/traces/vx_database_trace.h"
#include "src/database/traces/vx_f_trace_converter.h"
#include "src/database/traces/vx_trace_file_system.h"

// Where one series of an info record lives: its rows relation, the attributes
// of its file path, record count and decoded flag, its kind and its
// trace-cache suffix.
struct VXTraceSeriesAttributes {
  const char* rowsRelation;
  const char* pathAttribute;
  const char* countAttribute;
  const char* decodedAttribute;
  VXTraceKind kind;
  const char* cacheSuffix;
};

// The life of one series, shared by the location, elevation, speed and
// heart-rate infos: rows while recording, then one trace file and a holder.
// Used on the thread of the owner's context.
template <typename Row, typename Trace>
class VXTraceSeries {
 public:
  using Rows = std::vector<std::shared_ptr<Row>>;

  VXTraceSeries(VXDatabaseObject& owner, VXTraceSeriesAttributes attributes)
      : owner_(owner), attributes_(attributes) {}

  // The rows in arrival order; read from the store once, then extended by add(). A copy, so
  // clearing the rows never pulls it away from under a reader.
  Rows rows() { return loadedRows(); }
  // The rows from index first on (none when first is past the end), for readers that keep
  // what they already took.
  Rows rowsFrom(std::size_t first) {
    const Rows& all = loadedRows();
    if (first >= all.size())
      return {};
    return Rows(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  }

  // The rows as in-memory points with their accessors' values, read in one pass as the file is
  // written; nullopt when a row is not a stored row of the owner's context.
  std::optional<std::vector<typename Row::TracePoint>> storedPoints() {
    return storedPointsOf(loadedRows());
  }

  void add(const std::shared_ptr<Row>& row) {
    Rows& rows = loadedRows();
    // A copy of a stored row joins the relation as it is made; read after that, the rows have it
    // already, as their latest.
    if (!rows.empty() && row->coreDataObject() &&
        rows.back()->coreDataObject() == row->coreDataObject())
      rows.back() = row;
    else
      rows.push_back(row);
    auto object = owner_.coreDataObject();
    if (object && row->coreDataObject())
      owner_.performBlockAndWait(
          [&] { object->addObject(attributes_.rowsRelation, row->coreDataObject()); });
  }

  std::uint64_t rowsCount() const {
    std::uint64_t count = 0;
    if (auto object = owner_.coreDataObject())
      owner_.performBlockAndWait([&] { count = object->countForKey(attributes_.rowsRelation); });
    return count;
  }

  std::string filePath() const { return owner_.stringValue(attributes_.pathAttribute); }
  // Records in the file, an unsigned count.
  std::uint64_t traceCount() const {
    return static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, owner_.int64Value(attributes_.countAttribute)));
  }

  // Writes the bytes to the owner's file of this kind; only then are the path
  // and count stored (not saved). A holder over the old file forgets its bytes.
  platform::Status storeTraceData(const platform::Data& data,
                                  std::uint64_t count,
                                  const std::string& ownerObjectId) {
    auto path = VXTraceFileSystem::writeTraceData(
        data, VXTraceFileSystem::traceFilenameForSessionWithObjectId(
                  ownerObjectId, VXTraceSuffixForKind(attributes_.kind)));
    if (!path)
      return path.error();
    const auto stored = static_cast<std::int64_t>(
        std::min<std::uint64_t>(count, std::numeric_limits<std::int64_t>::max()));
    owner_.setValue(attributes_.pathAttribute, platform::Value(*path));
    owner_.setValue(attributes_.countAttribute, platform::Value(stored));
    forgetTrace(ownerObjectId);
    return {};
  }

  // Encodes the in-memory rows into the file; nothing to do without rows. A file that holds more
  // records than there are rows stays as it is: the rows are then what is left of a series
  // already moved, and writing them would lose the rest.
  platform::Status writeToDisk(const std::string& ownerObjectId) {
    const Rows& rows = loadedRows();
    if (rows.empty())
      return {};
    if (const std::uint64_t held = recordsInFile(); held > rows.size()) {
      return platform::Error(kVXTraceErrorDomain, VXTraceErrorFileHoldsMore,
                             std::string("The ") + VXTraceSuffixForKind(attributes_.kind) +
                                 " file is kept: it holds " + std::to_string(held) +
                                 " records, more than the " + std::to_string(rows.size()) +
                                 " rows");
    }
    return storeTraceData(encode(rows), rows.size(), ownerObjectId);
  }

  // At most maxCount rows from startIndex on, evenly thinned and ending with
  // the latest, as trace bytes; nullopt and 0 for an empty stretch.
  std::optional<platform::Data> rangeTrace(std::int64_t startIndex,
                                           std::uint64_t maxCount,
                                           std::uint64_t& outCount) {
    outCount = 0;
    std::vector<platform::coredata::ManagedObjectPtr> stored;
    if (auto object = owner_.coreDataObject())
      owner_.performBlockAndWait([&] { stored = object->objectsForKey(attributes_.rowsRelation); });
    auto thinned =
        VXObjectsFromRangeHelper::arrayOfObjectsInOrderedSet(stored, startIndex, maxCount);
    if (!thinned)
      return std::nullopt;
    Rows rows = Row::databaseObjectsFromCoreDataObjects(*thinned);
    outCount = rows.size();
    return encode(rows);
  }

  // The holder over the stored file; nullptr while no path is stored.
  std::shared_ptr<Trace> trace() {
    if (!trace_)
      trace_ = VXDatabaseTrace::withFilePath<Trace>(filePath(), holderCount());
    return trace_;
  }

  std::optional<platform::Data> traceData() const {
    const std::string path = filePath();
    if (path.empty())
      return std::nullopt;
    auto data = VXTraceFileSystem::readTraceDataFromFileAtPath(path);
    if (!data)
      return std::nullopt;
    return std::move(*data);
  }

  // Whether the rows may go: only when the file on disk holds every one of them; otherwise the
  // rows are the only copy, and the error says why.
  platform::Status checkRowsOnDisk() const {
    const std::uint64_t count = rowsCount();
    return count > 0 ? fileHoldsRows(count) : platform::Status();
  }

  // Deletes the rows from the owner's context without saving; the owner saves once for all
  // its series, so a crash keeps either every series' rows or none. Rows that keep(row)
  // accepts leave the series but stay stored.
  void deleteRows(
      const std::function<bool(const platform::coredata::ManagedObjectPtr&)>& keep = {}) {
    auto object = owner_.coreDataObject();
    auto context = owner_.managedObjectContext();
    if (object && context) {
      owner_.performBlockAndWait([&] {
        const auto stored = object->objectsForKey(attributes_.rowsRelation);
        // Deleted together, from the back: they leave the relation by its delete rule in one
        // pass, without being changed first.
        std::vector<platform::coredata::ManagedObjectPtr> deleted;
        deleted.reserve(stored.size());
        for (auto row = stored.rbegin(); row != stored.rend(); ++row) {
          if (keep && keep(*row))
            object->removeObject(attributes_.rowsRelation, *row);
          else
            deleted.push_back(*row);
        }
        context->deleteObjects(deleted);
        // Rows whose inverse does not take them out on delete.
        for (const auto& row : object->objectsForKey(attributes_.rowsRelation))
          object->removeObject(attributes_.rowsRelation, row);
      });
    }
    rows_.reset();
  }

  // Deletes the rows once the file holds them, then saves.
  platform::Status clearRows() {
    platform::Status onDisk = checkRowsOnDisk();
    if (!onDisk)
      return onDisk;
    deleteRows();
    return owner_.save();
  }

  // Removes the file (a failed removal is ignored) and clears path, count and
  // decoded flag.
  void deleteFile(const std::string& ownerObjectId) {
    const std::string path = filePath();
    if (path.empty())
      return;
    (void)VXTraceFileSystem::removeTraceFileAtPath(path);
    owner_.setValue(attributes_.pathAttribute, platform::Value());
    owner_.setValue(attributes_.countAttribute, platform::Value());
    owner_.setValue(attributes_.decodedAttribute, platform::Value());
    forgetTrace(ownerObjectId);
    trace_.reset();
  }

 private:
  Rows& loadedRows() {
    if (!rows_) {
      std::vector<platform::coredata::ManagedObjectPtr> stored;
      if (auto object = owner_.coreDataObject())
        owner_.performBlockAndWait(
            [&] { stored = object->objectsForKey(attributes_.rowsRelation); });
      rows_ = Row::databaseObjectsFromCoreDataObjects(stored);
    }
    return *rows_;
  }

  // Stored rows of the owner's context are read in one pass on its thread, each attribute looked
  // up once; any other row makes the whole run go through the accessors.
  std::optional<std::vector<typename Row::TracePoint>> storedPointsOf(const Rows& rows) {
    auto context = owner_.managedObjectContext();
    std::vector<const platform::coredata::ManagedObject*> stored;
    stored.reserve(rows.size());
    for (const auto& row : rows) {
      const auto* object = row ? row->coreDataObject().get() : nullptr;
      if (!context || !object || object->managedObjectContext() != context)
        return std::nullopt;
      stored.push_back(object);
    }
    std::vector<typename Row::TracePoint> points;
    owner_.performBlockAndWait([&] { points = Row::tracePoints(stored); });
    return points;
  }

  platform::Data encode(const Rows& rows) {
    auto points = storedPointsOf(rows);
    if (!points)
      return encodePoints(rows);
    std::vector<const typename Row::TracePoint*> pointers;
    pointers.reserve(points->size());
    for (const auto& point : *points)
      pointers.push_back(&point);
    return encodePoints(pointers);
  }

  template <typename Points>
  static platform::Data encodePoints(const Points& points) {
    if constexpr (std::is_base_of_v<VXSessionLocationProtocol, Row>)
      return VXFTraceConverter::dataForGPSTrace(points);
    else if constexpr (std::is_base_of_v<VXSessionElevationProtocol, Row>)
      return VXFTraceConverter::dataForElevationTrace(points);
    else if constexpr (std::is_base_of_v<VXSessionSpeedProtocol, Row>)
      return VXFTraceConverter::dataForSpeedTrace(points);
    else
      return VXFTraceConverter::dataForHeartRateTrace(points);
  }

  platform::Status fileHoldsRows(std::uint64_t count) const {
    auto notOnDisk = [&](const std::string& why) {
      return platform::Error(
          kVXTraceErrorDomain, VXTraceErrorNotOnDisk,
          std::string("The ") + VXTraceSuffixForKind(attributes_.kind) + " rows are kept: " + why);
    };
    if (filePath().empty())
      return notOnDisk("no trace file was written");
    if (traceCount() != count)
      return notOnDisk("the trace file holds another number of records");
    auto data = traceData();
    if (!data)
      return notOnDisk("the trace file cannot be read");
    auto records = VXFTraceConverter::recordCountOfTrace(*data, attributes_.kind);
    if (!records || static_cast<std::uint64_t>(*records) != count)
      return notOnDisk("the trace file does not hold every record");
    return {};
  }

  // Records of the stored file, as its bytes say; 0 without a file that can be read.
  std::uint64_t recordsInFile() const {
    auto data = traceData();
    auto records = data ? VXFTraceConverter::recordCountOfTrace(*data, attributes_.kind)
                        : platform::Result<std::int32_t>(0);
    return records && *records > 0 ? static_cast<std::uint64_t>(*records) : 0;
  }

  // Holders count their records in 32 bits.
  std::int32_t holderCount() const {
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(traceCount(), std::numeric_limits<std::int32_t>::max()));
  }

  void forgetTrace(const std::string& ownerObjectId) {
    if (trace_) {
      trace_->invalidate();  // while it still knows its file
      trace_->setFilePath(filePath());
      trace_->setTraceCount(holderCount());
    }
    sharedTraceCache().removeObject(ownerObjectId + attributes_.cacheSuffix);
  }

  VXDatabaseObject& owner_;
  VXTraceSeriesAttributes attributes_;
  std::optional<Rows> rows_;
  std::shared_ptr<Trace> trace_;
};
