#pragma once

#include <memory>
#include <string>

#include "src/rules/hints/vx_cling.h"

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui
class VXChart;
class VXSlidingTabViewController;

// The hint over the graph page's chart on the user's second visit: "View and analyze more" with
// a tap-and-hold shown on the chart. Tabs stop sliding while it shows; a page left before the
// hint came starts counting the visits again.
class VXGraphChartHint : public VXClingDelegate,
                         public std::enable_shared_from_this<VXGraphChartHint> {
 public:
  struct Parts {
    // The page the hint belongs to, among the tabs' pages.
    std::weak_ptr<platform::ui::ViewController> page;
    std::weak_ptr<VXSlidingTabViewController> tabs;
    std::shared_ptr<platform::ui::View> chartCard;
    std::shared_ptr<VXChart> chart;
  };

  explicit VXGraphChartHint(std::string screenName) : screenName_(std::move(screenName)) {}
  void attach(Parts parts) { parts_ = std::move(parts); }
  // The rule that shows the hint 0.2 s after the screen's second visit.
  void addRule();
  // Shows the hint while the page is the tab shown.
  void show();
  // The hint showing; nullptr when none does.
  const std::shared_ptr<VXCling>& cling() const { return cling_; }

  void clingDidCompleteWithGestures(VXCling& cling, const VXClingRecognizers& gestures) override;

 private:
  std::string screenName_;
  Parts parts_;
  std::shared_ptr<VXCling> cling_;
};
