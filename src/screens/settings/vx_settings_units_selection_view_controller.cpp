/*
 * Shows one table section with three segmented rows and stores the chosen units. The first
 * selections come from the settings. When a segment changes, the control is traced back to its
 * row's model, the model takes the new index, and all three models are then saved together, the
 * user record before the settings. The models link the table to the save, so they must exist
 * before the table is served.
 */
#include "src/screens/settings/vx_settings_units_selection_view_controller.h"

#include "platform/foundation/log.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/vx_user_module.h"

using platform::ui::IndexPath;

// The order matters: initializeUI needs both the table and the models, and tableCells must be
// filled before the table is served.
void VXSettingsUnitsSelectionViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_units"));
  setTableView(VXMakeSettingsTable(*view()));
  initialize();
  initializeUI();
  localizeUI();
  styleUI();
  // One section: row 0 distance, row 1 weight, row 2 temperature. tableCells shares the models
  // with the named fields, so a change through one is seen through the other.
  tableCells = {{unitDistanceCell, unitWeightCell, unitTemperatureCell}};
  VXSettingsServeTable(*tableView(), sharedAs<VXSettingsUnitsSelectionViewController>());
}

void VXSettingsUnitsSelectionViewController::initialize() {
  unitDistanceCell = VXSettingsCell::initWithType(5);
  unitWeightCell = VXSettingsCell::initWithType(5);
  unitTemperatureCell = VXSettingsCell::initWithType(5);
}

void VXSettingsUnitsSelectionViewController::initializeUI() {
  tableView()->setBounces(false);
  auto settings = VXSettings::settings();
  unitDistanceCell->segments = {VXSettingsLocalized("km"), VXSettingsLocalized("mi")};
  // Index 0 means metric, so a false isMetric selects 1, "mi".
  unitDistanceCell->selectedSegmentIndex = settings->get(settings::isMetric) ? 0 : 1;
  unitWeightCell->segments = {VXSettingsLocalized("kg"), VXSettingsLocalized("lb"),
                              VXSettingsLocalized("st")};
  const auto weight = settings->get(settings::weightUnit);
  // A stored unit above 2 has no segment and falls back to 0, "kg"; 2 selects "st".
  unitWeightCell->selectedSegmentIndex = weight <= 2 ? static_cast<long>(weight) : 0;
  unitTemperatureCell->segments = {VXSettingsLocalized("°C"), VXSettingsLocalized("°F")};
  unitTemperatureCell->selectedSegmentIndex = settings->get(settings::isCelsius) ? 0 : 1;
}

void VXSettingsUnitsSelectionViewController::localizeUI() {
  setTitle(VXSettingsLocalized("Units"));
  unitDistanceCell->title = VXSettingsLocalized("Distance");
  unitWeightCell->title = VXSettingsLocalized("Weight");
  unitTemperatureCell->title = VXSettingsLocalized("Temperature");
}

void VXSettingsUnitsSelectionViewController::styleUI() {
  styleTableView();
}

int VXSettingsUnitsSelectionViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return static_cast<int>(tableCells.size());
}

int VXSettingsUnitsSelectionViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                           int section) {
  return VXSettingsRowCount(tableCells, section);
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsUnitsSelectionViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  auto model = VXSettingsRowAt(tableCells, indexPath);
  auto cell = std::dynamic_pointer_cast<VXLabelSegmentCell>(
      table.dequeueReusableCellWithIdentifier("VXLabelSegmentCell", indexPath));
  // Without a reusable cell of this type, one is built from the nib. If that fails too, or the row
  // has no model, a plain empty cell keeps the returned pointer non-null.
  if (!cell)
    cell = std::dynamic_pointer_cast<VXLabelSegmentCell>(
        VXLabelCell::cellFromNib("VXLabelSegmentCell"));
  if (!cell || !model)
    return std::make_shared<platform::ui::TableViewCell>();
  cell->updateWithModel(*model);
  if (auto control = cell->segmentedControl.lock()) {
    // A reused cell keeps one target: this screen's.
    VXSettingsOnValueChanged(*control, sharedAs<VXSettingsUnitsSelectionViewController>(),
                             &VXSettingsUnitsSelectionViewController::segmentValueChanged);
  }
  return cell;
}

std::optional<double> VXSettingsUnitsSelectionViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  return VXSettingsHeaderHeight(section);
}

void VXSettingsUnitsSelectionViewController::segmentValueChanged(
    platform::ui::SegmentedControl& control) {
  auto table = tableView();
  if (!table)
    return;
  // Cells are reused, so the row is worked out from where the control sits now. If no model is
  // found, nothing is saved.
  auto indexPath = VXSettingsIndexPathOfControl(*table, control);
  auto model = indexPath ? VXSettingsRowAt(tableCells, *indexPath) : nullptr;
  if (!model)
    return;
  // The save reads the models, not the controls, so the model has to change first. Picking "st"
  // puts 2 in the weight model, which is then saved as weight unit 2.
  model->selectedSegmentIndex = control.selectedSegmentIndex();
  saveSegmentedControlChanges();
}

void VXSettingsUnitsSelectionViewController::saveSegmentedControlChanges() {
  const bool metric = unitDistanceCell->selectedSegmentIndex == 0;
  // A negative index is raised to 0 before the cast; as an unsigned value, -1 would become a huge
  // number.
  const auto weight =
      static_cast<std::uint64_t>(std::max(0L, unitWeightCell->selectedSegmentIndex));
  const auto temperature =
      static_cast<std::uint64_t>(std::max(0L, unitTemperatureCell->selectedSegmentIndex));
  auto module = VXUserModule::sharedModule();
  auto current = module ? module->currentUser() : nullptr;
  if (current) {
    if (module->isCurrentUserLoggedIn()) {
      // For a logged-in user the edits go to a copy handed to the module; the settings below are
      // written whatever the outcome.
      auto copy = current->transientCopy();
      copy->setUsesMetricSystem(metric);
      copy->setWeightUnit(weight);
      copy->setTemperatureUnit(temperature);
      module->updateCurrentUserWithUser(copy, nullptr, [](const platform::Error&) {});
    } else {
      // The server does not know this user: the local record keeps the units, so the profile
      // and the settings say the same.
      current->setUsesMetricSystem(metric);
      current->setWeightUnit(weight);
      current->setTemperatureUnit(temperature);
      // A failed save is logged and the method goes on, so the settings still take the new units.
      if (auto saved = current->save(); !saved)
        platform::logWarning("Cannot save the units of the local user: " +
                             saved.error().localizedDescription());
    }
  }
  auto settings = VXSettings::settings();
  settings->set(settings::isMetric, metric);
  settings->set(settings::weightUnit, weight);
  settings->set(settings::isCelsius, temperature == 0);
}
