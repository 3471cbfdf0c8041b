#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"

inline constexpr const char* kVXRuleLoggerFileName = "screenlogs.txt";
inline constexpr size_t kVXRuleLoggerTailBytes = 10240;
inline constexpr const char* kVXRuleLoggerUnavailableText = "No screen logs available, sorry :(";

// "screenlogs.txt" in the Documents folder: the reported event ids in order, one
// "\n [date]: id" entry each, for crash reports. No lock: every call opens, uses
// and closes the file.
class VXRuleLogger : public platform::Object {
 public:
  static std::shared_ptr<VXRuleLogger> sharedInstance();

  void logEvent(const std::string& eventIdentifier);
  // At most the last 10240 bytes; a longer file is read from its tail and then
  // emptied. A tail that starts inside a character starts at the next one.
  std::string stringFromLogfile();
  // Deletes the file; the removal error, or none.
  std::optional<platform::Error> clearLogfile();

  std::string logfilePath() const;
};
