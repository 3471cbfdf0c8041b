/*
 * Converts the series of a stored session into network trace objects and writes a downloaded
 * session back into the stored infos. Outgoing full traces take the bytes of the trace file and
 * have it written first if needed, while live-tracking messages ask the info for a range of rows;
 * summary values are added beside the bytes. Incoming traces pass a count check before they are
 * stored, and a failed store is logged without stopping the rest of the update.
 */
#include "src/session/vx_trace_info_conversion.h"

#include <cmath>
#include <limits>

#include "src/database/traces/vx_f_trace_converter.h"
#include "src/session/vx_session_log.h"
#include "src/session/zones/vx_session_statistic.h"

namespace {

constexpr std::int32_t kTraceVersion = 1;

// A count beyond the signed 32-bit range is capped, so 3000000000 goes out as 2147483647 instead
// of turning negative.
std::int32_t clampedCount(std::uint64_t count) {
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

std::int64_t clampedIndex(std::uint64_t index) {
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(index, std::numeric_limits<std::int64_t>::max()));
}

// The file's bytes and record count; the rows are written to the file first when it yields none.
template <typename Trace, typename Write>
void fillFromTrace(VXNetworkTraceData& out,
                   const std::function<std::shared_ptr<Trace>()>& trace,
                   Write write) {
  out.traceVersion = kTraceVersion;
  auto current = trace();
  auto data = current ? current->traceData() : std::nullopt;
  // The getter is called again after the write because the first result may be null or hold no
  // bytes. A failed write is only logged, and the second lookup then decides what is sent.
  if (!data || data->empty()) {
    if (auto status = write(); !status)
      VXSessionLogError("a trace was not written: " + status.error().localizedDescription());
    current = trace();
    data = current ? current->traceData() : std::nullopt;
  }
  if (current)
    out.traceCount = clampedCount(current->traceCount());
  if (data && !data->empty())
    out.traceData = std::move(*data);
}

void fillFromRange(VXNetworkTraceData& out,
                   std::optional<platform::Data> data,
                   std::uint64_t count) {
  out.traceVersion = kTraceVersion;
  out.traceCount = clampedCount(count);
  if (data && !data->empty())
    out.traceData = std::move(*data);
}

// The server's bytes when they hold the records its count names.
std::optional<platform::Data> checkedServerTrace(const VXNetworkTraceData& trace,
                                                 VXTraceKind kind) {
  if (!trace.traceData || trace.traceData->empty())
    return std::nullopt;
  auto count = VXFTraceConverter::recordCountOfTrace(*trace.traceData, kind);
  // A missing count is compared as -1, which no count of records matches. Bytes returned from here
  // therefore imply that traceCount is set, and the callers rely on that when they dereference it.
  if (!count || *count != trace.traceCount.value_or(-1)) {
    VXSessionLogError("a server trace was dropped: its count does not match its bytes");
    return std::nullopt;
  }
  return trace.traceData;
}

float finiteOrZero(std::optional<float> v) {
  return v && std::isfinite(*v) ? *v : 0.0f;
}

std::int32_t intOrZero(std::optional<float> v) {
  // Casting NaN or infinity to an integer is undefined in C++, so they are turned into 0
  // beforehand. A fraction is cut off, so 142.7 becomes 142.
  if (!v || !std::isfinite(*v) || *v < std::numeric_limits<std::int32_t>::min() ||
      *v > std::numeric_limits<std::int32_t>::max())
    return 0;
  return static_cast<std::int32_t>(*v);
}

VXNetworkZoneData zone(std::optional<std::int32_t> min,
                       std::optional<std::int32_t> max,
                       const VXZoneStatistic& statistic) {
  VXNetworkZoneData z;
  // No average is worked out per zone, so the field is cleared. Borders that are not given stay
  // empty instead of becoming 0, which would read as a real border.
  z.average.reset();
  z.min = min ? std::optional<float>(static_cast<float>(*min)) : std::nullopt;
  z.max = max ? std::optional<float>(static_cast<float>(*max)) : std::nullopt;
  z.duration = static_cast<float>(statistic.durationInZone);
  z.distance = statistic.distanceInZone;
  return z;
}

void fillSpeedSummary(VXNetworkSpeedTraceData& out, VXDatabaseSpeedInfo& info) {
  // The factor turns m/s into km/h, so a stored 10 goes out as 36;
  // updateSpeedInfoFromNetworkSession divides the maximum by the same factor.
  out.max = static_cast<float>(static_cast<double>(info.maxSpeed()) * 3.6);
  out.avg = static_cast<float>(static_cast<double>(info.avgSpeed()) * 3.6);
  if (auto sensor = info.sensorHardwareInfo())
    out.speedSensorHardwareInfo = networkHardwareInfo(*sensor);
}

}  // namespace

VXNetworkLocationTraceData networkLocationTraceData(VXDatabaseLocationInfo& info) {
  VXNetworkLocationTraceData out;
  if (auto start = info.startLocation()) {
    out.latitude = start->latitude();
    out.longitude = start->longitude();
  }
  fillFromTrace<VXDatabaseLocationTrace>(
      out, [&] { return info.locationTrace(); }, [&] { return info.writeLocationTraceToDisk(); });
  return out;
}

VXNetworkLocationTraceData networkLocationLiveTrackingTraceDataInRange(
    VXDatabaseLocationInfo& info,
    const VXSessionTraceRange& range) {
  VXNetworkLocationTraceData out;
  if (auto start = info.startLocation()) {
    out.latitude = start->latitude();
    out.longitude = start->longitude();
  }
  std::uint64_t count = 0;
  // The call writes its result into count, so it has to finish before count is passed on by value.
  // Nesting it in the fillFromRange arguments would leave their order of evaluation open.
  auto data =
      info.locationTraceOfLocationsInRange(clampedIndex(range.location), range.length, count);
  fillFromRange(out, std::move(data), count);
  return out;
}

VXNetworkElevationTraceData networkElevationTraceData(VXDatabaseLocationInfo& info) {
  VXNetworkElevationTraceData out;
  out.isRefined = false;
  fillFromTrace<VXDatabaseElevationTrace>(
      out, [&] { return info.elevationTrace(); }, [&] { return info.writeElevationTraceToDisk(); });
  return out;
}

VXNetworkElevationTraceData networkElevationLiveTrackingTraceDataInRange(
    VXDatabaseLocationInfo& info,
    const VXSessionTraceRange& range) {
  VXNetworkElevationTraceData out;
  std::uint64_t count = 0;
  auto data =
      info.elevationTraceOfElevationsInRange(clampedIndex(range.location), range.length, count);
  fillFromRange(out, std::move(data), count);
  return out;
}

VXNetworkSpeedTraceData networkSpeedTraceData(VXDatabaseSpeedInfo& info) {
  VXNetworkSpeedTraceData out;
  fillFromTrace<VXDatabaseSpeedTrace>(
      out, [&] { return info.speedTrace(); }, [&] { return info.writeSpeedTraceToDisk(); });
  fillSpeedSummary(out, info);
  return out;
}

VXNetworkSpeedTraceData networkSpeedLiveTrackingTraceDataInRange(VXDatabaseSpeedInfo& info,
                                                                 const VXSessionTraceRange& range) {
  VXNetworkSpeedTraceData out;
  std::uint64_t count = 0;
  auto data = info.speedTraceOfLocationsInRange(clampedIndex(range.location), range.length, count);
  fillFromRange(out, std::move(data), count);
  // The maximum and average come from the info as a whole and do not depend on the range.
  fillSpeedSummary(out, info);
  return out;
}

std::optional<VXNetworkHeartRateTraceData> networkHeartRateTraceData(
    VXDatabaseHeartRateInfo& info) {
  auto trace = info.heartRateTrace();
  if (!trace && info.avgHeartRate() <= 0 && info.maxHeartRate() < 1)
    return std::nullopt;
  VXNetworkHeartRateTraceData out;
  out.avg = info.avgHeartRate();
  out.max = static_cast<float>(info.maxHeartRate());
  // With a summary but no trace, only average and maximum go out; zones, bytes and sensor are left
  // out.
  if (!trace)
    return out;
  if (auto session = info.weakSession()) {
    VXSessionStatistic statistic(session);
    const auto zones = statistic.statisticForHeartrate();
    // The statistic gives one entry per border, which makes five zones and a last entry for the
    // time outside them. It is empty when the session has no heart-rate info, and the zones are
    // then not filled.
    if (zones.size() == 6) {
      // Neighbouring zones share a border, as the maximum of one is the minimum of the next.
      // updateHeartRateInfoFromNetworkSession relies on this when it reads the six borders back.
      out.heartRateZone1 = zone(info.heartRateZoneBegin(), info.heartRateZone12(), zones[0]);
      out.heartRateZone2 = zone(info.heartRateZone12(), info.heartRateZone23(), zones[1]);
      out.heartRateZone3 = zone(info.heartRateZone23(), info.heartRateZone34(), zones[2]);
      out.heartRateZone4 = zone(info.heartRateZone34(), info.heartRateZone45(), zones[3]);
      out.heartRateZone5 = zone(info.heartRateZone45(), info.heartRateZoneEnd(), zones[4]);
      out.heartRateZoneNone = zone(std::nullopt, std::nullopt, zones[5]);
    }
  }
  fillFromTrace<VXDatabaseHeartRateTrace>(
      out, [&] { return info.heartRateTrace(); }, [&] { return info.writeHeartRateTraceToDisk(); });
  if (auto sensor = info.sensorHardwareInfo())
    out.heartRateSensorHardwareInfo = networkHardwareInfo(*sensor);
  return out;
}

VXNetworkHeartRateTraceData networkHeartRateLiveTrackingTraceDataInRange(
    VXDatabaseHeartRateInfo& info,
    const VXSessionTraceRange& range) {
  VXNetworkHeartRateTraceData out;
  std::uint64_t count = 0;
  auto data =
      info.heartRateTraceDataOfHeartRatesInRange(clampedIndex(range.location), range.length, count);
  fillFromRange(out, std::move(data), count);
  out.avg = info.avgHeartRate();
  out.max = static_cast<float>(info.maxHeartRate());
  return out;
}

VXNetworkSensorHardwareInfo networkHardwareInfo(const VXDatabaseSensorHardwareInfo& info) {
  // The values are matched to the fields by position, so this order must follow the declaration of
  // VXNetworkSensorHardwareInfo.
  return {info.vendor(), info.connectionType(), info.name(), info.firmwareVersion()};
}

std::shared_ptr<VXDatabaseSensorHardwareInfo> databaseHardwareInfoFromNetworkObject(
    const VXNetworkSensorHardwareInfo& info) {
  auto stored = VXDatabaseSensorHardwareInfo::createObject();
  if (!stored)
    return nullptr;
  stored->setVendor(info.vendor);
  stored->setConnectionType(info.connectionType);
  stored->setName(info.name);
  stored->setFirmwareVersion(info.firmwareVersion);
  return stored;
}

void updateHeartRateInfoFromNetworkSession(VXDatabaseSession& session,
                                           const VXNetworkSession& network) {
  auto info = session.heartRateInfo();
  if (!info)
    return;
  // A default-built object takes the place of absent heart-rate data, so the setters below still
  // run and replace the older summary and borders.
  const VXNetworkHeartRateTraceData empty;
  const auto& trace = network.heartRateTraceData ? *network.heartRateTraceData : empty;
  info->setHeartRateTraceAvailableOnServer(trace.traceAvailable.value_or(false));
  if (auto data = checkedServerTrace(trace, VXTraceKind::HeartRate)) {
    // checkedServerTrace has already matched the count to the bytes, so the count is set here. An
    // error is logged, and the zone borders and summary are still written.
    if (auto status =
            info->addHeartRateTraceData(*data, static_cast<std::uint64_t>(*trace.traceCount));
        !status)
      VXSessionLogError("the heart-rate trace was not stored: " +
                        status.error().localizedDescription());
  }
  if (trace.heartRateSensorHardwareInfo)
    info->setSensorHardwareInfo(
        databaseHardwareInfoFromNetworkObject(*trace.heartRateSensorHardwareInfo));
  auto border = [](const std::optional<VXNetworkZoneData>& z, bool upper) {
    if (!z)
      return 0;
    return intOrZero(upper ? z->max : z->min);
  };
  // Five lower limits and the upper limit of zone 5 give the six borders; the upper limits of
  // zones 1 to 4 would only repeat them. With zones 100-120 and 120-140 at the start, the first
  // two borders are 100 and 120.
  info->setHeartRateZoneBegin(border(trace.heartRateZone1, false));
  info->setHeartRateZone12(border(trace.heartRateZone2, false));
  info->setHeartRateZone23(border(trace.heartRateZone3, false));
  info->setHeartRateZone34(border(trace.heartRateZone4, false));
  info->setHeartRateZone45(border(trace.heartRateZone5, false));
  info->setHeartRateZoneEnd(border(trace.heartRateZone5, true));
  info->setAvgHeartRate(finiteOrZero(trace.avg));
  info->setMaxHeartRate(intOrZero(trace.max));
}

void updateLocationInfoFromNetworkSession(VXDatabaseSession& session,
                                          const VXNetworkSession& network) {
  auto info = session.locationInfo();
  if (!info)
    return;
  const VXNetworkLocationTraceData noLocations;
  const VXNetworkElevationTraceData noElevations;
  const auto& locations = network.locationTraceData ? *network.locationTraceData : noLocations;
  const auto& elevations = network.elevationTraceData ? *network.elevationTraceData : noElevations;
  // Both coordinates must be present and finite, since one alone does not make a position.
  // Otherwise the start location stored earlier stays.
  if (locations.latitude && locations.longitude && std::isfinite(*locations.latitude) &&
      std::isfinite(*locations.longitude)) {
    if (auto start = VXDatabaseLocation::createObject()) {
      start->setLatitude(*locations.latitude);
      start->setLongitude(*locations.longitude);
      info->setStartLocation(start);
    }
  }
  if (network.encodedTrace && !network.encodedTrace->empty())
    info->setLocationEncodedTrace(*network.encodedTrace);
  info->setLocationTraceAvailableOnServer(locations.traceAvailable.value_or(false));
  if (auto data = checkedServerTrace(locations, VXTraceKind::Location)) {
    if (auto status =
            info->addLocationTraceData(*data, static_cast<std::uint64_t>(*locations.traceCount));
        !status)
      VXSessionLogError("the location trace was not stored: " +
                        status.error().localizedDescription());
  }
  info->setElevationTraceAvailableOnServer(elevations.traceAvailable.value_or(false));
  // Elevations are checked and stored apart from locations, so a dropped location trace does not
  // hold them back.
  if (auto data = checkedServerTrace(elevations, VXTraceKind::Elevation)) {
    if (auto status =
            info->addElevationTraceData(*data, static_cast<std::uint64_t>(*elevations.traceCount));
        !status)
      VXSessionLogError("the elevation trace was not stored: " +
                        status.error().localizedDescription());
  }
  // Gain and loss are fields of the session and not of its trace, so they are written even when no
  // elevation trace came.
  info->setElevationGain(static_cast<float>(network.upwardInMeter));
  info->setElevationLoss(static_cast<float>(network.downwardInMeter));
}

void updateSpeedInfoFromNetworkSession(VXDatabaseSession& session,
                                       const VXNetworkSession& network) {
  auto info = session.speedInfo();
  if (!info)
    return;
  const VXNetworkSpeedTraceData empty;
  const auto& trace = network.speedTraceData ? *network.speedTraceData : empty;
  info->setSpeedTraceAvailableOnServer(trace.traceAvailable.value_or(false));
  // The server value is in km/h and the stored one in m/s, so 36 becomes 10. A missing or
  // non-finite maximum is stored as 0.
  info->setMaxSpeed(trace.max ? finiteOrZero(*trace.max / 3.6f) : 0.0f);
  if (auto data = checkedServerTrace(trace, VXTraceKind::Speed)) {
    if (auto status = info->addSpeedTraceData(*data, static_cast<std::uint64_t>(*trace.traceCount));
        !status)
      VXSessionLogError("the speed trace was not stored: " + status.error().localizedDescription());
  }
  if (trace.speedSensorHardwareInfo)
    info->setSensorHardwareInfo(
        databaseHardwareInfoFromNetworkObject(*trace.speedSensorHardwareInfo));
}
