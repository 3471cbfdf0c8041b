#pragma once

#include <memory>

#include "platform/ui/controls/button.h"
#include "platform/ui/lists/table_view.h"

// Under the profile form's rows: the button of the health import and the terms line, each
// shown where the form offers it. Only the shown ones take room, from the top.
class VXProfileFormFooter {
 public:
  // The buttons' titles, fonts and colours.
  void style();
  // Puts the footer under the table's rows, or an empty one when neither button shows.
  void layOut(platform::ui::TableView& table, bool showTerms, bool showHealth);

  // Outlets.
  std::shared_ptr<platform::ui::View> footerView;
  std::weak_ptr<platform::ui::Button> termsOfServiceButton, healthKitButton;
};
