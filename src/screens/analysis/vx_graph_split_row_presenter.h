#pragma once

#include <memory>

#include "platform/graphics/image.h"
#include "platform/ui/lists/table_view.h"

class VXDistanceFormatter;
class VXDurationFormatter;
class VXElevationFormatter;
class VXPaceFormatter;
class VXSplitCalculatorModel;

// The rows of the graph page's split table: each split's distance or time, its pace drawn as a
// bar against the slowest split (the fastest and slowest marked where there are enough splits),
// its elevation gain and loss and, in the five-column table, its heart rate.
class VXGraphSplitRowPresenter {
 public:
  struct Formatters {
    std::shared_ptr<VXDurationFormatter> duration;
    std::shared_ptr<VXDistanceFormatter> distance;
    std::shared_ptr<VXPaceFormatter> pace;
    std::shared_ptr<VXElevationFormatter> elevation;
  };
  // The splits shown and how they are read.
  struct Splits {
    std::shared_ptr<VXSplitCalculatorModel> model;
    unsigned base = 0;
    float slowestPace = 0;
    float avgPace = 0;
    bool hideMarks = true;
  };

  void setFormatters(Formatters formatters) { formatters_ = std::move(formatters); }
  void setMarks(std::shared_ptr<const platform::graphics::Image> fastest,
                std::shared_ptr<const platform::graphics::Image> slowest);

  std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                          const platform::ui::IndexPath& path,
                                                          bool fourColumns,
                                                          const Splits& splits) const;

 private:
  Formatters formatters_;
  std::shared_ptr<const platform::graphics::Image> fastest_, slowest_;
};
