#pragma once

#include <memory>
#include <vector>

#include "platform/ui/tab_bar.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool tabBarControllerShouldSelectViewController(TabBarController&, ViewController&) {
    return true;
  }
  virtual void tabBarControllerDidSelectViewController(TabBarController&, ViewController&) {}
};

// Children shown one at a time above a tab bar that shows their tab bar items;
// switching runs the appearance callbacks of the two controllers. A child
// whose extended layout reaches the (translucent) tab bar lies under it.
class TabBarController : public ViewController, public TabBarDelegate {
 public:
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
  size_t selectedIndex() const { return selected_; }
  void setSelectedIndex(size_t index);
  std::shared_ptr<ViewController> selectedViewController() const;
  void setSelectedViewController(const std::shared_ptr<ViewController>& controller);
  // A tap on a tab: asks the delegate, selects, tells the delegate.
  void selectTabByUser(size_t index);
  void setDelegate(std::weak_ptr<TabBarControllerDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<TabBar> tabBar();
  // The area a child's view fills.
  Rect contentFrameFor(const ViewController* controller);

  void loadView() override;
  void viewDidLayoutSubviews() override;
  void tabBarDidSelectItem(TabBar& tabBar, TabBarItem& item) override;
  ViewController* childViewControllerForStatusBarStyle() const override {
    return selectedViewController().get();
  }

 private:
  void show(size_t index, size_t previous);
  void updateItems();
  std::vector<std::shared_ptr<ViewController>> tabs_;
  size_t selected_ = 0;
  std::shared_ptr<TabBar> tabBar_;
  std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace platform::ui
