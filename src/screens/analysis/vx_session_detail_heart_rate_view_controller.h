/*
 * Declares the controller that connects a session's heart-rate data with a pie, a tab strip, a
 * curve and a value box. It is data source and delegate for both charts and delegate for tabs and
 * scrolling, so all input arrives here and is passed on to the views. Set the session before the
 * view loads, since loading computes the shares and starts the trace request from it. Three flags
 * make sure that the charts are filled once, after both the traces and the first appearance.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/scroll_view.h"
#include "src/charts/vx_chart.h"
#include "src/charts/vx_chart_filter.h"
#include "src/charts/vx_pie_chart.h"
#include "src/database/loaders/vx_session_trace_request.h"
#include "src/screens/analysis/vx_analysis_rules.h"
#include "src/screens/analysis/vx_heart_rate_value_box.h"
#include "src/screens/analysis/vx_heart_rate_zone_tabs_view_controller.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

class VXDatabaseSession;

// The heart-rate tab of a finished session: time per zone as a pie and as six tabs, the
// selected zone's name and time, the curve with the zones as bands and its maximum marked,
// average and maximum, and while a finger rests on the curve, the time and rate under it.
class VXSessionDetailHeartRateViewController : public VXKestravonBaseViewController,
                                               public platform::ui::ScrollViewDelegate,
                                               public VXChartDataSource,
                                               public VXChartDelegate,
                                               public VXHeartRateZoneTabsDelegate,
                                               public VXPieChartDataSource,
                                               public VXPieChartDelegate {
 public:
  // Serves both as the key of the page's builder in the nib registry and as the class name, so the
  // two can't drift apart.
  static constexpr const char* kNibName = "VXSessionDetailHeartRateViewController";

  VXSessionDetailHeartRateViewController();
  ~VXSessionDetailHeartRateViewController() override;
  std::string className() const override { return kNibName; }

  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  // Keeps the value box on the same session as the page. Nothing is redrawn or recalculated here,
  // so a caller that swaps the session later has to refresh shares and bands itself, as
  // recalculateHeartRateZonesIfNecessary() does.
  void setSession(std::shared_ptr<VXDatabaseSession> session) {
    session_ = std::move(session);
    valueBox_.setSession(session_);
  }
  // The container's tabs, whose bar lies over the page's upper edge.
  std::weak_ptr<VXSlidingTabViewController> slidingTabViewController;

  // These views are filled in by the builder that loadView() runs and are null before that.
  std::shared_ptr<VXChart> lineChart;
  std::shared_ptr<platform::ui::View> lineChartContainer;
  std::shared_ptr<platform::ui::ScrollView> scrollView;
  std::shared_ptr<platform::ui::View> pieChartContainerView;
  std::shared_ptr<VXPieChart> pieChart;
  std::shared_ptr<platform::ui::Label> tabLabel, valueLabel, unitLabel;
  std::shared_ptr<platform::ui::View> heartRateZoneTabsView;

  // State, for tests.
  const VXZoneShares& zoneShares() const { return shares_; }
  bool traceLoaded() const { return traceLoaded_; }
  bool showedUI() const { return showedUI_; }
  const std::shared_ptr<VXHeartRateZoneTabsViewController>& zoneTabsViewController() const {
    return zoneTabs_;
  }
  const std::shared_ptr<VXChartLineSeries>& heartRateTrace() const { return heartRateTrace_; }
  const std::shared_ptr<VXChartDashedLineSeries>& avgHeartRateTrace() const {
    return avgHeartRateTrace_;
  }
  // Null until updateLineChartValues() has run for the first time, and replaced by a new object on
  // each run.
  const std::shared_ptr<VXChartAnnotation>& maxHRAnnotation() const { return maxHRAnnotation_; }
  // The average and maximum over the curve, and what lies under the finger.
  const VXHeartRateValueBox& valueBox() const { return valueBox_; }
  // Null until the user first drags the page.
  const std::shared_ptr<platform::ui::LayoutConstraint>& lineChartHeightConstraint() const {
    return lineChartHeightConstraint_;
  }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // Takes 0 for time outside the zones, 1 to 5 for the zones and a negative index for no zone.
  // Taps on the pie and the tabs both end up here.
  void selectionChanged(int index);
  std::string stringForHeartRateZone(int index) const;
  std::string stringForCurrentHeartRateZone(int index) const;
  // Uses the current shares, so it is only meaningful after calculateZonePercentValues() has run.
  int indexOfBiggestSlice() const { return VXIndexOfBiggestSlice(shares_); }
  // Reads the session's recorded rates, so it needs a session and the series made in
  // setupLineChart().
  void updateLineChartValues();

  // VXPieChartDataSource / delegate.
  std::uint64_t numberOfSlicesInPieChart(VXPieChart&) override { return 6; }
  double pieChartValueForSliceAtIndex(VXPieChart&, std::uint64_t index) override;
  std::optional<platform::graphics::Color> pieChartColorForSliceAtIndex(
      VXPieChart&,
      std::uint64_t index) override;
  void pieChartDidSelectSliceAtIndex(VXPieChart&, std::uint64_t index) override;
  // VXChartDataSource.
  float numberOfSegments() override { return 0; }
  // The chart is given no segments: both counts are 0 and no segment is returned. Its extent comes
  // from maxPosition() alone.
  float maxNumberOfVisibleSegments() override { return 0; }
  std::shared_ptr<VXChartSegment> segmentForIndex(int) override { return nullptr; }
  std::optional<std::optional<double>> maxPosition() override;
  std::shared_ptr<platform::ui::View> viewForAnnotation(VXChartAnnotation& annotation,
                                                        VXChartSeries& series) override;
  // VXChartDelegate.
  void currentValueForSeries(VXChartSeries& series, std::optional<double> value) override;
  // Passes the position and state of the finger to the value box; the content offset isn't used.
  void tapIndicatorMovedToContentOffsetXWithState(float x,
                                                  float contentOffsetX,
                                                  int state) override;
  // VXHeartRateZoneTabsDelegate.
  void zoneTappedAtIndex(int index) override { selectionChanged(index); }
  // Scrolling.
  void scrollViewWillBeginDragging(platform::ui::ScrollView&) override;

 private:
  void initialize();
  void initializeUI();
  void styleUI();
  void localizeUI();
  void setupLineChart();
  void setupPieChart();
  // Must run again whenever the session's zone limits change, since shares_ is a stored result and
  // doesn't follow the session.
  void calculateZonePercentValues();
  void recalculateHeartRateZonesIfNecessary();
  void setColorZonesForChart();
  // Must run again when the chart's width may have changed.
  void updateVisibilityRelevantFilters();
  void showUI();
  void tracesDidLoad(bool failed);

  std::shared_ptr<VXDatabaseSession> session_;
  // Index 0 is the time outside the zones, 1 to 5 are the zones. The tabs receive these shares
  // when they are created, so they must be final before showUI().
  VXZoneShares shares_{};
  std::shared_ptr<VXHeartRateZoneTabsViewController> zoneTabs_;
  std::shared_ptr<VXChartLineSeries> heartRateTrace_;
  std::shared_ptr<VXChartDashedLineSeries> avgHeartRateTrace_;
  std::shared_ptr<VXChartAnnotation> maxHRAnnotation_;
  // Kept so that this one filter can be removed and replaced, while the filter for the range of
  // rates stays on the series.
  std::shared_ptr<VXChartFilterPixelPerValue> heartRateTracePixelPerValueFilter_;
  VXHeartRateValueBox valueBox_;
  std::shared_ptr<platform::ui::LayoutConstraint> lineChartHeightConstraint_;
  // Set at the end of the first viewWillAppear() and not reset, so coming back to the tab doesn't
  // repeat the setup.
  bool viewAlreadyAppeared_ = false;
  bool traceLoaded_ = false;
  // Set on entry to showUI(), which has two callers, so that only the first call builds the tabs.
  bool showedUI_ = false;
  // Held as a member so that the request lives as long as the page; its callback holds the page
  // weakly and does nothing once the page is gone.
  VXSessionTraceRequest traces_;
};
