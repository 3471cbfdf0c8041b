/*
 * Builds the requests that move sessions between client and server: uploads, details, deletes, two
 * kinds of sync and live tracking. The constructors turn session objects into a body of mostly
 * text values and store it in the request. The two syncs share the helpers for trace switches and
 * uploads; when an answer arrives they first strip the uploads from the stored body and then hand
 * themselves to the response. Live updates and the end of a session share one body builder and
 * differ in path suffix and response type.
 */
#include "src/network/client/requests/vx_server_request_sessions.h"

#include <utility>

#include "src/network/client/requests/request_body.h"
#include "src/network/objects/live_tracking.h"
#include "src/network/objects/parsing.h"
#include "src/network/objects/upload_payload.h"
#include "src/network/objects/wire/wire_helpers.h"

namespace {

// Once the server answered, the uploads were sent for the last time; the page keeps its
// request for the paging, and its uploads would otherwise live as long as the page.
void dropSentUploads(platform::Value& body) {
  if (body.isDictionary())
    body.remove("uploadSessions");
}

// Prints the id as a signed 64-bit number: 42 gives "42", and an id with the top bit set comes out
// negative.
std::string idText(std::uint64_t id) {
  return std::to_string(static_cast<std::int64_t>(id));
}

platform::Value traceRequestObject() {
  return platform::Dictionary{{"include", "true"}, {"version", "1"}};
}

// A set bit adds its own include key with a fresh request object: options 0x06 holds 0x02 and 0x04
// and so asks for the GPS and heart-rate traces. Bits that are not in the table are ignored, and
// with 0 the body stays as it was.
void setTraceRequests(platform::Value& body, std::uint64_t options) {
  static const std::pair<std::uint64_t, const char*> kKeys[] = {
      {kVXSessionTraceGPS, "includeGpsTrace"},
      {kVXSessionTraceHeartRate, "includeHeartRateTrace"},
      {kVXSessionTraceSteps, "includeStepTrace"},
      {kVXSessionTraceCadence, "includeCadenceTrace"},
      {kVXSessionTraceSpeed, "includeSpeedTrace"},
      {kVXSessionTraceElevation, "includeElevationTrace"},
  };
  for (const auto& [bit, key] : kKeys) {
    if (options & bit)
      body.set(key, traceRequestObject());
  }
}

// The upload objects of the local sessions, then the deletes that have a server id.
platform::Array arrayOfSessionUploads(const VXNSessionSyncUploads& uploads) {
  platform::Array list;
  // Null entries are skipped, so the list can be shorter than the two inputs together, and
  // positions in it need not match localSessions.
  for (const auto& session : uploads.localSessions) {
    if (session)
      list.push_back(VXSessionUploadHelper::dictionaryForSession(*session));
  }
  for (const auto& deleted : uploads.deletedSessions) {
    if (!deleted.globalId)
      continue;
    list.push_back(platform::Dictionary{{"oldSessionId", *deleted.globalId},
                                        {"deletedAt", deleted.deletedAtTimestamp}});
  }
  return list;
}

// Accepts a null pointer as nothing to upload. It goes by list size alone, before
// arrayOfSessionUploads drops entries.
bool hasUploads(const VXNSessionSyncUploads* uploads) {
  return uploads && (!uploads->localSessions.empty() || !uploads->deletedSessions.empty());
}

}  // namespace

// --- uploads -----------------------------------------------------------------------------

VXServerRequestUploadSession::VXServerRequestUploadSession(const VXNetworkSession& session)
    : VXTypedServerRequest("/runsessions/v2/upload",
                           "POST",
                           VXSessionUploadHelper::dictionaryForSession(session)) {}

// Absent optional values are left out of the body and not sent as zero. The nested
// "additionalInfoData" collects weather, feeling, surface, note, temperature and the pulse and
// cadence summaries, and is attached only when at least one of them was there.
VXServerRequestUploadManualSession::VXServerRequestUploadManualSession(
    const VXNetworkSession& s,
    std::optional<platform::Date> lastGamificationUpdatedAt) {
  requestURL = "/runsessions/uploadManual";
  requestHttpMethod = "POST";
  platform::Value body = platform::Dictionary();
  body.set("oldSessionId", idText(s.globalSessionId));
  body.set("sportTypeId", std::to_string(s.sportType));
  body.set("startTime", std::to_string(s.startUnixTimestamp));
  body.set("duration", std::to_string(s.duration));
  body.set("pause", std::to_string(s.pause));
  body.set("distance", request_body::fixed(s.distance, 0));
  if (s.calories)
    body.set("calories", *s.calories);

  platform::Value info = platform::Dictionary();
  if (s.additionalInfo) {
    const auto& a = *s.additionalInfo;
    if (a.weather)
      info.set("weatherId", *a.weather);
    if (a.feeling)
      info.set("feelingId", *a.feeling);
    if (a.surface)
      info.set("surfaceId", *a.surface);
    if (a.note && !a.note->empty())
      info.set("notes", *a.note);
    if (a.temperature)
      info.set("temperature", *a.temperature);
  }
  // Saturating: a summary without samples (NaN) or out of range has no integer form.
  auto setWhole = [&info](const char* key, const std::optional<float>& value) {
    if (value)
      info.set(key, network::truncatedInt32(*value));
  };
  // Average and maximum are cut to whole numbers separately, so an average of 151.8 is sent as 151
  // even when the maximum is missing.
  if (s.heartRateTraceData) {
    setWhole("pulseAvg", s.heartRateTraceData->avg);
    setWhole("pulseMax", s.heartRateTraceData->max);
  }
  if (s.cadenceTraceData) {
    setWhole("cadenceAvg", s.cadenceTraceData->avg);
    setWhole("cadenceMax", s.cadenceTraceData->max);
  }
  // info is moved into the body here, so additions to it, those through setWhole included, have to
  // come before this line.
  if (info.count() > 0)
    body.set("additionalInfoData", std::move(info));
  if (s.extendedData && !s.extendedData->empty())
    body.set("extendedData", *s.extendedData);
  if (lastGamificationUpdatedAt) {
    body.set("gamification",
             platform::Dictionary{
                 {"lastUpdatedAt", network::serverTimestampString(*lastGamificationUpdatedAt)}});
  }
  requestHttpBody = std::move(body);
}

// --- details and delete ---------------------------------------------------------------

VXServerRequestSessionDetails::VXServerRequestSessionDetails(std::uint64_t sessionId,
                                                             bool includeGPS,
                                                             bool includeHeartRate,
                                                             bool includeCadence,
                                                             bool includeSpeed,
                                                             bool includeSteps) {
  requestURL = "/runsessions/v2/" + idText(sessionId) + "/details";
  requestHttpMethod = "POST";
  // Starts as an empty dictionary and is sent as such when no trace is asked for.
  platform::Value body = platform::Dictionary();
  if (includeGPS)
    body.set("includeGpsTrace", traceRequestObject());
  // Heart rate is the one flag that sets two keys, the trace and the zones.
  if (includeHeartRate) {
    body.set("includeHeartRateTrace", traceRequestObject());
    body.set("includeHeartRateZones", "true");
  }
  if (includeCadence)
    body.set("includeCadenceTrace", traceRequestObject());
  if (includeSpeed)
    body.set("includeSpeedTrace", traceRequestObject());
  if (includeSteps)
    body.set("includeStepTrace", traceRequestObject());
  requestHttpBody = std::move(body);
}

VXServerRequestDeleteSession::VXServerRequestDeleteSession(
    const std::vector<std::uint64_t>& sessionsToBeDeleted) {
  requestURL = "/runsessions/v2/delete";
  requestHttpMethod = "POST";
  if (sessionsToBeDeleted.empty())
    return;
  platform::Array ids;
  for (std::uint64_t id : sessionsToBeDeleted)
    ids.emplace_back(std::to_string(id));
  requestHttpBody = platform::Dictionary{{"sessionsToBeDeleted", std::move(ids)}};
}

// --- sync ----------------------------------------------------------------------------------

VXServerRequestSyncV2Sessions::VXServerRequestSyncV2Sessions(std::int64_t lastSyncTimestamp,
                                                             std::uint64_t options,
                                                             const VXNSessionSyncUploads* uploads,
                                                             std::int64_t pageNumber,
                                                             std::int64_t resultsPerPage)
    : page(pageNumber) {
  requestURL = "/runsessions/v2/sync";
  requestHttpMethod = "POST";
  platform::Value body = platform::Dictionary();
  body.set("lastUpdatedAt", std::to_string(lastSyncTimestamp));
  body.set("perPage", std::to_string(resultsPerPage));
  body.set("page", std::to_string(pageNumber));
  setTraceRequests(body, options);
  // The pointer is read only during construction; what is needed from it ends up in the body.
  // Sessions to upload also raise alwaysPerformLoginFirst, which a plain download leaves as it
  // was.
  if (hasUploads(uploads)) {
    body.set("uploadSessions", arrayOfSessionUploads(*uploads));
    alwaysPerformLoginFirst = true;
  }
  requestHttpBody = std::move(body);
}

std::shared_ptr<VXNSuccessResponse> VXServerRequestSyncV2Sessions::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  // Must come before the response is built, because the response gets this very request and would
  // hold the uploads along with it.
  dropSentUploads(requestHttpBody);
  return std::make_shared<VXNSyncSessionSuccessResponse>(
      httpStatusCode, std::move(responseDictionary), sharedAs<VXServerOperation>());
}

// Works like the V2 constructor but has no page number: the position in the data is given by
// "syncedUntil" alone.
VXServerRequestSyncV3Sessions::VXServerRequestSyncV3Sessions(std::int64_t lastUpdatedTimestamp,
                                                             std::uint64_t options,
                                                             const VXNSessionSyncUploads* uploads,
                                                             std::int64_t resultsPerPage) {
  requestURL = "/runsessions/v3/sync";
  requestHttpMethod = "POST";
  platform::Value body = platform::Dictionary();
  body.set("syncedUntil", std::to_string(lastUpdatedTimestamp));
  body.set("perPage", std::to_string(resultsPerPage));
  setTraceRequests(body, options);
  if (hasUploads(uploads)) {
    body.set("uploadSessions", arrayOfSessionUploads(*uploads));
    alwaysPerformLoginFirst = true;
  }
  requestHttpBody = std::move(body);
}

std::shared_ptr<VXNSuccessResponse> VXServerRequestSyncV3Sessions::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  // Same order as in the V2 sync: strip first, then share the request.
  dropSentUploads(requestHttpBody);
  return std::make_shared<VXNSyncV3SessionSuccessResponse>(
      httpStatusCode, std::move(responseDictionary), sharedAs<VXServerOperation>());
}

// --- live tracking ------------------------------------------------------------------------

VXServerRequestStartSession::VXServerRequestStartSession(
    const VXNetworkSession& session,
    bool isConnectionRetry,
    bool enableCheering,
    std::optional<std::string> facebookAccessToken) {
  requestURL = "/runsessions/startSession";
  requestHttpMethod = "POST";
  platform::Value body = platform::Dictionary();
  body.set("startTime", std::to_string(session.startUnixTimestamp));
  body.set("sportTypeId", std::to_string(session.sportType));
  body.set("allowCheering", VXServerTools::stringForBOOL(enableCheering));
  // Written even when false; shouldRetryConnectionAttempt later overwrites this same key.
  body.set("requestRetry", VXServerTools::stringForBOOL(isConnectionRetry));
  if (session.globalRouteId)
    body.set("routeId", *session.globalRouteId);
  if (facebookAccessToken)
    body.set("fbAccessToken", *facebookAccessToken);
  requestHttpBody = std::move(body);
}

// Changes only "requestRetry" in the stored body, so a repeated attempt carries the same start
// time and sport type as the first. It returns true without counting, so it sets no limit on the
// number of attempts itself.
bool VXServerRequestStartSession::shouldRetryConnectionAttempt() {
  // The server may have opened the session before the connection broke.
  platform::Value body = requestHttpBody;
  body.set("requestRetry", "true");
  requestHttpBody = std::move(body);
  return true;
}

// Static, so that the constructors can call it in their initialiser lists before the object
// exists. Traces are added only where the session has them, whereas missing calories go out as
// "0"; the manual upload leaves that key out instead.
platform::Value VXServerRequestLiveLocationUpdate::bodyForSession(const VXNetworkSession& s) {
  platform::Value body = platform::Dictionary();
  body.set("time", request_body::wholeSecondMillisString(platform::Date::now()));
  body.set("duration", std::to_string(s.duration));
  body.set("distance", request_body::fixed(s.distance, 0));
  body.set("elevationGain", std::to_string(s.upwardInMeter));
  body.set("elevationLoss", std::to_string(s.downwardInMeter));
  body.set("calories", std::to_string(s.calories.value_or(0)));
  body.set("pause", std::to_string(s.pause));
  if (s.locationTraceData)
    body.set("gpsData", VXSessionUploadHelper::buildLocationTraceData(s.locationTraceData));
  if (s.heartRateTraceData)
    body.set("heartRateData", VXSessionUploadHelper::buildHeartRateTraceData(s.heartRateTraceData));
  if (s.stepTraceData)
    body.set("stepRateData", VXSessionUploadHelper::buildStepRateTraceData(s.stepTraceData));
  if (s.cadenceTraceData)
    body.set("cadenceData", VXSessionUploadHelper::buildCadenceTraceData(s.cadenceTraceData));
  if (s.speedTraceData)
    body.set("speedData", VXSessionUploadHelper::buildSpeedTraceData(s.speedTraceData));
  if (s.elevationTraceData)
    body.set("elevationData", VXSessionUploadHelper::buildElevationTraceData(s.elevationTraceData));
  return body;
}

// Fixes the suffix of a plain update and leaves the work to the constructor below.
VXServerRequestLiveLocationUpdate::VXServerRequestLiveLocationUpdate(
    const VXNetworkSession& session)
    : VXServerRequestLiveLocationUpdate("/live/location", session) {}

// The path is made of id and suffix, so session 42 with "/end" gives "/runsessions/v2/42/end". The
// body does not depend on the suffix.
VXServerRequestLiveLocationUpdate::VXServerRequestLiveLocationUpdate(
    const std::string& pathSuffix,
    const VXNetworkSession& session)
    : VXTypedServerRequest("/runsessions/v2/" + idText(session.globalSessionId) + pathSuffix,
                           "POST",
                           bodyForSession(session)) {}

VXServerRequestEndSession::VXServerRequestEndSession(const VXNetworkSession& session)
    : VXServerRequestLiveLocationUpdate("/end", session) {}

// The base class is typed for the update response, so ending a session needs its own override to
// produce the end response.
std::shared_ptr<VXNSuccessResponse> VXServerRequestEndSession::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  return std::make_shared<VXNEndLiveTrackingSuccessResponse>(httpStatusCode,
                                                             std::move(responseDictionary));
}
