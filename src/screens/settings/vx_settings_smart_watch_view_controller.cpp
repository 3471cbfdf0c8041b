/*
 * Shows one table section per watch, each with a description row and a switch, and a how-to row
 * for the CASIO watch. The settings store holds the truth: flipping a switch writes to it, and the
 * table is then reloaded and reads the value back while building the cells. Observers on the same
 * two settings reload the table too, so changes made elsewhere appear here. viewDidLoad has to
 * create the table and the row models before the cells are asked for, because the cell code
 * dereferences the models unchecked.
 */
#include "src/screens/settings/vx_settings_smart_watch_view_controller.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/value_controls.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/settings/vx_settings_storyboards.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/sensors/vx_sensor_settings.h"
#include "src/session/sensor/vx_sensor.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::ui::IndexPath;
using platform::ui::TableView;

// Both observers from viewDidLoad have this object as their target, so one call takes them off
// together.
VXSettingsSmartWatchViewController::~VXSettingsSmartWatchViewController() {
  if (auto store = VXSettings::settings())
    store->removeObserverWithTarget(this);
}

// The steps build on each other: the table must exist before nibs are registered and styles
// applied, the models before localizeUI writes their titles, and the data source is attached last,
// when every row can be built.
void VXSettingsSmartWatchViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_smartwatch"));
  setTableView(VXMakeSettingsTable(*view()));
  auto store = VXSettings::settings();
  auto self = sharedAs<VXSettingsSmartWatchViewController>();
  // The observers cover writes that don't come from this screen's own switches; those reload the
  // table by themselves.
  store->addObserverForSetting(
      settings::pebbleSupportEnabled, self,
      &VXSettingsSmartWatchViewController::pebbleSupportEnabledSettingChanged);
  store->addObserverForSetting(
      settings::wahooDisplayEnabled, self,
      &VXSettingsSmartWatchViewController::wahooDisplayEnabledSettingChanged);
  // The models carry titles and the initial switch state. Which kind of cell a row gets is decided
  // by its index path in tableViewCellForRowAtIndexPath, not by the type number given here.
  pebbleSwitchCell = VXSettingsCell::initWithType(3);
  pebbleSwitchCell->switchOn = store->get(settings::pebbleSupportEnabled);
  casioSwitchCell = VXSettingsCell::initWithType(3);
  casioSwitchCell->switchOn = store->get(settings::wahooDisplayEnabled);
  casioHowToCell = VXSettingsCell::initWithType(0);
  casioHowToCell->showDisclosureIcon = true;
  initializeUI();
  styleUI();
  localizeUI();
  auto table = tableView();
  table->setDataSource(self);
  table->setDelegate(self);
  table->reloadData();
}

void VXSettingsSmartWatchViewController::initializeUI() {
  setTitle(VXSettingsLocalized("Connect Smartwatch"));
  // The cell's builder is registered first, since the table refers to it by name just below.
  VXSettingsSmartWatchCell::registerNib();
  auto table = tableView();
  table->registerNibForCellReuseIdentifier(VXSettingsSmartWatchCell::kNibName,
                                           VXSettingsSmartWatchCell::kNibName);
  table->registerNibForCellReuseIdentifier("VXLabelSwitchCell", "VXLabelSwitchCell");
  table->registerNibForCellReuseIdentifier("VXLabelCell", "VXLabelCell");
  table->setBounces(false);
}

void VXSettingsSmartWatchViewController::styleUI() {
  styleTableView();
}

void VXSettingsSmartWatchViewController::localizeUI() {
  setTitle(VXSettingsLocalized("Smartwatch"));
  casioSwitchCell->title = VXSettingsLocalized(
      "Enable CASIO Watch", "Enable CASIO Watch - please do not translate 'CASIO Watch'!");
  casioHowToCell->title = VXSettingsLocalized("How to use your STB-1000");
  pebbleSwitchCell->title = VXSettingsLocalized(
      "Enable Pebble Watch", "Enable Pebble Watch - please do not translate 'Pebble Watch'!");
}

// May be called from any thread. The closure holds the screen weakly, so a reload still waiting on
// the main queue does nothing once the screen is gone and doesn't prolong its life.
void VXSettingsSmartWatchViewController::reloadTable() {
  auto run = [weak = std::weak_ptr<VXSettingsSmartWatchViewController>(
                  sharedAs<VXSettingsSmartWatchViewController>())] {
    if (auto self = weak.lock())
      if (auto table = self->tableView())
        table->reloadData();
  };
  // A write from another thread still redraws on the main thread.
  if (platform::isMainThread())
    run();
  else
    platform::DispatchQueue::main()->async(std::move(run));
}

// Runs when the user flips the CASIO switch; the setting behind it is wahooDisplayEnabled.
void VXSettingsSmartWatchViewController::casioSettingSwitchValueChanged(bool on) {
  auto store = VXSettings::settings();
  store->set(settings::wahooDisplayEnabled, on);
  // Asks the store instead of trusting the argument, so pairings are reset only if the setting
  // really is on after the write. Switching off leaves the paired sensors as they are.
  if (store->get(settings::wahooDisplayEnabled)) {
    // The watch is searched for anew.
    auto sensors = VXSensorModule::sharedModule();
    // Without a sensor module or listener the setting is still stored; just the reset is skipped.
    if (sensors && sensors->wahooListener())
      sensors->wahooListener()->resetPairedSensorsOfType(VXSensorTypeWatchDisplay);
  }
  reloadTable();
}

void VXSettingsSmartWatchViewController::pebbleSettingSwitchValueChanged(bool on) {
  VXSettings::settings()->set(settings::pebbleSupportEnabled, on);
  reloadTable();
}

// The new value is ignored here and in the Pebble twin below, because the reloaded cells read the
// store themselves.
void VXSettingsSmartWatchViewController::wahooDisplayEnabledSettingChanged(bool) {
  reloadTable();
}

void VXSettingsSmartWatchViewController::pebbleSupportEnabledSettingChanged(bool) {
  reloadTable();
}

// The CASIO section has description, switch and how-to rows, the Pebble section description and
// switch. tableViewCellForRowAtIndexPath depends on this order, so change both together.
int VXSettingsSmartWatchViewController::tableViewNumberOfRowsInSection(TableView&, int section) {
  return section == 0 ? 3 : section == 1 ? 2 : 0;
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsSmartWatchViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                                   const IndexPath& indexPath) {
  // Row 0 describes the watch in both sections. With the how-to row handled next, what falls
  // through to the end is row 1 of either section, the switch.
  if (indexPath.row == 0) {
    auto cell = std::dynamic_pointer_cast<VXSettingsSmartWatchCell>(
        table.dequeueReusableCellWithIdentifier(VXSettingsSmartWatchCell::kNibName, indexPath));
    if (!cell)
      return std::make_shared<platform::ui::TableViewCell>();
    const bool casio = indexPath.section == 0;
    if (auto image = cell->iconImageView.lock())
      image->setImage(platform::graphics::Image::imageNamed(casio ? "img_casio" : "img_pebble"));
    if (auto label = cell->descriptionLabel.lock())
      label->setText(
          casio
              ? VXSettingsLocalized("Connect and control Kestravon with your CASIO STB-1000 watch.")
              : VXSettingsLocalized("Control the app and see activity data directly on your "
                                    "wrist.",
                                    "Control the app and see activity data directly on your "
                                    "wrist. - descriptionText for pebble watch"));
    return cell;
  }
  if (indexPath.section == 0 && indexPath.row == 2) {
    auto cell = std::dynamic_pointer_cast<VXLabelCell>(
        table.dequeueReusableCellWithIdentifier("VXLabelCell", indexPath));
    if (!cell)
      return std::make_shared<platform::ui::TableViewCell>();
    cell->updateWithModel(*casioHowToCell);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<VXLabelSwitchCell>(
      table.dequeueReusableCellWithIdentifier("VXLabelSwitchCell", indexPath));
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  const bool casio = indexPath.section == 0;
  auto toggle = cell->enabledSwitch.lock();
  // A reused cell must never call the other watch's action.
  if (toggle)
    toggle->removeAllTargets();
  // The model's switchOn dates from viewDidLoad and isn't updated by the switch handlers, so the
  // toggle is set from the store after this call. In the reverse order the old state could win.
  cell->updateWithModel(casio ? *casioSwitchCell : *pebbleSwitchCell);
  auto store = VXSettings::settings();
  if (toggle) {
    toggle->setOn(
        store->get(casio ? settings::wahooDisplayEnabled : settings::pebbleSupportEnabled), false);
    if (casio)
      toggle->setEnabled(true);
    // The switch belongs to a view this screen owns; a strong reference in its action would form a
    // cycle and keep the screen alive.
    std::weak_ptr<VXSettingsSmartWatchViewController> weak =
        sharedAs<VXSettingsSmartWatchViewController>();
    // The captured flag binds the action to the watch this cell shows now, which is why a reused
    // cell first loses its earlier targets.
    toggle->addTarget(
        [weak, casio](platform::ui::Control& control, auto*) {
          auto self = weak.lock();
          auto* flip = dynamic_cast<platform::ui::Switch*>(&control);
          if (!self || !flip)
            return;
          if (casio)
            self->casioSettingSwitchValueChanged(flip->isOn());
          else
            self->pebbleSettingSwitchValueChanged(flip->isOn());
        },
        platform::ui::kControlEventValueChanged);
  }
  // The CASIO switch has another row below it, so its separator takes the table's inset; the
  // Pebble switch ends its section.
  if (casio)
    if (auto separator = table.separatorInset())
      cell->setSeparatorInset(*separator);
  return cell;
}

std::optional<double> VXSettingsSmartWatchViewController::tableViewHeightForRowAtIndexPath(
    TableView&,
    const IndexPath& indexPath) {
  if (indexPath.row == 0)
    return kDescriptionRowHeight;
  // Switch and how-to rows follow the style sheet, with 44 if it gives no height.
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(44);
}

std::optional<double> VXSettingsSmartWatchViewController::tableViewHeightForHeaderInSection(
    TableView&,
    int section) {
  return VXSettingsHeaderHeight(section);
}

void VXSettingsSmartWatchViewController::tableViewDidSelectRowAtIndexPath(
    TableView& table,
    const IndexPath& indexPath) {
  // Clears the highlight on whichever row was tapped, though just the how-to row leads to another
  // screen.
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.section == 0 && indexPath.row == 2)
    VXPerformSettingsSegue(*this, kVXSettingsStoryboardName, kOpenCasioSegue, nullptr);
}
