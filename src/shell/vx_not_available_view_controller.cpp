#include "src/shell/vx_not_available_view_controller.h"

#include "src/shell/vx_shell_page_support.h"

void VXNotAvailableViewController::viewWillAppear(bool animated) {
  VXEmptyTableViewController::viewWillAppear(animated);
  // The placeholder's setters write to its views: they go in once the view is loaded. The
  // icon also gives the placeholder's layout its height.
  setPlaceholderImage(icon_);
  setTitleText(VXShellLocalizedText("Not available yet", "Not available yet"));
  const std::string later = "This part of the app comes with a later version.";
  setDescriptionText(VXShellLocalizedText(later, later));
}
