/*
 * Shows a strip of six heart-rate zone tabs, each with a percentage, a range, a coloured bar and a
 * fill that rises behind the labels when the tab is selected. The view comes from a registered
 * builder that also fills the controller's per-zone vectors; viewDidLoad then measures the fills,
 * sets texts and taps, and applies the colours. One index means the same zone in those vectors, in
 * the colours and shares, and in the tabs' tags. A tap selects its tab first and then tells the
 * delegate, while a selection made from code does not reach the delegate.
 */
#include "src/screens/analysis/vx_heart_rate_zone_tabs_view_controller.h"

#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::View;

namespace {

constexpr double kZoneBarHeight = 4;
// The fill ends where the bar begins, so a fully raised fill and its bar together cover the
// strip's height.
constexpr double kZoneFillHeight = VXHeartRateZoneTabsViewController::kStripHeight - kZoneBarHeight;

template <typename V>
std::shared_ptr<V> zoneAdd(View& parent, std::shared_ptr<V> view) {
  // Needed before constraints are used on the view. Returning the view's own type lets callers go
  // on using labels as labels.
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(view);
  return view;
}

platform::ui::NibContents buildZoneTabs(const std::shared_ptr<platform::Object>& owner) {
  auto strip = std::dynamic_pointer_cast<VXHeartRateZoneTabsViewController>(owner);
  auto view =
      std::make_shared<View>(Rect(0, 0, 375, VXHeartRateZoneTabsViewController::kStripHeight));
  // Gathered for the whole strip and added at the end, when every view they refer to is in the
  // hierarchy.
  std::vector<platform::ui::LayoutConstraintPtr> c;
  View* previous = nullptr;
  std::shared_ptr<platform::ui::LayoutConstraint> width;
  for (int i = 0; i < 6; ++i) {
    auto tab = zoneAdd(*view, std::make_shared<View>());
    tab->setClipsToBounds(true);
    c.push_back(
        previous
            ? vxPin(tab.get(), LayoutAttribute::Leading, previous, LayoutAttribute::Trailing)
            : vxPin(tab.get(), LayoutAttribute::Leading, view.get(), LayoutAttribute::Leading));
    c.push_back(vxPin(tab.get(), LayoutAttribute::Top, view.get(), LayoutAttribute::Top));
    c.push_back(vxPin(tab.get(), LayoutAttribute::Bottom, view.get(), LayoutAttribute::Bottom));
    // Only the first tab has a fixed width, at first 375 / 6 = 62.5; the other five copy it.
    // viewDidLayoutSubviews can therefore resize the whole strip through this one constraint.
    if (!width) {
      width = vxFixed(tab.get(), LayoutAttribute::Width, 375.0 / 6);
      c.push_back(width);
    } else {
      c.push_back(vxPin(tab.get(), LayoutAttribute::Width, strip->zoneTabViews[0].get(),
                        LayoutAttribute::Width));
    }
    // Added before the bar and the labels so that it is drawn behind them. Its bottom is fixed
    // above the bar, so a growing height makes it rise.
    auto fill = zoneAdd(*tab, std::make_shared<View>());
    c.push_back(vxPin(fill.get(), LayoutAttribute::Leading, tab.get(), LayoutAttribute::Leading));
    c.push_back(vxPin(fill.get(), LayoutAttribute::Trailing, tab.get(), LayoutAttribute::Trailing));
    c.push_back(vxPin(fill.get(), LayoutAttribute::Bottom, tab.get(), LayoutAttribute::Bottom,
                      -kZoneBarHeight));
    // Starts at full height on purpose: viewDidLoad measures the laid-out fill before styleUI
    // collapses it to zero.
    auto fillHeight = vxFixed(fill.get(), LayoutAttribute::Height, kZoneFillHeight);
    c.push_back(fillHeight);
    auto bar = zoneAdd(*tab, std::make_shared<View>());
    c.push_back(vxPin(bar.get(), LayoutAttribute::Leading, tab.get(), LayoutAttribute::Leading));
    c.push_back(vxPin(bar.get(), LayoutAttribute::Trailing, tab.get(), LayoutAttribute::Trailing));
    c.push_back(vxPin(bar.get(), LayoutAttribute::Bottom, tab.get(), LayoutAttribute::Bottom));
    c.push_back(vxFixed(bar.get(), LayoutAttribute::Height, kZoneBarHeight));
    auto percent = zoneAdd(*tab, std::make_shared<platform::ui::Label>());
    auto range = zoneAdd(*tab, std::make_shared<platform::ui::Label>());
    for (auto* label : {percent.get(), range.get()}) {
      label->setTextAlignment(platform::graphics::TextAlignment::Center);
      // A long range shrinks to fit the narrow tab, down to half the font size.
      label->setAdjustsFontSizeToFitWidth(true);
      label->setMinimumScaleFactor(0.5);
      c.push_back(vxPin(label, LayoutAttribute::Leading, tab.get(), LayoutAttribute::Leading, 2));
      c.push_back(
          vxPin(label, LayoutAttribute::Trailing, tab.get(), LayoutAttribute::Trailing, -2));
    }
    // The percentage takes 8 to 32 from the top and the range 34 to 52, which leaves 2 points
    // between them.
    c.push_back(vxPin(percent.get(), LayoutAttribute::Top, tab.get(), LayoutAttribute::Top, 8));
    c.push_back(vxFixed(percent.get(), LayoutAttribute::Height, 24));
    c.push_back(vxPin(range.get(), LayoutAttribute::Top, tab.get(), LayoutAttribute::Top, 34));
    c.push_back(vxFixed(range.get(), LayoutAttribute::Height, 18));
    if (strip) {
      strip->zoneTabViews.push_back(tab);
      strip->zoneHighlightedViews.push_back(fill);
      strip->zoneHighlightedViewConstraints.push_back(fillHeight);
      strip->zonePercentageLabels.push_back(percent);
      strip->zoneRangeLabels.push_back(range);
      strip->zoneColoredBarViews.push_back(bar);
    }
    // Lines stand between tabs only, so six tabs get five. Entry 0 of zoneSeparatorViews is thus
    // the line before tab 1, unlike the other vectors, where index and tab agree.
    if (i > 0) {
      auto line = zoneAdd(*view, std::make_shared<VXHairlineView>(Rect(0, 0, 1, 64)));
      c.push_back(vxPin(line.get(), LayoutAttribute::Leading, tab.get(), LayoutAttribute::Leading));
      c.push_back(vxFixed(line.get(), LayoutAttribute::Width, 1));
      c.push_back(vxPin(line.get(), LayoutAttribute::Top, view.get(), LayoutAttribute::Top));
      c.push_back(vxPin(line.get(), LayoutAttribute::Bottom, view.get(), LayoutAttribute::Bottom));
      if (strip)
        strip->zoneSeparatorViews.push_back(line);
    }
    previous = tab.get();
  }
  // Added after the tabs, so their backgrounds do not cover it.
  auto top = zoneAdd(*view, std::make_shared<VXHairlineView>(Rect(0, 0, 375, 1)));
  c.push_back(vxPin(top.get(), LayoutAttribute::Leading, view.get(), LayoutAttribute::Leading));
  c.push_back(vxPin(top.get(), LayoutAttribute::Trailing, view.get(), LayoutAttribute::Trailing));
  c.push_back(vxPin(top.get(), LayoutAttribute::Top, view.get(), LayoutAttribute::Top));
  c.push_back(vxFixed(top.get(), LayoutAttribute::Height, 1));
  platform::ui::addConstraints(*view, c);
  if (strip) {
    strip->zoneTabsWidthConstraint = width;
    strip->zoneTabsSeparatorView = top;
  }
  platform::ui::NibContents contents;
  contents.view = view;
  return contents;
}

// A zone's colour as text on the tabs' card: the lighter zones take a darker shade.
Color zoneRangeTextColor(const Color& zone) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  // The shade is chosen against the card's colour, with white standing in when the sheet has none.
  return VXStyleReadableShade(zone, sheet->cardBgColor().value_or(Color::whiteColor()));
}

Color zoneSheetColor(std::optional<Color> color, Color fallback) {
  return color.value_or(fallback);
}

}  // namespace

std::vector<Color> VXHeartRateZoneColors() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  // The order is the zone order: styleUI and highlightHRZoneAtIndex pick a colour by the tab's
  // index, so moving an entry would recolour the tabs.
  return {zoneSheetColor(sheet->colorGreyLight(), Color::lightGrayColor()),
          zoneSheetColor(sheet->colorBlueLight(), Color::blueColor()),
          zoneSheetColor(sheet->colorGreen(), Color::greenColor()),
          zoneSheetColor(sheet->colorGreenLight(), Color::greenColor()),
          zoneSheetColor(sheet->colorOrange(), Color::orangeColor()),
          zoneSheetColor(sheet->colorRed(), Color::redColor())};
}

VXHeartRateZoneTabsViewController::VXHeartRateZoneTabsViewController(
    const VXZoneShares& zones,
    std::shared_ptr<VXDatabaseSession> session)
    : zones_(zones), session_(std::move(session)) {}

VXHeartRateZoneTabsViewController::~VXHeartRateZoneTabsViewController() {
  // Bounded by both sizes because the two lists are filled at different times, the tabs by the
  // builder and the taps by initializeUI. If the view was never loaded, both are empty and nothing
  // happens.
  for (size_t i = 0; i < gestureRecognizers.size() && i < zoneTabViews.size(); ++i)
    zoneTabViews[i]->removeGestureRecognizer(gestureRecognizers[i].get());
}

void VXHeartRateZoneTabsViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  // The builder is registered once and serves every strip, so it receives the controller as the
  // owner instead of capturing one.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildZoneTabs);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
}

void VXHeartRateZoneTabsViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // Without this layout pass the fill would have no height to measure on the next line, and a
  // selected tab would later rise to zero.
  view()->layoutIfNeeded();
  initialTabHeight_ = static_cast<int>(zoneHighlightedViews[0]->frame().height());
  // Must precede styleUI, which reads zoneColors and, through resetTabsAnimated, the inactive
  // label colour.
  initializeUI();
  styleUI();
}

void VXHeartRateZoneTabsViewController::initializeUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  zoneColors = VXHeartRateZoneColors();
  inactivePercentLabelColor_ = zoneSheetColor(sheet->colorGreyDark(), Color::darkGrayColor());
  updateZonePercentageLabels();
  auto info = session_ ? session_->heartRateInfo() : nullptr;
  // Without a session or heart-rate record the labels are still made, from limits that are all
  // zero.
  const auto labels = info ? VXZoneRangeLabels(info->heartRateZoneBegin(), info->heartRateZone12(),
                                               info->heartRateZone23(), info->heartRateZone34(),
                                               info->heartRateZone45())
                           : VXZoneRangeLabels(0, 0, 0, 0, 0);
  // Weak, because the strip keeps its recognizers in a member; a strong pointer in their handler
  // would make a cycle and neither would be freed.
  std::weak_ptr<VXHeartRateZoneTabsViewController> weak =
      sharedAs<VXHeartRateZoneTabsViewController>();
  for (size_t i = 0; i < 6; ++i) {
    zoneRangeLabels[i]->setText(labels[i]);
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>(
        [weak](platform::ui::GestureRecognizer& recognizer) {
          if (auto strip = weak.lock())
            strip->didTapZone(recognizer);
        });
    // Stored for every zone, attached or not, so that index i still belongs to tab i in the
    // destructor.
    gestureRecognizers.push_back(tap);
    // A zone with a share below 0.005, such as 0.004, does not react to touch. selectHRZoneAtIndex
    // does not check this and can still highlight it.
    if (zones_[i] >= 0.005f)
      zoneTabViews[i]->addGestureRecognizer(tap);
    // The tag is how didTapZone finds the zone from the tapped view.
    zoneTabViews[i]->setTag(static_cast<int>(i));
  }
}

void VXHeartRateZoneTabsViewController::updateZonePercentageLabels() {
  // Worked out from all six shares in one call, not label by label.
  const auto percents = VXZonePercentages(zones_);
  for (size_t i = 0; i < 6; ++i)
    zonePercentageLabels[i]->setText(std::to_string(percents[i]) + "%");
}

void VXHeartRateZoneTabsViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet);
  const auto separator = sheet->tableCellSeparatorColor();
  for (size_t i = 0; i < 6; ++i) {
    zoneTabViews[i]->setBackgroundColor(sheet->cardBgColor());
    zoneHighlightedViews[i]->setBackgroundColor(zoneColors[i]);
    zoneColoredBarViews[i]->setBackgroundColor(zoneColors[i]);
    if (kestravon)
      setStyleSheetFont(*zonePercentageLabels[i], kestravon->sessionDetailListValueFont());
    if (auto subline = sheet->fontSubline())
      zoneRangeLabels[i]->setFont(subline->font());
    zoneRangeLabels[i]->setTextColor(zoneRangeTextColor(zoneColors[i]));
  }
  for (const auto& line : zoneSeparatorViews)
    line->setBackgroundColor(separator);
  zoneTabsSeparatorView->setBackgroundColor(separator);
  // Collapses the fills from the full height they were built with, so no tab starts out
  // highlighted.
  resetTabsAnimated(false);
}

void VXHeartRateZoneTabsViewController::resetTabsAnimated(bool animated) {
  for (size_t i = 0; i < 6; ++i) {
    auto& height = *zoneHighlightedViewConstraints[i];
    // Only a raised fill is animated. One already at zero is left alone, and without animation the
    // height is set at once.
    if (height.constant() > 0 && animated) {
      auto tabs = view();
      View::animateWithDuration(0.3, [&height, tabs] {
        height.setConstant(0);
        tabs->layoutIfNeeded();
      });
    } else if (height.constant() != 0) {
      height.setConstant(0);
    }
    zonePercentageLabels[i]->setTextColor(inactivePercentLabelColor_);
    zoneRangeLabels[i]->setTextColor(zoneRangeTextColor(zoneColors[i]));
  }
}

void VXHeartRateZoneTabsViewController::highlightHRZoneAtIndex(int index) {
  // Runs first because it gives every label its resting colour; run after the lines below, it
  // would undo the highlight.
  resetTabsAnimated(true);
  // An index outside 0 to 5, such as -1, thus clears the highlight and selects nothing new.
  if (index < 0 || index > 5)
    return;
  auto height = zoneHighlightedViewConstraints[static_cast<size_t>(index)];
  auto tabs = view();
  // The height measured in viewDidLoad, since the constraint itself has been zero since styleUI.
  const double full = initialTabHeight_;
  View::animateWithDuration(0.3, [height, tabs, full] {
    height->setConstant(full);
    tabs->layoutIfNeeded();
  });
  // On the zone's colour: white where it reads, else dark (the lighter zones).
  const Color onZone = VXStyleTextColorOn(zoneColors[static_cast<size_t>(index)]);
  zonePercentageLabels[static_cast<size_t>(index)]->setTextColor(onZone);
  zoneRangeLabels[static_cast<size_t>(index)]->setTextColor(onZone);
}

void VXHeartRateZoneTabsViewController::selectHRZoneAtIndex(int index) {
  // A repeated selection returns here, so the fill does not collapse and rise again.
  if (index == activeZoneTabIndex_)
    return;
  activeZoneTabIndex_ = index;
  highlightHRZoneAtIndex(index);
}

void VXHeartRateZoneTabsViewController::didTapZone(platform::ui::GestureRecognizer& recognizer) {
  if (!recognizer.view())
    return;
  const int index = recognizer.view()->tag();
  selectHRZoneAtIndex(index);
  // Told on each tap, even when the tab was already active and the selection above changed
  // nothing.
  if (auto listener = delegate.lock())
    listener->zoneTappedAtIndex(index);
}

void VXHeartRateZoneTabsViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  // Taken from the screen, not from the strip's own view: a screen 390 wide gives tabs of 65.
  const double width = platform::ui::Screen::mainScreen().bounds().width() / 6;
  // The comparison matters inside a layout callback: once the width fits, no further layout is
  // forced from here.
  if (zoneTabsWidthConstraint && zoneTabsWidthConstraint->constant() != width) {
    zoneTabsWidthConstraint->setConstant(width);
    view()->layoutIfNeeded();
  }
}
