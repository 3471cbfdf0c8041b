#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/object.h"

// Level flags: a message passes when its flag is set in the level.
enum VXLogFlag : std::uint64_t {
  VXLogFlagError = 1,
  VXLogFlagWarning = 2,
  VXLogFlagInfo = 4,
  VXLogFlagVerbose = 16,
};
inline constexpr std::uint64_t kVXLogLevelDefault = 7;  // error, warning, info
inline constexpr std::uint64_t kVXLogLevelAll = 31;

// Console colour of a flag (red, green, blue in 0...1).
struct VXLogColor {
  double red = 0, green = 0, blue = 0;
};
struct VXLogColors {
  VXLogColor foreground;
  bool hasBackground = false;
  VXLogColor background;
};
// The colours the service gives the console for a flag; none for other flags.
bool VXLogColorsForFlag(std::uint64_t flag, VXLogColors* colors);

// The one front to the logging library: a console logger with colours per
// level, the level that decides which messages pass, and optional rolling,
// compressed log files. Safe from any thread; messages are written
// synchronously on the caller's thread. Every message goes through
// VXLogRedactor first, so passwords and tokens never reach a log.
class VXLoggingService : public platform::Object {
 public:
  static std::shared_ptr<VXLoggingService> sharedService();

  VXLoggingService();
  ~VXLoggingService() override;

  void setupService();

  std::uint64_t loggingLevel() const;
  void setLoggingLevel(std::uint64_t level);

  // printf-style; a null format writes nothing.
  void logErrorWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logWarningWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logInfoWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logVerboseWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same for text already formed.
  void log(std::uint64_t flag, std::string_view message);

  // Adds a file logger writing Caches/"Logs"/"kestravon.log": the file rolls
  // after rollingFrequency seconds or maximumFileSize bytes (0: never), rolled
  // files are gzip-compressed and at most maximumNumberOfLogFiles are kept. A
  // second call adds a second logger; the first stays.
  void addFileLoggerWithRollingFrequency(double rollingFrequency,
                                         std::uint64_t maximumFileSize,
                                         std::int64_t maximumNumberOfLogFiles);
  // The same in a folder of the caller's choice (tests, tools).
  void addFileLogger(const std::string& folder,
                     double rollingFrequency,
                     std::uint64_t maximumFileSize,
                     std::int64_t maximumNumberOfLogFiles);
  // The folder of the last file logger added; empty when none.
  std::string fileLoggerFolder() const;
  // Writes what the file loggers buffered.
  void flush();

  void updateEnableXcodeColors();
  bool enableXcodeColors() const { return enableXcodeColors_; }
  // Has no effect: the flag keeps its value.
  void setEnableXcodeColors(bool) {}
  // Whether the console currently writes colours.
  bool consoleColorsEnabled() const;

  // Tests: every line that passes the level, after redaction, also goes here.
  using Observer = std::function<void(std::uint64_t flag, const std::string& line)>;
  void setObserverForTesting(Observer observer);

 private:
  void logv(std::uint64_t flag, const char* format, va_list args)
      __attribute__((format(printf, 3, 0)));

  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool enableXcodeColors_ = true;
};

// Writes a line to the system log (stderr), redacted; independent of the level.
void VXSystemLog(std::string_view line);
// Writes a line to the system's own journal (syslog), redacted: diagnostics of the phone's
// debugging set-up that a user running the app never needs on the terminal.
void VXSystemJournal(std::string_view line);
// Tests: the lines VXSystemJournal writes go to sink instead; an empty sink restores the journal.
void VXSetSystemJournalSinkForTesting(std::function<void(const std::string&)> sink);
