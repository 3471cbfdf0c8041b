#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/lists/table_view.h"

class VXSettingsCell;
namespace platform {
class Object;
}
namespace platform::ui {
class ViewController;
}

// The look the session setup's lists share: their table, row height, circled row icons and
// rows.

// Row height of the session setup's lists: 60 points on screens at least 568 high, else 50.
double VXSessionSetupRowHeight();
// A plain table filling the root, with the label cells registered and no empty rows drawn.
std::shared_ptr<platform::ui::TableView> VXSessionSetupTable(platform::ui::View& root);
// The setup's background and a table that does not bounce.
void VXSessionSetupStyleTable(platform::ui::TableView& table);
// The row icon: the catalogue icon drawn white inside a circle of the setup screen's colour.
std::shared_ptr<const platform::graphics::Image> VXSessionSetupCircledIcon(const std::string& name);
// A setup-style row of the row's model: its title in the table font and its circled icon at 36
// points. A row without a model stays empty.
std::shared_ptr<platform::ui::TableViewCell> VXSessionSetupRowCell(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& indexPath,
    const std::vector<std::shared_ptr<VXSettingsCell>>& models);
// Performs a segue of the workout storyboard from the screen.
void VXWorkoutPerformSegue(platform::ui::ViewController& source,
                           const std::shared_ptr<platform::ui::ViewController>& self,
                           const std::string& identifier,
                           const std::shared_ptr<platform::Object>& sender);
