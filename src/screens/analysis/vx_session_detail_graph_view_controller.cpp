/*
 * Runs the graph page of one session from loading to first drawing. Loading builds the views, then
 * set-up either swaps in a plain message page or wires up formatters, chart, split table and pan
 * gesture and starts fetching the traces. Loaded traces lead to a split request, and the chart is
 * drawn after whichever comes later, the split result or the page appearing. The flags fullPage_,
 * tracesLoaded_ and viewAlreadyAppeared_ carry that state between the callbacks. The session has
 * to be set before the view loads, because set-up reads it once and hands it on.
 */
#include "src/screens/analysis/vx_session_detail_graph_view_controller.h"

#include "platform/foundation/application.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/splits/vx_session_series.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/analysis/vx_graph_split_source.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "src/screens/analysis/vx_session_detail_graph_parts.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace {}  // namespace

// These helpers exist from construction on, so accessors such as layout() and chartHint() can
// dereference them before the view is loaded.
VXSessionDetailGraphViewController::VXSessionDetailGraphViewController()
    : layout_(std::make_shared<VXSessionDetailGraphLayout>()),
      bands_(std::make_shared<VXGraphChartBands>()),
      hint_(std::make_shared<VXGraphChartHint>(kScreenName)),
      splits_(std::make_shared<VXGraphSplitSource>()) {}

VXSessionDetailGraphViewController::~VXSessionDetailGraphViewController() {
  // registerNotifications() uses this as the observer key, so the same raw pointer is what takes
  // the observer out again.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  // The spinner is made in initialize(), so it is still null if the view never loaded or only the
  // no-data page was shown.
  if (activityIndicator_)
    activityIndicator_->removeFromSuperview();
  VXRuleEngine::defaultEngine()->clearRuleGroup(kScreenName);
}

void VXSessionDetailGraphViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  VXRegisterPaceTableNibs();
  // The registry is shared between pages, so the builder is registered once and captures nothing;
  // it finds the page it builds for through the owner argument.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, [](const std::shared_ptr<platform::Object>& owner) {
      platform::ui::NibContents contents;
      // For a page of this class the views land in its own views_ and layout_. For another owner
      // they come from temporaries, and only the root view is handed on.
      if (auto page = std::dynamic_pointer_cast<VXSessionDetailGraphViewController>(owner))
        contents.view = page->views_.make(*page->layout_);
      else
        contents.view =
            VXSessionDetailGraphViews().make(*std::make_shared<VXSessionDetailGraphLayout>());
      return contents;
    });
  // shared_from_this() needs the page to be owned by a shared_ptr already. Once this call returns,
  // views_ is filled and viewDidLoad() can use it.
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
}

void VXSessionDetailGraphViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setLocalyticsScreenName(std::string("Activity - Details - View and Analyze"));
  std::int64_t points = 0;
  if (auto info = session_ ? session_->locationInfo() : nullptr) {
    auto trace = info->locationTrace();
    // The location trace decides when there is one; otherwise the plain location count stands in
    // for it.
    points = trace ? trace->traceCount() : static_cast<std::int64_t>(info->locationsCount());
  }
  // A line needs two points, so a session with distance but a single point gets the message, as
  // does one with many points and zero distance.
  if (!session_ || !(session_->distance() > 0) || points < 2) {
    showNoDataMessage();
    return;
  }
  // Stays false on the no-data page, which keeps the appearance and layout callbacks away from
  // chart and table set-up that never ran.
  fullPage_ = true;
  // The order matters: initialize() picks the split base and size that initializeUI() selects in
  // the controls and localizeUI() turns into titles.
  initialize();
  initializeUI();
  styleUI();
  localizeUI();
  shouldShowInitialPaceTableAnimation_ =
      !VXSettings::settings()->get(settings::sessionDetailPaceTableAlreadyMoved);
  layout_->prepare(shouldShowInitialPaceTableAnimation_);
  hint_->attach({sharedAs<VXSessionDetailGraphViewController>(), slidingTabViewController,
                 views_.chartContainerView, views_.chart});
  hint_->addRule();
  registerNotifications();
}

// Replaces the view built by loadView(). The container's bounds give the size while it is alive,
// otherwise the old view's own bounds do.
void VXSessionDetailGraphViewController::showNoDataMessage() {
  Rect frame = view()->bounds();
  if (auto tabs = slidingTabViewController.lock())
    frame = tabs->view()->bounds();
  setView(views_.makeNoDataPage(frame.size));
}

// Set-up ------------------------------------------------------------------------------------------

void VXSessionDetailGraphViewController::initialize() {
  if (auto tabs = slidingTabViewController.lock())
    layout_->setTabBarHeight(tabs->tabViewHeight());
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  distanceFormatter_ = std::make_shared<VXDistanceFormatter>(1, metric);
  distanceFormatter_->setShowInLargeUnitOnly(true);
  durationFormatter_ = std::make_shared<VXDurationFormatter>(0, metric);
  paceFormatter_ = std::make_shared<VXPaceFormatter>(0, metric);
  elevationFormatter_ = std::make_shared<VXElevationFormatter>(0, metric, true);
  // The formatters are passed as shared pointers, so they must be created first; handing them over
  // earlier would pass on nulls.
  splitRows_.setFormatters(
      {durationFormatter_, distanceFormatter_, paceFormatter_, elevationFormatter_});
  heartRateFormatter_ = std::make_shared<VXHeartrateFormatter>(0, metric, true);
  chartSource_.setFormatters({paceFormatter_, elevationFormatter_, heartRateFormatter_});
  valueBox_.attach({views_.threeValuesView, views_.chart, view(), &chartSource_});
  valueBox_.setSession(session_, metric);
  splits_->setSession(session_->objectId(), metric);

  // A stored value of 1 means duration and any other value falls back to distance. The split size
  // is not read from the settings but starts at the default for that base.
  splitBase_ = VXSettings::settings()->get(settings::splitBase).intValue() == 1
                   ? VXSplitBaseDuration
                   : VXSplitBaseDistance;
  splitSize_ = VXSplitChoice::defaultSplitSize(splitBase_);
  bands_->attach(session_, views_.chart, metric);
  updateBands();
  setupChart();

  activityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray);
  // Constraints give the chart card its frame only during layout, so this pass has to come before
  // the centre is computed. The card is a direct subview of the page, so its frame is already in
  // the spinner's coordinates.
  view()->layoutIfNeeded();
  activityIndicator_->setCenter(
      {views_.chartContainerView->frame().midX(), views_.chartContainerView->frame().midY()});
  view()->addSubview(activityIndicator_);
  activityIndicator_->startAnimating();
  // Kept last because a request that cannot start reports failure at once, and tracesDidLoad()
  // then stops the spinner made above.
  startTraceLoading();
}

// The callback holds the page weakly, so a result that arrives after the page is gone is dropped.
// A request that does not start is treated like a failed one.
void VXSessionDetailGraphViewController::startTraceLoading() {
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  const bool started = traces_.start(session_, [weak](bool failed) {
    if (auto page = weak.lock())
      page->tracesDidLoad(failed);
  });
  if (!started)
    tracesDidLoad(true);
}

void VXSessionDetailGraphViewController::setupChart() {
  auto self = sharedAs<VXSessionDetailGraphViewController>();
  views_.chart->setDataSource(bands_);
  views_.chart->setDelegate(std::static_pointer_cast<VXChartDelegate>(self));
  views_.chart->setSegmentsLevel(10);
  auto speedInfo = session_->speedInfo();
  // Without speed info the model is built with an average pace of 0.
  auto model = chartSource_.makeModel(speedInfo ? speedInfo->avgPace() : 0.0f);
  views_.chart->setModel(model);
  views_.chartTopSeparator->setDisableOriginAdjustment(true);
}

void VXSessionDetailGraphViewController::initializeUI() {
  const auto marks = views_.marks();
  splitRows_.setMarks(marks.tableFastest, marks.tableSlowest);
  bands_->setMarks(marks.chartFastest, marks.chartSlowest);
  setupTableView();
  valueBox_.showValues(false);
  // The enum value doubles as the segment index, so it must match the titles: Distance at 0 and
  // Duration at 1. The size needs a lookup, as its index depends on the base.
  views_.splitBaseSegmentedControl->setSelectedSegmentIndex(static_cast<int>(splitBase_));
  views_.splitSizeSegmentedControl->setSelectedSegmentIndex(
      static_cast<int>(VXSplitChoice::segmentedControlIndexForSplitSize(splitSize_, splitBase_)));
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  // The controls belong to views_, which the page owns, so a strong capture here would be a cycle
  // that keeps the page alive.
  views_.onSplitChoice(
      [weak] {
        if (auto page = weak.lock())
          page->splitBaseValueChanged();
      },
      [weak] {
        if (auto page = weak.lock())
          page->splitSizeValueChanged();
      });
}

void VXSessionDetailGraphViewController::setupTableView() {
  auto self = sharedAs<VXSessionDetailGraphViewController>();
  views_.setUpTable(std::static_pointer_cast<platform::ui::TableViewDataSource>(self),
                    std::static_pointer_cast<platform::ui::TableViewDelegate>(self));
  std::weak_ptr<VXSessionDetailGraphViewController> weak = self;
  // Kept as a member because viewDidLayoutSubviews() checks its state during a drag.
  headerPan_ = std::make_shared<platform::ui::PanGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer& recognizer) {
        if (auto page = weak.lock())
          page->didDragTableViewHeaderView(
              static_cast<platform::ui::PanGestureRecognizer&>(recognizer));
      });
  views_.tableHeaderView->addGestureRecognizer(headerPan_);
  auto hrInfo = session_->heartRateInfo();
  auto hrTrace = hrInfo ? hrInfo->heartRateTrace() : nullptr;
  // Four columns are chosen only if there is no heart rate to expect: no samples in a trace, no
  // single values and no trace on the server. If just the server has one, the fifth column stays.
  const bool noHeartRate =
      (!hrTrace || hrTrace->traceCount() < 1) &&
      (!hrInfo || (hrInfo->heartRatesCount() == 0 && !hrInfo->heartRateTraceAvailableOnServer()));
  if (noHeartRate)
    views_.tableHeaderView->setFourColumnsModeEnabled(true);
}

void VXSessionDetailGraphViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto kestravon = graphSheet();
  views_.style();
  valueBox_.style();
  const auto elevationGreen =
      kestravon ? kestravon->sessionDetailElevationGreen() : sheet->colorGreen();
  chartSource_.setColors(sheet->tintColor(), elevationGreen);
  valueBox_.updateValueFonts();
}

void VXSessionDetailGraphViewController::localizeUI() {
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  views_.localizeSplitChoice(splitBase_, metric);
  views_.localizeTableHeader(VXSettings::settings()->get(settings::splitBase).intValue() == 0,
                             metric);
}

void VXSessionDetailGraphViewController::registerNotifications() {
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::kUIApplicationWillEnterForegroundNotification, nullptr,
      [weak](const platform::Notification&) {
        if (auto page = weak.lock())
          page->applicationWillEnterForeground();
      });
}

void VXSessionDetailGraphViewController::applicationWillEnterForeground() {
  updateChart();
}

// Traces and splits --------------------------------------------------------------------------

void VXSessionDetailGraphViewController::tracesDidLoad(bool failed) {
  // tracesLoaded_ stays false here, so viewWillAppear() will not draw; the layout callback in
  // viewDidAppear() still asks for splits if the table is empty.
  if (failed) {
    // Nothing to retry: what the session holds is drawn when the page appears.
    if (activityIndicator_)
      activityIndicator_->stopAnimating();
    return;
  }
  tracesLoaded_ = true;
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  requestSplits([weak](bool latest) {
    auto page = weak.lock();
    if (!page)
      return;
    // Runs for outdated split results too, since heart rate belongs to the session and not to a
    // split choice. The inner check keeps the series from being added twice.
    if (!VXHeartRateSeriesOfSession(page->session_).empty()) {
      if (!page->chartSource_.heartRateTrace()) {
        auto info = page->session_->heartRateInfo();
        auto sheet = VXStyleSheet::globalStyleSheet();
        page->chartSource_.addHeartRate(*page->views_.chart->model(),
                                        info ? info->avgHeartRate() : 0.0f,
                                        graphColor(sheet->colorRed(), Color::redColor()));
      }
      page->views_.tableHeaderView->setFourColumnsModeEnabled(false);
    }
    // A newer split request is pending, so the spinner keeps turning and the chart is not drawn
    // from this result.
    if (!latest)
      return;
    page->activityIndicator_->stopAnimating();
    // A split update that ran before the traces were in drew nothing of them: draw again.
    if (page->viewAlreadyAppeared_)
      page->drawChartOnce();
  });
}

void VXSessionDetailGraphViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  view()->layoutIfNeeded();
  viewAlreadyAppeared_ = true;
  // Draws here if traces and splits were ready before the page appeared. If splits are still being
  // computed, the callback in tracesDidLoad() draws instead, because viewAlreadyAppeared_ is now
  // set.
  if (fullPage_ && tracesLoaded_ && !chartAlreadyDrawn_ && !isCalculatingSplits())
    drawChartOnce();
}

void VXSessionDetailGraphViewController::reportScreenOnce() {
  if (screenReported_)
    return;
  // Set before the report, so a nested call during reporting returns early.
  screenReported_ = true;
  VXRuleEngine::defaultEngine()->reportScreen(kScreenName);
}

void VXSessionDetailGraphViewController::viewDidAppear(bool animated) {
  // Taken before the base class's viewDidAppear() runs and captured by value, so the later
  // callback still knows which appearance it belongs to.
  const bool firstAppearance = !hasAlreadyAppeared();
  if (fullPage_) {
    std::weak_ptr<VXSessionDetailGraphViewController> weak =
        sharedAs<VXSessionDetailGraphViewController>();
    auto shown = [weak, firstAppearance] {
      if (auto page = weak.lock(); page && firstAppearance)
        page->reportScreenOnce();
    };
    layout_->appear(shouldShowInitialPaceTableAnimation_, shown, [weak] {
      auto page = weak.lock();
      if (!page)
        return;
      // Cleared so that a later appearance passes false to the layout. Splits are requested only
      // for an empty table, so rows already there are not computed again.
      page->shouldShowInitialPaceTableAnimation_ = false;
      if (page->views_.splitTableView->numberOfRowsInSection(0) == 0)
        page->updateWithNewSplits();
    });
  }
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailViewedGraph);
  VXKestravonBaseViewController::viewDidAppear(animated);
}

void VXSessionDetailGraphViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  if (!fullPage_)
    return;
  // During a drag the height is left to the pan handler. The recognizer can be null because
  // initialize() forces a layout before setupTableView() creates it.
  if (headerPan_ && headerPan_->state() == platform::ui::GestureRecognizerState::Changed)
    return;
  layout_->keepTableHeight();
}

// The chart ---------------------------------------------------------------------------------

// The split table ------------------------------------------------------------------------------
