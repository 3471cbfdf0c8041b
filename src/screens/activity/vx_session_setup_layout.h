#pragma once

#include <array>
#include <memory>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/activity/vx_session_setup_toggles.h"

class VXHairlineView;

// The session setup's views: a hairline over the table of rows, the row of toggle columns
// below it and the line that names what a toggle switched.
struct VXSessionSetupLayout {
  std::shared_ptr<platform::ui::View> root;
  std::shared_ptr<platform::ui::TableView> table;
  std::shared_ptr<VXHairlineView> hairline;
  std::shared_ptr<platform::ui::View> toggles;
  std::shared_ptr<platform::ui::Label> label;
  std::array<std::shared_ptr<platform::ui::Button>, VXSessionSetupToggles::kCount> buttons;
  platform::ui::LayoutConstraintPtr tableHeight, tableToToggles, columnWidth, toggleSide;

  // Sized to the main screen.
  static VXSessionSetupLayout build();
};
