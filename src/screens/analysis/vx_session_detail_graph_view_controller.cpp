#include "src/screens/analysis/vx_session_detail_graph_view_controller.h"

#include <atomic>
#include <cmath>
#include <typeinfo>

#include "platform/foundation/application.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/animation.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
#include "src/database/loaders/vx_session_trace_loader.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/splits/vx_session_series.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::IndexPath;
using platform::ui::LayoutAttribute;
using platform::ui::View;

// The split computations of one page, on its serial queue only: the session read in a context
// of that queue's thread, the calculator and one reference model per base.
struct VXGraphSplitWorker {
  std::string sessionObjectId;
  bool metric = true;
  bool fetched = false;
  std::shared_ptr<VXDatabaseSession> session;
  std::shared_ptr<VXSplitCalculator> calculator;
  std::shared_ptr<VXSplitCalculatorModel> referenceDistance;
  std::shared_ptr<VXSplitCalculatorModel> referenceDuration;
};

struct VXSessionDetailGraphViewController::SplitResult {
  std::shared_ptr<VXSplitCalculatorModel> model;
  float slowestPace = 0;
  bool hideIcons = true;
};

namespace {

constexpr float kMinimumPaceSpeed = 0.2777778f;
constexpr double kGraphTriangleStrokeStart = 0.3803985;

std::string graphText(const char* key) {
  return sessionDetailLocalized(key, key);
}

std::shared_ptr<VXKestravonStyleSheet> graphSheet() {
  return std::dynamic_pointer_cast<VXKestravonStyleSheet>(VXStyleSheet::globalStyleSheet());
}

Color graphColor(std::optional<Color> color, Color fallback = Color::grayColor()) {
  return color.value_or(fallback);
}

std::string graphFormatted(VXNumberFormatterBase& formatter, const Value& value) {
  return formatter.stringForObjectValue(value).value_or("");
}

std::uint64_t nextGraphRequester() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

template <typename V>
std::shared_ptr<V> graphAdd(View& parent, std::shared_ptr<V> view) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(view);
  return view;
}

// The page's layout: the value box, the chart card, the split choice behind the table and the
// table container along the bottom with its header, table and the tab bar's place.
platform::ui::NibContents buildGraphPage(const std::shared_ptr<platform::Object>& owner) {
  auto page = std::dynamic_pointer_cast<VXSessionDetailGraphViewController>(owner);
  auto view = std::make_shared<View>(Rect(0, 0, 375, 667));
  std::vector<platform::ui::LayoutConstraintPtr> c;
  auto pinSides = [&](View* v, View* in, double inset = 0) {
    c.push_back(vxPin(v, LayoutAttribute::Leading, in, LayoutAttribute::Leading, inset));
    c.push_back(vxPin(v, LayoutAttribute::Trailing, in, LayoutAttribute::Trailing, -inset));
  };
  using Self = VXSessionDetailGraphViewController;

  // The split choice, uncovered when the table shrinks to its header.
  auto options = graphAdd(*view, std::make_shared<View>());
  pinSides(options.get(), view.get());
  auto baseLabel = graphAdd(*options, std::make_shared<platform::ui::Label>());
  auto baseControl = graphAdd(
      *options, std::make_shared<platform::ui::SegmentedControl>(std::vector<std::string>{"", ""}));
  auto sizeLabel = graphAdd(*options, std::make_shared<platform::ui::Label>());
  auto sizeControl = graphAdd(*options, std::make_shared<platform::ui::SegmentedControl>(
                                            std::vector<std::string>{"", "", "", "", ""}));
  double y = 12;
  for (View* row : std::initializer_list<View*>{baseLabel.get(), baseControl.get(), sizeLabel.get(),
                                                sizeControl.get()}) {
    const bool label = dynamic_cast<platform::ui::Label*>(row) != nullptr;
    pinSides(row, options.get(), 16);
    c.push_back(vxPin(row, LayoutAttribute::Top, options.get(), LayoutAttribute::Top, y));
    c.push_back(vxFixed(row, LayoutAttribute::Height, label ? 20 : 29));
    y += label ? 24 : 41;
  }
  c.push_back(vxFixed(options.get(), LayoutAttribute::Height, y));

  // The container's tab bar lies over the page's upper edge; the page starts below it.
  auto placeholder = graphAdd(*view, std::make_shared<View>());
  pinSides(placeholder.get(), view.get());
  c.push_back(vxPin(placeholder.get(), LayoutAttribute::Top, view.get(), LayoutAttribute::Top));
  auto placeholderHeight = vxFixed(placeholder.get(), LayoutAttribute::Height, 0);
  c.push_back(placeholderHeight);

  auto box = std::make_shared<VXThreeValueView>(Rect(0, 0, 375, 109));
  box->loadContents();
  graphAdd(*view, box);
  pinSides(box.get(), view.get());
  c.push_back(vxFixed(box.get(), LayoutAttribute::Height, 109));
  auto boxTop = vxPin(box.get(), LayoutAttribute::Top, placeholder.get(), LayoutAttribute::Bottom,
                      Self::kThreeValuesTop);
  c.push_back(boxTop);

  auto card = graphAdd(*view, std::make_shared<View>());
  pinSides(card.get(), view.get());
  c.push_back(vxFixed(card.get(), LayoutAttribute::Height, Self::kChartCardHeight));
  auto cardTop = vxPin(card.get(), LayoutAttribute::Top, placeholder.get(), LayoutAttribute::Bottom,
                       Self::kChartCardTop);
  c.push_back(cardTop);
  c.push_back(vxPin(options.get(), LayoutAttribute::Top, card.get(), LayoutAttribute::Bottom, 8));
  card->setFrame(Rect(0, Self::kChartCardTop, 375, Self::kChartCardHeight));
  auto chart = VXChart::chartWithFrame(Rect(0, 1, 375, Self::kChartCardHeight - 2));
  chart->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  card->addSubview(chart);
  auto topLine = std::make_shared<VXHairlineView>(Rect(0, 0, 375, 1));
  topLine->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  card->addSubview(topLine);
  auto bottomLine = std::make_shared<VXHairlineView>(Rect(0, Self::kChartCardHeight - 1, 375, 1));
  bottomLine->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleTopMargin);
  card->addSubview(bottomLine);

  auto container = graphAdd(*view, std::make_shared<View>());
  container->setClipsToBounds(true);
  pinSides(container.get(), view.get());
  c.push_back(vxPin(container.get(), LayoutAttribute::Bottom, view.get(), LayoutAttribute::Bottom));
  auto containerHeight = vxFixed(container.get(), LayoutAttribute::Height, 300);
  c.push_back(containerHeight);
  auto header = std::make_shared<VXPaceTableHeaderView>(Rect(0, 0, 375, Self::kTableHeaderHeight));
  header->loadContents();
  graphAdd(*container, header);
  pinSides(header.get(), container.get());
  c.push_back(vxPin(header.get(), LayoutAttribute::Top, container.get(), LayoutAttribute::Top));
  auto headerHeight = vxFixed(header.get(), LayoutAttribute::Height, Self::kTableHeaderHeight);
  c.push_back(headerHeight);
  auto table = graphAdd(*container, std::make_shared<platform::ui::TableView>());
  pinSides(table.get(), container.get());
  c.push_back(vxPin(table.get(), LayoutAttribute::Top, header.get(), LayoutAttribute::Bottom));
  c.push_back(
      vxPin(table.get(), LayoutAttribute::Bottom, container.get(), LayoutAttribute::Bottom));
  platform::ui::addConstraints(*view, c);

  if (page) {
    page->threeValuesView = box;
    page->threeValuesViewTopConstraint = boxTop;
    page->chartContainerView = card;
    page->chart = chart;
    page->chartTopSeparator = topLine;
    page->chartBottomSeparator = bottomLine;
    page->tableViewContainer = container;
    page->tableViewContainerHeightConstraint = containerHeight;
    page->tabBarPlaceholderHeightConstraint = placeholderHeight;
    page->tableViewHeaderHeightConstraint = headerHeight;
    page->chartContainerViewTopConstraint = cardTop;
    page->splitTableView = table;
    page->tableHeaderView = header;
    page->splitBaseSegmentedControl = baseControl;
    page->splitSizeSegmentedControl = sizeControl;
    page->splitBaseLabel = baseLabel;
    page->splitSizeLabel = sizeLabel;
  }
  platform::ui::NibContents contents;
  contents.view = view;
  return contents;
}

std::shared_ptr<VXSplitCalculator> makeGraphSplitCalculator(unsigned base, bool metric) {
  std::shared_ptr<VXSplitCalculator> calculator;
  if (base == VXSplitBaseDuration)
    calculator = std::make_shared<VXSplitCalculator>(
        VXSplitChoice::splitValueForSize(5, VXSplitBaseDuration, metric), VXSplitTypeDuration);
  else
    calculator = std::make_shared<VXSplitCalculator>(
        VXSplitChoice::splitValueForSize(1, VXSplitBaseDistance, metric), VXSplitTypeDistance);
  calculator->addCalculations({VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>(),
                               VXSplitCalculationClass::of<VXElevationSplitCalculation>(),
                               VXSplitCalculationClass::of<VXHeartRateSplitCalculation>()});
  return calculator;
}

// The shown splits of a base and size, from that base's reference (computed once per base).
std::shared_ptr<VXSplitCalculatorModel> graphShownSplits(VXGraphSplitWorker& worker,
                                                         unsigned base,
                                                         unsigned size) {
  if (!worker.fetched) {
    worker.fetched = true;
    auto context = VXDatabaseSession::createNewContext();
    if (context)
      if (auto found = VXDatabaseSession::findByObjectId(worker.sessionObjectId, context);
          found && *found)
        worker.session = *found;
  }
  if (!worker.session)
    return nullptr;
  if (!worker.calculator) {
    worker.calculator = makeGraphSplitCalculator(base, worker.metric);
    if (VXLocationSeriesOfSession(worker.session).empty())
      return nullptr;
    worker.calculator->calculateSplitsForSession(worker.session);
    const auto& model = worker.calculator->model();
    if (!model || model->splitItems.empty())
      return nullptr;
    (base == VXSplitBaseDuration ? worker.referenceDuration : worker.referenceDistance) = model;
  }
  auto& calculator = *worker.calculator;
  const unsigned type = base == VXSplitBaseDuration ? VXSplitTypeDuration : VXSplitTypeDistance;
  auto& reference =
      base == VXSplitBaseDuration ? worker.referenceDuration : worker.referenceDistance;
  if (calculator.splitType() != type) {
    if (!reference) {
      calculator.recalculateSplitsForSplitValue(
          VXSplitChoice::splitValueForSize(VXSplitChoice::defaultSplitSize(base), base,
                                           worker.metric),
          type);
      if (calculator.model() && !calculator.model()->splitItems.empty())
        reference = calculator.model();
    }
    calculator.recalculateSplitsForSplitValue(
        VXSplitChoice::splitValueForSize(size, base, worker.metric), type);
  }
  if (!reference)
    return nullptr;
  return reference->modelWithSummedSplitItemsForSplitValue(
      VXSplitChoice::splitValueForSize(size, base, worker.metric));
}

}  // namespace

VXSessionDetailGraphViewController::VXSessionDetailGraphViewController()
    : splitQueue_(platform::DispatchQueue::createSerial("com.kestravon.splits.graph")),
      splitWorker_(std::make_shared<VXGraphSplitWorker>()) {}

VXSessionDetailGraphViewController::~VXSessionDetailGraphViewController() {
  // The computations read the store on the queue's thread: what they read is released there,
  // after the last one. Never wait for it here: a computation may itself be waiting for the
  // main thread (the store's main context), and the pending block keeps the queue alive.
  auto worker = splitWorker_;
  splitQueue_->async([worker] {
    worker->calculator.reset();
    worker->referenceDistance.reset();
    worker->referenceDuration.reset();
    worker->session.reset();
  });
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (activityIndicator_)
    activityIndicator_->removeFromSuperview();
  VXRuleEngine::defaultEngine()->clearRuleGroup(kScreenName);
}

void VXSessionDetailGraphViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  VXRegisterPaceTableNibs();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildGraphPage);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
}

void VXSessionDetailGraphViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setLocalyticsScreenName(std::string("Activity - Details - View and Analyze"));
  std::int64_t points = 0;
  if (auto info = session_ ? session_->locationInfo() : nullptr) {
    auto trace = info->locationTrace();
    points = trace ? trace->traceCount() : static_cast<std::int64_t>(info->locationsCount());
  }
  if (!session_ || !(session_->distance() > 0) || points < 2) {
    showNoDataMessage();
    return;
  }
  fullPage_ = true;
  initialize();
  initializeUI();
  styleUI();
  localizeUI();
  if (VXSettings::settings()->get(settings::sessionDetailPaceTableAlreadyMoved)) {
    setPaceTableState(VXPaceTableStateNormal);
  } else {
    setPaceTableState(VXPaceTableStateOptions);
    shouldShowInitialPaceTableAnimation_ = true;
    if (isShortScreen())
      setTopConstants(kThreeValuesTop - kShortScreenShift, kChartCardTop - kShortScreenShift);
  }
  setupRulez();
  registerNotifications();
}

void VXSessionDetailGraphViewController::showNoDataMessage() {
  Rect frame = view()->bounds();
  if (auto tabs = slidingTabViewController.lock())
    frame = tabs->view()->bounds();
  auto plain = std::make_shared<View>(Rect(0, 0, frame.width(), frame.height()));
  auto sheet = VXStyleSheet::globalStyleSheet();
  plain->setBackgroundColor(graphColor(sheet->bgColorMain(), Color::whiteColor()));
  const double padding = sheet->minimumPadding().value_or(10);
  noDataLabel =
      std::make_shared<platform::ui::Label>(Rect(padding, 170, frame.width() - 2 * padding, 50));
  noDataLabel->setText(graphText("No graph data available for this activity"));
  setStyleSheetFont(*noDataLabel,
                    sheet->fontWithSize(6, 2, graphColor(sheet->tintColor(), Color::blueColor())));
  noDataLabel->setNumberOfLines(0);
  noDataLabel->setLineBreakMode(platform::graphics::LineBreakMode::WordWrap);
  noDataLabel->setTextAlignment(platform::graphics::TextAlignment::Center);
  plain->addSubview(noDataLabel);
  setView(plain);
}

bool VXSessionDetailGraphViewController::isShortScreen() const {
  return !Tools::isIphone5();
}

VXPaceTableGeometry VXSessionDetailGraphViewController::tableGeometry() const {
  VXPaceTableGeometry geometry;
  if (!fullPage_)
    return geometry;
  geometry.viewHeight =
      const_cast<VXSessionDetailGraphViewController*>(this)->view()->bounds().height();
  // The chart card's offset as the view sees it: below the tab bar's place.
  geometry.chartCardTop =
      tabBarPlaceholderHeightConstraint->constant() + chartContainerViewTopConstraint->constant();
  geometry.chartCardHeight = chartContainerView->frame().height();
  geometry.headerHeight = tableViewHeaderHeightConstraint->constant();
  geometry.chartFrameY = chart->frame().minY();
  return geometry;
}

double VXSessionDetailGraphViewController::tableViewContainerHeightForPaceTableState(
    unsigned state) const {
  return tableGeometry().containerHeightForState(state);
}

double VXSessionDetailGraphViewController::edgeHeightForTableViewAutoAnimation(
    unsigned edge) const {
  return tableGeometry().edgeHeight(edge);
}

void VXSessionDetailGraphViewController::setPaceTableState(unsigned state) {
  currentPaceTableState_ = state;
  vxSetConstant(tableViewContainerHeightConstraint,
                tableViewContainerHeightForPaceTableState(state));
}

void VXSessionDetailGraphViewController::setTopConstants(double threeValues, double chartCard) {
  if (threeValuesViewTopConstraint->constant() != threeValues)
    threeValuesViewTopConstraint->setConstant(threeValues);
  if (chartContainerViewTopConstraint->constant() != chartCard)
    chartContainerViewTopConstraint->setConstant(chartCard);
}

// Set-up ------------------------------------------------------------------------------------------

void VXSessionDetailGraphViewController::initialize() {
  if (auto tabs = slidingTabViewController.lock())
    vxSetConstant(tabBarPlaceholderHeightConstraint, tabs->tabViewHeight());
  currentPaceTableState_ = VXPaceTableStateNormal;
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  distanceFormatter_ = std::make_shared<VXDistanceFormatter>(1, metric);
  distanceFormatter_->setShowInLargeUnitOnly(true);
  shortDistanceFormatter_ = std::make_shared<VXDistanceFormatter>(0, metric);
  shortDistanceFormatter_->setShowInLargeUnitOnly(true);
  durationFormatter_ = std::make_shared<VXDurationFormatter>(0, metric);
  paceFormatter_ = std::make_shared<VXPaceFormatter>(0, metric);
  elevationFormatter_ = std::make_shared<VXElevationFormatter>(0, metric, true);
  elevationFormatterWithoutUnit_ = std::make_shared<VXElevationFormatter>(0, metric);
  heartRateFormatter_ = std::make_shared<VXHeartrateFormatter>(0, metric, true);
  heartRateFormatterWithoutUnit_ = std::make_shared<VXHeartrateFormatter>(0, metric);
  navigationBarDistanceFormatter_ = std::make_shared<VXDistanceFormatter>(1, metric, true);
  navigationBarDurationFormatter_ = std::make_shared<VXDurationFormatter>(1, metric);
  splitWorker_->metric = metric;
  splitWorker_->sessionObjectId = session_->objectId();

  splitBase_ = VXSettings::settings()->get(settings::splitBase).intValue() == 1
                   ? VXSplitBaseDuration
                   : VXSplitBaseDistance;
  splitSize_ = VXSplitChoice::defaultSplitSize(splitBase_);
  setupChart();

  activityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray);
  view()->layoutIfNeeded();
  activityIndicator_->setCenter(
      {chartContainerView->frame().midX(), chartContainerView->frame().midY()});
  view()->addSubview(activityIndicator_);
  activityIndicator_->startAnimating();
  startTraceLoading();
}

void VXSessionDetailGraphViewController::startTraceLoading() {
  auto pool = VXNetworkEngineResourceLoaderPool::sharedInstance();
  auto loader = pool ? pool->allTraceLoaderForSession(session_) : nullptr;
  if (!loader) {
    tracesDidLoad(true);
    return;
  }
  loaderRequester_ = nextGraphRequester();
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  loader->addCompletionBlock(
      [weak](VXResourceLoader& finished) {
        if (auto page = weak.lock())
          page->tracesDidLoad(finished.error().has_value());
      },
      loaderRequester_);
  loader->start();
}

void VXSessionDetailGraphViewController::setupChart() {
  auto self = sharedAs<VXSessionDetailGraphViewController>();
  chart->setDataSource(std::static_pointer_cast<VXChartDataSource>(self));
  chart->setDelegate(std::static_pointer_cast<VXChartDelegate>(self));
  chart->setSegmentsLevel(10);
  auto model = std::make_shared<VXChartModel>();

  paceTrace_ = std::static_pointer_cast<VXChartLineSeries>(
      VXChartSeries::seriesOfType(kVXChartSeriesLine, kVXChartContentPace));
  paceTrace_->setLevel(15);
  paceTrace_->setLineWidth(3.0);
  paceTrace_->setSelectable(true);
  paceTrace_->setPaddingTop(25.0);
  paceTrace_->setPaddingBottom(30.0);
  paceTrace_->addFilter(VXChartFilterIgnoredValue::filterWithIgnoredValue(0.0));

  avgPaceTrace_ = std::static_pointer_cast<VXChartDashedLineSeries>(
      VXChartSeries::seriesOfType(kVXChartSeriesDashedLine, kVXChartContentPace));
  avgPaceTrace_->setLevel(13);
  avgPaceTrace_->setLineWidth(0.5);
  avgPaceTrace_->setPaddingTop(25.0);
  avgPaceTrace_->setPaddingBottom(30.0);
  auto speedInfo = session_->speedInfo();
  avgPaceTrace_->setValues(
      VXChartValues{VXChartSeriesValue::seriesValue(speedInfo ? speedInfo->avgPace() : 0.0f, 0)});
  avgPaceTrace_->setReferenceSeries(paceTrace_);

  elevationTrace_ = std::static_pointer_cast<VXChartFilledLineSeries>(
      VXChartSeries::seriesOfType(kVXChartSeriesFilledLine, kVXChartContentElevation));
  elevationTrace_->setLevel(9);
  elevationTrace_->setLineWidth(1.0);
  elevationTrace_->setSelectable(true);
  elevationTrace_->setPaddingTop(30.0);
  elevationTrace_->setContentInsetBottom(20.0);

  model->addSeries(paceTrace_);
  model->addSeries(avgPaceTrace_);
  model->addSeries(elevationTrace_);
  chart->setModel(model);
  chartTopSeparator->setDisableOriginAdjustment(true);
}

void VXSessionDetailGraphViewController::setupHeartRateTrace() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color red = graphColor(sheet->colorRed(), Color::redColor());
  heartRateTrace_ = std::static_pointer_cast<VXChartLineSeries>(
      VXChartSeries::seriesOfType(kVXChartSeriesLine, kVXChartContentHeartRate));
  heartRateTrace_->setLevel(14);
  heartRateTrace_->setLineWidth(3.0);
  heartRateTrace_->setSelectable(true);
  heartRateTrace_->setPaddingTop(25.0);
  heartRateTrace_->setPaddingBottom(30.0);
  heartRateTrace_->addFilter(VXChartFilterIgnoredValue::filterWithIgnoredValue(0.0));
  heartRateTrace_->setColor(red);
  avgHeartRateTrace_ = std::static_pointer_cast<VXChartDashedLineSeries>(
      VXChartSeries::seriesOfType(kVXChartSeriesDashedLine, kVXChartContentHeartRate));
  avgHeartRateTrace_->setLevel(12);
  avgHeartRateTrace_->setLineWidth(0.5);
  avgHeartRateTrace_->setPaddingTop(25.0);
  avgHeartRateTrace_->setPaddingBottom(30.0);
  auto info = session_->heartRateInfo();
  avgHeartRateTrace_->setValues(
      VXChartValues{VXChartSeriesValue::seriesValue(info ? info->avgHeartRate() : 0.0f, 0)});
  avgHeartRateTrace_->setReferenceSeries(heartRateTrace_);
  avgHeartRateTrace_->setColor(red);
  chart->model()->addSeries(heartRateTrace_);
  chart->model()->addSeries(avgHeartRateTrace_);
}

void VXSessionDetailGraphViewController::initializeUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto kestravon = graphSheet();
  const Size iconSize = kestravon ? kestravon->paceTableIconSize() : Size{16, 16};
  const Color tint = graphColor(sheet->tintColor(), Color::blueColor());
  const Color light = graphColor(sheet->colorGreyLight(), Color::lightGrayColor());
  auto icon = [&](const char* name,
                  const Color& color) -> std::shared_ptr<const platform::graphics::Image> {
    auto image = imageNamed(name, color);
    return image ? resizedImageWithSize(*image, iconSize) : nullptr;
  };
  fastestSplitPaceTableImage_ = icon("ic_rabbit", tint.withAlphaComponent(0.3));
  slowestSplitPaceTableImage_ = icon("ic_turtle", tint.withAlphaComponent(0.3));
  fastestSplitChartImage_ = icon("ic_rabbit", light);
  slowestSplitChartImage_ = icon("ic_turtle", light);
  setupTableView();
  showCurrentChartValues(false);
  splitBaseSegmentedControl->setSelectedSegmentIndex(static_cast<int>(splitBase_));
  splitSizeSegmentedControl->setSelectedSegmentIndex(
      static_cast<int>(VXSplitChoice::segmentedControlIndexForSplitSize(splitSize_, splitBase_)));
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  splitBaseSegmentedControl->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto page = weak.lock())
          page->splitBaseValueChanged();
      },
      platform::ui::kControlEventValueChanged);
  splitSizeSegmentedControl->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto page = weak.lock())
          page->splitSizeValueChanged();
      },
      platform::ui::kControlEventValueChanged);
}

void VXSessionDetailGraphViewController::setupTableView() {
  auto self = sharedAs<VXSessionDetailGraphViewController>();
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto& table = *splitTableView;
  table.setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(self));
  table.setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(self));
  table.setSeparatorInset(platform::graphics::EdgeInsets{});
  const Color separator = graphColor(sheet->tableCellSeparatorColor(), Color::lightGrayColor());
  table.setSeparatorColor(separator);
  table.setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
  table.registerNibForCellReuseIdentifier(VXPaceTableFourValuesCell::kNibName,
                                          VXPaceTableFourValuesCell::kNibName);
  table.registerNibForCellReuseIdentifier(VXPaceTableFiveValuesCell::kNibName,
                                          VXPaceTableFiveValuesCell::kNibName);
  tableHeaderView->setSeparatorColor(separator);
  const Color grey = graphColor(sheet->colorGreyDark(), Color::darkGrayColor());
  const std::pair<std::shared_ptr<platform::ui::ImageView>, const char*> icons[] = {
      {tableHeaderView->firstColumnImageView, "ic_values_time"},
      {tableHeaderView->secondColumnImageView, "ic_values_pace"},
      {tableHeaderView->thirdColumnImageView, "ic_values_elevation_asc"},
      {tableHeaderView->fourthColumnImageView, "ic_values_elevation_desc"},
      {tableHeaderView->fifthColumnImageView, "ic_values_heartrate_avg"}};
  for (const auto& [imageView, name] : icons)
    if (imageView)
      setImageNamed(*imageView, name, grey);
  std::weak_ptr<VXSessionDetailGraphViewController> weak = self;
  headerPan_ = std::make_shared<platform::ui::PanGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer& recognizer) {
        if (auto page = weak.lock())
          page->didDragTableViewHeaderView(
              static_cast<platform::ui::PanGestureRecognizer&>(recognizer));
      });
  tableHeaderView->addGestureRecognizer(headerPan_);
  auto hrInfo = session_->heartRateInfo();
  auto hrTrace = hrInfo ? hrInfo->heartRateTrace() : nullptr;
  const bool noHeartRate =
      (!hrTrace || hrTrace->traceCount() < 1) &&
      (!hrInfo || (hrInfo->heartRatesCount() == 0 && !hrInfo->heartRateTraceAvailableOnServer()));
  if (noHeartRate)
    tableHeaderView->setFourColumnsModeEnabled(true);
}

void VXSessionDetailGraphViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto kestravon = graphSheet();
  view()->setBackgroundColor(graphColor(sheet->bgColorMain(), Color::whiteColor()));
  for (const auto& label : {threeValuesView->firstValueLabel, threeValuesView->secondValueLabel,
                            threeValuesView->thirdValueLabel})
    if (kestravon)
      setStyleSheetFont(*label, kestravon->sessionDetailTopValueFont());
  for (const auto& label :
       {threeValuesView->firstValueInfoLabel, threeValuesView->secondValueInfoLabel,
        threeValuesView->thirdValueInfoLabel})
    setStyleSheetFont(*label, sheet->fontSubline());
  const auto separator = sheet->tableCellSeparatorColor();
  threeValuesView->setColumnSeparatorColor(separator);
  threeValuesView->setBoxSeparatorColor(separator);
  threeValuesView->setBackgroundColor(sheet->cardBgColor());
  chart->setBackgroundColor(sheet->bgColorGrey());
  chart->setTapIndicatorColor(sheet->colorBlueLight());
  chart->setLabelGuideColor(sheet->fontColorWhite());
  chartTopSeparator->setBackgroundColor(separator);
  chartBottomSeparator->setBackgroundColor(separator);
  chartContainerView->setBackgroundColor(sheet->cardBgColor());
  const auto elevationGreen =
      kestravon ? kestravon->sessionDetailElevationGreen() : sheet->colorGreen();
  elevationTrace_->setColor(elevationGreen);
  elevationTrace_->setColorFill(elevationGreen);
  paceTrace_->setColor(sheet->tintColor());
  avgPaceTrace_->setColor(paceTrace_->color());
  tableHeaderView->setBackgroundColor(sheet->bgColorGrey());
  if (tableHeaderView->contentView)
    tableHeaderView->contentView->setBackgroundColor(sheet->bgColorGrey());
  setStyleSheetFont(*tableHeaderView->firstColumnLabel, sheet->fontH1());
  splitBaseSegmentedControl->setTintColor(sheet->segmentedControlHighlightColor());
  splitSizeSegmentedControl->setTintColor(sheet->segmentedControlHighlightColor());
  for (const auto& label : {splitBaseLabel, splitSizeLabel})
    setStyleSheetFont(*label, sheet->fontSubline());
  splitTableView->setBackgroundColor(sheet->cardBgColor());
  updateValueStatsFont();
}

void VXSessionDetailGraphViewController::localizeUI() {
  localizeSettings();
  localizePaceTableHeaderView();
}

void VXSessionDetailGraphViewController::localizeSettings() {
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  splitBaseLabel->setText(graphText("Split Base"));
  const char* unit = splitBase_ == VXSplitBaseDuration ? "min" : (metric ? "km" : "mi");
  splitSizeLabel->setText(graphText("Split Size") + " (" + graphText(unit) + ")");
  splitBaseSegmentedControl->setTitle(graphText("Distance"), 0);
  splitBaseSegmentedControl->setTitle(graphText("Duration"), 1);
  static const char* const kDurationTitles[] = {"5", "10", "15", "30", "60"};
  static const char* const kDistanceTitles[] = {"1", "2", "5", "10", "20"};
  const auto& titles = splitBase_ == VXSplitBaseDuration ? kDurationTitles : kDistanceTitles;
  for (size_t i = 0; i < 5; ++i)
    splitSizeSegmentedControl->setTitle(graphText(titles[i]), i);
}

void VXSessionDetailGraphViewController::localizePaceTableHeaderView() {
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  if (VXSettings::settings()->get(settings::splitBase).intValue() == 0) {
    tableHeaderView->firstColumnLabel->setText(graphText(metric ? "km" : "mi"));
    tableHeaderView->firstColumnImageView->setHidden(true);
  } else {
    tableHeaderView->firstColumnLabel->setText("");
    tableHeaderView->firstColumnImageView->setHidden(false);
  }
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
    auto info = page->session_->heartRateInfo();
    if (!VXHeartRateSeriesOfSession(page->session_).empty()) {
      if (!page->heartRateTrace_)
        page->setupHeartRateTrace();
      page->tableHeaderView->setFourColumnsModeEnabled(false);
    }
    if (!latest)
      return;
    page->activityIndicator_->stopAnimating();
    // A split update that ran before the traces were in drew nothing of them: draw again.
    if (page->viewAlreadyAppeared_)
      page->drawChartOnce();
  });
}

void VXSessionDetailGraphViewController::requestSplits(std::function<void(bool latest)> then) {
  const std::uint64_t request = ++latestSplitRequest_;
  ++pendingSplitRequests_;
  const unsigned base = splitBase_;
  const unsigned size = splitSize_;
  const bool computeSplits = tracesLoaded_;
  const float length =
      base == VXSplitBaseDuration ? static_cast<float>(session_->duration()) : session_->distance();
  const float splitValue = VXSplitChoice::splitValueForSize(size, base, splitWorker_->metric);
  auto worker = splitWorker_;
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  splitQueue_->async([worker, base, size, computeSplits, length, splitValue, request, weak,
                      then = std::move(then)]() mutable {
    SplitResult result;
    if (computeSplits)
      result.model = graphShownSplits(*worker, base, size);
    if (result.model && result.model->slowestSplitItem)
      result.slowestPace = result.model->slowestSplitItem->pace;
    result.hideIcons = VXNumberOfSplitSegments(length, splitValue) < 3;
    platform::DispatchQueue::main()->async(
        [weak, request, result = std::move(result), then = std::move(then)] {
          auto page = weak.lock();
          if (!page)
            return;
          --page->pendingSplitRequests_;
          const bool latest = request == page->latestSplitRequest_;
          if (latest)
            page->applySplitResult(result);
          if (then)
            then(latest);
        });
  });
}

void VXSessionDetailGraphViewController::applySplitResult(const SplitResult& result) {
  splitCalculatorModel_ = result.model;
  slowestPace_ = result.slowestPace;
  hideSlowestFastestSplitIcons_ = result.hideIcons;
}

void VXSessionDetailGraphViewController::drawChartOnce() {
  chartAlreadyDrawn_ = true;
  updateChartSeries();
  updateChart();
  splitTableView->reloadData();
}

void VXSessionDetailGraphViewController::updateWithNewSplits() {
  if (!fullPage_)
    return;
  activityIndicator_->startAnimating();
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  requestSplits([weak](bool latest) {
    auto page = weak.lock();
    if (!page || !latest)
      return;
    page->activityIndicator_->stopAnimating();
    // A split update may overtake the first drawing; it draws the chart all the same.
    page->chartAlreadyDrawn_ = page->chartAlreadyDrawn_ || page->viewAlreadyAppeared_;
    page->updateChartSeries();
    page->updateChart();
    page->splitTableView->reloadData();
    // Other splits are another list, read from its first split: the old scroll position may lie
    // past the new list's end.
    page->splitTableView->setContentOffset({0, -page->splitTableView->contentInset().top});
    page->closeSettings();
  });
}

void VXSessionDetailGraphViewController::splitBaseValueChanged() {
  splitBase_ = splitBaseSegmentedControl->selectedSegmentIndex() != 0 ? VXSplitBaseDuration
                                                                      : VXSplitBaseDistance;
  VXSettings::settings()->set(settings::splitBase, Value(static_cast<std::int32_t>(splitBase_)));
  localizeSettings();
  localizePaceTableHeaderView();
  splitSize_ = VXSplitChoice::defaultSplitSize(splitBase_);
  splitSizeSegmentedControl->setSelectedSegmentIndex(
      static_cast<int>(VXSplitChoice::segmentedControlIndexForSplitSize(splitSize_, splitBase_)));
  updateWithNewSplits();
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailGraphChangedSplitBase);
}

void VXSessionDetailGraphViewController::splitSizeValueChanged() {
  splitSize_ = VXSplitChoice::splitSizeForIndex(splitSizeSegmentedControl->selectedSegmentIndex(),
                                                splitBase_);
  updateWithNewSplits();
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailGraphChangedSplitSize);
}

// Appearance ---------------------------------------------------------------------------------

void VXSessionDetailGraphViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  view()->layoutIfNeeded();
  viewAlreadyAppeared_ = true;
  if (fullPage_ && tracesLoaded_ && !chartAlreadyDrawn_ && !isCalculatingSplits())
    drawChartOnce();
}

void VXSessionDetailGraphViewController::reportScreenOnce() {
  if (screenReported_)
    return;
  screenReported_ = true;
  VXRuleEngine::defaultEngine()->reportScreen(kScreenName);
}

void VXSessionDetailGraphViewController::animateLayout(double delay,
                                                       std::function<void()> before,
                                                       std::function<void(bool)> done) {
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  View::animateWithDuration(
      0.3, delay, 0,
      [weak, before = std::move(before)] {
        auto page = weak.lock();
        if (!page)
          return;
        if (before)
          before();
        page->view()->layoutIfNeeded();
      },
      std::move(done));
}

void VXSessionDetailGraphViewController::viewDidAppear(bool animated) {
  const bool firstAppearance = !hasAlreadyAppeared();
  if (fullPage_) {
    std::weak_ptr<VXSessionDetailGraphViewController> weak =
        sharedAs<VXSessionDetailGraphViewController>();
    auto updateIfEmpty = [weak] {
      auto page = weak.lock();
      if (page && page->splitTableView->numberOfRowsInSection(0) == 0)
        page->updateWithNewSplits();
    };
    if (shouldShowInitialPaceTableAnimation_) {
      view()->layoutIfNeeded();
      setPaceTableState(VXPaceTableStateNormal);
      animateLayout(0.5, {}, [weak, firstAppearance, updateIfEmpty](bool) {
        auto page = weak.lock();
        if (!page)
          return;
        if (page->isShortScreen()) {
          page->setTopConstants(kThreeValuesTop, kChartCardTop);
          page->setPaceTableState(VXPaceTableStateNormal);
          page->animateLayout(0,
                              [weak, firstAppearance] {
                                if (auto p = weak.lock(); p && firstAppearance)
                                  p->reportScreenOnce();
                              },
                              {});
        } else if (firstAppearance) {
          page->reportScreenOnce();
        }
        page->shouldShowInitialPaceTableAnimation_ = false;
        updateIfEmpty();
      });
    } else {
      if (isShortScreen() && currentPaceTableState_ != VXPaceTableStateNormal) {
        setTopConstants(kThreeValuesTop, kChartCardTop);
        currentPaceTableState_ = VXPaceTableStateNormal;
      }
      if (currentPaceTableState_ == VXPaceTableStateNormal)
        setPaceTableState(VXPaceTableStateNormal);
      animateLayout(
          0,
          [weak, firstAppearance] {
            if (auto page = weak.lock(); page && firstAppearance)
              page->reportScreenOnce();
          },
          [updateIfEmpty](bool) { updateIfEmpty(); });
    }
  }
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailViewedGraph);
  VXKestravonBaseViewController::viewDidAppear(animated);
}

void VXSessionDetailGraphViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  if (!fullPage_)
    return;
  if (headerPan_ && headerPan_->state() == platform::ui::GestureRecognizerState::Changed)
    return;
  const double height = tableViewContainerHeightForPaceTableState(currentPaceTableState_);
  if (tableViewContainerHeightConstraint->constant() != height) {
    tableViewContainerHeightConstraint->setConstant(height);
    view()->layoutIfNeeded();
  }
}

// The chart ---------------------------------------------------------------------------------

void VXSessionDetailGraphViewController::updateChartSeries() {
  paceTrace_->setMinValue(std::nullopt);
  paceTrace_->setMaxValue(std::nullopt);
  elevationTrace_->setMinValue(std::nullopt);
  elevationTrace_->setMaxValue(std::nullopt);
  if (heartRateTrace_) {
    heartRateTrace_->setMinValue(std::nullopt);
    heartRateTrace_->setMaxValue(std::nullopt);
  }
  auto& cache = seriesCache_;
  if (cache.base != splitBase_ || cache.withHeartRate != (heartRateTrace_ != nullptr)) {
    const bool byDuration = splitBase_ == VXSplitBaseDuration;
    auto locations = VXLocationSeriesOfSession(session_);
    VXChartValues elevations;
    VXChartValues paces;
    elevations.reserve(locations.size());
    paces.reserve(locations.size());
    cache.paceNumbers.clear();
    cache.paceNumbers.reserve(locations.size());
    for (size_t i = 0; i < locations.size(); ++i) {
      const auto* point = locations.at(i);
      const double position =
          std::trunc(byDuration ? static_cast<double>(point->sessionDuration())
                                : static_cast<double>(point->sessionDistance()));
      elevations.push_back({static_cast<double>(point->elevation()), position});
      const float speed = point->speed();
      const float pace = speed > kMinimumPaceSpeed ? 1.0f / speed : 0.0f;
      paces.push_back({static_cast<double>(pace), position});
      cache.paceNumbers.push_back(pace);
    }
    VXChartValues heartRates;
    if (heartRateTrace_) {
      auto rows = VXHeartRateSeriesOfSession(session_);
      heartRates.reserve(rows.size());
      for (size_t i = 0; i < rows.size(); ++i) {
        const auto* point = rows.at(i);
        const double position =
            std::trunc(byDuration ? static_cast<double>(point->sessionDuration())
                                  : static_cast<double>(point->sessionDistance()));
        heartRates.push_back({static_cast<double>(point->heartRate()), position});
      }
    }
    cache.base = splitBase_;
    cache.withHeartRate = heartRateTrace_ != nullptr;
    cache.paces = makeValueList(std::move(paces));
    cache.elevations = makeValueList(std::move(elevations));
    cache.heartRates = makeValueList(std::move(heartRates));
  }
  const bool filter = splitCalculatorModel_ && splitCalculatorModel_->splitItems.size() > 1;
  if (filter) {
    updatePaceTraceFiltersWithValues(*cache.paces);
    updateElevationTraceFiltersWithValues(*cache.elevations);
    if (heartRateTrace_)
      updateHeartRateTraceFiltersWithValues(*cache.heartRates);
  }
  elevationTrace_->setValues(cache.elevations);
  paceTrace_->setValues(cache.paces);
  if (heartRateTrace_)
    heartRateTrace_->setValues(cache.heartRates);
}

void VXSessionDetailGraphViewController::updateChart() {
  if (chart)
    chart->updateChart();
}

void VXSessionDetailGraphViewController::updatePaceTraceFiltersWithValues(
    const VXChartValues& values) {
  std::vector<float> numbers;
  if (&values == seriesCache_.paces.get()) {
    numbers = seriesCache_.paceNumbers;
  } else {
    numbers.reserve(values.size());
    for (const auto& value : values)
      numbers.push_back(value.floatValue());
  }
  const auto decision = VXDecidePaceFilters(numbers);
  if (paceFirstLastValuesFilter_)
    paceTrace_->removeFilter(paceFirstLastValuesFilter_);
  if (decision.firstLast) {
    paceFirstLastValuesFilter_ =
        VXChartFilterIgnoreFirstLastValues::filterWithNumberOfIgnoredFirstValues(
            decision.ignoreFirst, decision.ignoreLast);
    paceTrace_->addFilter(paceFirstLastValuesFilter_);
  }
  if (paceInterquartileRangeFilter_)
    paceTrace_->removeFilter(paceInterquartileRangeFilter_);
  if (decision.interquartile) {
    paceInterquartileRangeFilter_ =
        VXChartFilterInterquartileRange::filterWithPercentCutOffTop(5, 0);
    paceTrace_->addFilter(paceInterquartileRangeFilter_);
  }
  if (pacePixelPerValueFilter_)
    paceTrace_->removeFilter(pacePixelPerValueFilter_);
  pacePixelPerValueFilter_ =
      VXChartFilterPixelPerValue::filterWithTotalChartWidth(chart->totalWidth(), 6.0f);
  paceTrace_->addFilter(pacePixelPerValueFilter_);
}

void VXSessionDetailGraphViewController::updateHeartRateTraceFiltersWithValues(
    const VXChartValues&) {
  if (!heartRateTrace_)
    return;
  if (heartRatePixelPerValueFilter_)
    heartRateTrace_->removeFilter(heartRatePixelPerValueFilter_);
  heartRatePixelPerValueFilter_ =
      VXChartFilterPixelPerValue::filterWithTotalChartWidth(chart->totalWidth(), 4.0f);
  heartRateTrace_->addFilter(heartRatePixelPerValueFilter_);
}

void VXSessionDetailGraphViewController::updateElevationTraceFiltersWithValues(
    const VXChartValues&) {
  if (elevationPixelPerValueFilter_)
    elevationTrace_->removeFilter(elevationPixelPerValueFilter_);
  elevationPixelPerValueFilter_ =
      VXChartFilterPixelPerValue::filterWithTotalChartWidth(chart->totalWidth(), 2.0f);
  elevationTrace_->addFilter(elevationPixelPerValueFilter_);
}

std::optional<std::optional<double>> VXSessionDetailGraphViewController::maxPosition() {
  if (!session_)
    return std::optional<double>();
  if (splitBase_ == VXSplitBaseDuration)
    return std::optional<double>(static_cast<double>(session_->duration()));
  return std::optional<double>(static_cast<double>(session_->distance()));
}

std::shared_ptr<View> VXSessionDetailGraphViewController::viewForAnnotation(VXChartAnnotation&,
                                                                            VXChartSeries&) {
  auto holder = std::make_shared<View>(Rect(0, 0, 7, 7));
  holder->setBackgroundColor(Color::clearColor());
  auto dot = std::make_shared<View>(Rect(0, 0, 7, 7));
  dot->setBackgroundColor(chart ? chart->tapIndicatorColor() : std::nullopt);
  dot->layer()->setCornerRadius(3.5);
  dot->layer()->setZPosition(20);
  holder->addSubview(dot);
  return holder;
}

float VXSessionDetailGraphViewController::numberOfSegments() {
  if (!session_)
    return 0;
  const float length = splitBase_ == VXSplitBaseDuration ? static_cast<float>(session_->duration())
                                                         : session_->distance();
  return VXNumberOfSplitSegments(
      length, VXSplitChoice::splitValueForSize(splitSize_, splitBase_,
                                               VXSettings::settings()->get(settings::isMetric)));
}

std::shared_ptr<VXChartSegment> VXSessionDetailGraphViewController::segmentForIndex(int index) {
  auto band = VXChartSegment::segmentWithBackgroundColor(Color::clearColor(), Color::whiteColor(),
                                                         Color::whiteColor(), 1);
  if (!splitCalculatorModel_ || index < 0 ||
      index >= static_cast<int>(splitCalculatorModel_->splitItems.size()))
    return band;
  const auto& item = *splitCalculatorModel_->splitItems[static_cast<size_t>(index)];
  auto sheet = VXStyleSheet::globalStyleSheet();
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  if (splitBase_ == VXSplitBaseDuration) {
    band->setLabelText(VXDurationBandLabel(item.overallDuration));
    band->setLabelFontSize(9);
  } else {
    band->setLabelText(graphFormatted(*shortDistanceFormatter_, Value(item.overallDistance)));
    if (auto font = sheet->fontSubline())
      band->setLabelFontSize(static_cast<int>(font->font().pointSize()));
  }
  band->setHighlightedBackgroundColor(
      graphColor(sheet->tintColor(), Color::blueColor()).withAlphaComponent(0.05));
  band->setLabelColor(sheet->fontColorWhite());
  if (!hideSlowestFastestSplitIcons_) {
    if (item.isFastestSplit)
      band->setIconImage(fastestSplitChartImage_);
    else if (item.isSlowestSplit)
      band->setIconImage(slowestSplitChartImage_);
  }
  if (index + 1 == static_cast<int>(splitCalculatorModel_->splitItems.size())) {
    const double iconWidth = fastestSplitChartImage_ ? fastestSplitChartImage_->size().width : 0;
    if (!VXLastBandHoldsIcon(chart->frame().width(), numberOfSegments(), iconWidth))
      band->setIconImage(nullptr);
    if (!VXSplitEndsOnWholeSize(splitBase_, splitSize_, metric, item.overallDistance,
                                item.overallDuration))
      band->setLabelText("");
  }
  return band;
}

void VXSessionDetailGraphViewController::selectedSegmentAtIndex(int index) {
  if (index < 0 || index >= splitTableView->numberOfRowsInSection(0))
    return;
  splitTableView->selectRowAtIndexPath(IndexPath::forRow(index, 0), true,
                                       platform::ui::TableViewScrollPosition::Middle);
}

void VXSessionDetailGraphViewController::currentValueForSeries(VXChartSeries& series,
                                                               std::optional<double> value) {
  // The chart reports the series' own values (pace in seconds per metre), as the formatters
  // take them.
  const auto stored = value;
  switch (series.contentType()) {
    case kVXChartContentElevation:
      currentElevation_ = stored;
      break;
    case kVXChartContentHeartRate:
      currentHeartRate_ = stored;
      break;
    case kVXChartContentPace:
      currentPace_ = stored;
      break;
    default:
      break;
  }
}

// The value indicator and the three-value header ----------------------------------------------

void VXSessionDetailGraphViewController::tapIndicatorMovedToContentOffsetXWithState(
    float x,
    float contentOffsetX,
    int state) {
  const double onScreen = x - contentOffsetX;
  const double triangleX = onScreen + chart->frame().minX() - 14;
  switch (state) {
    case 1: {
      if (auto nav = navigationController())
        if (auto item = nav->navigationBar()->topItem())
          sessionNavigationBarTitle_ = item->title;
      const double bottomLine = threeValuesView->bottomSeparatorView
                                    ? threeValuesView->bottomSeparatorView->frame().height()
                                    : 1;
      const double y =
          threeValuesView->frame().minY() + threeValuesView->frame().height() - bottomLine;
      currentTapIndicatorTrianglePosition_ = {triangleX, y};
      platform::graphics::Path path;
      path.moveTo({0, 0});
      path.lineTo({28, 0});
      path.lineTo({14, 18});
      path.lineTo({0, 0});
      tapIndicatorTriangle_ = std::make_shared<platform::ui::ShapeLayer>();
      tapIndicatorTriangle_->setFrame(Rect(triangleX, y, 28, 18));
      tapIndicatorTriangle_->setPath(path);
      tapIndicatorTriangle_->setLineWidth(0.5);
      if (threeValuesView->bottomSeparatorView)
        tapIndicatorTriangle_->setStrokeColor(
            threeValuesView->bottomSeparatorView->hairlineColor());
      tapIndicatorTriangle_->setStrokeStart(kGraphTriangleStrokeStart);
      tapIndicatorTriangle_->setFillColor(threeValuesView->backgroundColor());
      view()->layer()->addSublayer(tapIndicatorTriangle_);
      showCurrentChartValues(true);
      updateValuesAfterTapIndicatorMovedTo(x, contentOffsetX);
      break;
    }
    case 2: {
      if (x < 0 || onScreen > chart->frame().width() || !tapIndicatorTriangle_)
        return;
      platform::ui::Transaction::begin();
      platform::ui::Transaction::setDisableActions(true);
      tapIndicatorTriangle_->setPosition(
          {triangleX + 14, currentTapIndicatorTrianglePosition_.y + 9});
      platform::ui::Transaction::commit();
      updateValuesAfterTapIndicatorMovedTo(x, contentOffsetX);
      break;
    }
    case 3: {
      if (tapIndicatorTriangle_)
        tapIndicatorTriangle_->removeFromSuperlayer();
      tapIndicatorTriangle_.reset();
      showCurrentChartValues(false);
      if (auto nav = navigationController())
        if (auto item = nav->navigationBar()->topItem()) {
          item->title = sessionNavigationBarTitle_;
          nav->navigationBar()->setNeedsDisplay();
        }
      break;
    }
    default:
      break;
  }
}

std::string VXSessionDetailGraphViewController::sessionLengthLabel(float fraction) const {
  if (splitBase_ == VXSplitBaseDuration) {
    const auto seconds =
        static_cast<std::int32_t>(fraction * static_cast<float>(session_->duration() / 1000));
    return graphFormatted(*navigationBarDurationFormatter_, Value(seconds));
  }
  const auto metres = static_cast<std::int32_t>(fraction * session_->distance());
  return graphFormatted(*navigationBarDistanceFormatter_, Value(static_cast<float>(metres)));
}

void VXSessionDetailGraphViewController::updateValuesAfterTapIndicatorMovedTo(
    float position,
    float contentOffsetX) {
  if (position < 0 || position - contentOffsetX > chart->frame().width())
    return;
  updateCurrentChartValueStats();
  const int total = chart->totalWidth();
  // A chart not laid out yet has no width to read a point from.
  if (total <= 0)
    return;
  if (auto nav = navigationController())
    if (auto item = nav->navigationBar()->topItem()) {
      item->title = sessionLengthLabel(position / static_cast<float>(total));
      nav->navigationBar()->setNeedsDisplay();
    }
}

void VXSessionDetailGraphViewController::showCurrentChartValues(bool current) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color blue = graphColor(sheet->colorBlue(), Color::blueColor());
  const Color green = graphColor(sheet->colorGreen(), Color::greenColor());
  const Color red = graphColor(sheet->colorRed(), Color::redColor());
  auto& box = *threeValuesView;
  setImageNamed(*box.firstValueImageView, current ? "ic_values_pace" : "ic_values_pace_avg", blue);
  setImageNamed(*box.secondValueImageView,
                current ? "ic_values_elevation" : "ic_values_elevation_asc", green);
  setImageNamed(*box.thirdValueImageView,
                current ? "ic_values_heartrate" : "ic_values_heartrate_avg", red);
  auto caption = [](const std::string& title, const std::string& unit) {
    return title + " (" + unit + ")";
  };
  auto locationInfo = session_->locationInfo();
  auto hrInfo = session_->heartRateInfo();
  const float elevationGain = locationInfo ? locationInfo->elevationGain() : 0.0f;
  const float avgHeartRate = hrInfo ? hrInfo->avgHeartRate() : 0.0f;
  if (current) {
    box.firstValueInfoLabel->setText(graphText("Pace"));
    box.secondValueInfoLabel->setText(caption(
        graphText("short_elevation"),
        elevationFormatterWithoutUnit_->unit(Value(currentElevation_.value_or(0))).value_or("")));
    box.thirdValueInfoLabel->setText(caption(
        graphText("HR"),
        heartRateFormatterWithoutUnit_->unit(Value(currentHeartRate_.value_or(0))).value_or("")));
    updateCurrentChartValueStats();
    box.layoutIfNeeded();
    platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailGraphScolledOver);
    return;
  }
  box.firstValueInfoLabel->setText(graphText("Avg. Pace"));
  box.secondValueInfoLabel->setText(
      caption(graphText("short_elevation_gain"),
              elevationFormatterWithoutUnit_->unit(Value(elevationGain)).value_or("")));
  box.thirdValueInfoLabel->setText(
      caption(graphText("Avg. HR"),
              heartRateFormatterWithoutUnit_->unit(Value(avgHeartRate)).value_or("")));
  auto speedInfo = session_->speedInfo();
  box.firstValueLabel->setText(
      graphFormatted(*paceFormatter_, Value(speedInfo ? speedInfo->avgPace() : 0.0f)));
  box.secondValueLabel->setText(
      graphFormatted(*elevationFormatterWithoutUnit_, Value(elevationGain)));
  box.thirdValueLabel->setText(
      avgHeartRate == 0 ? std::string("--")
                        : graphFormatted(*heartRateFormatterWithoutUnit_, Value(avgHeartRate)));
  box.thirdValueLabel->setHidden(false);
  box.thirdValueImageView->setHidden(false);
  updateValueStatsFont();
  box.layoutIfNeeded();
}

void VXSessionDetailGraphViewController::updateCurrentChartValueStats() {
  auto& box = *threeValuesView;
  box.firstValueLabel->setText(
      graphFormatted(*paceFormatter_, Value(static_cast<float>(currentPace_.value_or(0)))));
  box.secondValueLabel->setText(graphFormatted(
      *elevationFormatter_, Value(static_cast<float>(currentElevation_.value_or(0)))));
  box.thirdValueLabel->setText(
      currentHeartRate_
          ? graphFormatted(*heartRateFormatter_, Value(static_cast<float>(*currentHeartRate_)))
          : std::string("--"));
  updateValueStatsFont();
}

void VXSessionDetailGraphViewController::updateValueStatsFont() {
  auto kestravon = graphSheet();
  if (!kestravon)
    return;
  const auto valueFont = kestravon->sessionDetailTopValueFont();
  const auto unitFont = kestravon->sessionDetailTopUnitFont();
  for (const auto& label : {threeValuesView->firstValueLabel, threeValuesView->secondValueLabel,
                            threeValuesView->thirdValueLabel}) {
    const std::string text = label->text();
    const auto space = text.find(' ');
    if (text.empty() || space == std::string::npos || !valueFont || !unitFont) {
      label->setAttributedText(std::nullopt);
      label->setText(text);
      continue;
    }
    platform::graphics::TextAttributes value;
    value.font = valueFont->font();
    value.foregroundColor = label->textColor();
    platform::graphics::TextAttributes unit;
    unit.font = unitFont->font();
    unit.foregroundColor = label->textColor();
    platform::graphics::AttributedString attributed(text, value);
    attributed.addAttributes(space, text.size() - space, unit);
    label->setAttributedText(attributed);
  }
}

// The chart hint ------------------------------------------------------------------------------

void VXSessionDetailGraphViewController::setupRulez() {
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  auto rule = VXHitRule::hitRuleWithName(
      std::string(kScreenName) + ".chart.detail", "",
      VXRuleEngine::eventIdentifierForScreen(kScreenName), 2, {},
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        platform::DispatchQueue::main()->after(0.2, [weak] {
          if (auto page = weak.lock())
            page->showChartDetailCling();
        });
      });
  VXRuleEngine::defaultEngine()->addRule(rule, kScreenName);
}

void VXSessionDetailGraphViewController::showChartDetailCling() {
  auto tabs = slidingTabViewController.lock();
  if (!tabs)
    return;
  const auto& pages = tabs->datasource();
  const long index = tabs->currentIndex();
  if (index < 0 || index >= static_cast<long>(pages.size()) || !pages[index]->viewController)
    return;
  auto& shown = *pages[index]->viewController;
  if (typeid(shown) != typeid(VXSessionDetailGraphViewController)) {
    // The user left the tab: count the visits again.
    platform::DispatchQueue::main()->async([] {
      auto engine = VXRuleEngine::defaultEngine();
      engine->eventStore()->resetEvent(VXRuleEngine::eventIdentifierForScreen(kScreenName));
    });
    return;
  }
  tabs->enableSliding(false);
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color blueLight = graphColor(sheet->colorBlueLight(), Color::blueColor());
  std::shared_ptr<platform::graphics::Image> icon;
  if (auto image =
          imageNamed("ic_statistics", graphColor(sheet->colorWhite(), Color::whiteColor()))) {
    VXImageIconView iconView(*image, blueLight, Size{47, 47}, {}, Size{24, 24});
    icon = std::const_pointer_cast<platform::graphics::Image>(iconView.image());
  }
  View* target = navigationController() ? navigationController()->view().get() : nullptr;
  const Rect enclosing = view()->convertRectToView(chartContainerView->frame(), target);
  cling_ = VXCling::initWithEnclosingRect(
      enclosing, graphText("View and analyze more"),
      graphText("Tap & hold to see every detail from your activity"), icon, 0.7);
  const Point centre{chart->frame().midX(), chart->frame().midY()};
  auto recognizers = cling_->setTapGestureAtPosition(centre, 0.5, 1, blueLight, {47, 47});
  for (const auto& recognizer : recognizers)
    chart->addGestureRecognizer(recognizer);
  if (auto share = VXShareHandler::sharedInstance())
    share->hideStatusBarIfNeeded();
  cling_->clingDelegate =
      std::static_pointer_cast<VXClingDelegate>(sharedAs<VXSessionDetailGraphViewController>());
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(cling_);
  cling_->startCling();
}

void VXSessionDetailGraphViewController::clingDidCompleteWithGestures(
    VXCling& cling,
    const VXClingRecognizers& gestures) {
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(cling.sharedAs<VXCling>());
  if (auto share = VXShareHandler::sharedInstance())
    share->showStatusBarIfNeeded();
  for (const auto& recognizer : gestures)
    chart->removeGestureRecognizer(recognizer.get());
  if (auto tabs = slidingTabViewController.lock())
    tabs->enableSliding(true);
  cling_.reset();
}

// The split table ------------------------------------------------------------------------------

int VXSessionDetailGraphViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                       int) {
  return splitCalculatorModel_ ? static_cast<int>(splitCalculatorModel_->splitItems.size()) : 0;
}

std::optional<double> VXSessionDetailGraphViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath&) {
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(44);
}

std::shared_ptr<platform::ui::TableViewCell>
VXSessionDetailGraphViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                   const IndexPath& path) {
  const bool four = tableHeaderView->fourColumnsModeEnabled();
  const char* identifier =
      four ? VXPaceTableFourValuesCell::kNibName : VXPaceTableFiveValuesCell::kNibName;
  auto cell = std::dynamic_pointer_cast<VXPaceTableFourValuesCell>(
      table.dequeueReusableCellWithIdentifier(identifier));
  if (!cell)
    cell = four ? std::make_shared<VXPaceTableFourValuesCell>(
                      platform::ui::TableViewCellStyle::Default, identifier)
                : std::make_shared<VXPaceTableFiveValuesCell>(
                      platform::ui::TableViewCellStyle::Default, identifier);
  const auto& items = splitCalculatorModel_->splitItems;
  const auto& item = *items.at(static_cast<size_t>(path.row));
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color tint = graphColor(sheet->tintColor(), Color::blueColor());
  if (auto five = std::dynamic_pointer_cast<VXPaceTableFiveValuesCell>(cell);
      five && five->fifthColumnLabel) {
    setStyleSheetFont(*five->fifthColumnLabel, sheet->fontH2());
    five->fifthColumnLabel->setText(
        (item.hasHeartRate() ? std::to_string(item.heartRate) : std::string("-")) + " " +
        graphText("bpm"));
  }
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  cell->setSelectionColor(tint.withAlphaComponent(0.05));
  cell->setSeparatorColor(sheet->tableCellSeparatorColor());
  for (const auto& label : {cell->firstColumnLabel, cell->secondColumnLabel, cell->thirdColumnLabel,
                            cell->fourthColumnLabel})
    setStyleSheetFont(*label, sheet->fontH2());
  if (splitBase_ == VXSplitBaseDuration) {
    cell->firstColumnLabel->setText(graphFormatted(
        *durationFormatter_, Value(static_cast<std::int32_t>(item.overallDuration / 1000))));
  } else {
    cell->firstColumnLabel->setText(
        graphFormatted(*distanceFormatter_, Value(item.overallDistance)));
    cell->firstColumnLabel->setTextColor(graphColor(sheet->fontColorGrey()));
  }
  cell->secondColumnLabel->setText(graphFormatted(*paceFormatter_, Value(item.pace)));
  cell->secondColumnVisualizationView->setBackgroundColor(tint.withAlphaComponent(0.2));
  if (!hideSlowestFastestSplitIcons_) {
    std::shared_ptr<const platform::graphics::Image> mark;
    if (item.isFastestSplit)
      mark = fastestSplitPaceTableImage_;
    else if (item.isSlowestSplit)
      mark = slowestSplitPaceTableImage_;
    if (mark) {
      cell->secondCellImageView->setImage(mark);
      cell->secondCellImageView->setHidden(false);
    }
  }
  auto speedInfo = session_->speedInfo();
  const float avgPace = speedInfo ? speedInfo->avgPace() : 0.0f;
  cell->updateVisualizationViewWithPercentage(slowestPace_ > 0 ? item.pace / slowestPace_ : 0.0);
  cell->updateAvgPaceViewWithPercentage(slowestPace_ > 0 ? avgPace / slowestPace_ : 0.5);
  cell->thirdColumnLabel->setText(graphFormatted(*elevationFormatter_, Value(item.elevationGain)));
  cell->fourthColumnLabel->setText(graphFormatted(*elevationFormatter_, Value(item.elevationLoss)));
  cell->bottomSeparatorView->setHidden(path.row + 1 == static_cast<int>(items.size()));
  cell->setNeedsLayout();
  return cell;
}

void VXSessionDetailGraphViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView&,
                                                                          const IndexPath& path) {
  chart->selectSegmentAtIndex(path.row);
}

void VXSessionDetailGraphViewController::scrollViewDidScroll(platform::ui::ScrollView&) {
  if (scrolledSplits_ || !fullPage_ || !viewAlreadyAppeared_)
    return;
  scrolledSplits_ = true;
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailGraphScolledSplits);
}

void VXSessionDetailGraphViewController::didDragTableViewHeaderView(
    platform::ui::PanGestureRecognizer& recognizer) {
  using State = platform::ui::GestureRecognizerState;
  switch (recognizer.state()) {
    case State::Began:
      currentTableViewContainerHeight_ = tableViewContainerHeightConstraint->constant();
      break;
    case State::Changed:
      tableViewContainerHeightConstraint->setConstant(currentTableViewContainerHeight_ -
                                                      recognizer.translationInView(view().get()).y);
      view()->layoutIfNeeded();
      break;
    case State::Ended: {
      const double start = currentTableViewContainerHeight_;
      const double end = tableViewContainerHeightConstraint->constant();
      const unsigned old = currentPaceTableState_;
      const unsigned state = tableGeometry().stateAfterDrag(start, end);
      setPaceTableState(state);
      auto& center = platform::NotificationCenter::defaultCenter();
      if (state == VXPaceTableStateFullSize)
        center.post(kNotifySessionDetailGraphViewedSplitsFullsize);
      else if (state == VXPaceTableStateOptions)
        center.post(kNotifySessionDetailGraphViewedOptions);
      std::weak_ptr<VXSessionDetailGraphViewController> weak =
          sharedAs<VXSessionDetailGraphViewController>();
      animateLayout(0, {}, [weak, old, state](bool) {
        auto page = weak.lock();
        if (!page || state == old)
          return;
        if (state == VXPaceTableStateNormal)
          page->splitTableView->scrollToNearestSelectedRowAtScrollPosition(
              platform::ui::TableViewScrollPosition::Middle, true);
        if (page->isShortScreen()) {
          if (old == VXPaceTableStateOptions) {
            page->setTopConstants(kThreeValuesTop, kChartCardTop);
            page->setPaceTableState(state);
          } else if (state == VXPaceTableStateOptions) {
            page->setTopConstants(
                page->threeValuesViewTopConstraint->constant() - kShortScreenShift,
                page->chartContainerViewTopConstraint->constant() - kShortScreenShift);
          }
          page->animateLayout(0, {}, {});
        }
        VXSettings::settings()->set(settings::sessionDetailPaceTableAlreadyMoved, true);
      });
      break;
    }
    default:
      break;
  }
}

void VXSessionDetailGraphViewController::closeSettings() {
  const double height = tableViewContainerHeightConstraint->constant();
  const double boxTop = threeValuesViewTopConstraint->constant();
  const double cardTop = chartContainerViewTopConstraint->constant();
  if (isShortScreen())
    setTopConstants(kThreeValuesTop, kChartCardTop);
  setPaceTableState(VXPaceTableStateNormal);
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  auto scrollToSelection = [weak](bool) {
    if (auto page = weak.lock())
      page->splitTableView->scrollToNearestSelectedRowAtScrollPosition(
          platform::ui::TableViewScrollPosition::Middle, true);
  };
  // Already at its normal place, nothing moves: the freshly loaded rows must not fly in.
  if (height == tableViewContainerHeightConstraint->constant() &&
      boxTop == threeValuesViewTopConstraint->constant() &&
      cardTop == chartContainerViewTopConstraint->constant()) {
    scrollToSelection(true);
    return;
  }
  animateLayout(0, {}, scrollToSelection);
}
