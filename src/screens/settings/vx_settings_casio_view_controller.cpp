/*
 * Shows a picture row followed by numbered description rows, with a note as the table footer. Two
 * builder functions create the cells in code and are registered under nib names, so the table can
 * make them by reuse identifier. viewDidLoad creates the table, registers the cells, fills the row
 * models and only then connects the data source. For each row the controller passes model texts
 * and style sheet values to the cell's setters, which forward them to the subviews. Both cells
 * hold their subviews weakly and lock them before use.
 */
#include "src/screens/settings/vx_settings_casio_view_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/image.h"
#include "platform/ui/nib_registry.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;
using platform::ui::TableView;

namespace {

constexpr double kCasioPadding = 12;
// Diameter the circle is built with, and the fallback when the style sheet gives none.
constexpr double kCasioDefaultCircle = 29;
constexpr double kCasioRowHeight = 44;

platform::ui::NibContents buildCasioCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXSettingsCasioCell>(platform::ui::TableViewCellStyle::Default,
                                                    VXSettingsCasioCell::kNibName);
  cell->setFrame(Rect(0, 0, 320, VXSettingsCasioViewController::kSchematicRowHeight));
  // Leaves 8 points above and below. VXSettingsCasioCell::layoutSubviews repeats these numbers, so
  // change both together.
  auto image = std::make_shared<platform::ui::ImageView>(
      Rect(0, 8, 320, VXSettingsCasioViewController::kSchematicRowHeight - 16));
  image->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  cell->contentView()->addSubview(image);
  cell->schematicImageView = image;
  platform::ui::NibContents contents;
  contents.view = cell;
  // The outlet is registered by name besides being assigned directly; the key has to match the
  // member's name.
  contents.outlets["schematicImageView"] = image;
  return contents;
}

platform::ui::NibContents buildCasioDescriptionCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXSettingsCasioDescriptionCell>(
      platform::ui::TableViewCellStyle::Default, VXSettingsCasioDescriptionCell::kNibName);
  cell->setFrame(Rect(0, 0, 320, kCasioRowHeight));
  auto content = cell->contentView();
  // Centres the circle in the row for the initial frame: (44 - 29) / 2 = 7.5.
  const double top = (kCasioRowHeight - kCasioDefaultCircle) / 2;
  auto circle = std::make_shared<platform::ui::View>(
      Rect(kCasioPadding, top, kCasioDefaultCircle, kCasioDefaultCircle));
  // Turned off because the constraints below place this view; constraints derived from its initial
  // frame would conflict with them.
  circle->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto number =
      std::make_shared<platform::ui::Label>(Rect(0, 0, kCasioDefaultCircle, kCasioDefaultCircle));
  number->setTranslatesAutoresizingMaskIntoConstraints(false);
  number->setTextAlignment(platform::graphics::TextAlignment::Center);
  // Padding, circle, padding: 24 + 29 = 53, which leaves the title 320 - 53 - 12 = 255 points.
  const double titleX = 2 * kCasioPadding + kCasioDefaultCircle;
  auto title = std::make_shared<platform::ui::Label>(
      Rect(titleX, 0, 320 - titleX - kCasioPadding, kCasioRowHeight));
  title->setTranslatesAutoresizingMaskIntoConstraints(false);
  circle->addSubview(number);
  content->addSubview(circle);
  content->addSubview(title);

  // Width and height are kept as separate constraints because setCircleSize later changes their
  // constants.
  auto width = LayoutConstraint::constraintWithItem(
      circle.get(), LayoutAttribute::Width, LayoutRelation::Equal, nullptr,
      LayoutAttribute::NotAnAttribute, 1, kCasioDefaultCircle);
  auto height = LayoutConstraint::constraintWithItem(
      circle.get(), LayoutAttribute::Height, LayoutRelation::Equal, nullptr,
      LayoutAttribute::NotAnAttribute, 1, kCasioDefaultCircle);
  platform::ui::addConstraints(*circle, {width, height});
  const std::map<std::string, std::shared_ptr<platform::ui::View>> views = {
      {"circleView", circle}, {"circleLabel", number}, {"titleLabel", title}};
  const std::map<std::string, double> metrics = {{"padding", kCasioPadding}};
  // Pins the number to all four edges of the circle, so it follows every change of the circle's
  // size and its centred text stays in the middle.
  for (const char* format : {"H:|[circleLabel]|", "V:|[circleLabel]|"})
    if (auto constraints = LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views))
      platform::ui::addConstraints(*circle, *constraints);
  // Runs edge to edge: when the circle grows, the title moves right and narrows by the same
  // amount.
  if (auto constraints = LayoutConstraint::constraintsWithVisualFormat(
          "H:|-(padding)-[circleView]-(padding)-[titleLabel]-(padding)-|", 0, metrics, views))
    platform::ui::addConstraints(*content, *constraints);
  if (auto constraints =
          LayoutConstraint::constraintsWithVisualFormat("V:|[titleLabel]|", 0, metrics, views))
    platform::ui::addConstraints(*content, *constraints);
  // The horizontal format above says nothing about the circle's height in the row, so its vertical
  // position is fixed here.
  platform::ui::addConstraint(
      *content, LayoutConstraint::constraintWithItem(circle.get(), LayoutAttribute::CenterY,
                                                     LayoutRelation::Equal, content.get(),
                                                     LayoutAttribute::CenterY, 1, 0));
  cell->titleLabel = title;
  cell->circleView = circle;
  cell->circleLabel = number;
  cell->circleViewWidthContraint = width;
  cell->circleViewHeightContraint = height;
  platform::ui::NibContents contents;
  contents.view = cell;
  contents.outlets["titleLabel"] = title;
  contents.outlets["circleView"] = circle;
  contents.outlets["circleLabel"] = number;
  contents.outlets["circleViewWidthContraint"] = width;
  contents.outlets["circleViewHeightContraint"] = height;
  // The constraints live on the views; the cell keeps them reachable through its outlets.
  contents.topLevelObjects = {width, height};
  return contents;
}

}  // namespace

// --- the picture cell

void VXSettingsCasioCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  // The row only displays a picture, so it shows no highlight when touched.
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  auto sheet = VXStyleSheet::globalStyleSheet();
  contentView()->setBackgroundColor(platform::graphics::Color::clearColor());
  if (auto color = sheet->tableBgColor())
    setBackgroundColor(*color);
}

void VXSettingsCasioCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // The picture keeps a margin above and below whatever height the row has.
  if (auto view = schematicImageView.lock()) {
    const auto bounds = contentView()->bounds();
    view->setFrame(Rect(0, 8, bounds.size.width, std::max(0.0, bounds.size.height - 16)));
  }
}

void VXSettingsCasioCell::setImage(std::shared_ptr<const platform::graphics::Image> image) {
  if (auto view = schematicImageView.lock())
    view->setImage(std::move(image));
}

// --- the numbered cell

void VXSettingsCasioDescriptionCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  auto circle = circleView.lock();
  auto number = circleLabel.lock();
  if (circle && number)
    circle->layer()->setCornerRadius(number->frame().origin.x + number->frame().size.width / 2);
  styleCell();
}

void VXSettingsCasioDescriptionCell::styleCell() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  contentView()->setBackgroundColor(platform::graphics::Color::clearColor());
  if (auto color = sheet->tableBgColor())
    setBackgroundColor(*color);
  // Runs on awakening, before the controller sets the number's own colour, so that later colour is
  // the one that stays.
  for (const auto& weak : {circleLabel, titleLabel})
    if (auto label = weak.lock())
      setStyleSheetFont(*label, sheet->tableCellLabelFont());
}

void VXSettingsCasioDescriptionCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  if (auto title = titleLabel.lock())
    setSeparatorInset(platform::graphics::EdgeInsets{0, title->frame().origin.x, 0, 0});
}

// Keeps the text in the cell as well as in the label, so the value remains even when the label is
// gone. The setters below work the same way.
void VXSettingsCasioDescriptionCell::setTitle(std::string title) {
  title_ = std::move(title);
  if (auto label = titleLabel.lock())
    label->setText(title_);
}

void VXSettingsCasioDescriptionCell::setCircleText(std::string text) {
  circleText_ = std::move(text);
  if (auto label = circleLabel.lock())
    label->setText(circleText_);
}

void VXSettingsCasioDescriptionCell::setCircleTextColor(platform::graphics::Color color) {
  circleTextColor_ = color;
  if (auto label = circleLabel.lock())
    label->setTextColor(color);
}

void VXSettingsCasioDescriptionCell::setCircleColor(platform::graphics::Color color) {
  circleColor_ = color;
  if (auto circle = circleView.lock())
    circle->setBackgroundColor(color);
}

// Width, height and corner radius have to change together, or the shape stops being a circle: a
// size of 40 needs a radius of 20.
void VXSettingsCasioDescriptionCell::setCircleSize(double size) {
  circleSize_ = size;
  for (const auto& weak : {circleViewWidthContraint, circleViewHeightContraint})
    if (auto constraint = weak.lock())
      constraint->setConstant(size);
  if (auto circle = circleView.lock())
    circle->layer()->setCornerRadius(size / 2);
  // Applies the new constants at once instead of waiting for the next layout pass.
  layoutIfNeeded();
}

// --- the screen

void VXSettingsCasioViewController::registerCellNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXSettingsCasioCell::kNibName))
    registry.registerNib(VXSettingsCasioCell::kNibName, buildCasioCell);
  if (!registry.hasNib(VXSettingsCasioDescriptionCell::kNibName))
    registry.registerNib(VXSettingsCasioDescriptionCell::kNibName, buildCasioDescriptionCell);
}

void VXSettingsCasioViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  // Has to come before initializeUI and styleUI, which work on this table.
  setTableView(VXMakeSettingsTable(*view()));
  initializeUI();
  styleUI();
  auto table = tableView();
  table->reloadData();
}

void VXSettingsCasioViewController::initializeUI() {
  setTitle(VXSettingsLocalized("How to use your STB-1000"));
  // Puts the builders in the registry before the table is given their names below.
  registerCellNibs();
  auto table = tableView();
  table->registerNibForCellReuseIdentifier(VXSettingsCasioCell::kNibName, kCellIdentifier);
  table->registerNibForCellReuseIdentifier(VXSettingsCasioDescriptionCell::kNibName,
                                           kDescriptionCellIdentifier);
  table->setBounces(false);
  // Makes the model of one numbered row; valueText carries the number that later appears in the
  // circle.
  auto row = [](const char* number, std::string title) {
    auto cell = VXSettingsCell::initWithType(0);
    cell->drawCircleAroundIcon = true;
    cell->valueText = number;
    cell->title = std::move(title);
    return cell;
  };
  firstButtonCell =
      row("1", VXSettingsLocalized("Auto Light Enable/Disable",
                                   "Auto Light Enable/Disable (auto light is a feature of the "
                                   "casio watch)"));
  secondButtonCell = row("2", VXSettingsLocalized("Stop Activity"));
  thirdButtonCell = row("3", VXSettingsLocalized("Switch Pages"));
  fourthButtonCell = row("4", VXSettingsLocalized("Start/Pause Activity"));
  // The order here is the row order, and the vector's size is the row count of the second section.
  descriptionCells = {firstButtonCell, secondButtonCell, thirdButtonCell, fourthButtonCell};
  descriptionString = VXSettingsLocalized(
      "Note: Ensure that Bluetooth is activated on your Casio STB-1000. Connecting the Casio "
      "STB-1000 take up to 30 seconds.");
  // Connected after the models are in place, so a table that asks for its rows right away finds
  // all four.
  table->setDataSource(sharedAs<VXSettingsCasioViewController>());
  table->setDelegate(sharedAs<VXSettingsCasioViewController>());
  // Comes last because it reads descriptionString, assigned above.
  setupTableFooter();
}

void VXSettingsCasioViewController::styleUI() {
  styleTableView();
}

void VXSettingsCasioViewController::setupTableFooter() {
  auto table = tableView();
  // Stored for viewDidLayoutSubviews, which rebuilds the footer only when the width has changed.
  footerWidth_ = table->bounds().size.width;
  table->setTableFooterView(VXSettingsFooterView(footerWidth_, descriptionString));
}

void VXSettingsCasioViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  // The note wraps at the table's real width once the screen is shown.
  if (auto table = tableView(); table && table->bounds().size.width != footerWidth_)
    setupTableFooter();
}

int VXSettingsCasioViewController::tableViewNumberOfRowsInSection(TableView&, int section) {
  // One picture row, then one row per model; a section beyond these two has no rows.
  if (section == 0)
    return 1;
  return section == 1 ? static_cast<int>(descriptionCells.size()) : 0;
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsCasioViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                              const IndexPath& indexPath) {
  // The first section returns here, so the code below deals with numbered rows alone. A failed
  // cast yields a plain empty cell instead of a null pointer.
  if (indexPath.section == 0) {
    auto cell = std::dynamic_pointer_cast<VXSettingsCasioCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath));
    if (!cell)
      return std::make_shared<platform::ui::TableViewCell>();
    cell->setImage(platform::graphics::Image::imageNamed("img_settings_casio_4_buttons"));
    // The picture numbers the watch's buttons; a screen reader names it, as it is no control.
    cell->setAccessibilityLabel(VXSettingsLocalized("The buttons of the STB-1000"));
    cell->setUserInteractionEnabled(false);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<VXSettingsCasioDescriptionCell>(
      table.dequeueReusableCellWithIdentifier(kDescriptionCellIdentifier, indexPath));
  // Checked before the index is used: a row outside the models gets its cell unfilled, and a
  // failed cast a plain one.
  if (!cell || indexPath.row < 0 || indexPath.row >= static_cast<int>(descriptionCells.size()))
    return cell ? cell : std::make_shared<platform::ui::TableViewCell>();
  const auto& model = *descriptionCells[static_cast<size_t>(indexPath.row)];
  auto sheet = VXStyleSheet::globalStyleSheet();
  // A missing value becomes an empty text, which also clears what a reused cell showed before.
  cell->setTitle(model.title.value_or(""));
  cell->setCircleText(model.valueText.value_or(""));
  // Without a colour in the style sheet the cell keeps the one it has.
  if (auto color = sheet->tableCircleBgColor())
    cell->setCircleColor(*color);
  if (auto color = sheet->tableCircleIconColor())
    cell->setCircleTextColor(*color);
  // Falls back to 29, the size the cell was built with.
  cell->setCircleSize(sheet->tableCircleWidth().value_or(kCasioDefaultCircle));
  return cell;
}

std::optional<double> VXSettingsCasioViewController::tableViewHeightForRowAtIndexPath(
    TableView&,
    const IndexPath& indexPath) {
  // The picture has a fixed height, while the numbered rows follow the style sheet, or 44 points
  // without a value there.
  if (indexPath.section == 0)
    return kSchematicRowHeight;
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(kCasioRowHeight);
}

std::optional<double> VXSettingsCasioViewController::tableViewHeightForHeaderInSection(
    TableView&,
    int section) {
  return VXSettingsHeaderHeight(section);
}
