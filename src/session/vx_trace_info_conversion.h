#pragma once

#include <optional>

#include "src/database/objects/vx_database_sensor_hardware_info.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/network/objects/session.h"
#include "src/network/objects/trace_data.h"
#include "src/session/vx_session_transformation.h"

// The series of a stored session as server trace objects and back. Traces from the server are
// stored only when their bytes hold the records their count names; otherwise the info keeps
// what it had.

// The full location trace with the start location.
VXNetworkLocationTraceData networkLocationTraceData(VXDatabaseLocationInfo& info);
// The stored rows of a live-tracking message, thinned to the range's length.
VXNetworkLocationTraceData networkLocationLiveTrackingTraceDataInRange(
    VXDatabaseLocationInfo& info,
    const VXSessionTraceRange& range);
VXNetworkElevationTraceData networkElevationTraceData(VXDatabaseLocationInfo& info);
VXNetworkElevationTraceData networkElevationLiveTrackingTraceDataInRange(
    VXDatabaseLocationInfo& info,
    const VXSessionTraceRange& range);
// Maximum and average in km/h.
VXNetworkSpeedTraceData networkSpeedTraceData(VXDatabaseSpeedInfo& info);
VXNetworkSpeedTraceData networkSpeedLiveTrackingTraceDataInRange(VXDatabaseSpeedInfo& info,
                                                                 const VXSessionTraceRange& range);
// Nothing for a session without heart-rate trace, average or maximum.
std::optional<VXNetworkHeartRateTraceData> networkHeartRateTraceData(VXDatabaseHeartRateInfo& info);
VXNetworkHeartRateTraceData networkHeartRateLiveTrackingTraceDataInRange(
    VXDatabaseHeartRateInfo& info,
    const VXSessionTraceRange& range);

VXNetworkSensorHardwareInfo networkHardwareInfo(const VXDatabaseSensorHardwareInfo& info);
// A new stored sensor description; nullptr when the store is not set up.
std::shared_ptr<VXDatabaseSensorHardwareInfo> databaseHardwareInfoFromNetworkObject(
    const VXNetworkSensorHardwareInfo& info);

// Write the session's infos from a downloaded session; nothing is saved.
void updateHeartRateInfoFromNetworkSession(VXDatabaseSession& session,
                                           const VXNetworkSession& network);
void updateLocationInfoFromNetworkSession(VXDatabaseSession& session,
                                          const VXNetworkSession& network);
void updateSpeedInfoFromNetworkSession(VXDatabaseSession& session, const VXNetworkSession& network);
