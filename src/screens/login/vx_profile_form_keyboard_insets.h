#pragma once

#include <memory>

#include "platform/foundation/notification_center.h"
#include "platform/ui/lists/table_view.h"

// Keeps the profile form's rows above the keyboard: the table's bottom inset follows the
// keyboard's overlap over the keyboard's own animation; the top stays as the bars left it.
class VXProfileFormKeyboardInsets {
 public:
  VXProfileFormKeyboardInsets(std::weak_ptr<platform::ui::TableView> table,
                              std::weak_ptr<platform::ui::View> screen);

  void keyboardWillShow(const platform::Notification& n);
  void keyboardWillHide(const platform::Notification& n);
  bool isKeyboardShown() const { return shown_; }
  double overlap() const { return overlap_; }

 private:
  std::weak_ptr<platform::ui::TableView> table_;
  std::weak_ptr<platform::ui::View> screen_;
  bool shown_ = false;
  double overlap_ = 0;
};
