/*
 * Tells a new run how the previous one ended and records a fatal signal in the current one.
 * startManager() examines what the last run left, writes a new marker holding the start time,
 * opens the crash file and installs the handler, in that order, because the later steps overwrite
 * what the first one reads. The handler gets its descriptor through gCrashFd, since a signal
 * handler takes no argument of its own. markCleanExit() removes marker and crash file, so a marker
 * found at the next start means the run ended some other way.
 */
#include "platform/crash/crash_reporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMarkerName = "session.marker";
constexpr const char* kCrashName = "crash.log";
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

// State the handler reads: set before it is installed, never freed.
volatile sig_atomic_t gCrashFd = -1;
// Set by the first fatal signal and not cleared, so a second one during the record goes straight
// to raise().
volatile sig_atomic_t gHandling = 0;
// Lets the handler run even when the signal came from an overflow of the normal stack.
alignas(16) char gAltStack[64 * 1024];

// Decimal digits of v into out (no terminator); the count written.
size_t formatUnsigned(unsigned long long v, char* out) {
  // Room for the 20 digits of the largest 64-bit value. The do-while gives zero its one digit.
  char tmp[24];
  size_t n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v && n < sizeof tmp);
  // The digits were taken lowest first: 305 is held as 5, 0, 3 and turned round here.
  for (size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

// write() may take only part of the text, so this goes on with the rest and gives up on an error.
void writeRaw(int fd, const char* text, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

// Async-signal-safe only: clock_gettime, write, backtrace_symbols_fd, fsync, raise.
void onFatalSignal(int sig) {
  int fd = gCrashFd;
  if (fd >= 0 && !gHandling) {
    gHandling = 1;
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The longest line is 6 + 20 + 1 + 6 + 8 + 20 + 1 = 62 characters, so this size must grow if
    // the text does.
    char line[96];
    size_t n = 0;
    std::memcpy(line, "crash ", 6);
    n = 6;
    n += formatUnsigned(static_cast<unsigned long long>(ts.tv_sec), line + n);
    line[n++] = '.';
    char frac[24];
    size_t f = formatUnsigned(static_cast<unsigned long long>(ts.tv_nsec / 1000), frac);
    // Pads the microseconds to six digits: 4200 becomes .004200, where unpadded digits would read
    // as .42.
    for (size_t i = f; i < 6; ++i) line[n++] = '0';
    std::memcpy(line + n, frac, f);
    n += f;
    std::memcpy(line + n, " signal ", 8);
    n += 8;
    n += formatUnsigned(static_cast<unsigned long long>(sig), line + n);
    line[n++] = '\n';
    // The time goes out before the backtrace, so it is on file even if walking a damaged stack
    // faults.
    writeRaw(fd, line, n);
    // backtrace() was called once at install so its library is already loaded.
    void* frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    fsync(fd);
  }
  // SA_RESETHAND put the default action back: this kills the process.
  raise(sig);
}

// The wall clock the signal handler stamps a crash with: the run's start is stamped with the
// same one, whatever clock the app runs on (a virtual one replays time at its own pace).
double realTimeNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void installHandler(int fd) {
  void* warm[4];
  backtrace(warm, 4);
  // Set before the handlers go in, so a signal right after sigaction() finds the file.
  gCrashFd = fd;
  stack_t ss{};
  ss.ss_sp = gAltStack;
  ss.ss_size = sizeof gAltStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = onFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}

std::weak_ptr<CrashReporter>& atExitTarget() {
  static std::weak_ptr<CrashReporter> target;
  return target;
}

}  // namespace

bool CrashReporter::isAppStoreEnvironment() {
#ifdef KV_DEVELOPER_BUILD
  return false;
#else
  return true;
#endif
}

std::string CrashReporter::defaultFolder() { return (fs::path(libraryDirectory()) / "Crash").string(); }

std::shared_ptr<CrashReporter> CrashReporter::sharedManager() {
  std::lock_guard lock(sharedMutex());
  static std::shared_ptr<CrashReporter> manager;
  if (!manager) {
    manager = std::make_shared<CrashReporter>(defaultFolder());
    atExitTarget() = manager;
    // Registered after both statics exist, so exit(), which works in reverse order, runs it before
    // they are destroyed.
    std::atexit([] {
      if (auto m = atExitTarget().lock()) m->markCleanExit();
    });
  }
  return manager;
}

CrashReporter::CrashReporter(std::string folder) : folder_(std::move(folder)) {}

CrashReporter::~CrashReporter() = default;

// Call this before startManager(), which asks the delegate for its log while filing the old
// report.
void CrashReporter::configureWithIdentifier(const std::string&,
                                            const std::string&,
                                            std::weak_ptr<CrashReporterDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void CrashReporter::startManager() {
  if (started_) return;
  started_ = true;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  examinePreviousRun();
  fs::path marker = fs::path(folder_) / kMarkerName;
  {
    std::ofstream out(marker.string() + ".tmp", std::ios::trunc);
    // The default six digits would round a time of about 1.7 billion seconds by thousands.
    out.precision(17);
    out << "start " << realTimeNow() << "\n";
  }
  // The rename puts the marker in place whole, so a run killed while writing leaves no half marker
  // under this name.
  fs::rename(marker.string() + ".tmp", marker, ec);
  crashFd_ = ::open((fs::path(folder_) / kCrashName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (crashFd_ < 0) {
    logWarning("cannot open the crash file in " + folder_ + ": crashes go unreported");
    return;
  }
  installHandler(crashFd_);
}

void CrashReporter::examinePreviousRun() {
  fs::path marker = fs::path(folder_) / kMarkerName;
  fs::path crash = fs::path(folder_) / kCrashName;
  std::error_code ec;
  if (!fs::exists(marker, ec)) return;  // the previous run ended cleanly, or there was none
  didCrash_ = true;
  std::string markerText = readText(marker);
  std::string crashText = readText(crash);
  double start = -1;
  std::istringstream in(markerText);
  std::string word;
  // The negated comparison rejects NaN as well as zero and negative times.
  if (!(in >> word >> start) || word != "start" || !(start > 0)) {
    fs::rename(marker, marker.string() + ".damaged", ec);
    logWarning("damaged crash marker moved aside to " + marker.string() + ".damaged");
    start = -1;
  }
  std::istringstream crashIn(crashText);
  double crashTime = -1;
  // A start of 1000.5 and a crash at 1012.75 give 12.25 s. If the clock was set back in between,
  // the offset stays -1.
  if (start > 0 && crashIn >> word >> crashTime && word == "crash" && crashTime >= start) {
    crashOffset_ = crashTime - start;
  }
  // The report is written before the files go, so a run that dies while filing leaves the crash
  // record for the next one.
  fileReport(crashText, start);
  fs::remove(marker, ec);
  fs::remove(crash, ec);
}

void CrashReporter::fileReport(const std::string& crashText, double start) {
  fs::path reports = fs::path(folder_) / "Reports";
  std::error_code ec;
  fs::create_directories(reports, ec);
  std::string log;
  if (auto delegate = delegate_.lock()) log = delegate->applicationLogForCrashReporter(*this);
  auto stamp = static_cast<long long>(Clock::current().now() * 1000);
  std::ofstream out(reports / ("crash-" + std::to_string(stamp) + ".txt"), std::ios::trunc);
  out.precision(17);
  out << "Run started: " << (start > 0 ? std::to_string(start) : std::string("unknown")) << "\n";
  out << "Crash offset: " << (crashOffset_ >= 0 ? std::to_string(crashOffset_) + " s" : std::string("unknown"))
      << "\n";
  out << (crashText.empty() ? std::string("The process was killed without a crash record.\n") : crashText);
  out << "\nApplication log:\n" << log << "\n";
}

std::vector<std::string> CrashReporter::reportPaths() const {
  std::vector<std::string> paths;
  std::error_code ec;
  // With no Reports folder the error code is set and the loop has no entries.
  for (const auto& entry : fs::directory_iterator(fs::path(folder_) / "Reports", ec)) {
    paths.push_back(entry.path().string());
  }
  // The names carry a millisecond stamp, so sorting by name sorts by time while the stamps have
  // equally many digits.
  std::sort(paths.begin(), paths.end());
  return paths;
}

void CrashReporter::markCleanExit() {
  if (!started_) return;
  std::error_code ec;
  fs::remove(fs::path(folder_) / kMarkerName, ec);
  if (crashFd_ >= 0) {
    // Withdrawn before the close, so a signal in between cannot write to a closed or reused
    // descriptor.
    gCrashFd = -1;
    ::close(crashFd_);
    crashFd_ = -1;
  }
  fs::remove(fs::path(folder_) / kCrashName, ec);
}

}  // namespace platform
