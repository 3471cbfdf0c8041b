#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/lists/index_path.h"
#include "platform/ui/view.h"

// Adds the view to the container, pinned to its four edges ("H:|-(0)-[view]-(0)-|" and
// "V:|-(0)-[view]-(0)-|").
void VXTrainingAddFillingSubview(platform::ui::View& container,
                                 const std::shared_ptr<platform::ui::View>& view);

namespace platform::ui {
class ViewController;
}
// The back button of screens pushed above this one, titled in the user's language.
void VXTrainingSetLocalizedBackItem(platform::ui::ViewController& screen);

namespace platform {
class Object;
}
namespace platform::ui {
class TableView;
enum class TableViewStyle;
}  // namespace platform::ui

// A table filling the screen's root view (it follows the root's size).
std::shared_ptr<platform::ui::TableView> VXTrainingAddTable(platform::ui::View& root,
                                                            platform::ui::TableViewStyle style);
// The root of an app section: an opaque navigation bar with the drawer button on the left,
// "ic_drawer" in white at the bar's icon size.
void VXTrainingShowDrawerButton(platform::ui::ViewController& screen, std::function<void()> action);
// Prepares and performs the storyboard segue from the screen. A scene keeps its storyboard
// weakly; the storyboard registered under the name stands in once it is gone. False when
// the storyboard has no such segue.
bool VXTrainingPerformSegue(platform::ui::ViewController& source,
                            const std::shared_ptr<platform::ui::ViewController>& self,
                            const std::string& storyboardName,
                            const std::string& identifier,
                            const std::shared_ptr<platform::Object>& sender);
// Takes a child screen and its view out of the parent.
void VXTrainingRemoveChild(platform::ui::ViewController& child);
// Deselects the table's selected row with animation; the row it was.
std::optional<platform::ui::IndexPath> VXTrainingDeselectSelectedRow(
    const std::shared_ptr<platform::ui::TableView>& table);
