#pragma once

#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "platform/ui/view_controller.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"

// Base of the screens: announces appearing, disappearing and being left for good
// through the three screen notifications, with the screen's names for analytics.
class VXViewController : public platform::ui::ViewController {
 public:
  VXViewController() = default;
  explicit VXViewController(std::string nibName) : ViewController(std::move(nibName)) {}
  std::string className() const override { return "VXViewController"; }
  // Whether the drawer's edge swipe may open the menu over this screen.
  virtual bool isDrawerEnabled() const { return false; }

  // While set, appearing and disappearing post nothing; cleared at every disappearance.
  bool inTransition() const { return inTransition_; }
  void setInTransition(bool t) { inTransition_ = t; }
  virtual VXOptionalName screenName() const { return screenName_; }
  void setScreenName(VXOptionalName n) { screenName_ = std::move(n); }
  virtual VXOptionalName localyticsScreenName() const { return localyticsScreenName_; }
  void setLocalyticsScreenName(VXOptionalName n) { localyticsScreenName_ = std::move(n); }
  virtual VXOptionalName googleAnalyticsScreenName() const { return googleAnalyticsScreenName_; }
  void setGoogleAnalyticsScreenName(VXOptionalName n) {
    googleAnalyticsScreenName_ = std::move(n);
  }
  // A dictionary, or null; subclasses may compute it.
  virtual platform::Value additionalTrackingParameters() const { return additionalParameters_; }
  void setAdditionalTrackingParameters(platform::Value p) { additionalParameters_ = std::move(p); }
  bool shouldSendViewDidAppear() const { return sendAppear_; }
  void setShouldSendViewDidAppear(bool s) { sendAppear_ = s; }
  bool shouldSendViewDidDisappear() const { return sendDisappear_; }
  void setShouldSendViewDidDisappear(bool s) { sendDisappear_ = s; }

  // A back item without text for the screens pushed from here.
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 protected:
  // Popped, dismissed, or taken away with its navigation or tab bar controller.
  bool isLeftForGood() const;
  void setBlankBackItem();

 private:
  bool inTransition_ = false;
  VXOptionalName screenName_;
  VXOptionalName localyticsScreenName_;
  VXOptionalName googleAnalyticsScreenName_;
  platform::Value additionalParameters_;
  bool sendAppear_ = true;
  bool sendDisappear_ = true;
};
