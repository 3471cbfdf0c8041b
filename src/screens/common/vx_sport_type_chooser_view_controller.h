/*
 * Declares a screen that lets the user pick a sport type and tells its owner about the pick. The
 * controller implements the delegate interfaces of both the tab strip and the lists, so a pick
 * arrives through the list callback and goes on as a plain id through its own delegate interface.
 * It owns the tab controller and the lists, while the delegate and the container view are held
 * weakly.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/screens/common/vx_sport_type_chooser_table_view_controller.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

class VXSportTypeChooserViewController;

class VXSportTypeChooserViewControllerDelegate {
 public:
  virtual ~VXSportTypeChooserViewControllerDelegate() = default;
  virtual void sportTypeChooserViewControllerDidCloseWithSelectedSportType(
      VXSportTypeChooserViewController& chooser,
      std::int64_t sportType) = 0;
};

// Picks the sport type of the next session (one list of every type) or of a manual entry
// (an "Outdoor" and an "Indoor" tab). It reports the pick and leaves closing to its delegate.
class VXSportTypeChooserViewController : public VXKestravonBaseViewController,
                                         public VXSlidingTabViewControllerDelegate,
                                         public VXSportTypeChooserTableViewControllerDelegate {
 public:
  static void registerNibs();
  VXSportTypeChooserViewController();
  std::string className() const override { return "VXSportTypeChooserViewController"; }

  // The result is nullptr when no delegate was set or when it has since been destroyed, so test it
  // before each use.
  std::shared_ptr<VXSportTypeChooserViewControllerDelegate> delegate() const {
    return delegate_.lock();
  }
  void setDelegate(std::weak_ptr<VXSportTypeChooserViewControllerDelegate> d) {
    delegate_ = std::move(d);
  }
  bool isUsedForManualActivity() const { return usedForManualActivity_; }
  void setUsedForManualActivity(bool manual);

  // Weak, unlike the controllers below: this field does not keep the view alive, so lock it and
  // test the result.
  std::weak_ptr<platform::ui::View> slidingTabContainerView;
  std::shared_ptr<VXSlidingTabViewController> slidingTabViewController;
  // Held strongly, because a controller whose last shared pointer goes away is destroyed together
  // with its list.
  std::shared_ptr<VXSportTypeChooserTableViewController> outdoorController, indoorController;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void sportTypeChooserTableViewControllerDidSelectSportType(
      VXSportTypeChooserTableViewController& controller,
      std::int64_t sportType) override;

 private:
  std::shared_ptr<VXSlidingTab> makeTab(
      const std::shared_ptr<VXSportTypeChooserTableViewController>& list,
      const std::string& image,
      const std::string& title);

  bool usedForManualActivity_ = false;
  std::weak_ptr<VXSportTypeChooserViewControllerDelegate> delegate_;
};
