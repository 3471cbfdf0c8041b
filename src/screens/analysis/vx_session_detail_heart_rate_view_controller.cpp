/*
 * Lays out the heart-rate page of one session and fills it from the session's zone statistic and
 * its recorded rates. The shares per zone are worked out while the view loads, and the traces are
 * requested after that. The charts are filled once the traces are there and the view is coming on
 * screen, whichever happens last. From then on a pick on the pie or in the tabs goes through
 * selectionChanged(), which brings pie, bands, tabs and labels to the same zone. One index serves
 * them all: 0 for time outside the zones, 1 to 5 for the zones.
 */
#include "src/screens/analysis/vx_session_detail_heart_rate_view_controller.h"

#include <cmath>

#include "platform/foundation/application.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/animation.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/splits/vx_session_series.h"
#include "src/screens/analysis/vx_analysis_chart_series.h"
#include "src/screens/analysis/vx_analysis_notifications.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/session/zones/vx_session_statistic.h"
#include "src/session/zones/vx_user_heart_rate.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/user/vx_user_module.h"

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::View;

namespace {

// Heart rates the curve draws; others are no rate a heart can have.
constexpr std::int32_t kCurveLowestRate = 29;
// Both limits lie one beat outside the 30 to 240 that the bands and the scale keep to. A rate of
// 241 can therefore still be the marked maximum, while the scale ends at 240.
constexpr std::int32_t kCurveHighestRate = 241;

constexpr double kPieCardTop = 10;
constexpr double kPieCardHeight = 220;
// Each top is derived from the one above it, with the tab strip directly between pie card and
// values. A changed height moves everything below it, and the scroll view's content height
// follows.
constexpr double kStatsTop =
    kPieCardTop + kPieCardHeight + VXHeartRateZoneTabsViewController::kStripHeight;
constexpr double kStatsHeight = 70;
// The read-out's pointer hangs 18 points below the box, above the curve's card.
constexpr double kCurveCardTop = kStatsTop + kStatsHeight + 20;
constexpr double kCurveCardHeight = 220;

struct HeartRateZoneName {
  const char* key;
  const char* comment;
};
// The order is the zone index used by the shares, the pie slices and the chart's bands, so entries
// can't be moved on their own. stringForHeartRateZone() checks the index against 0 to 5 before it
// reads here.
constexpr HeartRateZoneName kHeartRateZoneNames[] = {
    {"Not in Zone", "Not in Zone (heart rate zone)"}, {"Easy", "Easy (heart rate zone)"},
    {"Fat Burning", "Fat Burning (heart rate zone)"}, {"Aerobic", "Aerobic (heart rate zone)"},
    {"Anaerobic", "Anaerobic (heart rate zone)"},     {"Red Line", "Red Line (heart rate zone)"},
};

// Style sheet colours are optional, and a chart zone or a layer needs a definite one; grey stands
// in where the sheet has none.
Color heartRateColor(std::optional<Color> color, Color fallback = Color::grayColor()) {
  return color.value_or(fallback);
}

// Returns the view with its own type, so that the caller can go on configuring it and store it in
// the page's field. The flexible width lets a view laid out for 375 points stretch with its
// parent.
template <typename V>
std::shared_ptr<V> heartRateAdd(View& parent, std::shared_ptr<V> view, const Rect& frame) {
  view->setFrame(frame);
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  parent.addSubview(view);
  return view;
}

// Makes the whole view tree in code at 375 by 667 points and hands the parts to the page's public
// fields. The value box adds its own views through make(), so the same box object must later be
// attached, styled and localized by the page.
platform::ui::NibContents buildHeartRatePage(
    const std::shared_ptr<VXSessionDetailHeartRateViewController>& page,
    VXHeartRateValueBox& valueBox) {
  auto view = std::make_shared<View>(Rect(0, 0, 375, 667));
  const double width = view->bounds().width();
  auto scroll = std::make_shared<platform::ui::ScrollView>(view->bounds());
  scroll->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleHeight);
  view->addSubview(scroll);
  auto& content = *scroll;

  auto pieCard =
      heartRateAdd(content, std::make_shared<View>(), Rect(0, kPieCardTop, width, kPieCardHeight));
  auto pie = VXPieChart::pieChartWithFrame(Rect(16, 10, 200, 200));
  pieCard->addSubview(pie);
  // The labels start at 224, right of the pie, which ends at 216, and keep 12 points free at the
  // right edge: 224 + 12 = 236, which leaves 139 points of a 375 point card.
  auto tabLabel = heartRateAdd(*pieCard, std::make_shared<platform::ui::Label>(),
                               Rect(224, 62, width - 236, 26));
  auto valueLabel = heartRateAdd(*pieCard, std::make_shared<platform::ui::Label>(),
                                 Rect(224, 90, width - 236, 44));
  auto unitLabel = heartRateAdd(*pieCard, std::make_shared<platform::ui::Label>(),
                                Rect(224, 136, width - 236, 20));
  // Zone names differ in length between languages and the column beside the pie is narrow, so the
  // text shrinks instead of being cut off.
  for (const auto& label : {tabLabel, valueLabel, unitLabel})
    label->setAdjustsFontSizeToFitWidth(true);
  auto tabsHost = heartRateAdd(content, std::make_shared<View>(),
                               Rect(0, kPieCardTop + kPieCardHeight, width,
                                    VXHeartRateZoneTabsViewController::kStripHeight));

  const Rect statsFrame(0, kStatsTop, width, kStatsHeight);
  heartRateAdd(content, valueBox.make(statsFrame), statsFrame);

  auto curveCard = heartRateAdd(content, std::make_shared<View>(),
                                Rect(0, kCurveCardTop, width, kCurveCardHeight));
  auto chart = VXChart::chartWithFrame(Rect(0, 0, width, kCurveCardHeight));
  chart->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  curveCard->addSubview(chart);
  // With the strip's height h the curve card starts at 10 + 220 + h + 70 + 20 = 320 + h, so the
  // content is 600 + h high, the last 60 points being free space below the card.
  scroll->setContentSize({width, kCurveCardTop + kCurveCardHeight + 60});

  // Without a page the views are still made and returned; there is just nobody to take the
  // references.
  if (page) {
    page->scrollView = scroll;
    page->pieChartContainerView = pieCard;
    page->pieChart = pie;
    page->tabLabel = tabLabel;
    page->valueLabel = valueLabel;
    page->unitLabel = unitLabel;
    page->heartRateZoneTabsView = tabsHost;
    page->lineChartContainer = curveCard;
    page->lineChart = chart;
  }
  platform::ui::NibContents contents;
  contents.view = view;
  return contents;
}

}  // namespace

VXSessionDetailHeartRateViewController::VXSessionDetailHeartRateViewController() = default;

// The foreground observer is registered under this pointer, so it has to go before the object
// does.
VXSessionDetailHeartRateViewController::~VXSessionDetailHeartRateViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Registers the builder under the page's name the first time and loads it from the registry after
// that. The builder captures nothing and gets its page as the owner argument, so one registration
// serves every later page.
void VXSessionDetailHeartRateViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, [](const std::shared_ptr<platform::Object>& owner) {
      auto page = std::dynamic_pointer_cast<VXSessionDetailHeartRateViewController>(owner);
      // Stands in for the page's value box when the owner isn't a page of this class, because the
      // builder needs a box by reference.
      VXHeartRateValueBox unowned;
      return buildHeartRatePage(page, page ? page->valueBox_ : unowned);
    });
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
}

void VXSessionDetailHeartRateViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setLocalyticsScreenName(std::string("Activity - Details - Heart Rate"));
  if (auto tabs = slidingTabViewController.lock()) {
    // The container's bar covers the top of the page, so the scroll view starts below it and loses
    // the same height. A bar of 44 on a page of 667 gives a frame from 44 with a height of 623.
    const double top = tabs->tabViewHeight();
    const Rect bounds = view()->bounds();
    scrollView->setFrame(Rect(0, top, bounds.width(), bounds.height() - top));
  }
  initialize();
  // The notification centre keeps the closure. A strong reference in it would keep the page alive,
  // and the destructor that removes the observer would not run.
  std::weak_ptr<VXSessionDetailHeartRateViewController> weak =
      sharedAs<VXSessionDetailHeartRateViewController>();
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::kUIApplicationWillEnterForegroundNotification, nullptr,
      [weak](const platform::Notification&) {
        if (auto page = weak.lock())
          page->lineChart->updateChart();
      });
}

// The order matters: initializeUI() creates the average line that styleUI() colours, and the trace
// request comes last, so that its callback finds charts and series in place.
void VXSessionDetailHeartRateViewController::initialize() {
  calculateZonePercentValues();
  initializeUI();
  styleUI();
  localizeUI();
  std::weak_ptr<VXSessionDetailHeartRateViewController> weak =
      sharedAs<VXSessionDetailHeartRateViewController>();
  traces_.start(session_, [weak](bool failed) {
    if (auto page = weak.lock())
      page->tracesDidLoad(failed);
  });
}

// Second half of a meeting with viewWillAppear(): each side sets its flag and calls showUI() if
// the other was there first. After a failed load traceLoaded_ stays false, so neither side fills
// the charts.
void VXSessionDetailHeartRateViewController::tracesDidLoad(bool failed) {
  if (failed)
    return;
  traceLoaded_ = true;
  // Has to come before showUI(), which hands the shares to the tabs when it creates them; zones
  // filled in later would not reach those tabs.
  recalculateHeartRateZonesIfNecessary();
  if (viewAlreadyAppeared_)
    showUI();
}

void VXSessionDetailHeartRateViewController::initializeUI() {
  scrollView->setAlwaysBounceVertical(false);
  scrollView->setBounces(false);
  scrollView->setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(
      sharedAs<VXSessionDetailHeartRateViewController>()));
  // The box reads from the chart and the scroll view, so it is attached before the chart gets its
  // delegate, through which rates and finger positions are passed on to it. It starts without
  // showing values under a finger.
  valueBox_.attach(lineChart, scrollView);
  valueBox_.showValues(false);
  setupLineChart();
  setupPieChart();
}

void VXSessionDetailHeartRateViewController::setupPieChart() {
  auto self = sharedAs<VXSessionDetailHeartRateViewController>();
  pieChart->setDelegate(std::static_pointer_cast<VXPieChartDelegate>(self));
  pieChart->setDataSource(std::static_pointer_cast<VXPieChartDataSource>(self));
  pieChart->setShowLabel(false);
  pieChart->setAnimationSpeed(1.0);
  pieChart->setStrokeWidth(15);
  pieChart->setSelectedOffsetRadius(6);
  // A selected slice moves outwards by the offset, so the pie is made smaller by the same amount
  // to keep that slice within the frame: a radius of 100 would become 94.
  pieChart->setPieRadius(pieChart->pieRadius() - pieChart->selectedOffsetRadius());
  pieChart->setSelectedSliceAngle(180);
}

// Builds the model with the curve and its average line, but without values;
// updateLineChartValues() supplies those after the traces have loaded. The average line is made
// from the curve's series, so the curve must exist first.
void VXSessionDetailHeartRateViewController::setupLineChart() {
  auto self = sharedAs<VXSessionDetailHeartRateViewController>();
  lineChart->setDataSource(std::static_pointer_cast<VXChartDataSource>(self));
  lineChart->setDelegate(std::static_pointer_cast<VXChartDelegate>(self));
  lineChart->setBackgroundColor(Color::clearColor());
  lineChart->setSegmentsLevel(10);
  lineChart->setColorZoneIndicatorLevel(11);
  setColorZonesForChart();
  auto model = std::make_shared<VXChartModel>();
  auto sheet = VXStyleSheet::globalStyleSheet();
  heartRateTrace_ =
      VXAnalysisSeries<VXChartLineSeries>(kVXChartSeriesLine, kVXChartContentHeartRate, 13, 3);
  heartRateTrace_->setColor(sheet->colorRed());
  heartRateTrace_->setSelectable(true);
  heartRateTrace_->setColoredInColorZones(true);
  heartRateTrace_->setPaddingTop(10.0);
  heartRateTrace_->addFilter(
      VXChartFilterMinMaxValue::filterWithMinValue(kCurveLowestRate, kCurveHighestRate));
  model->addSeries(heartRateTrace_);
  auto info = session_ ? session_->heartRateInfo() : nullptr;
  // Without heart-rate info the average is passed as 0.
  avgHeartRateTrace_ =
      VXAnalysisAverageLine(heartRateTrace_, 12, info ? info->avgHeartRate() : 0.0f);
  model->addSeries(avgHeartRateTrace_);
  lineChart->setModel(model);
}

// Turns the session's zone limits into six adjoining bands. Called once during setup and again
// when missing zones have been filled in; each call replaces the whole set.
void VXSessionDetailHeartRateViewController::setColorZonesForChart() {
  auto info = session_ ? session_->heartRateInfo() : nullptr;
  const double bounds[7] = {30,
                            info ? static_cast<double>(info->heartRateZoneBegin()) : 0,
                            info ? static_cast<double>(info->heartRateZone12()) : 0,
                            info ? static_cast<double>(info->heartRateZone23()) : 0,
                            info ? static_cast<double>(info->heartRateZone34()) : 0,
                            info ? static_cast<double>(info->heartRateZone45()) : 0,
                            240};
  auto colors = VXHeartRateZoneColors();
  const Color inactive =
      heartRateColor(VXStyleSheet::globalStyleSheet()->colorGreyLight(), Color::lightGrayColor());
  std::vector<VXChartColorZonePtr> zones;
  // Seven limits make six bands, each ending where the next begins. With a zone begin of 100 and a
  // first limit of 120, band 0 covers 30 to 100 and band 1 covers 100 to 120. Band 5 runs up to
  // 240, not to the stored zone end, so rates above the user's zones stay in the top band.
  for (size_t i = 0; i < 6; ++i) {
    auto zone = VXChartColorZone::colorZoneWithMinValue(bounds[i], bounds[i + 1], colors[i],
                                                        inactive, true);
    zone->setColorHighlight(colors[i].withAlphaComponent(0.2));
    zones.push_back(zone);
  }
  lineChart->setColorZones(std::move(zones));
}

void VXSessionDetailHeartRateViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet);
  view()->setBackgroundColor(sheet->bgColorMain());
  for (const auto& card : {pieChartContainerView, lineChartContainer})
    card->setBackgroundColor(sheet->cardBgColor());
  valueBox_.style();
  lineChart->setTapIndicatorColor(sheet->colorBlueLight());
  lineChart->setColorZoneGuideColor(sheet->tableCellSeparatorColor());
  avgHeartRateTrace_->setColor(sheet->tintColor());
  // The two zone fonts exist only in this kind of style sheet; with another one the labels keep
  // the fonts they have.
  if (kestravon) {
    setStyleSheetFont(*tabLabel, kestravon->sessionDetailHeartrateZoneFont());
    setStyleSheetFont(*valueLabel, kestravon->sessionDetailHeartrateChartValueFont());
  }
  setStyleSheetFont(*unitLabel, sheet->fontSubline());
}

void VXSessionDetailHeartRateViewController::localizeUI() {
  unitLabel->setText(sessionDetailLocalized("Duration", "Duration"));
  valueBox_.localize();
}

// Fills shares_ from the session's statistic. The shares are cleared first, so a missing session
// or a short statistic leaves six zeros and not the values of an earlier call.
void VXSessionDetailHeartRateViewController::calculateZonePercentValues() {
  shares_ = {};
  if (!session_)
    return;
  VXSessionStatistic statistic(session_);
  const auto zones = statistic.statisticForHeartrate();
  const auto fractions = VXSessionStatistic::numberArrayForStatistic(zones);
  if (fractions.size() < 6)
    return;
  // The statistic lists zones 1 to 5 first and the time outside them last.
  shares_[0] = fractions[5];
  // The fractions 0.10, 0.20, 0.30, 0.25, 0.05, 0.10 become the shares 0.10, 0.10, 0.20, 0.30,
  // 0.25, 0.05: the last moves to the front and the others go up by one.
  for (size_t i = 0; i < 5; ++i)
    shares_[i + 1] = fractions[i];
}

// Gives a session stored without zones those of the current user and saves them. A zone end above
// 0 counts as proof that the session has its zones, and then nothing is changed.
void VXSessionDetailHeartRateViewController::recalculateHeartRateZonesIfNecessary() {
  auto info = session_->heartRateInfo();
  if (info && info->heartRateZoneEnd() > 0)
    return;
  auto module = VXUserModule::sharedModule();
  auto user = module ? module->currentUser() : nullptr;
  if (!user)
    return;
  const VXHeartRateZones zones = VXDisplayableHeartRateZones(*user);
  // Zones of nobody would only be written as zeros; leave the session to a later opening.
  if (zones.zoneEnd <= 0)
    return;
  // The session is read again by its id before it is changed, so that the save starts from the
  // stored state. setSession() also passes the new object to the value box. If the lookup fails,
  // the object at hand is used.
  auto fresh = VXDatabaseSession::findByObjectId(session_->objectId());
  if (fresh && *fresh)
    setSession(*fresh);
  // The info fetched above belongs to the object that may just have been replaced, so it is
  // fetched again.
  info = session_->heartRateInfo();
  if (!info)
    return;
  info->setHeartRateZoneBegin(zones.zoneBegin);
  info->setHeartRateZone12(zones.zone12);
  info->setHeartRateZone23(zones.zone23);
  info->setHeartRateZone34(zones.zone34);
  info->setHeartRateZone45(zones.zone45);
  info->setHeartRateZoneEnd(zones.zoneEnd);
  // A failed save is only logged; the zones set in memory are still used for the shares and bands
  // of this page.
  if (auto saved = session_->save(); !saved)
    std::fprintf(stderr, "heart rate page: zones not saved: %s\n",
                 saved.error().localizedDescription().c_str());
  calculateZonePercentValues();
  setColorZonesForChart();
}

// Does its work on the first appearance only. If the traces are already loaded it fills the charts
// here; otherwise the flag set at the end lets tracesDidLoad() do so.
void VXSessionDetailHeartRateViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  if (viewAlreadyAppeared_)
    return;
  // The pixel filter is made from the chart's total width, so the layout has to be settled before
  // it is built.
  view()->layoutIfNeeded();
  updateVisibilityRelevantFilters();
  if (traceLoaded_)
    showUI();
  viewAlreadyAppeared_ = true;
}

void VXSessionDetailHeartRateViewController::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailViewedHeartRate);
}

// Fills the page once, however often it is called; the flag keeps a second set of tabs from being
// added. The child controller is added before its view and told of its parent afterwards, the
// order that view controller containment asks for.
void VXSessionDetailHeartRateViewController::showUI() {
  if (showedUI_)
    return;
  showedUI_ = true;
  zoneTabs_ = std::make_shared<VXHeartRateZoneTabsViewController>(shares_, session_);
  zoneTabs_->delegate = std::static_pointer_cast<VXHeartRateZoneTabsDelegate>(
      sharedAs<VXSessionDetailHeartRateViewController>());
  auto host = heartRateZoneTabsView;
  zoneTabs_->view()->setFrame(Rect(0, 0, host->bounds().width(), host->bounds().height()));
  addChildViewController(zoneTabs_);
  host->addSubview(zoneTabs_->view());
  zoneTabs_->didMoveToParentViewController(this);
  pieChart->reloadData();
  updateLineChartValues();
  lineChart->updateChart();
  // Comes last because it selects in the tabs, the pie and the chart, which must all have their
  // content by then. The page opens on the zone with the largest share.
  selectionChanged(indexOfBiggestSlice());
}

// Replaces the filter that depends on the chart's width. The old one is removed first, since
// otherwise filters for outdated widths would pile up on the series.
void VXSessionDetailHeartRateViewController::updateVisibilityRelevantFilters() {
  if (heartRateTracePixelPerValueFilter_)
    heartRateTrace_->removeFilter(heartRateTracePixelPerValueFilter_);
  heartRateTracePixelPerValueFilter_ =
      VXChartFilterPixelPerValue::filterWithTotalChartWidth(lineChart->totalWidth(), 4);
  heartRateTrace_->addFilter(heartRateTracePixelPerValueFilter_);
}

// Copies the recorded rates into the curve and, in the same pass, finds the lowest and highest
// drawable rate for the scale and the marker. Each value is a rate with its time in the session as
// position, the unit maxPosition() uses too.
void VXSessionDetailHeartRateViewController::updateLineChartValues() {
  auto rows = VXHeartRateSeriesOfSession(session_);
  VXChartValues values;
  values.reserve(rows.size());
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::int32_t maximumAt = 0;
  bool first = true;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto* row = rows.at(i);
    const std::int32_t rate = row->heartRate();
    values.push_back({static_cast<double>(rate), static_cast<double>(row->sessionDuration())});
    // The marker and the scale take only the rates the curve draws (its filter drops the others).
    if (rate < kCurveLowestRate || rate > kCurveHighestRate)
      continue;
    // The first drawable rate sets both extremes; starting from the initial 0 would make the
    // minimum 0 for every session. The comparison for the maximum is strict, so of several equal
    // peaks the earliest gets the marker.
    if (first) {
      first = false;
      minimum = maximum = rate;
      maximumAt = row->sessionDuration();
    } else if (rate < minimum) {
      minimum = rate;
    } else if (rate > maximum) {
      maximum = rate;
      maximumAt = row->sessionDuration();
    }
  }
  heartRateTrace_->setValues(std::move(values));
  auto info = session_->heartRateInfo();
  const std::int32_t begin = info ? info->heartRateZoneBegin() : 0;
  const std::int32_t end = info ? info->heartRateZoneEnd() : 0;
  // The scale spans the rates and the user's zones, limited to 30 and 240. Rates from 95 to 172
  // with zones from 100 to 190 give a scale of 95 to 190. Without info the begin counts as 0, and
  // the lower end becomes 30.
  heartRateTrace_->setMinValue(static_cast<double>(std::max(std::min(minimum, begin), 30)));
  heartRateTrace_->setMaxValue(static_cast<double>(std::min(std::max(maximum, end), 240)));
  updateVisibilityRelevantFilters();
  // The marker of an earlier call is taken off first, so the curve carries one maximum at a time.
  if (maxHRAnnotation_)
    heartRateTrace_->removeAnnotation(maxHRAnnotation_);
  maxHRAnnotation_ =
      VXChartAnnotation::annotationWithType(kVXChartAnnotationValue, static_cast<double>(maximum));
  maxHRAnnotation_->setPosition(static_cast<double>(maximumAt));
  heartRateTrace_->addAnnotation(maxHRAnnotation_);
}

// The single place where a zone gets selected, whether from the pie, the tabs or showUI(). A
// negative index clears the band's highlight, leaves the pie as it is, empties the name and shows
// a duration of zero.
void VXSessionDetailHeartRateViewController::selectionChanged(int index) {
  if (index >= 0 && index < 6)
    pieChart->selectSliceAtIndex(index);
  lineChart->unhighlightCurrentlySelectedColorZone();
  if (index >= 0)
    lineChart->highlightColorZoneAtIndex(index);
  if (zoneTabs_)
    zoneTabs_->selectHRZoneAtIndex(index);
  valueLabel->setText(stringForCurrentHeartRateZone(index));
  tabLabel->setText(stringForHeartRateZone(index));
}

std::string VXSessionDetailHeartRateViewController::stringForHeartRateZone(int index) const {
  if (index < 0 || index > 5)
    return "";
  const auto& name = kHeartRateZoneNames[index];
  return sessionDetailLocalized(name.key, name.comment);
}

// Works out the time in a zone from the session's duration and the zone's share. The division
// drops the rest of a second: 90500 milliseconds are shown as 90 seconds.
std::string VXSessionDetailHeartRateViewController::stringForCurrentHeartRateZone(int index) const {
  std::int64_t milliseconds = 0;
  if (index >= 0 && index <= 5 && session_)
    milliseconds =
        VXTimeInZoneMilliseconds(session_->duration(), shares_[static_cast<size_t>(index)]);
  VXDurationFormatter formatter(0, VXSettings::settings()->get(settings::isMetric));
  return formatter.stringForObjectValue(Value(static_cast<std::int32_t>(milliseconds / 1000)))
      .value_or("");
}

double VXSessionDetailHeartRateViewController::pieChartValueForSliceAtIndex(VXPieChart&,
                                                                            std::uint64_t index) {
  return index < 6 ? static_cast<double>(shares_[index]) : 0.0;
}

std::optional<Color> VXSessionDetailHeartRateViewController::pieChartColorForSliceAtIndex(
    VXPieChart&,
    std::uint64_t index) {
  if (index >= 6)
    return std::nullopt;
  return VXHeartRateZoneColors()[index];
}

void VXSessionDetailHeartRateViewController::pieChartDidSelectSliceAtIndex(VXPieChart&,
                                                                           std::uint64_t index) {
  selectionChanged(static_cast<int>(index));
}

// The outer optional is always set; without a session it holds an empty inner one. Returning
// std::nullopt instead would empty the outer optional, which is a different answer to the chart.
std::optional<std::optional<double>> VXSessionDetailHeartRateViewController::maxPosition() {
  if (!session_)
    return std::optional<double>();
  return std::optional<double>(static_cast<double>(session_->duration()));
}

// Makes the small views the chart places on its curve: a round dot for the finger and a triangle
// for the maximum. Other annotation types get no view.
std::shared_ptr<View> VXSessionDetailHeartRateViewController::viewForAnnotation(
    VXChartAnnotation& annotation,
    VXChartSeries&) {
  if (annotation.type() == kVXChartAnnotationTouch) {
    auto holder = std::make_shared<View>(Rect(0, 0, 7, 7));
    holder->setBackgroundColor(Color::clearColor());
    auto dot = std::make_shared<View>(Rect(0, 0, 7, 7));
    dot->setBackgroundColor(lineChart->tapIndicatorColor());
    // Half of the 7 point side, which turns the square into a circle.
    dot->layer()->setCornerRadius(3.5);
    dot->layer()->setZPosition(20);
    holder->addSubview(dot);
    return holder;
  }
  if (annotation.type() == kVXChartAnnotationValue) {
    auto holder = std::make_shared<View>(Rect(0, 0, 8, 5.5));
    holder->setBackgroundColor(Color::clearColor());
    auto triangle = std::make_shared<platform::ui::ShapeLayer>();
    platform::graphics::Path path;
    // The flat side is at the top and the tip at (4, 5.5), so the triangle points down towards the
    // peak; the centre offset set below keeps it from lying on the curve.
    path.moveTo({0, 0});
    path.lineTo({8, 0});
    path.lineTo({4, 5.5});
    path.closeSubpath();
    triangle->setFrame(Rect(0, 0, 8, 5.5));
    triangle->setPath(path);
    triangle->setFillColor(
        heartRateColor(VXStyleSheet::globalStyleSheet()->colorGreyDark(), Color::darkGrayColor()));
    holder->layer()->addSublayer(triangle);
    annotation.setCenterOffsetY(-10);
    return holder;
  }
  return nullptr;
}

void VXSessionDetailHeartRateViewController::currentValueForSeries(VXChartSeries&,
                                                                   std::optional<double> value) {
  valueBox_.setCurrentRate(value);
}

void VXSessionDetailHeartRateViewController::tapIndicatorMovedToContentOffsetXWithState(float x,
                                                                                        float,
                                                                                        int state) {
  valueBox_.fingerAt(x, state);
}

// On the first drag the curve card's current height is fixed by a constraint, so that scrolling
// can't change it. The stored constraint also marks this as done, and later drags add nothing.
void VXSessionDetailHeartRateViewController::scrollViewWillBeginDragging(
    platform::ui::ScrollView&) {
  if (lineChartHeightConstraint_)
    return;
  lineChartHeightConstraint_ = vxFixed(lineChartContainer.get(), LayoutAttribute::Height,
                                       lineChartContainer->bounds().height());
  platform::ui::addConstraint(*lineChartContainer, lineChartHeightConstraint_);
}
