/*
 * Builds and styles plain tables whose rows come from a list of setting models, draws the icons
 * for them and runs segues of the workout storyboard. A screen makes its table first, which also
 * registers the label cells, and its row callback then asks for cells by index path; that request
 * relies on the registration. Colours and fonts are read from the global style sheet on each call
 * and not kept here.
 */
#include "src/screens/training/vx_session_setup_rows.h"

#include <vector>

#include "src/framework/helpers/tools.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_workout_storyboards.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/cells/vx_settings_cell.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::ui::IndexPath;

namespace {

// Both heights leave room around the 36-point circle: 24 points in all here and 14 with the lower
// row.
constexpr double kSessionSetupRowHeightiPhone5 = 60;
constexpr double kSessionSetupRowHeightiPhone4 = 50;
// The icon drawing and the row cell both use this size, so a drawn circle is shown unscaled.
constexpr double kSessionSetupCircleSize = 36;
// Half the circle's size, which leaves 9 points on each side of a centred icon.
constexpr double kSessionSetupIconSize = 18;

}  // namespace

// The colours and the bounce are left to VXSessionSetupStyleTable, which the screen calls
// separately.
std::shared_ptr<platform::ui::TableView> VXSessionSetupTable(platform::ui::View& root) {
  auto table =
      std::make_shared<platform::ui::TableView>(root.bounds(), platform::ui::TableViewStyle::Plain);
  table->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  table->setTableFooterView(std::make_shared<platform::ui::View>());
  root.addSubview(table);
  // This has to happen before the first row is asked for, as VXSessionSetupRowCell dequeues by the
  // identifier "VXLabelCell".
  VXLabelCell::registerCells(*table);
  return table;
}

void VXSessionSetupStyleTable(platform::ui::TableView& table) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  table.setBackgroundColor(sheet->bgColorMain());
  table.setAlwaysBounceVertical(false);
  table.setBounces(false);
}

// Returns null when there is no image of that name, so callers must allow for a row without an
// icon.
std::shared_ptr<const platform::graphics::Image> VXSessionSetupCircledIcon(
    const std::string& name) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color tint = sheet->tableIconColor().value_or(Color::blackColor());
  auto icon = imageNamed(name, tint);
  if (!icon)
    return nullptr;
  // If recolouring gives nothing, the tinted icon from above is drawn instead.
  auto white = colorWith(*icon, sheet->colorWhite().value_or(Color::whiteColor()));
  // Only this kind of sheet is asked for circle colours. The second one is used, so a list of one
  // or none falls back to the icon tint.
  auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet);
  const auto circles = kestravon ? kestravon->circleColors() : std::vector<Color>{};
  const Color circle = circles.size() > 1 ? circles[1] : tint;
  // The view is never put on screen; it lives just long enough to draw the circle with the icon
  // into an image.
  VXImageIconView view(white ? *white : *icon, circle,
                       platform::graphics::Size{kSessionSetupCircleSize, kSessionSetupCircleSize},
                       platform::graphics::EdgeInsets{},
                       platform::graphics::Size{kSessionSetupIconSize, kSessionSetupIconSize});
  return view.image();
}

std::shared_ptr<platform::ui::TableViewCell> VXSessionSetupRowCell(
    platform::ui::TableView& table,
    const IndexPath& indexPath,
    const std::vector<std::shared_ptr<VXSettingsCell>>& models) {
  // The models are indexed by row alone, so the section plays no part and a list with several
  // sections must pass the models of the right one.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(models.size()))
    return std::make_shared<platform::ui::TableViewCell>();
  const VXSettingsCell& model = *models[static_cast<size_t>(indexPath.row)];
  auto cell = std::dynamic_pointer_cast<VXLabelCell>(
      table.dequeueReusableCellWithIdentifier("VXLabelCell", indexPath));
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  // The font is set on each request, because the cell may be a reused one.
  if (auto title = cell->titleLabel())
    setStyleSheetFont(*title, VXStyleSheet::globalStyleSheet()->tableCellLabelFont());
  cell->updateWithModel(model);
  // The model sets the table's icon size; the circled icons take the setup's.
  cell->setIconSize(kSessionSetupCircleSize);
  // The icon size changed after the model was applied, so the cell has to place its parts again.
  cell->setNeedsLayout();
  return cell;
}

// The result is dropped: if the segue is not found, VXTrainingPerformSegue logs it and the screen
// stays as it is.
void VXWorkoutPerformSegue(platform::ui::ViewController& source,
                           const std::shared_ptr<platform::ui::ViewController>& self,
                           const std::string& identifier,
                           const std::shared_ptr<platform::Object>& sender) {
  (void)VXTrainingPerformSegue(source, self, kVXWorkoutStoryboardName, identifier, sender);
}

double VXSessionSetupRowHeight() {
  return Tools::isIphone5() ? kSessionSetupRowHeightiPhone5 : kSessionSetupRowHeightiPhone4;
}
