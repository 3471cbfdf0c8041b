#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "src/network/client/requests/vx_typed_server_request.h"
#include "src/network/client/vx_server_operation.h"
#include "src/network/objects/session.h"
#include "src/network/objects/sync_results.h"

// The session requests: uploads, details, deletes, the two syncs and live tracking.

// Option bits of the sync and details calls: which traces the server sends back.
enum VXSessionTraceOption : std::uint64_t {
  kVXSessionTraceGPS = 0x02,
  kVXSessionTraceHeartRate = 0x04,
  kVXSessionTraceCadence = 0x08,
  kVXSessionTraceSpeed = 0x10,
  kVXSessionTraceSteps = 0x20,
  kVXSessionTraceElevation = 0x40,
};

// POST /runsessions/v2/upload with the session upload object.
class VXServerRequestUploadSession : public VXTypedServerRequest<VXNUploadSessionSuccessResponse> {
 public:
  explicit VXServerRequestUploadSession(const VXNetworkSession& session);
};

// POST /runsessions/uploadManual: a session entered by hand, with its summary only.
class VXServerRequestUploadManualSession
    : public VXTypedServerRequest<VXNUploadSessionSuccessResponse> {
 public:
  VXServerRequestUploadManualSession(const VXNetworkSession& session,
                                     std::optional<platform::Date> lastGamificationUpdatedAt);
};

// POST /runsessions/v2/<id>/details: one session with the traces asked for.
class VXServerRequestSessionDetails : public VXTypedServerRequest<VXNLoadSessionSuccessResponse> {
 public:
  VXServerRequestSessionDetails(std::uint64_t sessionId,
                                bool includeGPS,
                                bool includeHeartRate,
                                bool includeCadence,
                                bool includeSpeed,
                                bool includeSteps);
};

// POST /runsessions/v2/delete; no body for an empty list.
class VXServerRequestDeleteSession : public VXTypedServerRequest<VXNDeleteSessionSuccessResponse> {
 public:
  explicit VXServerRequestDeleteSession(const std::vector<std::uint64_t>& sessionsToBeDeleted);
};

// POST /runsessions/v2/sync: one numbered page. Uploads force a login first.
class VXServerRequestSyncV2Sessions : public VXServerOperation {
 public:
  VXServerRequestSyncV2Sessions(std::int64_t lastSyncTimestamp,
                                std::uint64_t options,
                                const VXNSessionSyncUploads* uploads,
                                std::int64_t page,
                                std::int64_t resultsPerPage);
  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override;

  std::int64_t page = 0;
};

// POST /runsessions/v3/sync: one page from a timestamp. Uploads force a login first.
class VXServerRequestSyncV3Sessions : public VXServerOperation {
 public:
  VXServerRequestSyncV3Sessions(std::int64_t lastUpdatedTimestamp,
                                std::uint64_t options,
                                const VXNSessionSyncUploads* uploads,
                                std::int64_t resultsPerPage);
  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override;
};

// POST /runsessions/startSession: opens a live session. A repeated attempt after
// a lost connection is marked as a retry.
class VXServerRequestStartSession
    : public VXTypedServerRequest<VXNStartLiveTrackingSuccessResponse> {
 public:
  VXServerRequestStartSession(const VXNetworkSession& session,
                              bool isConnectionRetry,
                              bool enableCheering,
                              std::optional<std::string> facebookAccessToken);
  bool shouldRetryConnectionAttempt() override;
};

// POST /runsessions/v2/<id>/live/location: the live body of the session.
class VXServerRequestLiveLocationUpdate
    : public VXTypedServerRequest<VXNLiveTrackingUpdateSuccessResponse> {
 public:
  explicit VXServerRequestLiveLocationUpdate(const VXNetworkSession& session);
  // The live body; its "time" is the moment it is built.
  static platform::Value bodyForSession(const VXNetworkSession& session);

 protected:
  VXServerRequestLiveLocationUpdate(const std::string& pathSuffix, const VXNetworkSession& session);
};

// POST /runsessions/v2/<id>/end: the same body as the location update.
class VXServerRequestEndSession : public VXServerRequestLiveLocationUpdate {
 public:
  explicit VXServerRequestEndSession(const VXNetworkSession& session);
  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override;
};
