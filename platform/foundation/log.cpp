/*
 * Passes each message to the installed sink, or without one writes it to stderr, with one mutex
 * guarding both output and sink changes.
 */
#include "platform/foundation/log.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

LogSink& sink() {
  static LogSink s;
  return s;
}

}  // namespace

void log(LogLevel level, std::string_view message) {
  std::lock_guard lock(sinkMutex());
  if (sink()) {
    // Runs under the lock, so a sink must not call log or setLogSink.
    sink()(level, std::string(message));
    return;
  }
  const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
  // A string_view need not end in NUL, hence the explicit length.
  std::fprintf(stderr, "kestravon %s: %.*s\n", tag, static_cast<int>(message.size()), message.data());
}

void setLogSink(LogSink s) {
  std::lock_guard lock(sinkMutex());
  sink() = std::move(s);
}

}  // namespace platform
