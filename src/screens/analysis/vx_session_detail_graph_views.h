#pragma once

#include <functional>
#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

namespace platform::ui {
class Label;
class SegmentedControl;
class TableView;
class TableViewDataSource;
class TableViewDelegate;
class View;
}  // namespace platform::ui
class VXChart;
class VXHairlineView;
class VXPaceTableHeaderView;
class VXSessionDetailGraphLayout;
class VXThreeValueView;

// The graph page's views: the value box, the chart card, the split choice behind the table and
// the table container along the bottom, made in their places, styled from the app's style
// sheet and labelled for the split base; or the message of a session without a chart.
class VXSessionDetailGraphViews {
 public:
  // The fastest and slowest splits' marks, in the table and on the chart.
  struct Marks {
    std::shared_ptr<const platform::graphics::Image> tableFastest, tableSlowest;
    std::shared_ptr<const platform::graphics::Image> chartFastest, chartSlowest;
  };

  // Makes the views in a page of the phone's size; the constraints that move go to `layout`.
  std::shared_ptr<platform::ui::View> make(VXSessionDetailGraphLayout& layout);
  // A page of `size` with only the message that the session has no chart.
  std::shared_ptr<platform::ui::View> makeNoDataPage(platform::graphics::Size size);

  // Colours and fonts from the app's style sheet.
  void style();
  // The split table's rows from `source`, its cells' layouts and the header's icons.
  void setUpTable(const std::shared_ptr<platform::ui::TableViewDataSource>& source,
                  const std::shared_ptr<platform::ui::TableViewDelegate>& delegate);
  Marks marks() const;
  // `base` and `size` run when the user picks another split base or size.
  void onSplitChoice(std::function<void()> base, std::function<void()> size);
  // The split choice's texts for the base (metric: kilometres, else miles).
  void localizeSplitChoice(unsigned base, bool metric);
  // The table's first column: the distance unit, or the clock icon for splits by time.
  void localizeTableHeader(bool byDistance, bool metric);

  std::shared_ptr<platform::ui::View> page;
  std::shared_ptr<VXThreeValueView> threeValuesView;
  std::shared_ptr<platform::ui::View> chartContainerView;
  std::shared_ptr<VXChart> chart;
  std::shared_ptr<VXHairlineView> chartTopSeparator, chartBottomSeparator;
  std::shared_ptr<platform::ui::View> tableViewContainer;
  std::shared_ptr<platform::ui::TableView> splitTableView;
  std::shared_ptr<VXPaceTableHeaderView> tableHeaderView;
  std::shared_ptr<platform::ui::SegmentedControl> splitBaseSegmentedControl,
      splitSizeSegmentedControl;
  std::shared_ptr<platform::ui::Label> splitBaseLabel, splitSizeLabel;
  // The message of a session without a chart; nullptr otherwise.
  std::shared_ptr<platform::ui::Label> noDataLabel;
};
