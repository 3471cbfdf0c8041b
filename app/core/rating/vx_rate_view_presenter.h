#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/controls/alert_view.h"

class VXRateViewPresenter;

// The answers of the rating dialog.
enum VXRateViewButton : std::int32_t {
  VXRateViewButtonCancel = 0,
  VXRateViewButtonRemindMeLater = 1,
  VXRateViewButtonRate = 2,
};

class VXRateViewPresenterDelegate {
 public:
  virtual ~VXRateViewPresenterDelegate() = default;
  virtual void rateViewPresenterDidDismissWithButton(VXRateViewPresenter& presenter,
                                                     std::int32_t button) = 0;
};

// The rating dialog: a system alert with cancel, an optional remind-later and a rate button,
// reported to every delegate in the order added.
class VXRateViewPresenter : public platform::Object, public platform::ui::AlertViewDelegate {
 public:
  static constexpr int kNoButton = INT_MAX;

  static std::shared_ptr<VXRateViewPresenter> create(
      const std::string& title,
      const std::string& message,
      const std::string& cancelButtonTitle,
      const std::optional<std::string>& remindLaterButtonTitle,
      const std::string& rateButtonTitle);

  // Held without ownership; null is ignored.
  void addRateViewPresenterDelegate(const std::shared_ptr<VXRateViewPresenterDelegate>& delegate);
  void presentRateView();
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert,
                                          int buttonIndex) override;

  const std::shared_ptr<platform::ui::AlertView>& alertView() const { return alertView_; }
  int remindMeLaterButtonIndex() const { return remindMeLaterButtonIndex_; }
  int rateButtonIndex() const { return rateButtonIndex_; }

  // The thanks after a rating: localized "Thank You", the message naming the app, "Close".
  static std::shared_ptr<platform::ui::AlertView> presentThankYouForRatingView();

 private:
  std::shared_ptr<platform::ui::AlertView> alertView_;
  int remindMeLaterButtonIndex_ = kNoButton;
  int rateButtonIndex_ = kNoButton;
  std::vector<std::weak_ptr<VXRateViewPresenterDelegate>> delegates_;
};
