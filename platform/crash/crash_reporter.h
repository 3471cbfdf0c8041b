#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"

namespace platform {

class CrashReporter;

class CrashReporterDelegate {
 public:
  virtual ~CrashReporterDelegate() = default;
  // Text filed with the report of the previous run's crash.
  virtual std::string applicationLogForCrashReporter(CrashReporter& reporter) { return {}; }
};

// Crash reporting on this machine. startManager() notes the run's start in a
// marker and installs a fatal-signal handler that writes the crash time and a
// backtrace to a file opened in advance, using async-signal-safe calls only,
// then lets the signal kill the process. A clean exit removes both files, so
// the next run can tell a crash (time known), a kill (marker left, time
// unknown) and a clean exit apart, and files a local report for a crash.
// Files live in "Library/Crash" of the app home.
class CrashReporter : public Object {
 public:
  static std::shared_ptr<CrashReporter> sharedManager();
  static std::string defaultFolder();

  explicit CrashReporter(std::string folder);
  ~CrashReporter() override;

  // The identifiers stay in memory: nothing is sent from this machine.
  void configureWithIdentifier(const std::string& betaIdentifier,
                               const std::string& liveIdentifier,
                               std::weak_ptr<CrashReporterDelegate> delegate);
  void setAutoSendReports(bool autoSend) { autoSend_ = autoSend; }
  bool autoSendReports() const { return autoSend_; }

  // Looks at the previous run, files its report, marks this run and installs
  // the handler. Once per object.
  void startManager();
  bool isStarted() const { return started_; }

  bool didCrashInLastSession() const { return didCrash_; }
  // Seconds from the previous run's start to its crash; -1 when unknown
  // (killed, or no crash).
  double timeintervalCrashInLastSessionOccurred() const { return crashOffset_; }
  // Reports filed so far, oldest first.
  std::vector<std::string> reportPaths() const;

  // This run ends cleanly: the marker and the crash file go (also at exit()
  // for the shared manager).
  void markCleanExit();

  // YES unless the build sets KV_DEVELOPER_BUILD.
  static bool isAppStoreEnvironment();

  const std::string& folder() const { return folder_; }

 private:
  void examinePreviousRun();
  void fileReport(const std::string& crashText, double start);

  std::string folder_;
  std::weak_ptr<CrashReporterDelegate> delegate_;
  bool autoSend_ = false;
  bool started_ = false;
  bool didCrash_ = false;
  double crashOffset_ = -1;
  int crashFd_ = -1;
};

}  // namespace platform
