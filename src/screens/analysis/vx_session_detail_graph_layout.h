#pragma once

#include <functional>
#include <memory>

#include "platform/ui/layout/layout_constraint.h"
#include "src/screens/analysis/vx_analysis_rules.h"
#include "src/screens/analysis/vx_graph_pace_table_drag.h"

namespace platform::ui {
class PanGestureRecognizer;
class View;
}  // namespace platform::ui

// Where the graph page's parts sit: the value box and the chart card below the tab bar's place,
// raised on a short screen while the split choice shows, and the table container's height for
// the table's state. Every move between states is a short animation of the whole page.
class VXSessionDetailGraphLayout : public std::enable_shared_from_this<VXSessionDetailGraphLayout> {
 public:
  static constexpr double kThreeValuesTop = 10;
  static constexpr double kChartCardTop = 127;
  static constexpr double kChartCardHeight = 200;
  static constexpr double kTableHeaderHeight = 40;
  static constexpr double kShortScreenShift = 80;

  // The constraints that move and the views the table's heights are measured on.
  struct Parts {
    std::weak_ptr<platform::ui::View> page;
    std::shared_ptr<platform::ui::View> chartCard;
    std::shared_ptr<platform::ui::View> chart;
    platform::ui::LayoutConstraintPtr tabBarPlaceholderHeight;
    platform::ui::LayoutConstraintPtr threeValuesTop;
    platform::ui::LayoutConstraintPtr chartCardTop;
    platform::ui::LayoutConstraintPtr tableHeaderHeight;
    platform::ui::LayoutConstraintPtr tableContainerHeight;
  };

  void attach(Parts parts) { parts_ = std::move(parts); }
  const Parts& parts() const { return parts_; }

  VXPaceTableGeometry tableGeometry() const;
  double tableHeight() const { return parts_.tableContainerHeight->constant(); }
  double heightForState(unsigned state) const {
    return tableGeometry().containerHeightForState(state);
  }
  double edgeHeight(unsigned edge) const { return tableGeometry().edgeHeight(edge); }
  unsigned tableState() const { return drag_.state(); }
  // The table in `state` at its height, taken on by the next layout pass or animation.
  void setTableState(unsigned state);
  void setTabBarHeight(double height);
  void setTops(double threeValues, double chartCard);
  void resetTops() { setTops(kThreeValuesTop, kChartCardTop); }
  // Below the tall phone's height the split choice only fits with the chart raised.
  static bool shortScreen();

  // Lays the page out again over 0.3 s after `delay`; `before` changes what moves.
  void animate(double delay, std::function<void()> before, std::function<void(bool)> done);
  // Where the table starts before the page is first shown: at its header over the split choice
  // (raised on a short screen) while it has not been moved yet, else normal.
  void prepare(bool showOptionsFirst);
  // The first look at the page: the table grows from its header to normal, or lies normal.
  // `shown` runs while the page settles, `done` once it rests.
  void appear(bool grow, std::function<void()> shown, std::function<void()> done);
  // The table's header dragged: the container follows the finger and snaps to a state.
  // `moved` runs once the page rests in another state than the drag began in.
  void drag(platform::ui::PanGestureRecognizer& recognizer,
            platform::ui::View& in,
            std::function<void(unsigned state)> moved);
  // The table back to normal; `done` runs once it rests, at once when nothing had to move.
  void close(std::function<void(bool)> done);
  // After a layout pass: the container at its state's height (unless a finger holds it).
  void keepTableHeight();

 private:
  Parts parts_;
  VXGraphPaceTableDrag drag_;
};
