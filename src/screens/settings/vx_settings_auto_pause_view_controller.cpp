/*
 * Serves a table with a single switch row and a text footer. viewDidLoad builds the row's model
 * from the stored setting, and the table's callbacks copy that model into the cell. A change of
 * the switch flips the model and writes it back to the settings, so both stay equal. The footer is
 * rebuilt when the table's width differs from the one it was made for.
 */
#include "src/screens/settings/vx_settings_auto_pause_view_controller.h"

#include "platform/ui/navigation_controller.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::ui::IndexPath;

std::string VXSettingsAutoPauseViewController::footerText() {
  auto sport = [](std::int64_t type) { return VXSportTypesHelper::stringForSportType(type); };
  const std::string conjunction = VXSettingsLocalized("and", "Conjunction 'and'");
  // Eleven placeholders take the eleven values in order, so format and list must change together:
  // type 3 is followed by 22 and 4 in brackets, and the line ends with 8 and 11.
  const std::string list = VXSettingsFormat(
      "%@:\n%@, %@ (%@ %@ %@), %@, %@, %@ %@ %@.",
      {VXSettingsLocalized("Supported Activity Types"), sport(1), sport(3), sport(22), conjunction,
       sport(4), sport(6), sport(36), sport(8), conjunction, sport(11)});
  const std::string explanation = VXSettingsLocalized(
      "Turn on Auto Pause to automatically pause activities when you stop and then resume when "
      "you start again. Auto Pause detection will be disabled when GPS signal is weak to prevent "
      "errors.");
  return VXSettingsFormat("%@\n\n%@", {explanation, list});
}

void VXSettingsAutoPauseViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_autopause"));
  setTableView(VXMakeSettingsTable(*view()));
  // Needs the table set just above, and creates the model that the next line writes to.
  initialize();
  autoPauseCell->switchOn = VXSettings::settings()->get(settings::autoPauseEnabled);
  styleTableView();
  setTitle(VXSettingsLocalized("Auto Pause"));
  autoPauseCell->title = VXSettingsLocalized("Auto Pause");
  descriptionString = footerText();
  // Comes after the text is assigned, since the footer is built from descriptionString.
  setupTableFooter();
  // Connected last, when the model that the cell callback dereferences exists.
  VXSettingsServeTable(*tableView(), sharedAs<VXSettingsAutoPauseViewController>());
}

void VXSettingsAutoPauseViewController::initialize() {
  tableView()->setBounces(false);
  autoPauseCell = VXSettingsCell::initWithType(3);
}

void VXSettingsAutoPauseViewController::setupTableFooter() {
  auto table = tableView();
  if (!table)
    return;
  // Remembered so that a layout pass at the same width does not build the footer again.
  footerWidth_ = table->bounds().size.width;
  table->setTableFooterView(VXSettingsFooterView(footerWidth_, descriptionString));
}

void VXSettingsAutoPauseViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  // The note follows the table's width (the view is sized only once it is shown).
  if (auto table = tableView(); table && table->bounds().size.width != footerWidth_)
    setupTableFooter();
}

int VXSettingsAutoPauseViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                      int) {
  return 1;
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsAutoPauseViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                  const IndexPath& indexPath) {
  auto cell = VXSettingsSwitchCell(table, indexPath);
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  cell->updateWithModel(*autoPauseCell);
  if (auto toggle = cell->enabledSwitch.lock())
    VXSettingsOnValueChanged(*toggle, sharedAs<VXSettingsAutoPauseViewController>(),
                             &VXSettingsAutoPauseViewController::switchValueChanged);
  return cell;
}

std::optional<double> VXSettingsAutoPauseViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int) {
  return VXStyleSheet::globalStyleSheet()->minimumTopMargin().value_or(15);
}

void VXSettingsAutoPauseViewController::switchValueChanged() {
  // Flips the model instead of reading the control, so this must run exactly once per change: a
  // stored false becomes true and is saved as true.
  autoPauseCell->switchOn = !autoPauseCell->switchOn;
  VXSettings::settings()->set(settings::autoPauseEnabled, autoPauseCell->switchOn);
}

void VXSettingsAutoPauseViewController::back() {
  if (auto* navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}
