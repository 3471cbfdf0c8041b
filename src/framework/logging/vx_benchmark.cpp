/*
 * Measures the time between a tic and its toc and returns it in seconds. The static calls forward
 * to one shared object, which keeps unnamed tics on a stack and named ones in a map, both behind
 * one mutex. That stack is common to all threads, so a toc may end a tic that another thread
 * opened; overlapping work needs distinct names.
 */
#include "src/framework/logging/vx_benchmark.h"

#include <cstdio>

#include "platform/foundation/clock.h"

namespace {
constexpr const char* kDefaultMessage = "Benchmark";
}

// The unit is chosen before rounding, so 0.99996 s prints as "1000.0 ms". Only the number part
// goes through the fixed buffer; the message is joined as a string, so its length and any "%" in
// it do not matter.
std::string VXBenchmarkDiffMessage(const std::string& message, double elapsedSeconds) {
  char text[64];
  if (elapsedSeconds < 1.0)
    std::snprintf(text, sizeof text, " done (%.1f ms)", elapsedSeconds * 1000.0);
  else
    std::snprintf(text, sizeof text, " done (%.3f s)", elapsedSeconds);
  return message + text;
}

std::shared_ptr<VXBenchmark> VXBenchmark::sharedService() {
  // Never destroyed: late destructors and threads may still time their work.
  static const auto* benchmark = new std::shared_ptr<VXBenchmark>(std::make_shared<VXBenchmark>());
  return *benchmark;
}

// The clock is read here, before the tic is stored and announced, so waiting for the lock and
// printStart() count towards the measured time.
VXBenchmarkTic VXBenchmark::makeTic(const std::string& message, std::uint64_t loggingLevel) {
  return {platform::Clock::current().monotonic(), message, loggingLevel};
}

void VXBenchmark::tic() {
  tic(kDefaultMessage);
}
void VXBenchmark::tic(const std::string& message) {
  tic(message, kVXLogLevelDefault);
}
void VXBenchmark::tic(const std::string& message, std::uint64_t loggingLevel) {
  sharedService()->addTic(makeTic(message, loggingLevel));
}
void VXBenchmark::namedTic(const std::string& name) {
  namedTic(name, kDefaultMessage);
}
void VXBenchmark::namedTic(const std::string& name, const std::string& message) {
  namedTic(name, message, kVXLogLevelDefault);
}
void VXBenchmark::namedTic(const std::string& name,
                           const std::string& message,
                           std::uint64_t loggingLevel) {
  sharedService()->addNamedTic(name, makeTic(message, loggingLevel));
}
double VXBenchmark::toc() {
  return sharedService()->stackToc();
}
double VXBenchmark::namedToc(const std::string& name) {
  return sharedService()->namedTocForName(name);
}

void VXBenchmark::addTic(VXBenchmarkTic tic) {
  {
    std::lock_guard lock(mutex_);
    stackedTics_.push_back(tic);
  }
  // Called after the lock is released, so a printMessage() override may use this object again
  // without deadlock.
  printStart(tic);
}

void VXBenchmark::addNamedTic(const std::string& name, VXBenchmarkTic tic) {
  {
    std::lock_guard lock(mutex_);
    // Starting a name that is still open replaces its tic, and the earlier start is lost.
    namedTics_[name] = tic;
  }
  printStart(tic);
}

double VXBenchmark::stackToc() {
  VXBenchmarkTic tic;
  {
    std::lock_guard lock(mutex_);
    if (stackedTics_.empty())
      return 0;
    // Copied and removed under one lock, so two threads cannot end the same tic.
    tic = stackedTics_.back();
    stackedTics_.pop_back();
  }
  return printDiff(tic);
}

double VXBenchmark::namedTocForName(const std::string& name) {
  VXBenchmarkTic tic;
  {
    std::lock_guard lock(mutex_);
    auto it = namedTics_.find(name);
    if (it == namedTics_.end())
      return 0;
    tic = it->second;
    namedTics_.erase(it);
  }
  return printDiff(tic);
}

void VXBenchmark::printStart(const VXBenchmarkTic& tic) {
  printMessage(tic.message + " started ...", tic.loggingLevel);
}

double VXBenchmark::printDiff(const VXBenchmarkTic& tic) {
  // Elapsed time is taken before the message is built, so formatting and output are not counted.
  // No tic is removed here; the toc methods have done that already.
  double elapsed = platform::Clock::current().monotonic() - tic.timestamp;
  printMessage(VXBenchmarkDiffMessage(tic.message, elapsed), tic.loggingLevel);
  return elapsed;
}

size_t VXBenchmark::openTicCount() const {
  std::lock_guard lock(mutex_);
  return stackedTics_.size();
}

size_t VXBenchmark::namedTicCount() const {
  std::lock_guard lock(mutex_);
  return namedTics_.size();
}
