/*
 * Runs a two-row form for editing the server address and the website address kept in the shared
 * settings. Each row is a label over a text field, filled from the settings whenever its cell is
 * configured. Pressing Return checks the typed text, then either stores it under the key of that
 * row or puts the stored address back. The field carries its row in its accessibility identifier,
 * which links configuring a cell to handling Return. Coming back to the foreground reloads both
 * rows.
 */
#include "src/screens/settings/vx_settings_debug_view_controller.h"

#include "platform/foundation/application.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/nib_registry.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/helpers/server_address.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Rect;
using platform::ui::IndexPath;

namespace {

// Tags by which the subviews are found again in a dequeued cell; the builder of the cell and the
// code that configures it must agree on them.
constexpr int kFieldTag = 1;
constexpr int kLabelTag = 2;
// The row a field edits; set on the field each time its cell is configured.
constexpr int kRowTagBase = 100;

}  // namespace

VXSettingsDebugViewController::~VXSettingsDebugViewController() {
  // The observer was registered under this raw pointer, so the entry has to go before the object
  // does.
  notifications::removeObserver(this);
}

void VXSettingsDebugViewController::registerCellNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  // The registry is shared by the whole process, so a second visit to the screen finds the nib
  // already there and leaves it alone.
  if (registry.hasNib(kCellIdentifier))
    return;
  registry.registerNib(kCellIdentifier, [](const std::shared_ptr<platform::Object>&) {
    auto cell = std::make_shared<platform::ui::TableViewCell>(
        platform::ui::TableViewCellStyle::Default, kCellIdentifier);
    cell->setFrame(Rect(0, 0, 320, 85));
    auto content = cell->contentView();
    // Within the 85-point cell the label spans 10 to 36 and the field 42 to 74. Both are 296 wide,
    // which leaves 12 on either side of 320, and they stretch with the cell.
    auto label = std::make_shared<platform::ui::Label>(Rect(12, 10, 296, 26));
    label->setTag(kLabelTag);
    label->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
    auto field = std::make_shared<platform::ui::TextField>(Rect(12, 42, 296, 32));
    field->setTag(kFieldTag);
    field->setBorderStyle(platform::ui::TextBorderStyle::RoundedRect);
    field->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
    content->addSubview(label);
    content->addSubview(field);
    platform::ui::NibContents contents;
    contents.view = cell;
    return contents;
  });
}

void VXSettingsDebugViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  auto table = std::make_shared<platform::ui::TableView>(view()->bounds(),
                                                         platform::ui::TableViewStyle::Plain);
  table->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  view()->addSubview(table);
  registerCellNib();
  table->registerNibForCellReuseIdentifier(kCellIdentifier, kCellIdentifier);
  // The setup methods below reach the table through tableView(), so it must be set before they
  // run. Serving the table comes last, because that loads rows and needs the nib registered.
  setTableView(table);
  initializeUI();
  styleTableView();
  styleUI();
  registerNotifications();
  VXSettingsServeTable(*table, sharedAs<VXSettingsDebugViewController>());
}

void VXSettingsDebugViewController::initializeUI() {
  tableView()->setBounces(false);
  setTitle("Debug");
}

void VXSettingsDebugViewController::styleUI() {
  view()->setBackgroundColor(VXStyleSheet::globalStyleSheet()->bgColorMain());
  // Equals the height of the prototype cell and the height the delegate returns; change all three
  // together.
  tableView()->setRowHeight(85);
}

void VXSettingsDebugViewController::registerNotifications() {
  // The handler holds the screen weakly, so the subscription does not keep a closed screen alive.
  std::weak_ptr<VXSettingsDebugViewController> weak = sharedAs<VXSettingsDebugViewController>();
  notifications::addObserver(this, platform::kUIApplicationDidBecomeActiveNotification,
                             [weak](const platform::Notification&) {
                               if (auto self = weak.lock())
                                 if (auto table = self->tableView())
                                   table->reloadData();
                             });
}

int VXSettingsDebugViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  return 2;
}

std::optional<double> VXSettingsDebugViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath&) {
  return 85;
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsDebugViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                              const IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
  // A plain empty cell stands in, since the table needs a cell for each row it asks about.
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  auto sheet = VXStyleSheet::globalStyleSheet();
  cell->setBackgroundColor(sheet->tableBgColor());
  auto* label = dynamic_cast<platform::ui::Label*>(cell->contentView()->viewWithTag(kLabelTag));
  auto* field = dynamic_cast<platform::ui::TextField*>(cell->contentView()->viewWithTag(kFieldTag));
  if (!label || !field)
    return cell;
  setStyleSheetFont(*label, sheet->fontH1());
  field->setReturnKeyType(platform::ui::ReturnKeyType::Done);
  // Routes Return in this field to textFieldShouldReturn below.
  field->setDelegate(sharedAs<VXSettingsDebugViewController>());
  auto settings = VXSettings::settings();
  if (indexPath.row == 0) {
    label->setText("Enterprise Server");
    // An address that was never stored shows as an empty field.
    field->setText(settings->get(settings::enterpriseServer).value_or(""));
  } else {
    label->setText("Webserver");
    field->setText(settings->get(settings::kestravonWebsiteURLString).value_or(""));
  }
  // Binds the field to its row also after reuse.
  field->setTag(kFieldTag);
  // Row 0 becomes "100" and row 1 becomes "101". The tag cannot hold the row, because viewWithTag
  // needs it to find the field when the cell is reused.
  field->setAccessibilityIdentifier(std::to_string(kRowTagBase + indexPath.row));
  return cell;
}

bool VXSettingsDebugViewController::textFieldShouldReturn(platform::ui::TextField& field) {
  const std::string& text = field.text();
  // True only for "100", the first row; any other identifier is handled as the website address.
  const bool server = field.accessibilityIdentifier() == std::to_string(kRowTagBase);
  if (!VXIsAcceptableServerAddress(text)) {
    // Nothing stored: the field shows the address in use again.
    platform::ui::AlertView::create(
        "Invalid address",
        "Please enter an http or https address with a host, without user, query or fragment.", {},
        std::string("OK"))
        ->show();
    auto settings = VXSettings::settings();
    // Reads the same setting that filled this row, so the rejected text is replaced by the address
    // of its own row.
    field.setText(server ? settings->get(settings::enterpriseServer).value_or("")
                         : settings->get(settings::kestravonWebsiteURLString).value_or(""));
    field.resignFirstResponder();
    return false;
  }
  platform::ui::AlertView::create(
      "Important", "Please restart the app to use the new configuration.", {}, std::string("OK"))
      ->show();
  // Reached only with an accepted address. It is stored exactly as typed, and the alert has
  // already told the user that a restart is needed.
  if (server)
    VXSettings::settings()->set(settings::enterpriseServer, text);
  else
    VXSettings::settings()->set(settings::kestravonWebsiteURLString, text);
  field.resignFirstResponder();
  // False on both paths: the Return key has been dealt with here, and the field needs no default
  // action.
  return false;
}
