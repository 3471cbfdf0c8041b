#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/object.h"

// App-wide values set once at launch and read by features that build outward
// links.
class VXAppConfiguration : public platform::Object {
 public:
  static std::shared_ptr<VXAppConfiguration> sharedInstance();

  // The "utm_source" value of tracked web links; nullopt until set.
  std::optional<std::string> utmSource() const;
  void setUtmSource(std::optional<std::string> utmSource);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> utmSource_;
};

// Whether moving between two versions ("5.4.1") changes the major or minor part.
class VXAppVersionHelper {
 public:
  static bool isMajorOrMinorVersionUpdateFromOldVersion(
      const std::optional<std::string>& oldVersion,
      const std::optional<std::string>& newVersion);
  // One integer with an optional sign, white space around it allowed.
  static bool isNumeric(std::string_view text);
};
