#pragma once

#include <memory>
#include <string>

#include "platform/graphics/image.h"
#include "src/shell/vx_drawer.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"

// The top-level screen of a section whose screens are not part of the app yet.
class VXNotAvailableViewController : public VXEmptyTableViewController,
                                     public VXDrawerEnabledScreen {
 public:
  explicit VXNotAvailableViewController(std::shared_ptr<const platform::graphics::Image> icon)
      : icon_(std::move(icon)) {}
  std::string className() const override { return "VXNotAvailableViewController"; }
  // It stands for a top-level screen: the edge swipe opens the drawer over it.
  bool isDrawerEnabled() const override { return true; }
  void viewWillAppear(bool animated) override;

 private:
  std::shared_ptr<const platform::graphics::Image> icon_;
};
