/*
 * Routes failed main-thread checks through one replaceable handler, which either fails the running
 * test or appends to a mutex-guarded list.
 */
#include "tests/support/thread_checks.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/foundation/thread_checks.h"

namespace kv::test {

void failTestsOnThreadChecks() {
  platform::setThreadCheckHandler([](const std::string& message) { ADD_FAILURE() << message; });
}

struct ThreadCheckCapture::State {
  mutable std::mutex mutex;
  std::vector<std::string> messages;
};

ThreadCheckCapture::ThreadCheckCapture() : state_(std::make_shared<State>()) {
  // The lambda shares ownership of the state, so the list outlives the capture if the handler
  // does.
  platform::setThreadCheckHandler([state = state_](const std::string& message) {
    std::lock_guard lock(state->mutex);
    state->messages.push_back(message);
  });
}

ThreadCheckCapture::~ThreadCheckCapture() {
  // Installs the failing handler, not whichever was set before, so captures must not nest.
  failTestsOnThreadChecks();
}

std::vector<std::string> ThreadCheckCapture::messages() const {
  std::lock_guard lock(state_->mutex);
  return state_->messages;
}

}  // namespace kv::test
