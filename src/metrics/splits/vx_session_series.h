#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "src/database/traces/vx_trace_objects.h"
#include "src/database/traces/vx_trace_protocols.h"

class VXDatabaseSession;
class VXDatabaseLocation;
class VXDatabaseHeartRate;

// A session's series as the split and record code reads them: the decoded trace file when the
// session has one, else the stored rows. Points are read by index; nothing is copied.
template <typename TracePoint, typename Row, typename Protocol>
class VXSessionSeries {
 public:
  using Trace = std::shared_ptr<const std::vector<std::shared_ptr<TracePoint>>>;
  VXSessionSeries() = default;
  explicit VXSessionSeries(Trace trace) : trace_(std::move(trace)) {}
  explicit VXSessionSeries(std::vector<std::shared_ptr<Row>> rows) : rows_(std::move(rows)) {}

  std::size_t size() const { return trace_ ? trace_->size() : rows_.size(); }
  bool empty() const { return size() == 0; }
  // nullptr for an index out of range.
  const Protocol* at(std::size_t i) const {
    if (i >= size())
      return nullptr;
    return trace_ ? static_cast<const Protocol*>((*trace_)[i].get())
                  : static_cast<const Protocol*>(rows_[i].get());
  }
  std::shared_ptr<Protocol> pointer(std::size_t i) const {
    if (i >= size())
      return nullptr;
    if (trace_)
      return (*trace_)[i];
    return rows_[i];
  }

 private:
  Trace trace_;
  std::vector<std::shared_ptr<Row>> rows_;
};

using VXLocationSeries =
    VXSessionSeries<VXTraceLocation, VXDatabaseLocation, VXSessionLocationProtocol>;
using VXHeartRateSeries =
    VXSessionSeries<VXTraceHeartRate, VXDatabaseHeartRate, VXSessionHeartRateProtocol>;

// Empty for a null session or one without the info.
VXLocationSeries VXLocationSeriesOfSession(const std::shared_ptr<VXDatabaseSession>& session);
VXHeartRateSeries VXHeartRateSeriesOfSession(const std::shared_ptr<VXDatabaseSession>& session);

// An unsaved copy of every location field; interpolated split points are such copies.
std::shared_ptr<VXTraceLocation> VXTransientLocationCopy(const VXSessionLocationProtocol& location);
