/*
 * Builds the graph page's view tree in code and styles, labels and wires it. make() creates the
 * views, collects their constraints, hands the adjustable ones to the layout object and stores the
 * views in members. The styling, table, split choice and text methods dereference those members
 * without checks, so make() has to run first. makeNoDataPage() and marks() need only the style
 * sheet and images and can do without it. Colours come from the global style sheet, several with a
 * fixed fallback.
 */
#include "src/screens/analysis/vx_session_detail_graph_views.h"

#include <utility>
#include <vector>

#include "platform/ui/controls/label.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/lists/table_view.h"
#include "src/charts/vx_chart.h"
#include "src/screens/analysis/vx_analysis_rules.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "src/screens/analysis/vx_session_detail_graph_layout.h"
#include "src/screens/analysis/vx_session_detail_graph_parts.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::LayoutAttribute;
using platform::ui::View;

namespace {

// Switches off the constraints derived from the frame, which would otherwise conflict with the
// explicit ones. Views placed by frame and autoresizing mask, such as the chart, are therefore
// added without this helper.
template <typename V>
std::shared_ptr<V> graphAdd(View& parent, std::shared_ptr<V> view) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(view);
  return view;
}

}  // namespace

// Returns the root view and fills the members as a side effect. The 375 by 667 frame is only a
// starting size; constraints to the root's edges follow its real size.
std::shared_ptr<View> VXSessionDetailGraphViews::make(VXSessionDetailGraphLayout& layout) {
  auto view = std::make_shared<View>(Rect(0, 0, 375, 667));
  // Constraints are gathered here and added together at the end, when the views they link share
  // the root as a common ancestor.
  std::vector<platform::ui::LayoutConstraintPtr> c;
  auto pinSides = [&](View* v, View* in, double inset = 0) {
    c.push_back(vxPin(v, LayoutAttribute::Leading, in, LayoutAttribute::Leading, inset));
    // The trailing inset is negated to move the edge inwards: with 16 in a 375 wide parent the
    // view runs from 16 to 359.
    c.push_back(vxPin(v, LayoutAttribute::Trailing, in, LayoutAttribute::Trailing, -inset));
  };
  using Self = VXSessionDetailGraphLayout;

  // The split choice, uncovered when the table shrinks to its header.
  auto options = graphAdd(*view, std::make_shared<View>());
  // Added to the page first, so it lies behind the card and the table container that come later.
  pinSides(options.get(), view.get());
  auto baseLabel = graphAdd(*options, std::make_shared<platform::ui::Label>());
  auto baseControl = graphAdd(
      *options, std::make_shared<platform::ui::SegmentedControl>(std::vector<std::string>{"", ""}));
  auto sizeLabel = graphAdd(*options, std::make_shared<platform::ui::Label>());
  // Five segments, matching the five titles that localizeSplitChoice() sets.
  auto sizeControl = graphAdd(*options, std::make_shared<platform::ui::SegmentedControl>(
                                            std::vector<std::string>{"", "", "", "", ""}));
  // Stacks the rows from the top: labels are 20 high and advance by 24, controls are 29 high and
  // advance by 41. The tops come out at 12, 36, 77 and 101, and y ends at 142.
  double y = 12;
  for (View* row : std::initializer_list<View*>{baseLabel.get(), baseControl.get(), sizeLabel.get(),
                                                sizeControl.get()}) {
    const bool label = dynamic_cast<platform::ui::Label*>(row) != nullptr;
    pinSides(row, options.get(), 16);
    c.push_back(vxPin(row, LayoutAttribute::Top, options.get(), LayoutAttribute::Top, y));
    c.push_back(vxFixed(row, LayoutAttribute::Height, label ? 20 : 29));
    y += label ? 24 : 41;
  }
  // With y at 142 and the last control ending at 130, the same 12 point margin is left below as
  // above.
  c.push_back(vxFixed(options.get(), LayoutAttribute::Height, y));

  // The container's tab bar lies over the page's upper edge; the page starts below it.
  auto placeholder = graphAdd(*view, std::make_shared<View>());
  pinSides(placeholder.get(), view.get());
  c.push_back(vxPin(placeholder.get(), LayoutAttribute::Top, view.get(), LayoutAttribute::Top));
  // The value box and the chart card both hang from the placeholder's lower edge, so raising this
  // constant from 0 to 44 would move both down by 44.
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
  // Tied to the card instead of the page, so the split choice moves along when the card's top
  // constraint changes.
  c.push_back(vxPin(options.get(), LayoutAttribute::Top, card.get(), LayoutAttribute::Bottom, 8));
  // The chart and hairlines are sized by autoresizing masks, which work from the parent's size at
  // the time. The card therefore needs a real frame before they are added, ahead of the first
  // constraint layout.
  card->setFrame(Rect(0, Self::kChartCardTop, 375, Self::kChartCardHeight));
  // One point is left free above and below the chart for the two hairlines.
  auto chart = VXChart::chartWithFrame(Rect(0, 1, 375, Self::kChartCardHeight - 2));
  chart->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  card->addSubview(chart);
  auto topLine = std::make_shared<VXHairlineView>(Rect(0, 0, 375, 1));
  topLine->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  card->addSubview(topLine);
  auto bottomLine = std::make_shared<VXHairlineView>(Rect(0, Self::kChartCardHeight - 1, 375, 1));
  // The flexible top margin keeps this line at the card's lower edge if the card's height changes.
  bottomLine->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleTopMargin);
  card->addSubview(bottomLine);

  auto container = graphAdd(*view, std::make_shared<View>());
  // Hides whatever no longer fits when the container is made lower than its contents.
  container->setClipsToBounds(true);
  pinSides(container.get(), view.get());
  c.push_back(vxPin(container.get(), LayoutAttribute::Bottom, view.get(), LayoutAttribute::Bottom));
  // The bottom edge is fixed, so a larger height grows the container upwards. At 300 in the 667
  // high starting view its top is at 367.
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
  // Pinned between header and container bottom, the table takes whatever height the header leaves.
  c.push_back(
      vxPin(table.get(), LayoutAttribute::Bottom, container.get(), LayoutAttribute::Bottom));
  platform::ui::addConstraints(*view, c);

  // The values are matched by position, and the last five are constraints collected in the same
  // vector type. Swapping two could go unnoticed and move the wrong view.
  layout.attach(
      {view, card, chart, placeholderHeight, boxTop, cardTop, headerHeight, containerHeight});
  page = view;
  threeValuesView = box;
  chartContainerView = card;
  this->chart = chart;
  chartTopSeparator = topLine;
  chartBottomSeparator = bottomLine;
  tableViewContainer = container;
  splitTableView = table;
  tableHeaderView = header;
  splitBaseSegmentedControl = baseControl;
  splitSizeSegmentedControl = sizeControl;
  splitBaseLabel = baseLabel;
  splitSizeLabel = sizeLabel;
  return view;
}

// Leaves the members set by make() as they are, apart from noDataLabel; the caller has to install
// the returned view itself.
std::shared_ptr<View> VXSessionDetailGraphViews::makeNoDataPage(Size size) {
  auto plain = std::make_shared<View>(Rect(0, 0, size.width, size.height));
  auto sheet = VXStyleSheet::globalStyleSheet();
  plain->setBackgroundColor(graphColor(sheet->bgColorMain(), Color::whiteColor()));
  const double padding = sheet->minimumPadding().value_or(10);
  // The label is inset on both sides: a width of 375 with padding 10 gives x 10 and width 355.
  noDataLabel =
      std::make_shared<platform::ui::Label>(Rect(padding, 170, size.width - 2 * padding, 50));
  noDataLabel->setText(graphText("No graph data available for this activity"));
  setStyleSheetFont(*noDataLabel,
                    sheet->fontWithSize(6, 2, graphColor(sheet->tintColor(), Color::blueColor())));
  // Zero means no limit on lines, so a long translation wraps instead of being cut to one line.
  noDataLabel->setNumberOfLines(0);
  noDataLabel->setLineBreakMode(platform::graphics::LineBreakMode::WordWrap);
  noDataLabel->setTextAlignment(platform::graphics::TextAlignment::Center);
  plain->addSubview(noDataLabel);
  return plain;
}

void VXSessionDetailGraphViews::style() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  page->setBackgroundColor(graphColor(sheet->bgColorMain(), Color::whiteColor()));
  const auto separator = sheet->tableCellSeparatorColor();
  chart->setBackgroundColor(sheet->bgColorGrey());
  chart->setTapIndicatorColor(sheet->colorBlueLight());
  chart->setLabelGuideColor(sheet->fontColorWhite());
  chartTopSeparator->setBackgroundColor(separator);
  chartBottomSeparator->setBackgroundColor(separator);
  chartContainerView->setBackgroundColor(sheet->cardBgColor());
  tableHeaderView->setBackgroundColor(sheet->bgColorGrey());
  if (tableHeaderView->contentView)
    tableHeaderView->contentView->setBackgroundColor(sheet->bgColorGrey());
  setStyleSheetFont(*tableHeaderView->firstColumnLabel, sheet->fontH1());
  splitBaseSegmentedControl->setTintColor(sheet->segmentedControlHighlightColor());
  splitSizeSegmentedControl->setTintColor(sheet->segmentedControlHighlightColor());
  for (const auto& label : {splitBaseLabel, splitSizeLabel})
    setStyleSheetFont(*label, sheet->fontSubline());
  splitTableView->setBackgroundColor(sheet->cardBgColor());
}

// Cells are registered under their nib names, so the same constants must be used to dequeue them.
// The nibs themselves are registered in loadView().
void VXSessionDetailGraphViews::setUpTable(
    const std::shared_ptr<platform::ui::TableViewDataSource>& source,
    const std::shared_ptr<platform::ui::TableViewDelegate>& delegate) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto& table = *splitTableView;
  table.setDelegate(delegate);
  table.setDataSource(source);
  table.setSeparatorInset(platform::graphics::EdgeInsets{});
  const Color separator = graphColor(sheet->tableCellSeparatorColor(), Color::lightGrayColor());
  table.setSeparatorColor(separator);
  // The table draws no separators of its own; the colour is also given to the header view below.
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
  // A column without an image view is skipped.
  for (const auto& [imageView, name] : icons)
    if (imageView)
      setImageNamed(*imageView, name, grey);
}

// Makes the icons for the fastest and slowest split: tinted at 30 percent opacity for the table,
// light grey for the chart. The returned values are positional and must follow the member order of
// Marks.
VXSessionDetailGraphViews::Marks VXSessionDetailGraphViews::marks() const {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto kestravon = graphSheet();
  const Size iconSize = kestravon ? kestravon->paceTableIconSize() : Size{16, 16};
  const Color tint = graphColor(sheet->tintColor(), Color::blueColor());
  const Color light = graphColor(sheet->colorGreyLight(), Color::lightGrayColor());
  auto icon = [&](const char* name,
                  const Color& color) -> std::shared_ptr<const platform::graphics::Image> {
    auto image = imageNamed(name, color);
    // A missing image yields null, so users of the marks have to expect empty ones.
    return image ? resizedImageWithSize(*image, iconSize) : nullptr;
  };
  return {icon("ic_rabbit", tint.withAlphaComponent(0.3)),
          icon("ic_turtle", tint.withAlphaComponent(0.3)), icon("ic_rabbit", light),
          icon("ic_turtle", light)};
}

// Adapts the two plain callbacks to the controls' event signature. Nothing here removes earlier
// targets, so it is meant to be called once per set of views.
void VXSessionDetailGraphViews::onSplitChoice(std::function<void()> base,
                                              std::function<void()> size) {
  splitBaseSegmentedControl->addTarget(
      [base = std::move(base)](platform::ui::Control&, const platform::ui::Event*) { base(); },
      platform::ui::kControlEventValueChanged);
  splitSizeSegmentedControl->addTarget(
      [size = std::move(size)](platform::ui::Control&, const platform::ui::Event*) { size(); },
      platform::ui::kControlEventValueChanged);
}

void VXSessionDetailGraphViews::localizeSplitChoice(unsigned base, bool metric) {
  splitBaseLabel->setText(graphText("Split Base"));
  // The metric flag matters only for distance: duration shows "min" either way, while distance
  // gives "Split Size (km)" or "Split Size (mi)" before translation.
  const char* unit = base == VXSplitBaseDuration ? "min" : (metric ? "km" : "mi");
  splitSizeLabel->setText(graphText("Split Size") + " (" + graphText(unit) + ")");
  splitBaseSegmentedControl->setTitle(graphText("Distance"), 0);
  splitBaseSegmentedControl->setTitle(graphText("Duration"), 1);
  static const char* const kDurationTitles[] = {"5", "10", "15", "30", "60"};
  static const char* const kDistanceTitles[] = {"1", "2", "5", "10", "20"};
  // The position of a title is the segment index, so both lists must keep the order VXSplitChoice
  // uses for its sizes, and five entries for the loop below.
  const auto& titles = base == VXSplitBaseDuration ? kDurationTitles : kDistanceTitles;
  for (size_t i = 0; i < 5; ++i)
    splitSizeSegmentedControl->setTitle(graphText(titles[i]), i);
}

// Both branches set text and icon visibility, so switching between distance and duration leaves
// nothing behind from the other mode.
void VXSessionDetailGraphViews::localizeTableHeader(bool byDistance, bool metric) {
  if (byDistance) {
    tableHeaderView->firstColumnLabel->setText(graphText(metric ? "km" : "mi"));
    tableHeaderView->firstColumnImageView->setHidden(true);
  } else {
    tableHeaderView->firstColumnLabel->setText("");
    tableHeaderView->firstColumnImageView->setHidden(false);
  }
}
