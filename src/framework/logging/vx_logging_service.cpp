#include "src/framework/logging/vx_logging_service.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/base_sink.h>
#include <syslog.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/value.h"
#include "src/framework/logging/vx_log_redactor.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogFileName = "kestravon.log";
constexpr const char* kArchivePrefix = "kestravon-";
constexpr const char* kArchiveSuffix = ".log.gz";

spdlog::level::level_enum levelForFlag(std::uint64_t flag) {
  switch (flag) {
    case VXLogFlagError:
      return spdlog::level::err;
    case VXLogFlagWarning:
      return spdlog::level::warn;
    case VXLogFlagInfo:
      return spdlog::level::info;
    default:
      return spdlog::level::debug;
  }
}

std::string ansiColor(const VXLogColors& colors) {
  auto channel = [](double v) { return std::to_string(static_cast<int>(v * 255.0 + 0.5)); };
  std::string code = "\033[38;2;" + channel(colors.foreground.red) + ";" +
                     channel(colors.foreground.green) + ";" + channel(colors.foreground.blue) + "m";
  if (colors.hasBackground) {
    code += "\033[48;2;" + channel(colors.background.red) + ";" + channel(colors.background.green) +
            ";" + channel(colors.background.blue) + "m";
  }
  return code;
}

// Compresses source into target (gzip, so the usual tools read it); false on failure.
bool gzipFile(const fs::path& source, const fs::path& target) {
  std::ifstream in(source, std::ios::binary);
  if (!in)
    return false;
  gzFile out = gzopen(target.c_str(), "wb");
  if (!out)
    return false;
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  while (in && ok) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    std::streamsize n = in.gcount();
    if (n > 0)
      ok = gzwrite(out, buffer.data(), static_cast<unsigned>(n)) == static_cast<int>(n);
  }
  ok = gzclose(out) == Z_OK && ok;
  if (!ok) {
    std::error_code ec;
    fs::remove(target, ec);
  }
  return ok;
}

// Appends to kestravon.log in its folder; rolls by age or size into
// kestravon-<millis>-<n>.log.gz and keeps the newest archives only.
class RollingGzipFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  RollingGzipFileSink(fs::path folder,
                      double rollingFrequency,
                      std::uint64_t maximumFileSize,
                      std::int64_t maximumNumberOfLogFiles)
      : folder_(std::move(folder)),
        rollingFrequency_(rollingFrequency),
        maximumFileSize_(maximumFileSize),
        maximumNumberOfLogFiles_(maximumNumberOfLogFiles) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    open();
  }
  ~RollingGzipFileSink() override {
    if (file_)
      std::fclose(file_);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    double now = platform::Clock::current().now();
    bool tooOld = rollingFrequency_ > 0 && now - openedAt_ >= rollingFrequency_;
    bool tooBig = maximumFileSize_ > 0 && size_ > 0 && size_ + formatted.size() > maximumFileSize_;
    if (size_ > 0 && (tooOld || tooBig))
      roll();
    if (!file_)
      return;
    size_ += std::fwrite(formatted.data(), 1, formatted.size(), file_);
  }
  void flush_() override {
    if (file_)
      std::fflush(file_);
  }

 private:
  void open() {
    fs::path path = folder_ / kLogFileName;
    file_ = std::fopen(path.c_str(), "ab");
    std::error_code ec;
    size_ = file_ ? fs::file_size(path, ec) : 0;
    if (ec)
      size_ = 0;
    openedAt_ = platform::Clock::current().now();
  }

  void roll() {
    std::fclose(file_);
    file_ = nullptr;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%013lld-%04u",
                  static_cast<long long>(platform::Clock::current().nowMillis()),
                  sequence_++ % 10000);
    fs::path current = folder_ / kLogFileName;
    fs::path rolled = folder_ / (std::string(kArchivePrefix) + stamp + ".log");
    std::error_code ec;
    fs::rename(current, rolled, ec);
    if (!ec && gzipFile(rolled, folder_ / (std::string(kArchivePrefix) + stamp + kArchiveSuffix)))
      fs::remove(rolled, ec);
    prune();
    open();
  }

  void prune() {
    if (maximumNumberOfLogFiles_ <= 0)
      return;
    std::vector<fs::path> archives;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(kArchivePrefix) && name.ends_with(kArchiveSuffix))
        archives.push_back(entry.path());
    }
    std::sort(archives.begin(), archives.end());
    while (static_cast<std::int64_t>(archives.size()) > maximumNumberOfLogFiles_) {
      fs::remove(archives.front(), ec);
      archives.erase(archives.begin());
    }
  }

  fs::path folder_;
  double rollingFrequency_;
  std::uint64_t maximumFileSize_;
  std::int64_t maximumNumberOfLogFiles_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  double openedAt_ = 0;
  unsigned sequence_ = 0;
};

}  // namespace

bool VXLogColorsForFlag(std::uint64_t flag, VXLogColors* colors) {
  VXLogColors c;
  switch (flag) {
    case VXLogFlagError:
      c.foreground = {1.0, 1.0, 1.0};
      c.hasBackground = true;
      c.background = {1.0, 0.0, 0.0};
      break;
    case VXLogFlagWarning:
      c.foreground = {0.8, 0.475, 0.125};
      break;
    case VXLogFlagInfo:
      c.foreground = {0.008, 0.376, 0.655};
      break;
    case VXLogFlagVerbose:
      c.foreground = {0.0, 0.502, 0.251};
      break;
    default:
      return false;
  }
  if (colors)
    *colors = c;
  return true;
}

struct VXLoggingService::Impl {
  std::atomic<std::uint64_t> level{kVXLogLevelDefault};
  mutable std::mutex mutex;
  std::shared_ptr<spdlog::sinks::ansicolor_stderr_sink_mt> console;
  std::shared_ptr<spdlog::logger> logger;
  std::string fileFolder;
  bool colors = false;
  Observer observer;
};

std::shared_ptr<VXLoggingService> VXLoggingService::sharedService() {
  // Never destroyed: destructors of other statics and threads still running at
  // exit may log.
  static const auto* service =
      new std::shared_ptr<VXLoggingService>(std::make_shared<VXLoggingService>());
  return *service;
}

VXLoggingService::VXLoggingService() : impl_(std::make_unique<Impl>()) {
  setupService();
}

VXLoggingService::~VXLoggingService() = default;

void VXLoggingService::setupService() {
  setLoggingLevel(kVXLogLevelDefault);
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->console) {
      impl_->console =
          std::make_shared<spdlog::sinks::ansicolor_stderr_sink_mt>(spdlog::color_mode::never);
      impl_->logger = std::make_shared<spdlog::logger>("kestravon", impl_->console);
      impl_->logger->set_level(spdlog::level::trace);
      impl_->logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %^%L%$ %v");
    }
  }
  updateEnableXcodeColors();
  std::lock_guard lock(impl_->mutex);
  for (std::uint64_t flag : {VXLogFlagVerbose, VXLogFlagInfo, VXLogFlagWarning, VXLogFlagError}) {
    VXLogColors colors;
    VXLogColorsForFlag(flag, &colors);
    impl_->console->set_color(levelForFlag(flag), ansiColor(colors));
  }
}

void VXLoggingService::updateEnableXcodeColors() {
  bool on = false;
  if (enableXcodeColors_) {
    const char* env = std::getenv("XcodeColors");
    on = env && platform::parseLeadingBool(env);
    VXSystemJournal("Log > envVar XcodeColors: " + std::to_string(on ? 1 : 0));
  }
  std::lock_guard lock(impl_->mutex);
  impl_->colors = on;
  impl_->console->set_color_mode(on ? spdlog::color_mode::always : spdlog::color_mode::never);
}

bool VXLoggingService::consoleColorsEnabled() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->colors;
}

std::uint64_t VXLoggingService::loggingLevel() const {
  return impl_->level.load();
}

void VXLoggingService::setLoggingLevel(std::uint64_t level) {
  impl_->level.store(level);
}

void VXLoggingService::log(std::uint64_t flag, std::string_view message) {
  if ((impl_->level.load() & flag) == 0)
    return;
  std::string line = VXLogRedactor::redact(message);
  Observer observer;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->logger->log(levelForFlag(flag), "{}", line);
    observer = impl_->observer;
  }
  if (observer)
    observer(flag, line);
}

void VXLoggingService::logv(std::uint64_t flag, const char* format, va_list args) {
  if (!format || (impl_->level.load() & flag) == 0)
    return;
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length < 0)
    return;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  log(flag, text);
}

#define VX_LOG_WITH_FORMAT(method, flag)                   \
  void VXLoggingService::method(const char* format, ...) { \
    va_list args;                                          \
    va_start(args, format);                                \
    logv(flag, format, args);                              \
    va_end(args);                                          \
  }
VX_LOG_WITH_FORMAT(logErrorWithFormat, VXLogFlagError)
VX_LOG_WITH_FORMAT(logWarningWithFormat, VXLogFlagWarning)
VX_LOG_WITH_FORMAT(logInfoWithFormat, VXLogFlagInfo)
VX_LOG_WITH_FORMAT(logVerboseWithFormat, VXLogFlagVerbose)
#undef VX_LOG_WITH_FORMAT

void VXLoggingService::addFileLoggerWithRollingFrequency(double rollingFrequency,
                                                         std::uint64_t maximumFileSize,
                                                         std::int64_t maximumNumberOfLogFiles) {
  addFileLogger((fs::path(platform::cachesDirectory()) / "Logs").string(), rollingFrequency,
                maximumFileSize, maximumNumberOfLogFiles);
}

void VXLoggingService::addFileLogger(const std::string& folder,
                                     double rollingFrequency,
                                     std::uint64_t maximumFileSize,
                                     std::int64_t maximumNumberOfLogFiles) {
  auto sink = std::make_shared<RollingGzipFileSink>(folder, rollingFrequency, maximumFileSize,
                                                    maximumNumberOfLogFiles);
  sink->set_pattern("%Y-%m-%d %H:%M:%S.%e %L %v");
  std::lock_guard lock(impl_->mutex);
  impl_->logger->sinks().push_back(std::move(sink));
  impl_->fileFolder = folder;
}

std::string VXLoggingService::fileLoggerFolder() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->fileFolder;
}

void VXLoggingService::flush() {
  std::lock_guard lock(impl_->mutex);
  impl_->logger->flush();
}

void VXLoggingService::setObserverForTesting(Observer observer) {
  std::lock_guard lock(impl_->mutex);
  impl_->observer = std::move(observer);
}

void VXSystemLog(std::string_view line) {
  std::string text = VXLogRedactor::redact(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

namespace {

struct SystemJournalSink {
  std::mutex mutex;
  std::function<void(const std::string&)> sink;
};

SystemJournalSink& systemJournalSink() {
  static auto* s = new SystemJournalSink();
  return *s;
}

}  // namespace

void VXSystemJournal(std::string_view line) {
  const std::string text = VXLogRedactor::redact(line);
  {
    auto& s = systemJournalSink();
    std::lock_guard lock(s.mutex);
    if (s.sink) {
      s.sink(text);
      return;
    }
  }
  // Without a journal the line is dropped: never the console.
  ::syslog(LOG_USER | LOG_DEBUG, "%s", text.c_str());
}

void VXSetSystemJournalSinkForTesting(std::function<void(const std::string&)> sink) {
  auto& s = systemJournalSink();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
}
