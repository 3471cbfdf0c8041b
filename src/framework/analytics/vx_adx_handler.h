#pragma once

#include <string>

// The install-attribution service as the services below the analytics use it: named events
// without data. The analytics' attribution handler is one; start-up hands it to whoever reports
// through it.
class VXAdXHandler {
 public:
  virtual ~VXAdXHandler() = default;
  virtual void sendEvent(const std::string& event) = 0;
};
