/*
 * Answers ad requests through one replaceable, process-wide server. A request never completes
 * inside the call: the result is posted to the main run loop, with no error for a fill and the
 * no-fill error otherwise.
 */
#include "platform/ads/ad_server.h"

#include <mutex>

#include "platform/analytics/event_log.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"

namespace platform::ads {
namespace {

// A static inside a function is built on first use, so it is ready even for calls made during
// static initialisation.
std::mutex& serverMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<AdServer>& serverSlot() {
  static std::shared_ptr<AdServer> server;
  return server;
}

}  // namespace

Error noFillError() { return Error(kAdErrorDomain, kAdErrorNoFill, "Request Error: No ad to show."); }

// Creates the local server when the slot is empty, so setting null brings the default back on the
// next call. The returned pointer keeps its server alive even if another replaces it.
std::shared_ptr<AdServer> AdServer::current() {
  std::lock_guard lock(serverMutex());
  if (!serverSlot()) serverSlot() = std::make_shared<LocalAdServer>();
  return serverSlot();
}

void AdServer::setCurrent(std::shared_ptr<AdServer> server) {
  std::lock_guard lock(serverMutex());
  serverSlot() = std::move(server);
}

void LocalAdServer::fill(const std::string& adUnitId, const AdRequest&, Completion completion) {
  // Targeting (location, birthday, gender) stays out of the log on purpose.
  analytics::EventLog::shared()->append("ads", "request", Value::dictionary({{"adUnit", adUnitId}}));
  Value setting = UserDefaults::standardUserDefaults()->objectForKey(kAdsEnabledKey);
  // A setting that was never stored counts as enabled.
  bool enabled = setting.isNull() || setting.boolValue();
  RunLoop::main().post([enabled, completion = std::move(completion)] {
    if (completion) completion(enabled ? std::nullopt : std::optional<Error>(noFillError()));
  });
}

void ScriptedAdServer::fill(const std::string& adUnitId, const AdRequest& request, Completion completion) {
  requests.emplace_back(adUnitId, request);
  // The answer is fixed at the time of the request; changing it before the loop runs affects later
  // requests only.
  bool filled = fills;
  RunLoop::main().post([filled, completion = std::move(completion)] {
    if (completion) completion(filled ? std::nullopt : std::optional<Error>(noFillError()));
  });
}

}  // namespace platform::ads
