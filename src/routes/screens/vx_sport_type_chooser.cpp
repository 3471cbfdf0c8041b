/*
 * Shows a table of sport types over a blurred background and tells a delegate which one was
 * tapped. The row number is an index into sportTypes, which viewDidLoad fills before the table
 * gets its data source. The choice is kept twice: as selectedSportType, which decides how a cell
 * is drawn when it is built, and as selectedCell, which lets a tap restyle the old and new rows
 * without reloading the table.
 */
#include "src/routes/screens/vx_sport_type_chooser.h"

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view_cell.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/vx_routes_tools.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;

// Built on the first call and shared afterwards, so the returned reference stays valid. The order
// here is the order on screen. Sport type 5 has no row of its own.
const std::vector<std::int64_t>& VXSportTypeChooser::routeSportTypes() {
  static const std::vector<std::int64_t> types = {
      kAllSportTypes, 1, 2, 3, 4, 6, 7, 8, 9, 10, 18, 22, 29, 53};
  return types;
}

void VXSportTypeChooser::viewDidLoad() {
  sportTypes = routeSportTypes();
  auto root = view();
  const auto bounds = root->bounds();
  const unsigned fill =
      platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight;
  // Added before the table so that it lies beneath it; the table and its cells have clear
  // backgrounds to let the blur show through.
  blurView = std::make_shared<VXBlurView>(bounds);
  blurView->setAutoresizingMask(fill);
  root->addSubview(blurView);

  tableView =
      std::make_shared<platform::ui::TableView>(bounds, platform::ui::TableViewStyle::Plain);
  tableView->setAutoresizingMask(fill);
  tableView->setBackgroundColor(Color::clearColor());
  if (auto border = vxRoutesSheet()->tableBorderColor())
    tableView->setSeparatorColor(*border);
  tableView->registerClassForCellReuseIdentifier<platform::ui::TableViewCell>(kCellIdentifier);
  // The table gets weak references because this controller owns the table; strong ones in both
  // directions would keep both alive.
  std::weak_ptr<VXSportTypeChooser> weak = sharedAs<VXSportTypeChooser>();
  tableView->setDataSource(weak);
  tableView->setDelegate(weak);
  root->addSubview(tableView);
}

int VXSportTypeChooser::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  return static_cast<int>(sportTypes.size());
}

std::shared_ptr<platform::ui::TableViewCell> VXSportTypeChooser::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell)
    cell = std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default,
                                                         kCellIdentifier);
  // Row 0 is the all-types entry and row 5 is sport type 6, since the list skips 5. A row outside
  // the list makes at() throw.
  const std::int64_t type = sportTypes.at(static_cast<size_t>(indexPath.row));
  cell->setBackgroundColor(Color::clearColor());
  if (auto font = vxRoutesSheet()->fontH2())
    cell->textLabel()->setFont(font->font());
  // The all-types row shows the generic icon of sport type 5.
  cell->imageView()->setImage(
      VXRoutesTools::smallImageForRouteSportType(type == kAllSportTypes ? 5 : type));
  cell->textLabel()->setText(
      type == kAllSportTypes
          ? vxRoutesLocalized("All types", "All types - description for choosing all sport types")
          : VXSportTypesHelper::stringForSportType(type));
  // Compared by type, not by cell, so a chosen row that scrolled away gets its check back when its
  // cell is built again.
  if (type == selectedSportType) {
    selectCell(*cell);
    selectedCell = cell;
  } else {
    // A reused cell may still carry the check and the blue text of the row it showed before.
    unselectCell(*cell);
  }
  return cell;
}

void VXSportTypeChooser::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& indexPath) {
  // The old cell is cleared before the new one is marked, so tapping the chosen row again ends
  // with the check still on it.
  if (selectedCell)
    unselectCell(*selectedCell);
  selectedCell = table.cellForRowAtIndexPath(indexPath);
  // Stored before the delegate is called, so a delegate that reads the chooser sees the new type.
  // The delegate is also called when the type did not change.
  selectedSportType = sportTypes.at(static_cast<size_t>(indexPath.row));
  if (auto d = delegate.lock())
    d->sportTypeChooserSelectedSportTypeChangedTo(*this, selectedSportType);
  if (selectedCell)
    selectCell(*selectedCell);
  table.deselectRowAtIndexPath(indexPath, true);
}

void VXSportTypeChooser::selectCell(platform::ui::TableViewCell& cell) {
  auto sheet = vxRoutesSheet();
  cell.textLabel()->setTextColor(vxRoutesColorOr(sheet->fontColorBlue()));
  auto check = vxRoutesImage("ic_checkmark", vxRoutesColorOr(sheet->colorGreen()));
  // Without a size in the style sheet the check keeps its natural size.
  if (check && sheet->routesCheckmarkIconSize())
    check = resizedImageWithSize(*check, *sheet->routesCheckmarkIconSize());
  cell.setAccessoryView(std::make_shared<platform::ui::ImageView>(check));
}

void VXSportTypeChooser::unselectCell(platform::ui::TableViewCell& cell) {
  cell.textLabel()->setTextColor(vxRoutesColorOr(vxRoutesSheet()->fontColorGrey()));
  cell.setAccessoryView(nullptr);
}
