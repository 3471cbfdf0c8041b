#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/label.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/lists/table_view.h"
#include "src/charts/vx_chart.h"
#include "src/database/loaders/vx_session_trace_request.h"
#include "src/screens/analysis/vx_analysis_notifications.h"
#include "src/screens/analysis/vx_analysis_rules.h"
#include "src/screens/analysis/vx_graph_chart_bands.h"
#include "src/screens/analysis/vx_graph_chart_hint.h"
#include "src/screens/analysis/vx_graph_chart_source.h"
#include "src/screens/analysis/vx_graph_split_row_presenter.h"
#include "src/screens/analysis/vx_graph_split_source.h"
#include "src/screens/analysis/vx_graph_value_box.h"
#include "src/screens/analysis/vx_session_detail_graph_layout.h"
#include "src/screens/analysis/vx_session_detail_graph_views.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

namespace platform::ui {
class ActivityIndicatorView;
}  // namespace platform::ui
class VXDatabaseSession;
class VXDistanceFormatter;
class VXDurationFormatter;
class VXElevationFormatter;
class VXHeartrateFormatter;
class VXPaceFormatter;
class VXSplitCalculatorModel;

// The splits and graphs tab of a finished session: pace, elevation and heart rate charted over
// distance or time, a press-and-hold read-out, and the split table below the chart that can be
// dragged over the chart or down to uncover the split choice.
class VXSessionDetailGraphViewController : public VXKestravonBaseViewController,
                                           public platform::ui::TableViewDataSource,
                                           public platform::ui::TableViewDelegate,
                                           public VXChartDelegate {
 public:
  static constexpr const char* kNibName = "VXSessionDetailGraphViewController";
  static constexpr const char* kScreenName = "history_detail.graph";

  VXSessionDetailGraphViewController();
  ~VXSessionDetailGraphViewController() override;
  std::string className() const override { return kNibName; }

  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  void setSession(std::shared_ptr<VXDatabaseSession> session) { session_ = std::move(session); }
  std::weak_ptr<VXSlidingTabViewController> slidingTabViewController;

  // The page's views.
  const VXSessionDetailGraphViews& views() const { return views_; }

  // State, for the container and tests.
  unsigned splitBase() const { return splitBase_; }
  unsigned splitSize() const { return splitSize_; }
  // Where the value box, the chart card and the table sit.
  const VXSessionDetailGraphLayout& layout() const { return *layout_; }
  bool tracesLoaded() const { return tracesLoaded_; }
  bool chartAlreadyDrawn() const { return chartAlreadyDrawn_; }
  bool hideSlowestFastestSplitIcons() const { return hideSlowestFastestSplitIcons_; }
  bool shouldShowInitialPaceTableAnimation() const { return shouldShowInitialPaceTableAnimation_; }
  float slowestPace() const { return slowestPace_; }
  bool isCalculatingSplits() const { return splits_->isCalculating(); }
  const std::shared_ptr<VXSplitCalculatorModel>& splitCalculatorModel() const {
    return splitCalculatorModel_;
  }
  // The chart's series, filters and the values under the finger.
  const VXGraphChartSource& chartSource() const { return chartSource_; }
  // What the chart is drawn along: the bands of the splits.
  VXGraphChartBands& chartBands() const { return *bands_; }
  // The values over the chart and the triangle pointing at the finger's spot.
  const VXGraphValueBox& valueBox() const { return valueBox_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const {
    return activityIndicator_;
  }
  const VXGraphChartHint& chartHint() const { return *hint_; }
  const std::shared_ptr<platform::ui::PanGestureRecognizer>& headerPanGestureRecognizer() const {
    return headerPan_;
  }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // Split choice.
  void splitBaseValueChanged();
  void splitSizeValueChanged();
  void updateWithNewSplits();
  // Table states.
  void didDragTableViewHeaderView(platform::ui::PanGestureRecognizer& recognizer);
  void closeSettings();
  // Chart.
  void updateChartSeries();
  void updateChart();
  void applicationWillEnterForeground();

  // VXChartDelegate.
  void selectedSegmentAtIndex(int index) override;
  void currentValueForSeries(VXChartSeries& series, std::optional<double> value) override;
  void tapIndicatorMovedToContentOffsetXWithState(float x,
                                                  float contentOffsetX,
                                                  int state) override;
  // Table.
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return 0.0;
  }
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView&,
                                        const platform::ui::IndexPath& path) override;
  void scrollViewDidScroll(platform::ui::ScrollView&) override;

 private:
  void initialize();
  void initializeUI();
  void styleUI();
  void localizeUI();
  void registerNotifications();
  void setupChart();
  void setupTableView();
  void showNoDataMessage();
  void startTraceLoading();
  void tracesDidLoad(bool failed);
  // Queues a split computation; `then` runs on the main queue with the result, and the result
  // is applied only while no later request was made.
  void requestSplits(std::function<void(bool latest)> then);
  void applySplitResult(const VXGraphSplitSource::Result& result);
  // The chart's bands follow the split choice and the splits.
  void updateBands();
  VXGraphSplitRowPresenter::Splits shownSplits() const;
  void drawChartOnce();
  void reportScreenOnce();

  std::shared_ptr<VXDatabaseSession> session_;
  VXSessionDetailGraphViews views_;
  unsigned splitBase_ = VXSplitBaseDistance;
  unsigned splitSize_ = 1;
  std::shared_ptr<VXSessionDetailGraphLayout> layout_;
  bool viewAlreadyAppeared_ = false;
  bool tracesLoaded_ = false;
  bool chartAlreadyDrawn_ = false;
  bool hideSlowestFastestSplitIcons_ = true;
  bool shouldShowInitialPaceTableAnimation_ = false;
  bool scrolledSplits_ = false;
  bool screenReported_ = false;
  bool fullPage_ = false;
  float slowestPace_ = 0;
  VXGraphChartSource chartSource_;
  VXGraphValueBox valueBox_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<VXSplitCalculatorModel> splitCalculatorModel_;
  std::shared_ptr<VXGraphChartBands> bands_;
  std::shared_ptr<VXDistanceFormatter> distanceFormatter_;
  std::shared_ptr<VXDurationFormatter> durationFormatter_;
  std::shared_ptr<VXPaceFormatter> paceFormatter_;
  std::shared_ptr<VXElevationFormatter> elevationFormatter_;
  std::shared_ptr<VXHeartrateFormatter> heartRateFormatter_;
  std::shared_ptr<platform::ui::PanGestureRecognizer> headerPan_;
  std::shared_ptr<VXGraphChartHint> hint_;
  std::shared_ptr<VXGraphSplitSource> splits_;
  VXGraphSplitRowPresenter splitRows_;
  VXSessionTraceRequest traces_;
};
