/*
 * Puts the questions around a session start on screen as alerts and turns each answer into a flag,
 * a setting or a call on the session module. checkBeforeStart tests one condition after another
 * and stops at the first that needs an answer; the dismissal handler records that answer and asks
 * the delegate to try the start again. The two "shown" flags and the stored introduction setting
 * keep an answered question from returning on that next pass. Alerts are told apart by their tag,
 * and the one for an unfinished session also runs a one-second timer that resumes the session when
 * its count is used up.
 */
#include "src/screens/activity/vx_start_button_dialogs.h"

#include "platform/foundation/clock.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/screens/activity/vx_activity_settings.h"
#include "src/screens/common/vx_activity_log.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/session/livetracking/vx_live_tracking_module.h"
#include "src/session/vx_session_module.h"
#include "src/user/vx_user_module.h"

namespace {

bool startDialogsUserLoggedIn() {
  auto users = VXUserModule::sharedModule();
  return users && users->isCurrentUserLoggedIn();
}

}  // namespace

VXStartButtonDialogs::~VXStartButtonDialogs() {
  stopResumeCountdown();
}

// The order is GPS, introduction, Facebook permission, with at most one dialog per call, so
// several open questions take several passes.
VXStartButtonDialogs::StartCheck VXStartButtonDialogs::checkBeforeStart(bool noGPSFix) {
  auto store = VXSettings::settings();
  if (noGPSFix && !gpsWarningShown) {
    showGPSWarningAlertView();
    return StartCheck::kWaitForAnswer;
  }
  // Without a logged-in user the setting stays unset, so the introduction is still due at the
  // first start after a login.
  const bool introductionDue =
      !store->get(settings::liveTrackingIntroductionAlreadyShown) && startDialogsUserLoggedIn();
  if (introductionDue) {
    // Stored before the answer, so the introduction does not come back even if the app ends while
    // it is open. With LIVE Tracking already on there is nothing to introduce: the caller is told
    // to check again, skips this block on that pass and reaches the Facebook check.
    store->set(settings::liveTrackingIntroductionAlreadyShown, true);
    if (store->get(settings::liveTrackingEnabled))
      return StartCheck::kCheckAgain;
    showLiveTrackingIntroductionAlert();
    return StartCheck::kWaitForAnswer;
  }
  // A refusal leaves the write permission missing, so this condition would stay true; the flag is
  // what lets the next pass through until resetForNextSession clears it.
  if (store->get(settings::liveTrackingEnabled) && startDialogsUserLoggedIn() &&
      store->get(settings::liveTrackingShareToSocialNetworks) &&
      !store->get(settings::facebookWritePermissionGranted).boolValue() &&
      !liveTrackingPermissionAlertAlreadyShown) {
    showLiveTrackingPermissionAlertView();
    return StartCheck::kWaitForAnswer;
  }
  return StartCheck::kStart;
}

void VXStartButtonDialogs::resetForNextSession() {
  gpsWarningShown = false;
  liveTrackingPermissionAlertAlreadyShown = false;
}

void VXStartButtonDialogs::startSession() {
  if (auto d = delegate_.lock())
    d->startSession();
}

void VXStartButtonDialogs::returnToStartView() {
  if (auto d = delegate_.lock())
    d->returnToStartView();
}

std::shared_ptr<platform::ui::AlertView> VXStartButtonDialogs::showAlert(
    int tag,
    std::string title,
    std::string message,
    std::optional<std::string> cancel,
    std::vector<std::string> others) {
  auto alert = platform::ui::AlertView::create(std::move(title), std::move(message),
                                               sharedAs<VXStartButtonDialogs>(), std::move(cancel),
                                               std::move(others));
  // Set before the alert is shown, because both alert callbacks pick their branch by the tag.
  alert->setTag(tag);
  currentAlert_ = alert;
  alert->show();
  return alert;
}

void VXStartButtonDialogs::showGPSWarningAlertView() {
  // Set on showing, so the start that follows "Continue" passes the GPS check. "Cancel" clears it
  // on dismissal and the next attempt warns again.
  gpsWarningShown = true;
  showAlert(VXStartButtonAlertTagGPSWarning, activityLocalized("GPS signal is weak"),
            activityLocalized("Tracking may currently be inaccurate. To improve the signal, try "
                              "to be in open areas or turn on your mobile connection."),
            activityLocalized("Cancel"), {activityLocalized("Continue")});
}

void VXStartButtonDialogs::showDeleteSessionAlertView() {
  showAlert(VXStartButtonAlertTagDeleteSession, activityLocalized("Already finished?"),
            activityLocalized("Perhaps you're a little short on time today. Would you like to "
                              "save or delete your activity?"),
            activityLocalized("Delete"), {activityLocalized("Save")});
}

std::string VXStartButtonDialogs::resumeOldSessionAlertViewTitle() const {
  // One second left reads in the singular.
  return activityLocalizedFormat(
      resumeCountdown == 1 ? "Unfinished activity found. Resumes automatically in %d second"
                           : "Unfinished activity found. Resumes automatically in %d seconds",
      resumeCountdown, "Alert found old session title");
}

void VXStartButtonDialogs::showResumeOldSessionAlertView() {
  resumeCountdown = 10;
  // There is no cancel title, so the listed buttons count from 0: resume, stop and save, delete.
  // The dismissal handler relies on this order.
  auto alert = showAlert(VXStartButtonAlertTagResumeOldSession, resumeOldSessionAlertViewTitle(),
                         "", std::nullopt,
                         {activityLocalized("Resume now"), activityLocalized("Stop and save"),
                          activityLocalized("Delete")});
  std::weak_ptr<VXStartButtonDialogs> weak = sharedAs<VXStartButtonDialogs>();
  std::weak_ptr<platform::ui::AlertView> weakAlert = alert;
  countdownTimer =
      platform::RunLoop::main().scheduleTimer(1.0, true, [weak, weakAlert](platform::Timer&) {
        auto self = weak.lock();
        auto a = weakAlert.lock();
        if (self && a)
          self->updateResumeOldSessionAlertView(a);
      });
}

// Runs on each timer tick and draws the count before lowering it. The first tick draws 10 again
// and leaves 9; the tick that draws 0 finds shown at 0 and resumes the session.
void VXStartButtonDialogs::updateResumeOldSessionAlertView(
    const std::shared_ptr<platform::ui::AlertView>& alert) {
  alert->setTitle(resumeOldSessionAlertViewTitle());
  const std::int32_t shown = resumeCountdown;
  --resumeCountdown;
  if (shown <= 0) {
    // The index -1 belongs to no button, so the dismissal handler runs none of its three choices
    // and the resume happens below. The pause is not added, as nobody was asked about it.
    alert->dismissWithClickedButtonIndex(-1, true);
    stopResumeCountdown();
    if (auto module = VXSessionModule::sharedModule())
      module->resumeOldSessionAddPauseAsDuration(false);
  }
}

void VXStartButtonDialogs::stopResumeCountdown() {
  if (countdownTimer)
    countdownTimer->invalidate();
  countdownTimer.reset();
}

void VXStartButtonDialogs::showAddPauseToSessionAlertView() {
  auto module = VXSessionModule::sharedModule();
  const double now = platform::RecordingClock::now();
  // Both values are in seconds and the cast drops the fraction: a gap of 125.9 becomes 125.
  // Without a session module the gap is 0.
  const auto gap = static_cast<std::int32_t>(
      module ? now - module->lastSessionSavedUnixTimeStampInSeconds() : 0);
  std::string format = activityLocalized(
      "The pause was %@. Would you like to add this duration and the distance from your last "
      "tracked position to this activity?",
      "Should the time and distance that was traveled while the app did not run be added to the "
      "session?");
  // A translation without the placeholder is shown as it stands.
  if (auto at = format.find("%@"); at != std::string::npos)
    format.replace(at, 2, VXUnitConverter::largeStringForTimeInSeconds(gap));
  showAlert(VXStartButtonAlertTagAddPause, format, "", std::nullopt,
            {activityLocalized("Add"), activityLocalized("Don't Add")});
}

void VXStartButtonDialogs::showLiveTrackingPermissionAlertView() {
  showAlert(VXStartButtonAlertTagFacebookPermission, activityLocalized("Permissions Required"),
            activityLocalized(
                "Please allow Kestravon to post your LIVE tracking session starts to Facebook."),
            activityLocalized("Don't Allow"), {activityLocalized("Allow")});
}

void VXStartButtonDialogs::showLiveTrackingIntroductionAlert() {
  const bool facebookRead =
      VXSettings::settings()->get(settings::facebookReadPermissionGranted).boolValue();
  showAlert(VXStartButtonAlertTagLiveTrackingIntroduction,
            activityLocalized("Get motivation with LIVE Tracking"),
            activityLocalized(facebookRead ? "Enable LIVE Tracking, post to Facebook and receive "
                                             "cheers from friends & fans."
                                           : "Enable LIVE Tracking and receive cheers from "
                                             "friends & fans."),
            activityLocalized("No"), {activityLocalized("Enable")});
}

// The callback leads back to the checks, so both callers set
// liveTrackingPermissionAlertAlreadyShown first; otherwise a refused request would raise the
// permission dialog again.
void VXStartButtonDialogs::askForFacebookWritePermissionsAndCallStartSession() {
  std::weak_ptr<VXStartButtonDialogs> weak = sharedAs<VXStartButtonDialogs>();
  auto done = [weak] {
    if (auto self = weak.lock())
      self->startSession();
  };
  if (auto poster = VXActivityServices::socialPoster()) {
    poster->requestFacebookWritePermissions(done);
  } else {
    // A refused or impossible request still starts the session.
    VXActivityLogInfo("Facebook permission: not available");
    done();
  }
}

void VXStartButtonDialogs::alertViewClickedButtonAtIndex(platform::ui::AlertView& alert,
                                                         int index) {
  // Only a user's tap on "Delete" deletes the short session; see the dismissal below.
  if (alert.tag() == VXStartButtonAlertTagDeleteSession && index == 0) {
    if (auto module = VXSessionModule::sharedModule())
      module->deleteSession();
    // Tag 0 matches no case of the dismissal switch. With the old tag kept, the dismissal that
    // follows would call stopSession on the session just deleted.
    alert.setTag(0);
    returnToStartView();
  }
}

// Where a dialog has a cancel title, that button is index 0 and the other button index 1; the two
// dialogs without one count their listed buttons from 0.
void VXStartButtonDialogs::alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert,
                                                              int index) {
  auto module = VXSessionModule::sharedModule();
  auto store = VXSettings::settings();
  switch (alert.tag()) {
    case VXStartButtonAlertTagGPSWarning:
      if (index == alert.cancelButtonIndex())
        gpsWarningShown = false;
      else
        startSession();
      break;
    case VXStartButtonAlertTagDeleteSession:
      // Any dismissal but the tap on "Delete" keeps what was recorded.
      if (module)
        module->stopSession();
      returnToStartView();
      break;
    case VXStartButtonAlertTagResumeOldSession:
      // Stopped before the choice is carried out, so the countdown cannot resume a session that is
      // being saved or deleted, or one whose pause is still in question.
      stopResumeCountdown();
      if (index == 0)
        showAddPauseToSessionAlertView();
      else if (index == 1 && module)
        module->stopSession();
      else if (index == 2 && module)
        module->deleteSession();
      break;
    case VXStartButtonAlertTagAddPause:
      // The module is told to resume for either answer; the index decides whether the pause counts
      // as duration.
      if (module)
        module->resumeOldSessionAddPauseAsDuration(index == 0);
      break;
    case VXStartButtonAlertTagFacebookPermission:
      liveTrackingPermissionAlertAlreadyShown = true;
      if (index == 1)
        askForFacebookWritePermissionsAndCallStartSession();
      else
        startSession();
      break;
    case VXStartButtonAlertTagLiveTrackingIntroduction:
      if (index == 1) {
        store->set(settings::liveTrackingEnabled, true);
        // "Enable" also settles the Facebook question: the request follows directly below, or
        // there is no read permission to build on, and the next pass must not ask again.
        liveTrackingPermissionAlertAlreadyShown = true;
        if (store->get(settings::facebookReadPermissionGranted).boolValue()) {
          store->set(settings::liveTrackingShareToSocialNetworks, true);
          askForFacebookWritePermissionsAndCallStartSession();
        } else {
          startSession();
        }
      } else {
        store->set(settings::liveTrackingEnabled, false);
        startSession();
      }
      break;
    default:
      break;
  }
}
