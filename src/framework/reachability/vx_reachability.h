#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/object.h"

namespace platform {
class NetworkReachability;
}

enum VXNetworkStatus : std::uint64_t {
  VXNetworkStatusNone = 0,
  VXNetworkStatusWiFi = 1,
  VXNetworkStatusMobile = 2,
};

// Posted for every change of any started watcher, with the watcher as object.
inline constexpr const char* kNetworkReachabilityChangedNotification =
    "kNetworkReachabilityChangedNotification";

// A thin watcher over one platform reachability reference.
class VXReachability : public platform::Object {
 public:
  // nullptr when the reference cannot be made.
  static std::shared_ptr<VXReachability> reachabilityWithHostName(const std::string& hostName);
  static std::shared_ptr<VXReachability> reachabilityWithAddress(std::uint32_t ipv4HostOrder);
  // The default route (0.0.0.0).
  static std::shared_ptr<VXReachability> reachabilityForInternetConnection();
  // The link-local network (169.254.0.0).
  static std::shared_ptr<VXReachability> reachabilityForLocalWiFi();

  explicit VXReachability(std::shared_ptr<platform::NetworkReachability> ref);
  ~VXReachability() override;

  // Posts kNetworkReachabilityChangedNotification on the main run loop when the
  // flags change; the callback does not keep the watcher alive.
  bool startNotifer();
  void stopNotifer();

  VXNetworkStatus currentReachabilityStatus() const;
  static VXNetworkStatus networkStatusForFlags(std::uint32_t flags);
  static VXNetworkStatus localWiFiStatusForFlags(std::uint32_t flags);
  bool connectionRequired() const;

  bool localWiFiRef() const { return localWiFiRef_; }
  const std::shared_ptr<platform::NetworkReachability>& reachabilityRef() const {
    return reachabilityRef_;
  }

 private:
  std::shared_ptr<platform::NetworkReachability> reachabilityRef_;
  bool localWiFiRef_ = false;
};
