/*
 * Counts events of one identifier and opens a rating dialog when the owner's condition agrees.
 * Dates, counts, versions and answers are read from and written to the standard user defaults on
 * each access, so no copy in the object can go stale. eventHappended drives it: it stamps dates,
 * handles a changed app version, adds to the count and asks condition_. The answer returns through
 * rateViewPresenterDidDismissWithButton as flags for later conditions. A rate answer also goes
 * under keys without the identifier, which the static thank-you method reads.
 */
#include "app/core/rating/vx_appirater.h"

#include "platform/foundation/application.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/date.h"
#include "platform/foundation/user_defaults.h"

namespace {

platform::UserDefaults& appiraterDefaults() {
  return *platform::UserDefaults::standardUserDefaults();
}

}  // namespace

platform::Result<std::shared_ptr<VXAppirater>> VXAppirater::appiraterWithIdentifier(
    const std::string& identifier,
    const std::shared_ptr<VXRateViewPresenter>& presenter) {
  return appiraterWithIdentifier(identifier, presenter,
                                 platform::Bundle::mainBundle()->infoDictionary());
}

platform::Result<std::shared_ptr<VXAppirater>> VXAppirater::appiraterWithIdentifier(
    const std::string& identifier,
    const std::shared_ptr<VXRateViewPresenter>& presenter,
    platform::Value bundleInfoDictionary) {
  if (identifier.empty())
    return platform::Error("com.kestravon.appirater", 1,
                           "A rating prompt needs an identifier: without one its answers would "
                           "be the global ones.");
  // The constructor is private, so std::make_shared could not reach it; the pointer takes over a
  // plain new instead.
  std::shared_ptr<VXAppirater> appirater(new VXAppirater());
  appirater->identifier_ = identifier;
  appirater->presenter_ = presenter;
  appirater->bundleInfoDictionary_ = std::move(bundleInfoDictionary);
  // The object owns its presenter while the presenter's list holds it back only weakly, so the two
  // do not keep each other alive. A null presenter is accepted: presentRateDialog then just
  // records the date.
  if (presenter)
    presenter->addRateViewPresenterDelegate(appirater);
  return appirater;
}

VXAppirater::DateOrNull VXAppirater::date(const char* base) const {
  auto value = appiraterDefaults().objectForKey(key(base));
  // A key that is absent or holds something other than a date reads as no date.
  if (!value.isDate())
    return std::nullopt;
  return value.asDate().timeIntervalSince1970();
}

void VXAppirater::setDate(const char* base, DateOrNull date) {
  // An empty date removes the key, so that date() answers nullopt again instead of some zero time.
  if (date)
    appiraterDefaults().setObject(platform::Value(platform::Date(*date)), key(base));
  else
    appiraterDefaults().removeObjectForKey(key(base));
  appiraterDefaults().synchronize();
}

void VXAppirater::setFlag(const char* base, bool on) {
  appiraterDefaults().setBool(on, key(base));
  appiraterDefaults().synchronize();
}

VXAppirater::DateOrNull VXAppirater::firstEventHappendedDate() const {
  return date(kVXAppiraterFirstEventDate);
}
void VXAppirater::setFirstEventHappendedDate(DateOrNull d) {
  setDate(kVXAppiraterFirstEventDate, d);
}
VXAppirater::DateOrNull VXAppirater::currentVersionFirstEventHappendedDate() const {
  return date(kVXAppiraterCurrentVersionFirstEventDate);
}
void VXAppirater::setCurrentVersionFirstEventHappendedDate(DateOrNull d) {
  setDate(kVXAppiraterCurrentVersionFirstEventDate, d);
}
VXAppirater::DateOrNull VXAppirater::lastReminderDate() const {
  return date(kVXAppiraterLastReminder);
}
void VXAppirater::setLastReminderDate(DateOrNull d) {
  setDate(kVXAppiraterLastReminder, d);
}
std::int64_t VXAppirater::eventsCount() const {
  return appiraterDefaults().integerForKey(key(kVXAppiraterNumberOfEvents));
}
void VXAppirater::setEventsCount(std::int64_t count) {
  appiraterDefaults().setInteger(count, key(kVXAppiraterNumberOfEvents));
  appiraterDefaults().synchronize();
}
std::optional<std::string> VXAppirater::lastVersionNumber() const {
  return appiraterDefaults().stringForKey(key(kVXAppiraterVersionNumberKey));
}
void VXAppirater::setLastVersionNumber(const std::optional<std::string>& version) {
  if (version)
    appiraterDefaults().setObject(platform::Value(*version), key(kVXAppiraterVersionNumberKey));
  else
    appiraterDefaults().removeObjectForKey(key(kVXAppiraterVersionNumberKey));
  appiraterDefaults().synchronize();
}
bool VXAppirater::userClickedCancel() const {
  return appiraterDefaults().boolForKey(key(kVXAppiraterUserClickedCancel));
}
bool VXAppirater::userClickedRemindMeLater() const {
  return appiraterDefaults().boolForKey(key(kVXAppiraterUserClickedRemindMeLater));
}
bool VXAppirater::userClickedRate() const {
  return appiraterDefaults().boolForKey(key(kVXAppiraterUserClickedRate));
}

std::optional<std::string> VXAppirater::localVersionNumber() const {
  const auto& v = bundleInfoDictionary_["CFBundleShortVersionString"];
  // Without a version string in the bundle dictionary didVersionChange answers false, and no
  // update actions run.
  if (!v.isString())
    return std::nullopt;
  return v.asString();
}

bool VXAppirater::didVersionChange() const {
  auto running = localVersionNumber();
  auto stored = lastVersionNumber();
  // Any difference counts, also a step back: stored "1.1" and running "1.0" is a change. If either
  // side is unknown there is no change.
  return running && stored && *running != *stored;
}

void VXAppirater::performActionsAfterAppUpdate() {
  // Clears just this identifier's keys. A rate answer stored without the identifier stays,
  // whatever the switches say.
  auto& d = appiraterDefaults();
  if (resetRateOnUpdate)
    d.setBool(false, key(kVXAppiraterUserClickedRate));
  if (resetCancelOnUpdate)
    d.setBool(false, key(kVXAppiraterUserClickedCancel));
  if (resetRemindMeLaterOnUpdate)
    d.setBool(false, key(kVXAppiraterUserClickedRemindMeLater));
  if (resetEventCountOnUpdate)
    d.setInteger(0, key(kVXAppiraterNumberOfEvents));
  d.synchronize();
}

void VXAppirater::incrementEventsCount() {
  setEventsCount(eventsCount() + 1);
}

void VXAppirater::eventHappended() {
  const double now = platform::Date::now().timeIntervalSince1970();
  // The version is stored with the first event, so didVersionChange below compares equal strings
  // and the first event does not count as an update.
  if (!firstEventHappendedDate()) {
    setFirstEventHappendedDate(now);
    setLastVersionNumber(localVersionNumber());
  }
  if (!currentVersionFirstEventHappendedDate())
    setCurrentVersionFirstEventHappendedDate(now);
  // The stored version is replaced after the actions, so the next event does not repeat them. With
  // the default switches, three events on "1.0" and one on "1.1" give a count of 1: reset to 0
  // here, then raised below.
  if (didVersionChange()) {
    performActionsAfterAppUpdate();
    setCurrentVersionFirstEventHappendedDate(now);
    setLastVersionNumber(localVersionNumber());
  }
  incrementEventsCount();
  // Asked after the increment, so the very first event passes a count of 1. Without a condition no
  // dialog opens from here.
  if (condition_ &&
      condition_(firstEventHappendedDate(), currentVersionFirstEventHappendedDate(),
                 lastReminderDate(), userClickedCancel(), userClickedRemindMeLater(),
                 userClickedRate(), eventsCount()))
    presentRateDialog();
}

void VXAppirater::presentRateDialog() {
  // Stamped before the dialog opens and whatever the answer will be; the condition of the next
  // event sees this date as the last reminder.
  setLastReminderDate(platform::Date::now().timeIntervalSince1970());
  if (presenter_)
    presenter_->presentRateView();
}

void VXAppirater::reset() {
  auto& d = appiraterDefaults();
  // These are the keys with the identifier. The rate flag, rate date and thank-you flag stored
  // without it are left alone.
  for (const char* base :
       {kVXAppiraterFirstEventDate, kVXAppiraterCurrentVersionFirstEventDate,
        kVXAppiraterLastReminder, kVXAppiraterNumberOfEvents, kVXAppiraterVersionNumberKey,
        kVXAppiraterUserClickedCancel, kVXAppiraterUserClickedRemindMeLater,
        kVXAppiraterUserClickedRate})
    d.removeObjectForKey(key(base));
  d.synchronize();
}

void VXAppirater::rateViewPresenterDidDismissWithButton(VXRateViewPresenter&,
                                                        std::int32_t button) {
  auto& d = appiraterDefaults();
  if (button == VXRateViewButtonCancel) {
    d.setBool(true, key(kVXAppiraterUserClickedCancel));
  } else if (button == VXRateViewButtonRemindMeLater) {
    d.setBool(true, key(kVXAppiraterUserClickedRemindMeLater));
  } else if (button == VXRateViewButtonRate) {
    d.setBool(true, key(kVXAppiraterUserClickedRate));
    // These two go without the identifier, because the static thank-you method has no object to
    // take one from.
    d.setBool(true, kVXAppiraterUserClickedRate);
    d.setObject(platform::Value(platform::Date::now()), kVXAppiraterDateUserClickedRateKey);
    // Written out before openURL, which may take the user out of the app.
    d.synchronize();
    if (rateURLString_)
      platform::Application::sharedApplication()->openURL(*rateURLString_);
  }
  d.synchronize();
}

bool VXAppirater::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(
    double timeout) {
  auto& d = appiraterDefaults();
  // Needs a rate answer for any identifier and no thanks shown so far.
  if (!d.boolForKey(kVXAppiraterUserClickedRate) ||
      d.boolForKey(kVXAppiraterPresentedThankYouForRatingView))
    return false;
  auto rated = d.objectForKey(kVXAppiraterDateUserClickedRateKey);
  if (!rated.isDate())
    return false;
  const double since =
      platform::Date::now().timeIntervalSince1970() - rated.asDate().timeIntervalSince1970();
  // The limit itself still counts: with a timeout of 60, a return after 60 seconds is thanked and
  // one after 61 is not. A late return leaves the flag unset, so a newer rate answer can still be
  // thanked.
  if (since > timeout)
    return false;
  VXRateViewPresenter::presentThankYouForRatingView();
  d.setBool(true, kVXAppiraterPresentedThankYouForRatingView);
  d.synchronize();
  return true;
}
