#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace platform {

// True on the main thread, and on a thread running work that the main thread
// waits for (the main queue is handed over to it; see DispatchQueue::sync).
bool isOnMainQueue();

// What a failed thread check does. Checks are on in debug builds (the default
// handler prints and aborts) and wherever a handler is installed (the test
// programs install one that fails the running test); nullptr turns them off.
using ThreadCheckHandler = std::function<void(const std::string& message)>;
void setThreadCheckHandler(ThreadCheckHandler handler);

namespace detail {
extern std::atomic<bool> threadChecksOn;
void mainThreadCheckFailed(const char* what);
}  // namespace detail

// For the calls that belong to the main thread (UI, main-queue contexts): reports
// a call from any other thread. what names the call.
inline void assertMainThread(const char* what) {
  if (detail::threadChecksOn.load(std::memory_order_relaxed) && !isOnMainQueue())
    detail::mainThreadCheckFailed(what);
}

}  // namespace platform
