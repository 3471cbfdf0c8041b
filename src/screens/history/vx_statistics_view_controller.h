#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/screens/history/vx_statistic_detail_view_controller.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXSlidingTab;
class VXSlidingTabViewController;

// The statistics section: Week, Month, Year and All pages in sliding tabs, and sharing a page.
class VXStatisticsViewController : public VXKestravonBaseViewController {
 public:
  static constexpr const char* kNibName = "VXStatisticsViewController";
  VXStatisticsViewController();
  std::string className() const override { return "VXStatisticsViewController"; }
  bool isDrawerEnabled() const override { return true; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void initializeUI();
  void setupSlidingTabView();
  void updateTabs();
  void drawerButtonTapped();
  void shareButtonTapped();
  static std::uint64_t statisticTypeForPeriod(unsigned period);

  const std::shared_ptr<VXSlidingTabViewController>& slidingTabViewController() const {
    return slidingTab_;
  }
  const std::vector<std::shared_ptr<VXSlidingTab>>& slidingTabs() const { return tabs_; }
  const std::shared_ptr<platform::ui::BarButtonItem>& shareButton() const { return shareButton_; }
  // The page of the tab shown now, nullptr when it is no statistics page.
  std::shared_ptr<VXStatisticDetailViewController> currentPage() const;

 private:
  std::shared_ptr<platform::ui::View> container_;
  std::shared_ptr<VXSlidingTabViewController> slidingTab_;
  std::vector<std::shared_ptr<VXSlidingTab>> tabs_;
  std::shared_ptr<platform::ui::BarButtonItem> drawerButton_, shareButton_;
};
