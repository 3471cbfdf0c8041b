/*
 * Builds the rating alert, turns the index of the pressed button into one of the VXRateViewButton
 * answers and passes it to the delegates. create fixes the index of each button according to
 * whether a remind-later title is given, and the dismissal callback compares against those
 * indexes. The thank-you alert stands apart and reports to no delegate.
 */
#include "app/core/rating/vx_rate_view_presenter.h"

#include "platform/foundation/bundle.h"
#include "src/framework/localization/vx_localization.h"

std::shared_ptr<VXRateViewPresenter> VXRateViewPresenter::create(
    const std::string& title,
    const std::string& message,
    const std::string& cancelButtonTitle,
    const std::optional<std::string>& remindLaterButtonTitle,
    const std::string& rateButtonTitle) {
  auto presenter = std::make_shared<VXRateViewPresenter>();
  std::vector<std::string> others;
  if (remindLaterButtonTitle) {
    others = {*remindLaterButtonTitle, rateButtonTitle};
    // The other buttons are numbered from 1 in the order of this list, so the indexes must change
    // with it.
    presenter->remindMeLaterButtonIndex_ = 1;
    presenter->rateButtonIndex_ = 2;
  } else {
    others = {rateButtonTitle};
    // Rate moves up to 1, and the remind-later index stays kNoButton, which no real button has.
    presenter->rateButtonIndex_ = 1;
  }
  // The presenter owns the alert, which gets it back only as a weak pointer.
  presenter->alertView_ = platform::ui::AlertView::create(
      title, message, std::weak_ptr<platform::ui::AlertViewDelegate>(presenter), cancelButtonTitle,
      others);
  return presenter;
}

void VXRateViewPresenter::addRateViewPresenterDelegate(
    const std::shared_ptr<VXRateViewPresenterDelegate>& delegate) {
  if (delegate)
    delegates_.push_back(delegate);
}

void VXRateViewPresenter::presentRateView() {
  alertView_->show();
}

void VXRateViewPresenter::alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert,
                                                             int buttonIndex) {
  // An index that matches neither button counts as cancel.
  std::int32_t button = VXRateViewButtonCancel;
  if (buttonIndex == rateButtonIndex_)
    button = VXRateViewButtonRate;
  else if (buttonIndex == remindMeLaterButtonIndex_)
    button = VXRateViewButtonRemindMeLater;
  // A copy: a delegate may add another while being told.
  const auto delegates = delegates_;
  for (const auto& weak : delegates) {
    // Delegates that no longer exist are skipped.
    if (auto delegate = weak.lock())
      delegate->rateViewPresenterDidDismissWithButton(*this, button);
  }
}

std::shared_ptr<platform::ui::AlertView> VXRateViewPresenter::presentThankYouForRatingView() {
  auto l10n = VXLocalization::sharedLocalization();
  const auto& name = platform::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
  std::string message =
      l10n->localizedStringWithKey("We really appreciate your rating of %@ in the App Store.", "");
  // Replaces the first placeholder, two characters long; a missing display name leaves an empty
  // string there.
  if (auto at = message.find("%@"); at != std::string::npos)
    message.replace(at, 2, name.isString() ? name.asString() : std::string());
  auto alert = platform::ui::AlertView::create(l10n->localizedStringWithKey("Thank You", ""),
                                               message, {},
                                               l10n->localizedStringWithKey("Close", ""));
  alert->show();
  return alert;
}
