/*
 * Builds in code the views of a pace table: rows of four or five columns, a header, a box of three
 * values and a dashed vertical line. VXRegisterPaceTableNibs gives the nib registry one builder
 * per view; a builder creates the subviews, gathers their constraints in one list and stores the
 * pieces in the fields of the cell or owner. The header and the box pass themselves as owner in
 * loadContents and then add the content built for them, so that call has to come before their
 * lines and labels are styled. Rows keep the bar and the average line as fractions and turn them
 * into points whenever the second column's width is known.
 */
#include "src/screens/analysis/vx_pace_table_views.h"

#include <type_traits>
#include <vector>

#include "platform/graphics/image_context.h"
#include "platform/ui/nib_registry.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraintPtr;
using platform::ui::View;

namespace {

// In a row 375 points wide, five columns leave the second one 375 - 62 - 3 * 62 - 4 = 123 points,
// the 4 being the lines between columns.
constexpr double kPaceRowFirstColumnWidth = 62;
// Used for the rows with four columns and again by the header's four-column mode, so a change here
// moves the first column of both. At 375 points the second column of such a row gets 375 - 70 - 2
// * 62 - 3 = 178.
constexpr double kPaceRowFirstColumnWidthFourColumns = 70;
constexpr double kPaceRowValueColumnWidth = 62;

// Turns off the autoresizing translation, since the view's frame would otherwise become
// constraints that clash with the ones pinned later. The view joins its parent here because a
// constraint between two views needs a common ancestor by the time it is activated.
template <typename V>
std::shared_ptr<V> addPinned(View& parent, std::shared_ptr<V> view) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(view);
  return view;
}

// Long text shrinks to 0.6 of the font size before it is cut off, so a 15-point font can go down
// to 9. The caller still has to pin the label.
std::shared_ptr<platform::ui::Label> centredLabel(View& parent) {
  auto label = addPinned(parent, std::make_shared<platform::ui::Label>());
  label->setTextAlignment(platform::graphics::TextAlignment::Center);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.6);
  return label;
}

// The view spans its column from top to bottom.
void fillHeight(std::vector<LayoutConstraintPtr>& c, View* view, View* in, double bottom = 0) {
  c.push_back(vxPin(view, LayoutAttribute::Top, in, LayoutAttribute::Top));
  // Offsets grow downwards, so a positive `bottom` is negated to lift the lower edge above the
  // container's.
  c.push_back(vxPin(view, LayoutAttribute::Bottom, in, LayoutAttribute::Bottom, -bottom));
}

// The label centred in its column with a small margin.
void centreIn(std::vector<LayoutConstraintPtr>& c, View* label, View* column) {
  c.push_back(vxPin(label, LayoutAttribute::Leading, column, LayoutAttribute::Leading, 2));
  c.push_back(vxPin(label, LayoutAttribute::Trailing, column, LayoutAttribute::Trailing, -2));
  // No height is pinned: it comes from the label's own text, and only the centre is fixed.
  c.push_back(vxPin(label, LayoutAttribute::CenterY, column, LayoutAttribute::CenterY));
}

// A one-point line along the content's top or bottom edge, the full width.
std::shared_ptr<VXHairlineView> addEdgeLine(View& content,
                                            std::vector<LayoutConstraintPtr>& c,
                                            LayoutAttribute edge,
                                            Rect frame = Rect(0, 0, 375, 1)) {
  // The frame is just a starting value; once the constraints are solved they decide the line's
  // place and size.
  auto line = addPinned(content, std::make_shared<VXHairlineView>(frame));
  c.push_back(vxPin(line.get(), LayoutAttribute::Leading, &content, LayoutAttribute::Leading));
  c.push_back(vxPin(line.get(), LayoutAttribute::Trailing, &content, LayoutAttribute::Trailing));
  c.push_back(vxPin(line.get(), edge, &content, edge));
  c.push_back(vxFixed(line.get(), LayoutAttribute::Height, 1));
  return line;
}

// separators[i] stands between columns[i] and columns[i + 1], so there is one separator fewer than
// there are columns. The two width constraints are handed out so that their constants can be
// changed after the build. lastWidth stays null with fewer than three columns.
struct PaceRowColumns {
  std::vector<std::shared_ptr<View>> columns;
  std::vector<std::shared_ptr<VXHairlineView>> separators;
  LayoutConstraintPtr firstWidth;
  LayoutConstraintPtr lastWidth;
};

// Columns side by side with a one-point line between each two: the first `firstWidth` wide, the
// second takes what is left, the others `valueWidth` each.
PaceRowColumns layOutColumns(View& content,
                             int count,
                             double firstWidth,
                             double valueWidth,
                             std::vector<LayoutConstraintPtr>& c) {
  PaceRowColumns row;
  // The right-hand neighbour is pinned to this view's trailing edge. It alternates between column
  // and line, which makes one unbroken chain from the left edge of the content to the right.
  View* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      auto line = addPinned(content, std::make_shared<VXHairlineView>(Rect(0, 0, 1, 44)));
      c.push_back(vxPin(line.get(), LayoutAttribute::Leading, previous, LayoutAttribute::Trailing));
      c.push_back(vxFixed(line.get(), LayoutAttribute::Width, 1));
      fillHeight(c, line.get(), &content);
      row.separators.push_back(line);
      previous = line.get();
    }
    auto column = addPinned(content, std::make_shared<View>());
    // Keeps contents inside a column that gets narrower than they are, such as the header's
    // 20-point icon once its column has a width of 0.
    column->setClipsToBounds(true);
    c.push_back(
        previous
            ? vxPin(column.get(), LayoutAttribute::Leading, previous, LayoutAttribute::Trailing)
            : vxPin(column.get(), LayoutAttribute::Leading, &content, LayoutAttribute::Leading));
    fillHeight(c, column.get(), &content);
    // The column at index 1 gets no width of its own, which is what lets it absorb the remaining
    // space when the content is wider or narrower.
    if (i == 0) {
      row.firstWidth = vxFixed(column.get(), LayoutAttribute::Width, firstWidth);
      c.push_back(row.firstWidth);
    } else if (i >= 2) {
      auto width = vxFixed(column.get(), LayoutAttribute::Width, valueWidth);
      c.push_back(width);
      // Overwritten on each pass, so after the loop it belongs to the rightmost column.
      row.lastWidth = width;
    }
    row.columns.push_back(column);
    previous = column.get();
  }
  // Closes the chain at the right edge. Without it nothing would determine the width of the second
  // column.
  c.push_back(vxPin(&content, LayoutAttribute::Trailing, previous, LayoutAttribute::Trailing));
  return row;
}

// Makes the cell itself the nib's view and uses the nib name as its reuse identifier. `count` has
// to fit the cell type, 4 or 5: the code below indexes three separators and four labels
// unconditionally, and a fourth separator and fifth label for the five-value cell.
template <typename Cell>
platform::ui::NibContents buildPaceRow(int count) {
  auto cell = std::make_shared<Cell>(platform::ui::TableViewCellStyle::Default, Cell::kNibName);
  cell->setFrame(Rect(0, 0, 375, 44));
  auto& content = *cell->contentView();
  std::vector<LayoutConstraintPtr> c;
  auto row = layOutColumns(
      content, count, count == 4 ? kPaceRowFirstColumnWidthFourColumns : kPaceRowFirstColumnWidth,
      kPaceRowValueColumnWidth, c);
  cell->firstColumnWidthConstraint = row.firstWidth;
  cell->firstColumnSeparatorView = row.separators[0];
  cell->secondColumnSeparatorView = row.separators[1];
  cell->thirdColumnSeparatorView = row.separators[2];

  // The bar, the average line and the mark go into the second column before its label does. Later
  // subviews are drawn on top, so the text stays readable over the bar.
  auto& pace = *row.columns[1];
  cell->secondColumnContainerView = row.columns[1];
  auto bar = addPinned(pace, std::make_shared<View>());
  bar->setHidden(true);
  fillHeight(c, bar.get(), &pace);
  c.push_back(vxPin(bar.get(), LayoutAttribute::Leading, &pace, LayoutAttribute::Leading));
  // Starts at zero and is kept in the cell, because applyVisualization sizes the bar by changing
  // this constant alone.
  cell->secondColumnVisualizationViewWidthConstraint =
      vxFixed(bar.get(), LayoutAttribute::Width, 0);
  c.push_back(cell->secondColumnVisualizationViewWidthConstraint);
  cell->secondColumnVisualizationView = bar;

  auto line = addPinned(pace, std::make_shared<VXPaceTableDashedLine>());
  line->setHidden(true);
  fillHeight(c, line.get(), &pace);
  // applyAvgLine slides the line sideways through this constant, while the line's width constraint
  // stays fixed.
  cell->avgPaceLeadingSpaceConstraint =
      vxPin(line.get(), LayoutAttribute::Leading, &pace, LayoutAttribute::Leading);
  c.push_back(cell->avgPaceLeadingSpaceConstraint);
  c.push_back(vxFixed(line.get(), LayoutAttribute::Width, 1));
  cell->avgPaceIndicatorView = line;

  auto mark = addPinned(pace, std::make_shared<platform::ui::ImageView>());
  mark->setHidden(true);
  mark->setContentMode(platform::ui::ContentMode::Center);
  // The mark takes the 16 points that end 4 points before the column's right edge: in a column of
  // 123 points it runs from 103 to 119.
  c.push_back(vxPin(mark.get(), LayoutAttribute::Trailing, &pace, LayoutAttribute::Trailing, -4));
  c.push_back(vxPin(mark.get(), LayoutAttribute::CenterY, &pace, LayoutAttribute::CenterY));
  c.push_back(vxFixed(mark.get(), LayoutAttribute::Width, 16));
  c.push_back(vxFixed(mark.get(), LayoutAttribute::Height, 16));
  cell->secondCellImageView = mark;

  // Labels are created in column order, so labels[i] belongs to columns[i]; the assignments after
  // the loop depend on that.
  std::vector<std::shared_ptr<platform::ui::Label>> labels;
  for (size_t i = 0; i < row.columns.size(); ++i) {
    auto label = centredLabel(*row.columns[i]);
    centreIn(c, label.get(), row.columns[i].get());
    labels.push_back(label);
  }
  cell->firstColumnLabel = labels[0];
  cell->secondColumnLabel = labels[1];
  cell->thirdColumnLabel = labels[2];
  cell->fourthColumnLabel = labels[3];

  auto bottom = addEdgeLine(content, c, LayoutAttribute::Bottom, Rect(0, 43, 375, 1));
  // Hidden by default and hidden again on reuse, so whoever fills in a row that needs this line
  // has to show it each time.
  bottom->setHidden(true);
  cell->bottomSeparatorView = bottom;

  // With a plain `if` both branches would have to compile for both cells. The discarded branch is
  // not instantiated, so the four-value cell does not need these fields.
  if constexpr (std::is_same_v<Cell, VXPaceTableFiveValuesCell>) {
    cell->fourthColumnSeparatorView = row.separators[3];
    cell->fifthColumnLabel = labels[4];
  }
  // Comes last, when each view named in the list is already below the content view.
  platform::ui::addConstraints(content, c);
  platform::ui::NibContents contents;
  contents.view = cell;
  return contents;
}

// The header: the column icons over the row's columns, the first column's caption beside its
// icon, lines between the columns and along both edges.
platform::ui::NibContents buildPaceTableHeader(const std::shared_ptr<platform::Object>& owner) {
  // With no owner, or an owner of another type, the content is still built at a default size and
  // returned, but no fields are filled in.
  auto header = std::dynamic_pointer_cast<VXPaceTableHeaderView>(owner);
  auto content = std::make_shared<View>(header ? header->bounds() : Rect(0, 0, 375, 40));
  content->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
  std::vector<LayoutConstraintPtr> c;
  // Five columns are built whatever the mode; four-column mode later collapses the fifth through
  // its width constraint.
  auto row = layOutColumns(*content, 5, kPaceRowFirstColumnWidth, kPaceRowValueColumnWidth, c);
  std::vector<std::shared_ptr<platform::ui::ImageView>> icons;
  for (auto& column : row.columns) {
    auto icon = addPinned(*column, std::make_shared<platform::ui::ImageView>());
    icon->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    c.push_back(
        vxPin(icon.get(), LayoutAttribute::CenterX, column.get(), LayoutAttribute::CenterX));
    c.push_back(
        vxPin(icon.get(), LayoutAttribute::CenterY, column.get(), LayoutAttribute::CenterY));
    c.push_back(vxFixed(icon.get(), LayoutAttribute::Width, 20));
    c.push_back(vxFixed(icon.get(), LayoutAttribute::Height, 20));
    icons.push_back(icon);
  }
  auto caption = centredLabel(*row.columns[0]);
  centreIn(c, caption.get(), row.columns[0].get());
  auto topLine = addEdgeLine(*content, c, LayoutAttribute::Top);
  auto bottomLine = addEdgeLine(*content, c, LayoutAttribute::Bottom);
  platform::ui::addConstraints(*content, c);
  if (header) {
    header->contentView = content;
    header->firstColumnImageView = icons[0];
    header->secondColumnImageView = icons[1];
    header->thirdColumnImageView = icons[2];
    header->fourthColumnImageView = icons[3];
    header->fifthColumnImageView = icons[4];
    header->firstColumnLabel = caption;
    header->firstColumnSeparatorView = row.separators[0];
    header->secondColumnSeparatorView = row.separators[1];
    header->thirdColumnSeparatorView = row.separators[2];
    header->fourthColumnSeparatorView = row.separators[3];
    header->topSeparatorView = topLine;
    header->bottomSeparatorView = bottomLine;
    header->firstColumnWidthConstraint = row.firstWidth;
    // lastWidth is the width of column index 4 here, since five columns were laid out.
    header->fifthColumnWidthConstraint = row.lastWidth;
  }
  platform::ui::NibContents contents;
  contents.view = content;
  return contents;
}

// Three equal columns: icon, value and caption stacked, lines between them and along the edges.
platform::ui::NibContents buildThreeValueView(const std::shared_ptr<platform::Object>& owner) {
  auto box = std::dynamic_pointer_cast<VXThreeValueView>(owner);
  auto content = std::make_shared<View>(box ? box->bounds() : Rect(0, 0, 375, 109));
  content->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
  std::vector<LayoutConstraintPtr> c;
  std::vector<std::shared_ptr<View>> columns;
  std::vector<std::shared_ptr<VXHairlineView>> lines;
  View* previous = nullptr;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      auto line = addPinned(*content, std::make_shared<VXHairlineView>(Rect(0, 0, 1, 109)));
      c.push_back(vxPin(line.get(), LayoutAttribute::Leading, previous, LayoutAttribute::Trailing));
      c.push_back(vxFixed(line.get(), LayoutAttribute::Width, 1));
      fillHeight(c, line.get(), content.get());
      lines.push_back(line);
      previous = line.get();
    }
    auto column = addPinned(*content, std::make_shared<View>());
    c.push_back(previous ? vxPin(column.get(), LayoutAttribute::Leading, previous,
                                 LayoutAttribute::Trailing)
                         : vxPin(column.get(), LayoutAttribute::Leading, content.get(),
                                 LayoutAttribute::Leading));
    fillHeight(c, column.get(), content.get());
    // The later columns copy the first one's width, and the trailing pin after the loop fixes the
    // total. At 375 points the two lines leave 373, so each column is about 124.3 wide.
    if (!columns.empty())
      c.push_back(
          vxPin(column.get(), LayoutAttribute::Width, columns[0].get(), LayoutAttribute::Width));
    columns.push_back(column);
    previous = column.get();
  }
  c.push_back(vxPin(content.get(), LayoutAttribute::Trailing, previous, LayoutAttribute::Trailing));
  std::vector<std::shared_ptr<platform::ui::ImageView>> icons;
  std::vector<std::shared_ptr<platform::ui::Label>> values, captions;
  for (auto& column : columns) {
    auto icon = addPinned(*column, std::make_shared<platform::ui::ImageView>());
    icon->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    c.push_back(
        vxPin(icon.get(), LayoutAttribute::CenterX, column.get(), LayoutAttribute::CenterX));
    // The vertical offsets are absolute, not chained: the icon covers 14 to 38, the value 42 to 78
    // and the caption 80 to 98, which leaves 11 points free at the default height of 109. Changing
    // one height means checking the offsets below it.
    c.push_back(vxPin(icon.get(), LayoutAttribute::Top, column.get(), LayoutAttribute::Top, 14));
    c.push_back(vxFixed(icon.get(), LayoutAttribute::Width, 24));
    c.push_back(vxFixed(icon.get(), LayoutAttribute::Height, 24));
    auto value = centredLabel(*column);
    c.push_back(
        vxPin(value.get(), LayoutAttribute::Leading, column.get(), LayoutAttribute::Leading, 4));
    c.push_back(
        vxPin(value.get(), LayoutAttribute::Trailing, column.get(), LayoutAttribute::Trailing, -4));
    c.push_back(vxPin(value.get(), LayoutAttribute::Top, column.get(), LayoutAttribute::Top, 42));
    c.push_back(vxFixed(value.get(), LayoutAttribute::Height, 36));
    auto caption = centredLabel(*column);
    c.push_back(
        vxPin(caption.get(), LayoutAttribute::Leading, column.get(), LayoutAttribute::Leading, 4));
    c.push_back(vxPin(caption.get(), LayoutAttribute::Trailing, column.get(),
                      LayoutAttribute::Trailing, -4));
    c.push_back(vxPin(caption.get(), LayoutAttribute::Top, column.get(), LayoutAttribute::Top, 80));
    c.push_back(vxFixed(caption.get(), LayoutAttribute::Height, 18));
    icons.push_back(icon);
    values.push_back(value);
    captions.push_back(caption);
  }
  auto topLine = addEdgeLine(*content, c, LayoutAttribute::Top);
  auto bottomLine = addEdgeLine(*content, c, LayoutAttribute::Bottom);
  platform::ui::addConstraints(*content, c);
  if (box) {
    box->contentView = content;
    box->firstValueImageView = icons[0];
    box->secondValueImageView = icons[1];
    box->thirdValueImageView = icons[2];
    box->firstValueLabel = values[0];
    box->secondValueLabel = values[1];
    box->thirdValueLabel = values[2];
    box->firstValueInfoLabel = captions[0];
    box->secondValueInfoLabel = captions[1];
    box->thirdValueInfoLabel = captions[2];
    box->firstColumnSeparatorView = lines[0];
    box->secondColumnSeparatorView = lines[1];
    box->topSeparatorView = topLine;
    box->bottomSeparatorView = bottomLine;
  }
  platform::ui::NibContents contents;
  contents.view = content;
  return contents;
}

// Empty when there is no global style sheet or the sheet has no such colour; the callers pass that
// on as an empty background.
std::optional<Color> cardBackground() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  return sheet ? sheet->cardBgColor() : std::nullopt;
}

// Lines are null until a builder has filled in the fields, so a missing one is skipped.
void colourLine(const std::shared_ptr<VXHairlineView>& line, const std::optional<Color>& color) {
  if (line)
    line->setBackgroundColor(color);
}

}  // namespace

// The dashed line -------------------------------------------------------------------------------

VXPaceTableDashedLine::VXPaceTableDashedLine()
    : lineColor_(VXStyleSheet::globalStyleSheet()
                     ? VXStyleSheet::globalStyleSheet()->colorGreen().value_or(Color::greenColor())
                     : Color::greenColor()),
      lineWidth_(3) {
  // A clear background lets whatever lies behind the line show through the gaps between dashes.
  setBackgroundColor(Color::clearColor());
}

VXPaceTableDashedLine::VXPaceTableDashedLine(Color color, double lineWidth)
    : lineColor_(color), lineWidth_(lineWidth) {
  setBackgroundColor(Color::clearColor());
}

// Redraws only on a real change, so setting the same colour again costs nothing.
void VXPaceTableDashedLine::setLineColor(Color color) {
  if (color == lineColor_)
    return;
  lineColor_ = color;
  setNeedsDisplay();
}

void VXPaceTableDashedLine::setLineWidth(double width) {
  if (width == lineWidth_)
    return;
  lineWidth_ = width;
  setNeedsDisplay();
}

// Draws one vertical stroke along the left edge over the full height, whatever part was asked for.
void VXPaceTableDashedLine::drawRect(const Rect&) {
  auto context = platform::graphics::currentContext();
  if (!context)
    return;
  context->setStrokeColor(lineColor_);
  context->setLineWidth(lineWidth_);
  // Four points on, six off. The square cap set next adds half the line width to both ends of a
  // dash, so at width 1 the dashes look 5 long with gaps of 5, and at the default width of 3 they
  // look 7 long with gaps of 3.
  context->setLineDash(0, {4, 6});
  context->setLineCap(platform::graphics::LineCap::Square);
  context->moveToPoint({0, 0});
  context->addLineToPoint({0, frame().height()});
  context->strokePath();
}

// Rows --------------------------------------------------------------------------------------

VXPaceTableFourValuesCell::VXPaceTableFourValuesCell(platform::ui::TableViewCellStyle style,
                                                     std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {}

// Replaces the line's defaults, green and 3 points wide, with the sheet's tint and a width of 1.
// Without a tint the existing colour stays. The width also matters to applyAvgLine, which shifts
// the line by half of it.
void VXPaceTableFourValuesCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  if (firstColumnWidthConstraint)
    visualizationColumnX_ = firstColumnWidthConstraint->constant();
  if (avgPaceIndicatorView) {
    auto sheet = VXStyleSheet::globalStyleSheet();
    if (auto tint = sheet ? sheet->tintColor() : std::nullopt)
      avgPaceIndicatorView->setLineColor(*tint);
    avgPaceIndicatorView->setLineWidth(1);
  }
}

void VXPaceTableFourValuesCell::applyVisualization() {
  if (!secondColumnVisualizationView || !secondColumnVisualizationViewWidthConstraint)
    return;
  secondColumnVisualizationView->setHidden(false);
  // In a column of 123 points the usable width is 0.83 * 123 = 102.09, so a fraction of 0.5 gives
  // a bar of about 51 points.
  const double width = visualizationColumnWidth_ * visualizationPercentage_;
  // This runs from layoutSubviews, and changing a constant asks for another layout pass. The
  // comparison lets the passes come to rest: the same width and fraction give the same product.
  if (secondColumnVisualizationViewWidthConstraint->constant() != width)
    secondColumnVisualizationViewWidthConstraint->setConstant(width);
}

void VXPaceTableFourValuesCell::applyAvgLine() {
  if (!avgPaceIndicatorView || !avgPaceLeadingSpaceConstraint)
    return;
  avgPaceIndicatorView->setHidden(false);
  // Half the line's width is taken off so that its middle falls on the value. With 102.09 usable
  // points, a fraction of 0.5 and a width of 1, the leading space is 51.045 - 0.5 = 50.545.
  const double leading =
      visualizationColumnWidth_ * avgLinePercentage_ - avgPaceIndicatorView->lineWidth() / 2;
  if (avgPaceLeadingSpaceConstraint->constant() != leading)
    avgPaceLeadingSpaceConstraint->setConstant(leading);
}

// Fractions above 1 are cut to 1, so 1.3 draws the same full bar as 1. The value is stored because
// layoutSubviews applies it again when the column's width changes.
void VXPaceTableFourValuesCell::updateVisualizationViewWithPercentage(double percentage) {
  visualizationPercentage_ = percentage > 1 ? 1 : percentage;
  applyVisualization();
  layoutIfNeeded();
}

// Uses the same scale as the bar, so equal fractions put the line's middle at the bar's end. The
// fraction is not capped here: a value above 1 lands beyond the end of a full bar.
void VXPaceTableFourValuesCell::updateAvgPaceViewWithPercentage(double percentage) {
  avgLinePercentage_ = percentage;
  applyAvgLine();
  layoutIfNeeded();
}

// Runs the inherited layout first, then solves the columns, and only then measures, as an earlier
// reading could give a stale width. A full bar takes 0.83 of the column: at 123 points it ends
// near 102, just before the mark that starts at 103.
void VXPaceTableFourValuesCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  if (!secondColumnContainerView)
    return;
  // The columns are solved with the content view; read the second one's width once it is.
  contentView()->layoutIfNeeded();
  // The bar and the mark follow the column; changed constraints settle in the next pass.
  visualizationColumnWidth_ = 0.83 * secondColumnContainerView->bounds().width();
  applyVisualization();
  applyAvgLine();
}

// Deselecting brings back the card background rather than whatever colour was set before the
// selection.
void VXPaceTableFourValuesCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  if (selected)
    setBackgroundColor(selectionColor_.value_or(Color::lightGrayColor()));
  else
    setBackgroundColor(cardBackground());
}

// Clears what the previous row left behind, since the same cell object is handed out again for
// another row. The background is reset too, because selection may have changed it.
void VXPaceTableFourValuesCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  if (bottomSeparatorView)
    bottomSeparatorView->setHidden(true);
  if (secondColumnVisualizationView)
    secondColumnVisualizationView->setHidden(true);
  if (secondCellImageView) {
    secondCellImageView->setHidden(true);
    // Dropping the image as well as hiding the view keeps an old mark from reappearing when the
    // view is shown for a new row.
    secondCellImageView->setImage(nullptr);
  }
  setBackgroundColor(cardBackground());
}

// Keeps the colour and applies it to the lines that both cell types have; the five-value cell adds
// its extra line in its own override.
void VXPaceTableFourValuesCell::setSeparatorColor(std::optional<Color> color) {
  separatorColor_ = color;
  colourLine(bottomSeparatorView, color);
  colourLine(firstColumnSeparatorView, color);
  colourLine(secondColumnSeparatorView, color);
  colourLine(thirdColumnSeparatorView, color);
}

VXPaceTableFiveValuesCell::VXPaceTableFiveValuesCell(platform::ui::TableViewCellStyle style,
                                                     std::string reuseIdentifier)
    : VXPaceTableFourValuesCell(style, std::move(reuseIdentifier)) {}

void VXPaceTableFiveValuesCell::setSeparatorColor(std::optional<Color> color) {
  VXPaceTableFourValuesCell::setSeparatorColor(color);
  colourLine(fourthColumnSeparatorView, color);
}

// Header ------------------------------------------------------------------------------------

VXPaceTableHeaderView::VXPaceTableHeaderView(const Rect& frame) : View(frame) {}

// Does nothing once the content exists, so repeated calls do not stack a second copy. It uses
// shared_from_this, so the view must already be owned by a shared_ptr and the call cannot be made
// from a constructor.
void VXPaceTableHeaderView::loadContents() {
  if (contentView)
    return;
  VXRegisterPaceTableNibs();
  // The builder sets contentView on the owner it receives, so the second test confirms that this
  // view was really filled in.
  if (!platform::ui::NibRegistry::shared().loadNib(kNibName, shared_from_this()) || !contentView)
    return;
  // The content fills the view now, and its flexible width and height keep it filling the view
  // after later resizes.
  contentView->setFrame(bounds());
  addSubview(contentView);
  topSeparatorView->setDisableOriginAdjustment(true);
}

void VXPaceTableHeaderView::setSeparatorColor(std::optional<Color> color) {
  separatorColor_ = color;
  for (const auto& line :
       {firstColumnSeparatorView, secondColumnSeparatorView, thirdColumnSeparatorView,
        fourthColumnSeparatorView, topSeparatorView, bottomSeparatorView})
    colourLine(line, color);
}

// Needs the constraints that loadContents provides, so call it afterwards; before that only the
// flag is recorded.
void VXPaceTableHeaderView::setFourColumnsModeEnabled(bool enabled) {
  fourColumnsModeEnabled_ = enabled;
  if (!enabled || !fifthColumnWidthConstraint || !firstColumnWidthConstraint)
    return;
  // The fifth column shrinks to nothing and its clipping hides the icon, while the first column
  // grows from 62 to 70 points to match the rows with four values.
  fifthColumnWidthConstraint->setConstant(0);
  firstColumnWidthConstraint->setConstant(kPaceRowFirstColumnWidthFourColumns);
  // The fifth column's line goes with it.
  if (fourthColumnSeparatorView)
    fourthColumnSeparatorView->setHidden(true);
  layoutIfNeeded();
}

// Value box -----------------------------------------------------------------------------------

VXThreeValueView::VXThreeValueView(const Rect& frame) : View(frame) {}

// Follows the same steps as the header's loadContents, with the same need for shared ownership and
// the same protection against loading twice.
void VXThreeValueView::loadContents() {
  if (contentView)
    return;
  VXRegisterPaceTableNibs();
  if (!platform::ui::NibRegistry::shared().loadNib(kNibName, shared_from_this()) || !contentView)
    return;
  contentView->setFrame(bounds());
  addSubview(contentView);
  topSeparatorView->setDisableOriginAdjustment(true);
}

// The content view covers the whole box, so its background is the one that shows and the one
// reported here.
std::optional<Color> VXThreeValueView::backgroundColor() const {
  return contentView ? contentView->backgroundColor() : View::backgroundColor();
}

// The colour goes straight to the content view and is not stored, so set it after loadContents.
void VXThreeValueView::setBackgroundColor(std::optional<Color> color) {
  if (contentView)
    contentView->setBackgroundColor(color);
}

// Covers only the two lines between the columns; the top and bottom edges have their own setter,
// so the two groups can differ.
void VXThreeValueView::setColumnSeparatorColor(std::optional<Color> color) {
  columnSeparatorColor_ = color;
  colourLine(firstColumnSeparatorView, color);
  colourLine(secondColumnSeparatorView, color);
}

void VXThreeValueView::setBoxSeparatorColor(std::optional<Color> color) {
  boxSeparatorColor_ = color;
  colourLine(topSeparatorView, color);
  colourLine(bottomSeparatorView, color);
}

// Nothing is stored, so the colour reaches only labels that already exist: call this after
// loadContents.
void VXThreeValueView::setValueLabelTextColor(Color color) {
  for (const auto& label : {firstValueLabel, secondValueLabel, thirdValueLabel})
    if (label)
      label->setTextColor(color);
}

void VXThreeValueView::setValueInfoLabelTextColor(Color color) {
  for (const auto& label : {firstValueInfoLabel, secondValueInfoLabel, thirdValueInfoLabel})
    if (label)
      label->setTextColor(color);
}

// Can be called any number of times: a name that is already registered keeps its builder. It has
// to run before a row is requested by its nib name; the header and the box call it themselves.
void VXRegisterPaceTableNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  // The row builders ignore the owner argument because they create the cell themselves, whereas
  // the header and box builders fill in the owner they are given.
  if (!registry.hasNib(VXPaceTableFourValuesCell::kNibName))
    registry.registerNib(VXPaceTableFourValuesCell::kNibName,
                         [](const auto&) { return buildPaceRow<VXPaceTableFourValuesCell>(4); });
  if (!registry.hasNib(VXPaceTableFiveValuesCell::kNibName))
    registry.registerNib(VXPaceTableFiveValuesCell::kNibName,
                         [](const auto&) { return buildPaceRow<VXPaceTableFiveValuesCell>(5); });
  if (!registry.hasNib(VXPaceTableHeaderView::kNibName))
    registry.registerNib(VXPaceTableHeaderView::kNibName, buildPaceTableHeader);
  if (!registry.hasNib(VXThreeValueView::kNibName))
    registry.registerNib(VXThreeValueView::kNibName, buildThreeValueView);
}
