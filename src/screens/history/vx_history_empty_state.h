#pragma once

#include <memory>

#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

class VXEmptyTableViewController;

// What the history shows while it has no sessions: over the list's place, a placeholder screen
// with a picture, a title and an encouragement, held as a child of the history screen.
class VXHistoryEmptyState {
 public:
  explicit VXHistoryEmptyState(const platform::graphics::Rect& frame);
  ~VXHistoryEmptyState();

  // Brings the placeholder in front of the parent's views, keepInFront apart; once.
  void show(platform::ui::ViewController& parent, const platform::ui::View* keepInFront);
  void hide(platform::ui::ViewController& parent);

  const std::shared_ptr<platform::ui::View>& containerView() const { return container_; }
  const std::shared_ptr<VXEmptyTableViewController>& controller() const { return controller_; }

 private:
  std::shared_ptr<platform::ui::View> container_;
  std::shared_ptr<VXEmptyTableViewController> controller_;
};
