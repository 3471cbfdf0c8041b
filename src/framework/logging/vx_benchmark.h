#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "src/framework/logging/vx_logging_service.h"

// One started timer: when (monotonic seconds of the installed clock), what and at which level.
struct VXBenchmarkTic {
  double timestamp = 0;
  std::string message;
  std::uint64_t loggingLevel = kVXLogLevelDefault;
};

// "<message> done (250.0 ms)" below one second, "<message> done (2.500 s)" from one on.
std::string VXBenchmarkDiffMessage(const std::string& message, double elapsedSeconds);

// Tic/toc timers: a stack (each toc ends the latest open tic) and timers by name.
// Only the measured seconds reach the caller; the messages are formed for
// printMessage(), which drops them.
class VXBenchmark : public platform::Object {
 public:
  static std::shared_ptr<VXBenchmark> sharedService();

  static void tic();
  static void tic(const std::string& message);
  static void tic(const std::string& message, std::uint64_t loggingLevel);
  static void namedTic(const std::string& name);
  static void namedTic(const std::string& name, const std::string& message);
  static void namedTic(const std::string& name,
                       const std::string& message,
                       std::uint64_t loggingLevel);
  // Seconds since the latest open tic (which it ends); 0 when none is open.
  static double toc();
  // Seconds since the named tic (which it ends); 0 when there is none of that name.
  static double namedToc(const std::string& name);

  void addTic(VXBenchmarkTic tic);
  void addNamedTic(const std::string& name, VXBenchmarkTic tic);
  double stackToc();
  double namedTocForName(const std::string& name);
  void printStart(const VXBenchmarkTic& tic);
  double printDiff(const VXBenchmarkTic& tic);
  // The output hook; does nothing.
  virtual void printMessage(const std::string& message, std::uint64_t loggingLevel) {}

  size_t openTicCount() const;
  size_t namedTicCount() const;

 private:
  static VXBenchmarkTic makeTic(const std::string& message, std::uint64_t loggingLevel);

  mutable std::mutex mutex_;
  std::vector<VXBenchmarkTic> stackedTics_;
  std::map<std::string, VXBenchmarkTic> namedTics_;
};
