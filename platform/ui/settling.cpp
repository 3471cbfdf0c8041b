/*
 * Keeps a table of callbacks that report unfinished drawing and polls them, once or repeatedly
 * through the main run loop until none is pending or time runs out.
 */
#include "platform/ui/settling.h"

#include <map>
#include <vector>

#include "platform/foundation/run_loop.h"

namespace platform::ui {
namespace {

std::map<std::uint64_t, std::function<bool()>>& checks() {
  static auto* c = new std::map<std::uint64_t, std::function<bool()>>();
  return *c;
}

bool anyPending() {
  // A check may remove itself or others while it runs.
  std::vector<std::function<bool()>> snapshot;
  for (auto& [token, check] : checks())
    snapshot.push_back(check);
  bool pending = false;
  // The call stands before the || so that each check runs even after another answered true, since
  // a check may queue work.
  for (auto& check : snapshot)
    pending = check() || pending;
  return pending;
}

}  // namespace

std::uint64_t addPendingDrawingCheck(std::function<bool()> pending) {
  // Tokens count up from 1, so a removed one isn't handed out again.
  static std::uint64_t next = 0;
  checks()[++next] = std::move(pending);
  return next;
}

void removePendingDrawingCheck(std::uint64_t token) {
  checks().erase(token);
}

bool hasPendingDrawing() {
  return anyPending();
}

bool waitForPendingDrawing(double timeoutSeconds) {
  if (!anyPending())
    return true;
  return RunLoop::main().runUntil([] { return !anyPending(); }, timeoutSeconds);
}

}  // namespace platform::ui
