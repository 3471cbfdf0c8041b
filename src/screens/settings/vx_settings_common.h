#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/cells/vx_settings_cell.h"

namespace platform::ui {
class View;
}

// Rows of a settings screen: sections of row models.
using VXSettingsSections = std::vector<std::vector<std::shared_ptr<VXSettingsCell>>>;

// The text of a localization key (the comment equals the key where none is given).
std::string VXSettingsLocalized(const std::string& key);
std::string VXSettingsLocalized(const std::string& key, const std::string& comment);

// A grouped table filling the view, with every settings cell nib registered.
std::shared_ptr<platform::ui::TableView> VXMakeSettingsTable(platform::ui::View& root);

// The row model at the index path; nullptr outside the sections.
std::shared_ptr<VXSettingsCell> VXSettingsRowAt(const VXSettingsSections& sections,
                                                const platform::ui::IndexPath& indexPath);
int VXSettingsRowCount(const VXSettingsSections& sections, int section);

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
