#include "src/framework/reachability/vx_reachability.h"

#include "platform/foundation/notification_center.h"
#include "platform/foundation/reachability.h"
#include "platform/foundation/run_loop.h"

namespace {

std::shared_ptr<VXReachability> wrap(std::shared_ptr<platform::NetworkReachability> ref) {
  if (!ref)
    return nullptr;
  return std::make_shared<VXReachability>(std::move(ref));
}

}  // namespace

std::shared_ptr<VXReachability> VXReachability::reachabilityWithHostName(
    const std::string& hostName) {
  return wrap(platform::NetworkReachability::createWithName(hostName));
}

std::shared_ptr<VXReachability> VXReachability::reachabilityWithAddress(std::uint32_t ipv4) {
  return wrap(platform::NetworkReachability::createWithAddress(ipv4));
}

std::shared_ptr<VXReachability> VXReachability::reachabilityForInternetConnection() {
  return reachabilityWithAddress(0);
}

std::shared_ptr<VXReachability> VXReachability::reachabilityForLocalWiFi() {
  auto reachability = reachabilityWithAddress(0xA9FE0000u);  // 169.254.0.0
  if (reachability)
    reachability->localWiFiRef_ = true;
  return reachability;
}

VXReachability::VXReachability(std::shared_ptr<platform::NetworkReachability> ref)
    : reachabilityRef_(std::move(ref)) {}

VXReachability::~VXReachability() {
  stopNotifer();
}

bool VXReachability::startNotifer() {
  if (!reachabilityRef_)
    return false;
  std::weak_ptr<VXReachability> weak = sharedAs<VXReachability>();
  bool installed =
      reachabilityRef_->setCallback([weak](platform::NetworkReachability&, std::uint32_t) {
        // The flags are read again by whoever listens.
        if (auto self = weak.lock())
          platform::NotificationCenter::defaultCenter().post(
              kNetworkReachabilityChangedNotification, self);
      });
  if (!installed)
    return false;
  return reachabilityRef_->scheduleWithRunLoop(platform::RunLoop::main());
}

void VXReachability::stopNotifer() {
  if (reachabilityRef_)
    reachabilityRef_->unscheduleFromRunLoop();
}

VXNetworkStatus VXReachability::networkStatusForFlags(std::uint32_t flags) {
  using namespace platform;
  if (!(flags & kReachabilityReachable))
    return VXNetworkStatusNone;
  VXNetworkStatus status =
      (flags & kReachabilityConnectionRequired) ? VXNetworkStatusNone : VXNetworkStatusWiFi;
  if ((flags & (kReachabilityConnectionOnDemand | kReachabilityConnectionOnTraffic)) &&
      !(flags & kReachabilityInterventionRequired))
    status = VXNetworkStatusWiFi;
  if (flags & kReachabilityIsWWAN)
    status = VXNetworkStatusMobile;
  return status;
}

VXNetworkStatus VXReachability::localWiFiStatusForFlags(std::uint32_t flags) {
  using namespace platform;
  return ((flags & kReachabilityReachable) && (flags & kReachabilityIsDirect))
             ? VXNetworkStatusWiFi
             : VXNetworkStatusNone;
}

VXNetworkStatus VXReachability::currentReachabilityStatus() const {
  auto flags = reachabilityRef_ ? reachabilityRef_->flags() : std::nullopt;
  if (!flags)
    return VXNetworkStatusNone;
  return localWiFiRef_ ? localWiFiStatusForFlags(*flags) : networkStatusForFlags(*flags);
}

bool VXReachability::connectionRequired() const {
  auto flags = reachabilityRef_ ? reachabilityRef_->flags() : std::nullopt;
  return flags && (*flags & platform::kReachabilityConnectionRequired);
}
