#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/control.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/cells/vx_settings_cell.h"

namespace platform::ui {
class View;
}
class VXLabelSwitchCell;

// Rows of a settings screen: sections of row models.
using VXSettingsSections = std::vector<std::vector<std::shared_ptr<VXSettingsCell>>>;

// The text of a localization key (the comment equals the key where none is given).
std::string VXSettingsLocalized(const std::string& key);
std::string VXSettingsLocalized(const std::string& key, const std::string& comment);

// A grouped table filling the view, with every settings cell nib registered.
std::shared_ptr<platform::ui::TableView> VXMakeSettingsTable(platform::ui::View& root);

// Makes the screen the table's data source and delegate, then loads the rows.
template <typename Screen>
void VXSettingsServeTable(platform::ui::TableView& table, const std::shared_ptr<Screen>& screen) {
  table.setDataSource(screen);
  table.setDelegate(screen);
  table.reloadData();
}

// A switch row's cell: a reused one, else a new one from the nib; nullptr when neither is one.
std::shared_ptr<VXLabelSwitchCell> VXSettingsSwitchCell(platform::ui::TableView& table,
                                                        const platform::ui::IndexPath& indexPath);

// The row model at the index path; nullptr outside the sections.
std::shared_ptr<VXSettingsCell> VXSettingsRowAt(const VXSettingsSections& sections,
                                                const platform::ui::IndexPath& indexPath);
int VXSettingsRowCount(const VXSettingsSections& sections, int section);

// The header height of a settings table: the style sheet's top margin above the first section,
// the table's own (nullopt) above the others.
std::optional<double> VXSettingsHeaderHeight(int section);

// Points a control's value-changed event at one method of the screen, held weakly; a reused cell
// drops the targets of the row it showed before. The method takes the control (as the class it
// names: the event is dropped for another one) or nothing.
template <typename Screen, typename Sender>
void VXSettingsOnValueChanged(platform::ui::Control& control,
                              const std::shared_ptr<Screen>& screen,
                              void (Screen::*method)(Sender&)) {
  control.removeAllTargets();
  std::weak_ptr<Screen> weak = screen;
  control.addTarget(
      [weak, method](platform::ui::Control& sender, const platform::ui::Event*) {
        auto self = weak.lock();
        if (auto* typed = dynamic_cast<Sender*>(&sender); self && typed)
          ((*self).*method)(*typed);
      },
      platform::ui::kControlEventValueChanged);
}
template <typename Screen>
void VXSettingsOnValueChanged(platform::ui::Control& control,
                              const std::shared_ptr<Screen>& screen,
                              void (Screen::*method)()) {
  control.removeAllTargets();
  std::weak_ptr<Screen> weak = screen;
  control.addTarget(
      [weak, method](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          ((*self).*method)();
      },
      platform::ui::kControlEventValueChanged);
}

// The row of the cell that holds the control: the control's origin in the table's coordinates.
std::optional<platform::ui::IndexPath> VXSettingsIndexPathOfControl(
    platform::ui::TableView& table,
    const platform::ui::View& control);

// Announces the external link (kNotifyExternalLinkWillOpen with "screenName" and "url"), then
// asks the application to open it; whether it opened.
bool VXOpenExternalLink(const std::shared_ptr<platform::Object>& poster,
                        const std::string& screenName,
                        const std::string& url);

// The shared footer under a settings table: a label at the padding, as wide as the table
// minus twice the padding, in the subline font, any number of lines, sized to fit.
std::shared_ptr<platform::ui::View> VXSettingsFooterView(double tableWidth,
                                                         const std::string& text);

// A localized format filled in order: "%@" takes the next value, "%n$@" the n-th, "%%" is "%".
std::string VXSettingsFormat(const std::string& format, const std::vector<std::string>& values);
