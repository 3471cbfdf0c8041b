#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/network/objects/live_tracking.h"
#include "src/network/objects/response.h"
#include "src/network/objects/session.h"

using VXNetworkSessions = std::vector<std::shared_ptr<VXNetworkSession>>;

// One page of the v3 session sync (the sync the app runs).
class VXNSyncV3SessionSuccessResponse : public VXNSuccessResponse {
 public:
  // `request` is the sync request that produced the page; the paging reuses its callbacks.
  VXNSyncV3SessionSuccessResponse(std::int64_t httpStatusCode,
                                  platform::Value responseDictionary,
                                  std::shared_ptr<platform::Object> request = nullptr);

  std::optional<std::int64_t> syncedUntil;  // ms since 1970; where the next page starts
  // Unset reads as false: the sync ends after this page.
  std::optional<bool> moreItemsAvailable;
  std::int64_t pageSize = 0;
  VXNetworkSessions sessions;
  VXNetworkSessions invalidSessions;  // rejected uploads, each with its "clientId"
  std::shared_ptr<platform::Object> request;
  // Set by the page's receiver to stop the paging after this page.
  bool cancelSync = false;

 private:
  void parseDictionary();
};

// One page of the older v2 session sync.
class VXNSyncSessionSuccessResponse : public VXNSuccessResponse {
 public:
  VXNSyncSessionSuccessResponse(std::int64_t httpStatusCode,
                                platform::Value responseDictionary,
                                std::shared_ptr<platform::Object> request = nullptr);

  std::int64_t now = 0;  // server time, ms since 1970
  std::int64_t page = 0;
  std::int64_t pageSize = 0;
  VXNetworkSessions sessions;
  VXNetworkSessions invalidSessions;
  std::shared_ptr<platform::Object> request;
  bool cancelSync = false;

 private:
  void parseDictionary();
};

// The session details: one session object under "runSessions".
class VXNLoadSessionSuccessResponse : public VXNSuccessResponse {
 public:
  VXNLoadSessionSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  std::shared_ptr<VXNetworkSession> session;
};

// Answer to the upload of one session.
class VXNUploadSessionSuccessResponse : public VXNSuccessResponse {
 public:
  VXNUploadSessionSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  std::optional<std::int64_t> globalSessionId;  // "runSessionId"
  std::optional<std::int64_t> startTime;        // ms since 1970
  std::optional<std::int64_t> updatedAt;        // ms since 1970, kept as a number
  // From "nOfFriends" and "nOfCheerings", this answer's own spelling.
  std::optional<VXNetworkCheeringSummary> cheeringSummary;
};

class VXNDeleteSessionSuccessResponse : public VXNSuccessResponse {
 public:
  using VXNSuccessResponse::VXNSuccessResponse;
};

// A session deleted on the phone that the server still has.
struct VXNSessionSyncDelete {
  std::optional<std::int64_t> globalId;  // "oldSessionId"; unset ones are not sent
  std::int64_t deletedAtTimestamp = 0;   // "deletedAt", ms since 1970
};

// The phone's side of one sync request.
struct VXNSessionSyncUploads {
  VXNetworkSessions localSessions;                   // new and changed sessions
  std::optional<VXNetworkSessions> updatedSessions;  // left unset, never sent
  std::vector<VXNSessionSyncDelete> deletedSessions;
};
