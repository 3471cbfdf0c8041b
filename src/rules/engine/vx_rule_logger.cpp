/*
 * Keeps a plain text trail of reported event ids and hands back its end as one string. logEvent
 * appends a dated entry; stringFromLogfile reads at most the last kVXRuleLoggerTailBytes bytes and
 * empties the file when it was longer, so a read can change what the next one returns. The calls
 * share no state but the file, whose path is worked out anew each time.
 */
#include "src/rules/engine/vx_rule_logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/write_all.h"

using namespace platform;

namespace {

// The platform's description of a date: "2026-12-14 10:02:59 +0000".
std::string describeDate(double secondsSince1970) {
  std::time_t t = static_cast<std::time_t>(secondsSince1970 < 0 ? secondsSince1970 - 1 : secondsSince1970);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  // gmtime_r gives UTC, so the offset can be fixed text.
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
  return buf;
}

bool isContinuationByte(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

std::shared_ptr<VXRuleLogger> VXRuleLogger::sharedInstance() {
  static std::shared_ptr<VXRuleLogger> logger = std::make_shared<VXRuleLogger>();
  return logger;
}

std::string VXRuleLogger::logfilePath() const {
  auto dirs = searchPathForDirectories(SearchPathDirectory::Document);
  std::string dir = dirs.empty() ? documentsDirectory() : dirs.front();
  return (std::filesystem::path(dir) / kVXRuleLoggerFileName).string();
}

void VXRuleLogger::logEvent(const std::string& eventIdentifier) {
  std::string entry = "\n [" + describeDate(Clock::current().now()) + "]: " + eventIdentifier;
  int fd = ::open(logfilePath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    logWarning(std::string("Screen log could not be opened: ") + std::strerror(errno));
    return;
  }
  // The warning is built before close, which could overwrite errno.
  if (!writeAll(fd, entry))
    logWarning(std::string("Screen log could not be written: ") + std::strerror(errno));
  ::close(fd);
}

std::string VXRuleLogger::stringFromLogfile() {
  // Write access is for ftruncate below; O_CREAT makes a missing log read as an empty string
  // instead of the unavailable text.
  int fd = ::open(logfilePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return kVXRuleLoggerUnavailableText;
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return kVXRuleLoggerUnavailableText;
  }
  size_t length = static_cast<size_t>(st.st_size);
  bool shorten = length > kVXRuleLoggerTailBytes;
  // With 15000 bytes, reading starts at 4760 and takes 10240.
  off_t start = shorten ? static_cast<off_t>(length - kVXRuleLoggerTailBytes) : 0;
  size_t want = shorten ? kVXRuleLoggerTailBytes : length;
  std::string bytes(want, '\0');
  size_t got = 0;
  // pread may deliver less than asked, so the loop goes on from got; 0 means the file ended before
  // the size fstat gave.
  while (got < want) {
    ssize_t n = ::pread(fd, bytes.data() + got, want - got, start + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<size_t>(n);
  }
  // Leaving here, before ftruncate, keeps the entries of a log that could not be read in full.
  if (got < want) {
    ::close(fd);
    return kVXRuleLoggerUnavailableText;
  }
  if (shorten && ::ftruncate(fd, 0) != 0)
    logWarning(std::string("Screen log could not be shortened: ") + std::strerror(errno));
  ::close(fd);
  if (shorten) {
    // The cut may fall inside a character: start at the next whole one.
    size_t skip = 0;
    // A UTF-8 character has at most three continuation bytes, so three skips are enough.
    while (skip < bytes.size() && skip < 3 && isContinuationByte(static_cast<unsigned char>(bytes[skip])))
      ++skip;
    bytes.erase(0, skip);
  }
  return bytes;
}

std::optional<Error> VXRuleLogger::clearLogfile() {
  auto path = logfilePath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec))
    return std::nullopt;
  if (::access(std::filesystem::path(path).parent_path().c_str(), W_OK) != 0)
    return std::nullopt;
  // remove gives false with a clear ec when the file is already gone; that counts as success.
  if (!std::filesystem::remove(path, ec) && ec)
    return Error("NSCocoaErrorDomain", 4, "The screen log could not be removed: " + ec.message());
  return std::nullopt;
}
