#pragma once

#include <functional>
#include <memory>

#include "platform/ui/view_controller.h"

// The route search's results as a map or as a list: which one is shown (remembered between
// visits) and the fade from one to the other, each shown as the screen's child.
class VXRoutesSearchModeSwitch : public std::enable_shared_from_this<VXRoutesSearchModeSwitch> {
 public:
  static constexpr const char* kListVisibleKey = "VXURoutesSearch_ListVisible";
  static constexpr double kFlipDuration = 0.7;

  // Shows the remembered one in the container, as host's child.
  void start(const std::shared_ptr<platform::ui::ViewController>& host,
             const std::shared_ptr<platform::ui::View>& container,
             const std::shared_ptr<platform::ui::ViewController>& list,
             const std::shared_ptr<platform::ui::ViewController>& map);
  // Fades to the other one and remembers it; finished runs when the fade is over.
  void flip(std::function<void()> finished);

  bool isShowingListSearch = false;
  bool isTransitioning = false;
  std::shared_ptr<platform::ui::ViewController> currentChildViewController;

 private:
  std::weak_ptr<platform::ui::ViewController> host_;
  std::weak_ptr<platform::ui::View> container_;
  std::weak_ptr<platform::ui::ViewController> list_;
  std::weak_ptr<platform::ui::ViewController> map_;
};
