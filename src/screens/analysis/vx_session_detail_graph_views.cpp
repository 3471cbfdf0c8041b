// The graph page's layout: the value box, the chart card, the split choice and the table.

#include "src/screens/analysis/vx_session_detail_graph_view_controller.h"

#include "platform/ui/nib_registry.h"
#include "src/framework/helpers/tools.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "src/screens/analysis/vx_session_detail_graph_parts.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::View;

namespace {

template <typename V>
std::shared_ptr<V> graphAdd(View& parent, std::shared_ptr<V> view) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(view);
  return view;
}

}  // namespace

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
  using Self = VXSessionDetailGraphLayout;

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
    page->chartContainerView = card;
    page->chart = chart;
    page->chartTopSeparator = topLine;
    page->chartBottomSeparator = bottomLine;
    page->tableViewContainer = container;
    page->layout_->attach(
        {view, card, chart, placeholderHeight, boxTop, cardTop, headerHeight, containerHeight});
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
