#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The platform layer's own diagnostics (a damaged file moved aside, a service
// that is missing). One line each on stderr unless a sink is installed.
enum class LogLevel { Info, Warning, Error };

void log(LogLevel level, std::string_view message);
inline void logInfo(std::string_view message) { log(LogLevel::Info, message); }
inline void logWarning(std::string_view message) { log(LogLevel::Warning, message); }

// Replaces the stderr output (tests capture lines); an empty sink restores it.
using LogSink = std::function<void(LogLevel, const std::string&)>;
void setLogSink(LogSink sink);

}  // namespace platform
