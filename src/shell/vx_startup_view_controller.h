#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/view_controller.h"

// The window's first root screen: the launch image again, with a spinning indicator in
// the centre, while the app starts.
class VXStartupViewController : public platform::ui::ViewController {
 public:
  std::string className() const override { return "VXStartupViewController"; }
  void viewDidLoad() override;
  // The spinner turns only while the screen shows.
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool prefersStatusBarHidden() const override { return true; }

  std::shared_ptr<platform::ui::ImageView> launchImageView() const { return imageView_.lock(); }
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator() const {
    return indicator_.lock();
  }

 private:
  std::weak_ptr<platform::ui::ImageView> imageView_;
  std::weak_ptr<platform::ui::ActivityIndicatorView> indicator_;
};
