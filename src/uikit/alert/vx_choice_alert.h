#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/controls/alert_view.h"

// A system alert whose buttons run actions; it keeps itself alive until a button closed it.
// Main thread.
class VXChoiceAlert : public platform::Object, public platform::ui::AlertViewDelegate {
 public:
  struct Choice {
    std::string title;
    std::function<void()> action;  // may be empty
  };

  // Shows the alert at once: the cancel choice first, then the others in order.
  static std::shared_ptr<platform::ui::AlertView> show(const std::string& title,
                                                       const std::string& message,
                                                       Choice cancel,
                                                       std::vector<Choice> others = {});

  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int buttonIndex) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int buttonIndex) override;

 private:
  std::vector<Choice> choices_;  // by button index
  std::shared_ptr<VXChoiceAlert> self_;
};
