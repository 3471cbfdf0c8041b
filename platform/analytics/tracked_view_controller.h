#pragma once

#include <optional>
#include <string>

#include "platform/ui/view_controller.h"

namespace platform::analytics {

// A screen that reports one web-analytics screen view, named by screenName,
// each time it appears (through the default tracker; nothing without a name
// or a tracker).
class TrackedViewController : public ui::ViewController {
 public:
  const std::optional<std::string>& screenName() const { return screenName_; }
  void setScreenName(std::optional<std::string> name) { screenName_ = std::move(name); }

  void viewDidAppear(bool animated) override;

 private:
  std::optional<std::string> screenName_;
};

}  // namespace platform::analytics
