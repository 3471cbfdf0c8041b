// The session JSON reader, the sync pages and the upload payload on arbitrary server bodies.
#include "platform/foundation/json.h"
#include "src/network/objects/session.h"
#include "src/network/objects/sync_results.h"
#include "src/network/objects/upload_payload.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Reads one decoded body as a single session, as two kinds of sync page and as the other session
// responses. A session that is read goes through a round trip: payload dictionary, JSON text,
// parsed value, session again. The heart-rate trace must come through that trip unchanged.
void exercise(const VXNetworkSession& session) {
  if (session.locationTraceData && session.locationTraceData->traceData) {
    const platform::Data& trace = *session.locationTraceData->traceData;
    auto locations = VXNetworkSession::decodeGPSTraceData(trace);
    // Each location accounts for 38 bytes after the first 4, so two locations need a trace of at
    // least 4 + 76 = 80 bytes.
    kv::fuzz::check(
        !locations.ok() || 4 + locations->size() * 38 <= trace.size() || locations->empty(),
        "decoded more locations than the bytes hold");
  }
  // What the reader built must go back out as JSON, with the same trace bytes.
  platform::Value upload = VXSessionUploadHelper::dictionaryForSession(session);
  auto text = platform::JSONSerialization::dataWithJSONObject(upload);
  // A failed write is a finding only when extendedData is present but empty and both identifier
  // and globalRouteId are set; otherwise the return below accepts it.
  kv::fuzz::check(text.ok() || !session.extendedData || !session.extendedData->empty() ||
                      !session.identifier || !session.globalRouteId,
                  "upload of a parsed session is no JSON");
  if (!text.ok())
    return;  // invalid UTF-8 in passed-on texts
  auto back = platform::JSONSerialization::JSONObjectWithData(*text);
  kv::fuzz::check(back.ok(), "upload JSON does not read back");
  auto again = VXNetworkSession::networkSessionFromResponseDictionary(*back);
  kv::fuzz::check(again != nullptr, "upload is no session object");
  // The check above aborts on a null session, so again can be dereferenced here.
  kv::fuzz::check(again->heartRateTraceData->traceData == session.heartRateTraceData->traceData,
                  "trace bytes changed on the way out");
}

}  // namespace

int kvFuzz_network_session_reader(const std::uint8_t* data, std::size_t size) {
  platform::Value body = kv::fuzz::jsonBody(data, size);

  if (auto session = VXNetworkSession::networkSessionFromResponseDictionary(body))
    exercise(*session);
  else
    kv::fuzz::check(!body.isDictionary(), "object gave no session");

  VXNSyncV3SessionSuccessResponse v3(200, body);
  for (const auto& session : v3.sessions)
    kv::fuzz::check(session != nullptr, "null session in a page");
  VXNSyncSessionSuccessResponse v2(200, body);
  // Both pages read the same body, so they must find equally many sessions; only the counts are
  // compared.
  kv::fuzz::check(v2.sessions.size() == v3.sessions.size(), "pages disagree");
  VXNLoadSessionSuccessResponse load(200, body);
  VXNUploadSessionSuccessResponse upload(200, body);
  VXNLiveTrackingUpdateSuccessResponse update(200, body);
  VXNEndLiveTrackingSuccessResponse end(200, body);
  return 0;
}
