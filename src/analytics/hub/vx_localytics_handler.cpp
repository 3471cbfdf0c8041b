/*
 * Turns app and screen notifications into calls on VXLocalyticsTracker. When a screen appears, its
 * class name leads through a fixed table to a handler class, whose registered factory makes the
 * handler kept in currentEventsHandlers_; when the screen finishes, that handler sends its event.
 * Sign-in results, shares, launches and a few extra screens go to the tracker without a stored
 * handler. Factories have to be registered before a screen appears, because a failed lookup is
 * simply skipped. Termination sends the handlers still stored, then closes the session.
 */
#include "src/analytics/hub/vx_localytics_handler.h"

#include "platform/foundation/application.h"
#include "platform/foundation/user_defaults.h"
#include "src/analytics/buckets/vx_localytics_helper.h"
#include "src/analytics/localytics/vx_localytics_tracker.h"
#include "src/analytics/summaries/vx_localytics_app_session_summary_event_handler.h"
#include "src/analytics/summaries/vx_localytics_session_aware_events_handler.h"
#include "src/analytics/vx_analytics_sources.h"
#include "src/framework/reachability/vx_reachability.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/login/vx_login_screens_notifications.h"
#include "src/sharing/vx_sharing_notifications.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "src/user/login/vx_login_controller.h"

namespace {

// Both columns are plain names: the first is compared with the name in a screen notification, the
// second is a key into factories().
struct TableRow {
  const char* screenClass;
  const char* handlerClass;
};

// Matched by exact class name: a subclass of a tracked screen gets no handler.
constexpr TableRow kScreenClassTable[] = {
    {"VXHistoryViewController", "VXLocalyticsHistoryEventsHandler"},
    {"VXSessionDetailMainViewController", "VXLocalyticsSessionDetailEventsHandler"},
    {"VXShareViewController", "VXLocalyticsShareEventsHandler"},
    {"VXSettingsMainViewController", "VXLocalyticsSettingsEventsHandler"},
    {"VXTrainingPlansViewController", "VXLocalyticsTrainingPlanMainEventsHandler"},
    {"VXUserPlanDetailViewController", "VXLocalyticsTrainingPlanDetailEventsHandler"},
    {"VXNewsfeedMainViewController", "VXLocalyticsNewsfeedEventsHandler"},
    {"VXIntervalOverviewViewController", "VXLocalyticsIntervalMainEventsHandler"},
    {"VXStoryRunListViewController", "VXLocalyticsStoryRunMainEventsHandler"},
    {"VXStoryRunViewController", "VXLocalyticsStoryRunDetailEventsHandler"},
    {"VXManualActivityViewController", "VXLocalyticsManualActivityEventsHandler"},
    {"VXRoutesMainViewController", "VXLocalyticsRoutesMainEventsHandler"},
    {"VXRoutesDetailViewController", "VXLocalyticsRoutesDetailEventsHandler"},
    {"VXRoutesSearchViewController", "VXLocalyticsRoutesSearchEventsHandler"},
};

// A function-local static is built on first use, so even another file's static initializer can
// register a factory without depending on initialization order.
std::map<std::string, VXLocalyticsHandler::HandlerFactory>& factories() {
  static std::map<std::string, VXLocalyticsHandler::HandlerFactory> map;
  return map;
}

// A missing reachability object counts as no network, and a status other than mobile or Wi-Fi also
// ends as "Disconnected".
std::string reachabilityLabel() {
  auto reachability = VXReachability::reachabilityForInternetConnection();
  switch (reachability ? reachability->currentReachabilityStatus() : VXNetworkStatusNone) {
    case VXNetworkStatusMobile:
      return "Cellular";
    case VXNetworkStatusWiFi:
      return "Wifi";
    default:
      return "Disconnected";
  }
}

}  // namespace

namespace {
std::shared_ptr<VXLocalyticsHandler>& sharedHub() {
  static std::shared_ptr<VXLocalyticsHandler> hub;
  return hub;
}
}  // namespace

std::shared_ptr<VXLocalyticsHandler> VXLocalyticsHandler::sharedHandler() {
  if (!sharedHub())
    sharedHub() = create();
  return sharedHub();
}

void VXLocalyticsHandler::setSharedHandler(std::shared_ptr<VXLocalyticsHandler> hub) {
  sharedHub() = std::move(hub);
}

std::shared_ptr<VXLocalyticsHandler> VXLocalyticsHandler::create() {
  auto hub = std::make_shared<VXLocalyticsHandler>();
  hub->sessionHandler_ = VXLocalyticsSessionAwareEventsHandler::create();
  hub->customDimensionsHandler_ = std::make_shared<VXLocalyticsCustomDimensionsHandler>();
  // Held weakly, so a copy of the updater doesn't keep the handler alive and does nothing once it
  // is gone.
  std::weak_ptr<VXLocalyticsCustomDimensionsHandler> dimensions = hub->customDimensionsHandler_;
  hub->customDimensionsUpdater_ = [dimensions](bool useDefaults) {
    if (auto handler = dimensions.lock())
      handler->updateCustomDimensionsUsingDefaultValues(useDefaults);
  };
  hub->appSessionSummaryEventHandler_ = VXLocalyticsAppSessionSummaryEventHandler::create();
  hub->externalLinkEventHandler_ = VXLocalyticsExternalLinkEventHandler::create();
  // Needs shared_from_this(), which works only once a shared_ptr owns the hub, so this can't move
  // into a constructor.
  hub->observe();
  return hub;
}

// A second registration under the same name replaces the first. The factory must be callable,
// since screenAppeared invokes it unchecked; if it returns null, no handler is stored.
void VXLocalyticsHandler::registerEventsHandlerClass(const std::string& handlerClassName,
                                                     HandlerFactory factory) {
  factories()[handlerClassName] = std::move(factory);
}

std::optional<std::string> VXLocalyticsHandler::eventsHandlerClassForScreenClass(
    const std::string& className) {
  for (const auto& row : kScreenClassTable)
    if (className == row.screenClass)
      return row.handlerClass;
  return std::nullopt;
}

void VXLocalyticsHandler::observe() {
  // A strong pointer in the callbacks would keep the hub alive for as long as they are registered,
  // while the hub itself holds their tokens.
  std::weak_ptr<VXLocalyticsHandler> weak =
      std::static_pointer_cast<VXLocalyticsHandler>(shared_from_this());
  auto& center = platform::NotificationCenter::defaultCenter();
  auto on = [&](const char* name,
                void (*call)(VXLocalyticsHandler&, const platform::Notification&)) {
    tokens_.push_back(
        center.addObserver(name, nullptr, [weak, call](const platform::Notification& n) {
          if (auto self = weak.lock())
            call(*self, n);
        }));
  };
  on(kNotifyVXViewControllerDidAppear, [](auto& h, const auto& n) { h.screenAppeared(n); });
  on(kNotifyVXViewControllerFinished, [](auto& h, const auto& n) { h.screenFinished(n); });
  on(platform::kUIApplicationDidEnterBackgroundNotification,
     [](auto& h, const auto&) { h.didEnterBackground(); });
  // Resumes on each return to the foreground, even if didEnterBackground left the session open for
  // an active sport session.
  on(platform::kUIApplicationWillEnterForegroundNotification,
     [](auto&, const auto&) { VXLocalyticsTracker::resumeLocalyticsTracking(); });
  on(platform::kUIApplicationWillTerminateNotification,
     [](auto& h, const auto&) { h.willTerminate(); });
  on(kNotifyVXLoginControllerUserDidLogin,
     [](auto& h, const auto& n) { h.loginResult(n, false, true); });
  on(kNotifyLoginControllerUserLoginDidFail,
     [](auto& h, const auto& n) { h.loginResult(n, false, false); });
  on(kNotifyVXLoginControllerUserDidRegister,
     [](auto& h, const auto& n) { h.loginResult(n, true, true); });
  on(kNotifyLoginControllerUserRegistrationDidFail,
     [](auto& h, const auto& n) { h.loginResult(n, true, false); });
  for (const char* name :
       {kNotifyRoutesDetailViewControllerEnlargeMap, kNotifyRouteCreateButtonTapped,
        kNotifyRouteMainViewControllerDidSelectRouteCategory,
        kNotifyVXExternalSocialMediaChannelShareViaMail, kNotifyMainLoginViewControllerDidAppear})
    on(name, [](auto& h, const auto& n) { h.extraScreen(n); });
}

// The default dimensions are written once, before the tracker opens the session. The flag is
// stored only after the updater ran; without an updater it stays unset, so a later start can still
// write them.
void VXLocalyticsHandler::startTracking(const std::string& appKey) {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  if (customDimensionsUpdater_ &&
      !defaults->boolForKey(kLocalyticsDefaultCustomDimensionsAlreadySetKey)) {
    customDimensionsUpdater_(true);
    defaults->setObject(platform::Value(true), kLocalyticsDefaultCustomDimensionsAlreadySetKey);
    defaults->synchronize();
  }
  VXLocalyticsTracker::startLocalyticsTrackingWithAppKey(appKey, false);
}

void VXLocalyticsHandler::updateCustomDimensions() {
  if (customDimensionsUpdater_)
    customDimensionsUpdater_(false);
}

// Reports how the app was opened. The URL text becomes "Widget" only if the options hold a URL and
// the launch source equals a configured identifier: source "a.b" with identifiers ["a.b", "a.c"]
// gives Mechanism "Widget", source "a.d" gives "Protocol Handler". Without a URL the text goes
// unused.
void VXLocalyticsHandler::trackAppLaunchWithOptions(const platform::Value& launchOptions) {
  std::string urlText = "Protocol Handler";
  if (launchOptions.isDictionary() &&
      launchOptions.contains(platform::kUIApplicationLaunchOptionsURLKey) && launchURLSource_) {
    const auto source = launchURLSource_();
    const auto widgets = VXSettings::settings()->get(settings::todayWidgetBundleIdentifiers);
    if (source && widgets.isArray())
      for (const auto& id : widgets.asArray())
        if (id.isString() && id.stringValue() == *source)
          urlText = "Widget";
  }
  VXLocalyticsTracker::trackEventWithName(
      "App Launch", platform::Value::dictionary(
                        {{"Mechanism", VXLaunchMechanismForOptions(launchOptions, urlText)}}));
  // For a launch from a push, the session is resumed before the payload is handed over, and
  // without an upload of its own.
  if (launchOptions.isDictionary() &&
      launchOptions.contains(platform::kUIApplicationLaunchOptionsRemoteNotificationKey)) {
    VXLocalyticsTracker::resumeLocalyticsTrackingWithoutUpload();
    VXLocalyticsTracker::handleRemoteNotification(
        launchOptions[platform::kUIApplicationLaunchOptionsRemoteNotificationKey]);
  }
}

void VXLocalyticsHandler::trackShareEventWithSocialMediaAction(const std::string& action,
                                                               bool success) {
  if (success)
    VXLocalyticsTracker::trackEventWithName("Share",
                                            platform::Value::dictionary({{"Type", action}}));
}

// Serves sign-ins and registrations under one event name; only the type text tells them apart. On
// success the failure reason is ignored and the attribute reads "Sign-In Successful", for
// registrations too.
void VXLocalyticsHandler::loginRegisterWithLoginType(const std::string& type,
                                                     bool successful,
                                                     const std::string& failureReason) {
  platform::Value attributes = platform::Value::dictionary({
      {"Was Successful", VXLocalyticsHelper::yesNoString(successful)},
      {"Reason for Login Failed", successful ? std::string("Sign-In Successful") : failureReason},
      {"Internet Connection", reachabilityLabel()},
  });
  if (!type.empty())
    attributes.set("Type of Sign-in", type);
  VXLocalyticsTracker::trackEventWithName("Sign In Summary", attributes);
}

// Codes 0, 2 and 4 are listed but share the general "Unknown Failure"; an unlisted code such as 5
// gives "UnknownLoginFailure", so the two cases stay apart in the reports.
std::string VXLocalyticsHandler::loginFailureReason(std::int64_t code) {
  switch (code) {
    case 1:
      return "Incorrect Email Or Password";
    case 3:
      return "Invalid Access Token";
    case 6:
      return "Type Not Supported";
    case 0:
    case 2:
    case 4:
      return "Unknown Failure";
    default:
      return "UnknownLoginFailure";
  }
}

// Registration codes differ from login codes, so the two functions aren't interchangeable: 6 is
// "Type Not Supported" for a login but "UnknownRegisterFailure" here, where 11 has that text.
std::string VXLocalyticsHandler::registrationFailureReason(std::int64_t code) {
  switch (code) {
    case 7:
    case 10:
      return "Unknown Failure";
    case 8:
      return "Register Email Already Exists";
    case 9:
    case 1001:
      return "Register Password Policy Failed";
    case 11:
      return "Type Not Supported";
    case 1000:
      return "Permission Request Cancelled";
    default:
      return "UnknownRegisterFailure";
  }
}

void VXLocalyticsHandler::loginResult(const platform::Notification& note,
                                      bool registration,
                                      bool success) {
  const auto& key = note.userInfo["userObject"];
  if (!key.isString())
    return;
  // A login key without a label leaves "Type of Sign-in" out.
  std::string type;
  // With a label of "Email", a login reports "Email" and a registration "Register via Email".
  if (auto label = VXLocalyticsHelper::loginTypeNameForLoginKey(key.stringValue()))
    type = registration ? "Register via " + *label : *label;
  if (success) {
    loginRegisterWithLoginType(type, true, "");
    return;
  }
  // Read only for failures; one that carries no error box is dropped, as there is no code to turn
  // into a reason.
  const auto box = note.userInfo["error"].asObjectOf<VXLoginErrorBox>();
  if (!box)
    return;
  const auto code = box->error.code;
  loginRegisterWithLoginType(
      type, false, registration ? registrationFailureReason(code) : loginFailureReason(code));
}

void VXLocalyticsHandler::extraScreen(const platform::Notification& note) {
  // Handled apart from the name table below, since the screen depends on the payload: "flagged"
  // becomes "Routes - Flagged", and an unlisted category tracks nothing.
  if (note.name == kNotifyRouteMainViewControllerDidSelectRouteCategory) {
    const auto& category = note.userInfo["userObject"];
    if (!category.isString())
      return;
    static const std::map<std::string, std::string> kCategories = {
        {"flagged", "Routes - Flagged"},
        {"completed", "Routes - Completed"},
        {"created", "Routes - Created"},
    };
    if (auto it = kCategories.find(category.stringValue()); it != kCategories.end())
      VXLocalyticsTracker::trackScreen(it->second);
    return;
  }
  static const std::map<std::string, std::string> kScreens = {
      {kNotifyRoutesDetailViewControllerEnlargeMap, "Routes - Route Details - Map"},
      {kNotifyRouteCreateButtonTapped, "Routes - Create a Route"},
      {kNotifyVXExternalSocialMediaChannelShareViaMail, "Share - Email"},
      {kNotifyMainLoginViewControllerDidAppear, "Onboarding - Login Chooser"},
  };
  if (auto it = kScreens.find(note.name); it != kScreens.end())
    VXLocalyticsTracker::trackScreen(it->second);
}

void VXLocalyticsHandler::screenAppeared(const platform::Notification& note) {
  const auto& name = note.userInfo["userObject"];
  if (!name.isString() || name.stringValue().empty())
    return;
  const std::string className = name.stringValue();
  // A screen that appears again before it has finished keeps its handler and what that has
  // gathered. Two open screens of one class share a single handler.
  if (currentEventsHandlers_.count(className))
    return;
  const auto handlerClass = eventsHandlerClassForScreenClass(className);
  if (!handlerClass)
    return;
  const auto factory = factories().find(*handlerClass);
  if (factory == factories().end())
    return;
  if (auto handler = factory->second())
    addClassName(className, handler);
}

void VXLocalyticsHandler::screenFinished(const platform::Notification& note) {
  const auto& name = note.userInfo["userObject"];
  if (name.isString())
    sendAndClearEventsHandlerForClass(name.stringValue());
}

// An active sport session keeps the analytics session open in the background. The injected query
// takes precedence over the shared sources. Handlers of open screens are not sent here.
void VXLocalyticsHandler::didEnterBackground() {
  const bool active = sessionIsActive_
                          ? sessionIsActive_()
                          : analytics_sources::ask(VXAnalyticsSources::shared().sessionIsActive);
  if (!active)
    VXLocalyticsTracker::stopLocalyticsTracking();
}

void VXLocalyticsHandler::willTerminate() {
  // Has to come first: stopLocalyticsTracking closes the session and uploads, so events tagged
  // after it would miss both.
  sendAndClearAllCurrentEventsHandlers();
  VXLocalyticsTracker::stopLocalyticsTracking();
}

// The map key and the handler's associated class name must agree, because the send methods find
// the entry by that name. The handler must not be null. One already stored for the class is
// replaced without being sent.
void VXLocalyticsHandler::addClassName(const std::string& className, const Handler& handler) {
  handler->setLocalyticsHandler(std::static_pointer_cast<VXLocalyticsHandler>(shared_from_this()));
  handler->setAssociatedClassName(className);
  currentEventsHandlers_[className] = handler;
}

void VXLocalyticsHandler::sendAndClearEventsHandler(const Handler& handler) {
  if (!handler)
    return;
  const Handler keep = handler;  // the send may drop the dictionary's reference
  keep->sendLocalyticsEvent();
  // Looked up after the send, which may have changed the map. The identity check spares a new
  // handler stored meanwhile under the same name.
  auto it = currentEventsHandlers_.find(keep->associatedClassName());
  if (it != currentEventsHandlers_.end() && it->second == keep)
    currentEventsHandlers_.erase(it);
}

void VXLocalyticsHandler::sendAndClearEventsHandlerForClass(const std::string& className) {
  auto it = currentEventsHandlers_.find(className);
  if (it == currentEventsHandlers_.end())
    return;
  const Handler handler = it->second;  // alive across its own removal
  handler->sendLocalyticsEvent();
  // A handler that answers false stays stored and can be sent again. Otherwise the entry is looked
  // up afresh, because the send may have erased it and left the first iterator invalid.
  if (handler->shouldDestory()) {
    auto again = currentEventsHandlers_.find(className);
    if (again != currentEventsHandlers_.end() && again->second == handler)
      currentEventsHandlers_.erase(again);
  }
}

// Drops the handler without sending its event; a name with no entry is ignored.
void VXLocalyticsHandler::removeEventsHandlerForViewControllerClass(const std::string& className) {
  currentEventsHandlers_.erase(className);
}

void VXLocalyticsHandler::sendAndClearAllCurrentEventsHandlers() {
  // Handlers may remove themselves (or others) while sending.
  std::vector<Handler> snapshot;
  for (const auto& [name, handler] : currentEventsHandlers_)
    snapshot.push_back(handler);
  for (const auto& handler : snapshot) {
    // If A removes or replaces B while sending, B is no longer the entry under its name and is
    // skipped. The snapshot still keeps B alive until the loop ends.
    auto it = currentEventsHandlers_.find(handler->associatedClassName());
    if (it != currentEventsHandlers_.end() && it->second == handler)
      handler->sendLocalyticsEvent();
  }
  // Empties the map whatever shouldDestory() would answer, including handlers added during the
  // sending, which go unsent.
  currentEventsHandlers_.clear();
}

VXLocalyticsHandler::Handler VXLocalyticsHandler::currentEventsHandler(
    const std::string& className) const {
  auto it = currentEventsHandlers_.find(className);
  return it == currentEventsHandlers_.end() ? nullptr : it->second;
}
