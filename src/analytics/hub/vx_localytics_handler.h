#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/analytics/hub/vx_localytics_custom_dimensions_handler.h"
#include "src/analytics/hub/vx_localytics_events_handler_protocol.h"
#include "src/analytics/hub/vx_localytics_external_link_event_handler.h"
#include "src/routes/vx_route_notifications.h"

class VXLocalyticsSessionAwareEventsHandler;
class VXLocalyticsAppSessionSummaryEventHandler;
#include "src/framework/settings/vx_settings_key.h"

// Boolean user default: the default custom dimensions were written once.
inline constexpr const char* kLocalyticsDefaultCustomDimensionsAlreadySetKey =
    "kLocalyticsDefaultCustomDimensionsAlreadySetKey";

namespace settings {
// Bundle identifiers (strings) of the today widget of both editions: a URL
// launch whose source is one of them is reported as "Widget".
VX_SETTING(platform::Value, todayWidgetBundleIdentifiers);
}  // namespace settings

// The hub of session analytics: starts the session, reports the launch, keeps
// one events handler per open screen of the tracked screen classes and sends it
// when the screen is left for good, reports sign-ins, registrations and shares,
// and closes and resumes the session with the app. Main thread only.
class VXLocalyticsHandler : public platform::Object {
 public:
  using Handler = std::shared_ptr<VXLocalyticsEventsHandlerProtocol>;
  using HandlerFactory = std::function<Handler()>;

  // Made on the first call; setSharedHandler(nullptr) lets the next call make a
  // new one (tests).
  static std::shared_ptr<VXLocalyticsHandler> sharedHandler();
  static void setSharedHandler(std::shared_ptr<VXLocalyticsHandler> hub);
  // A hub that observes from now on (sharedHandler makes one; tests make their own).
  static std::shared_ptr<VXLocalyticsHandler> create();

  // Events handler classes register how to make them; a table row whose
  // handler class has no factory gets no handler.
  static void registerEventsHandlerClass(const std::string& handlerClassName,
                                         HandlerFactory factory);
  // Registers the app's thirteen summary handler classes (replacing others).
  static void registerDefaultEventsHandlerClasses();
  // The events handler class of a screen class (exact name), or nullopt.
  static std::optional<std::string> eventsHandlerClassForScreenClass(const std::string& className);

  // Whether a sport session is active; without it the shared sources answer
  // (and without those no session counts as active).
  void setSessionIsActive(std::function<bool()> query) { sessionIsActive_ = std::move(query); }
  // The magic-link parameter "lauchURLSource" of the launch, supplied by start-up.
  void setLaunchURLSource(std::function<std::optional<std::string>()> query) {
    launchURLSource_ = std::move(query);
  }
  // What writes the custom dimensions: with defaults (true) or current values.
  // The hub's own custom-dimensions handler unless replaced.
  void setCustomDimensionsUpdater(std::function<void(bool useDefaults)> updater) {
    customDimensionsUpdater_ = std::move(updater);
  }

  void startTracking(const std::string& appKey);
  void updateCustomDimensions();
  void trackAppLaunchWithOptions(const platform::Value& launchOptions);
  void trackShareEventWithSocialMediaAction(const std::string& action, bool success);
  void loginRegisterWithLoginType(const std::string& type,
                                  bool successful,
                                  const std::string& failureReason);

  void addClassName(const std::string& className, const Handler& handler);
  void sendAndClearEventsHandler(const Handler& handler);
  void sendAndClearEventsHandlerForClass(const std::string& className);
  void removeEventsHandlerForViewControllerClass(const std::string& className);
  void sendAndClearAllCurrentEventsHandlers();
  Handler currentEventsHandler(const std::string& className) const;
  size_t currentEventsHandlerCount() const { return currentEventsHandlers_.size(); }

  const std::shared_ptr<VXLocalyticsCustomDimensionsHandler>& customDimensionsHandler() const {
    return customDimensionsHandler_;
  }
  const std::shared_ptr<VXLocalyticsSessionAwareEventsHandler>& sessionHandler() const {
    return sessionHandler_;
  }
  const std::shared_ptr<VXLocalyticsAppSessionSummaryEventHandler>& appSessionSummaryEventHandler()
      const {
    return appSessionSummaryEventHandler_;
  }

  static std::string loginFailureReason(std::int64_t code);
  static std::string registrationFailureReason(std::int64_t code);

 private:
  void observe();
  void screenAppeared(const platform::Notification& note);
  void screenFinished(const platform::Notification& note);
  void didEnterBackground();
  void willTerminate();
  void loginResult(const platform::Notification& note, bool registration, bool success);
  void extraScreen(const platform::Notification& note);

  std::map<std::string, Handler> currentEventsHandlers_;
  std::shared_ptr<VXLocalyticsCustomDimensionsHandler> customDimensionsHandler_;
  std::shared_ptr<VXLocalyticsSessionAwareEventsHandler> sessionHandler_;
  std::shared_ptr<VXLocalyticsAppSessionSummaryEventHandler> appSessionSummaryEventHandler_;
  std::shared_ptr<VXLocalyticsExternalLinkEventHandler> externalLinkEventHandler_;
  std::function<bool()> sessionIsActive_;
  std::function<std::optional<std::string>()> launchURLSource_;
  std::function<void(bool)> customDimensionsUpdater_;
  std::vector<platform::ObserverToken> tokens_;
};
