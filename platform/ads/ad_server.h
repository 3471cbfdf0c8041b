#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"

namespace platform::ads {

enum class Gender { Unknown = 0, Male = 1, Female = 2 };

// Targeting that goes with a request. Only the ad unit is ever logged.
struct AdRequest {
  std::vector<std::string> testDevices;
  struct Location {
    double latitude = 0;
    double longitude = 0;
    double accuracy = 0;
  };
  std::optional<Location> location;
  std::optional<Date> birthday;
  Gender gender = Gender::Unknown;
  // Additional parameters for one ad network, text to text.
  std::map<std::string, std::string> networkExtras;

  static AdRequest request() { return {}; }
  void registerAdNetworkExtras(std::map<std::string, std::string> extras) { networkExtras = std::move(extras); }
};

inline constexpr const char* kAdErrorDomain = "com.google.ads";
inline constexpr std::int64_t kAdErrorNoFill = 1;

// Fills ad requests. The answer comes on a later turn of the main run loop:
// nullopt means an ad was filled.
class AdServer {
 public:
  using Completion = std::function<void(std::optional<Error>)>;
  virtual ~AdServer() = default;
  virtual void fill(const std::string& adUnitId, const AdRequest& request, Completion completion) = 0;

  // The server in use: the local one unless a test installed another.
  static std::shared_ptr<AdServer> current();
  static void setCurrent(std::shared_ptr<AdServer> server);
};

// The local back end: fills with a placeholder of our own unless the setting
// kAdsEnabledKey is off; logs the ad unit of every request to the event log.
class LocalAdServer : public AdServer {
 public:
  // Standard user defaults key; absent means on.
  static constexpr const char* kAdsEnabledKey = "adsEnabled";
  void fill(const std::string& adUnitId, const AdRequest& request, Completion completion) override;
};

// A server for tests: answers as told and keeps the requests it saw.
class ScriptedAdServer : public AdServer {
 public:
  void fill(const std::string& adUnitId, const AdRequest& request, Completion completion) override;
  bool fills = true;
  std::vector<std::pair<std::string, AdRequest>> requests;
};

Error noFillError();

}  // namespace platform::ads
