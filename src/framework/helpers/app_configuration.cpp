/*
 * Holds a process-wide link setting behind a mutex and decides whether one version string is a
 * major or minor step up from another. The version check splits both strings at the dots, accepts
 * a part only if isNumeric does, and then compares major before minor.
 */
#include "src/framework/helpers/app_configuration.h"

#include <cctype>
#include <vector>

#include "platform/foundation/value.h"

std::shared_ptr<VXAppConfiguration> VXAppConfiguration::sharedInstance() {
  // Never destroyed, like the other shared services.
  static const auto* instance =
      new std::shared_ptr<VXAppConfiguration>(std::make_shared<VXAppConfiguration>());
  return *instance;
}

std::optional<std::string> VXAppConfiguration::utmSource() const {
  // The returned copy is made while the lock is held, so a concurrent setter can't change the
  // string halfway.
  std::lock_guard lock(mutex_);
  return utmSource_;
}

void VXAppConfiguration::setUtmSource(std::optional<std::string> utmSource) {
  std::lock_guard lock(mutex_);
  utmSource_ = std::move(utmSource);
}

bool VXAppVersionHelper::isNumeric(std::string_view text) {
  // The cast is needed because isspace is undefined for negative char values.
  auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t i = 0;
  while (i < text.size() && isSpace(text[i]))
    ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    ++i;
  const size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    ++i;
  // A sign or white space alone isn't a number.
  if (i == digits)
    return false;
  while (i < text.size() && isSpace(text[i]))
    ++i;
  return i == text.size();
}

namespace {

struct VersionParts {
  long long major = 0;
  // Stays -1 when there is no minor part, so going from "5" to "5.0" counts as an update.
  long long minor = -1;
};

std::optional<VersionParts> parseVersion(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs at least once, so parts[0] exists even for empty text. In "5.4.1" the third part is split
  // off but never read.
  while (true) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos)
      break;
    start = dot + 1;
  }
  if (!VXAppVersionHelper::isNumeric(parts[0]))
    return std::nullopt;
  VersionParts version;
  version.major = platform::parseLeadingInteger(parts[0]);
  if (parts.size() > 1) {
    if (VXAppVersionHelper::isNumeric(parts[1])) {
      version.minor = platform::parseLeadingInteger(parts[1]);
    }
    // A minor part that is no number, or a negative one, makes no version.
    if (version.minor < 0)
      return std::nullopt;
  }
  return version;
}

}  // namespace

bool VXAppVersionHelper::isMajorOrMinorVersionUpdateFromOldVersion(
    const std::optional<std::string>& oldVersion,
    const std::optional<std::string>& newVersion) {
  if (!oldVersion || !newVersion)
    return false;
  const auto from = parseVersion(*oldVersion);
  const auto to = parseVersion(*newVersion);
  if (!from || !to)
    return false;
  // Only upward steps count, and they compare as numbers: 5.9 to 5.10 is true, 5.4.1 to 5.4.9 and
  // 6.0 to 5.9 are false.
  return to->major > from->major || (to->major == from->major && to->minor > from->minor);
}
