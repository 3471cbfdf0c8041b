#pragma once

#include <memory>
#include <string>

#include "platform/foundation/object.h"

class VXLocalyticsHandler;

// What the hub asks of a per-screen events handler: send its summary event, and
// whether to drop it once sent.
class VXLocalyticsEventsHandlerProtocol : public platform::Object {
 public:
  virtual void sendLocalyticsEvent() {}
  virtual bool shouldDestory() { return true; }

  std::shared_ptr<VXLocalyticsHandler> localyticsHandler() const {
    return localyticsHandler_.lock();
  }
  void setLocalyticsHandler(std::weak_ptr<VXLocalyticsHandler> hub) {
    localyticsHandler_ = std::move(hub);
  }
  const std::string& associatedClassName() const { return associatedClassName_; }
  void setAssociatedClassName(std::string name) { associatedClassName_ = std::move(name); }

 private:
  std::weak_ptr<VXLocalyticsHandler> localyticsHandler_;
  std::string associatedClassName_;
};
