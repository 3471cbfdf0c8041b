/*
 * Keeps the handler for failed main-thread checks and the flag that assertMainThread reads before
 * it tests the thread. Without a handler, a failure prints its message and aborts.
 */
#include "platform/foundation/thread_checks.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
namespace platform {

namespace {

std::mutex& handlerMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const ThreadCheckHandler>& handlerSlot() {
  // Never deleted, so a check that fails during program exit still finds a live slot.
  static auto* slot = new std::shared_ptr<const ThreadCheckHandler>();
  return *slot;
}

#ifdef NDEBUG
constexpr bool kChecksByDefault = false;
#else
constexpr bool kChecksByDefault = true;
#endif

}  // namespace

namespace detail {

std::atomic<bool> threadChecksOn{kChecksByDefault};

void mainThreadCheckFailed(const char* what) {
  std::shared_ptr<const ThreadCheckHandler> handler;
  {
    // Copying the pointer keeps the handler alive while it runs unlocked, so it may itself call
    // setThreadCheckHandler.
    std::lock_guard lock(handlerMutex());
    handler = handlerSlot();
  }
  std::string message =
      std::string(what ? what : "a main-thread call") + " was called off the main thread";
  if (handler) {
    (*handler)(message);
    return;
  }
  std::fprintf(stderr, "%s\n", message.c_str());
  std::abort();
}

}  // namespace detail

void setThreadCheckHandler(ThreadCheckHandler handler) {
  bool on = static_cast<bool>(handler);
  {
    std::lock_guard lock(handlerMutex());
    handlerSlot() = on ? std::make_shared<const ThreadCheckHandler>(std::move(handler)) : nullptr;
  }
  detail::threadChecksOn.store(on, std::memory_order_relaxed);
}

}  // namespace platform
