#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/image.h"
#include "src/charts/vx_chart_protocols.h"
#include "src/screens/analysis/vx_analysis_rules.h"

class VXChart;
class VXDatabaseSession;
class VXDistanceFormatter;
class VXSplitCalculatorModel;

// What the graph page's chart is drawn along: the session's distance or duration, with a band
// behind the lines for each split, labelled by where the split ends and marked when it was the
// fastest or the slowest; at most 10 bands in view.
class VXGraphChartBands : public VXChartDataSource {
 public:
  // The splits shown and how they were cut.
  struct Splits {
    std::shared_ptr<VXSplitCalculatorModel> model;
    unsigned base = VXSplitBaseDistance;
    unsigned size = 1;
    bool hideMarks = true;
  };

  // The session measured, the chart drawn (its width decides whether the last band has room for
  // a mark) and the units of the labels.
  void attach(std::shared_ptr<VXDatabaseSession> session,
              std::weak_ptr<VXChart> chart,
              bool metric);
  void setMarks(std::shared_ptr<const platform::graphics::Image> fastest,
                std::shared_ptr<const platform::graphics::Image> slowest);
  void setSplits(Splits splits) { splits_ = std::move(splits); }

  float numberOfSegments() override;
  float maxNumberOfVisibleSegments() override { return 10; }
  std::shared_ptr<VXChartSegment> segmentForIndex(int index) override;
  std::optional<std::optional<double>> maxPosition() override;
  // The dot marking a point on a line, in the chart's finger colour.
  std::shared_ptr<platform::ui::View> viewForAnnotation(VXChartAnnotation& annotation,
                                                        VXChartSeries& series) override;

 private:
  std::shared_ptr<VXDatabaseSession> session_;
  std::weak_ptr<VXChart> chart_;
  std::shared_ptr<VXDistanceFormatter> distance_;
  std::shared_ptr<const platform::graphics::Image> fastest_, slowest_;
  Splits splits_;
};
