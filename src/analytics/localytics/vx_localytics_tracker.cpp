/*
 * Passes analytics calls on to the shared session client and adds the order and uploads they need.
 * Starting, resuming and stopping upload at once, except for the resume variant without upload;
 * screens and events upload only when the caller asks for it. The launch mechanism is worked out
 * from the launch options by a fixed order of keys. The one state kept here is the debugging flag,
 * which echoes screens, events and requested uploads to the log.
 */
#include "src/analytics/localytics/vx_localytics_tracker.h"

#include <atomic>
#include <utility>

#include "platform/analytics/analytics_clients.h"
#include "platform/foundation/application.h"
#include "platform/foundation/log.h"
#include "platform/notifications/remote_notifications.h"

namespace {

using platform::analytics::Services;

// Atomic, so it can be switched on one thread while another is tracking.
std::atomic<bool> gOnScreenDebugging{false};

// Debug banners stand in as log lines here: there is no key window to hold them.
void showDebug(const std::string& text) {
  platform::logInfo("analytics debug: " + text);
}

// Serves the instantUpload requests. Start, resume and stop call the client's upload directly and
// so log no debug line.
void upload() {
  Services::sessionClient()->upload();
  if (gOnScreenDebugging)
    showDebug("Localytics upload fired");
}

}  // namespace

// The key and the client's options are set before the session opens, and the upload follows once
// it is open.
void VXLocalyticsTracker::startLocalyticsTrackingWithAppKey(const std::string& appKey,
                                                            bool loggingEnabled) {
  auto client = Services::sessionClient();
  client->integrate(appKey);
  client->setHttpsEnabled(true);
  client->setLoggingEnabled(loggingEnabled);
  client->openSession();
  client->upload();
}

void VXLocalyticsTracker::resumeLocalyticsTracking() {
  auto client = Services::sessionClient();
  client->resumeSession();
  client->upload();
}

void VXLocalyticsTracker::resumeLocalyticsTrackingWithoutUpload() {
  Services::sessionClient()->resumeSession();
}

// Closing comes before the upload, so the upload runs with the session already ended.
void VXLocalyticsTracker::stopLocalyticsTracking() {
  auto client = Services::sessionClient();
  client->closeSession();
  client->upload();
}

void VXLocalyticsTracker::trackAmpTrigger(const std::string& triggerName) {
  Services::sessionClient()->triggerInAppMessage(triggerName);
}

// The screen name also serves as the trigger name for in-app messages. A value that isn't a string
// is neither triggered nor tagged, yet a requested upload still takes place.
void VXLocalyticsTracker::trackScreen(const platform::Value& screenName, bool instantUpload) {
  if (screenName.isString()) {
    const std::string name = screenName.stringValue();
    trackAmpTrigger(name);
    Services::sessionClient()->tagScreen(name);
    if (gOnScreenDebugging)
      showDebug("Screenevent: " + name);
  }
  if (instantUpload)
    upload();
}

void VXLocalyticsTracker::trackScreen(const std::string& screenName, bool instantUpload) {
  trackScreen(platform::Value(screenName), instantUpload);
}

void VXLocalyticsTracker::trackEventWithName(const std::string& name,
                                             const platform::Value& attributes,
                                             bool instantUpload) {
  Services::sessionClient()->tagEvent(name, attributes);
  // Builds the text only while debugging is on. An "App Launch" with Mechanism "Direct" is logged
  // as "Event: App Launch; Attributes: (Mechanism:Direct)".
  if (gOnScreenDebugging) {
    std::string list;
    if (attributes.isDictionary())
      for (const auto& [key, value] : attributes.asDictionary())
        list += (list.empty() ? "" : ", ") + key + ":" + value.stringValue();
    showDebug("Event: " + name + "; Attributes: (" + list + ")");
  }
  if (instantUpload)
    upload();
}

// Missing or empty options mean a direct launch. Otherwise the first table row whose key is
// present decides: options with both a URL and a source application give urlText, not "Another
// App", because the URL row stands first.
std::string VXLaunchMechanismForOptions(const platform::Value& launchOptions,
                                        const std::string& urlText) {
  if (!launchOptions.isDictionary() || launchOptions.asDictionary().empty())
    return "Direct";
  // Decided by row order: the options dictionary is sorted, so its first key
  // would say nothing about how the app was launched.
  static const std::pair<const char*, const char*> kRows[] = {
      {platform::kUIApplicationLaunchOptionsURLKey, nullptr},
      {platform::kUIApplicationLaunchOptionsSourceApplicationKey, "Another App"},
      {platform::kUIApplicationLaunchOptionsLocalNotificationKey, "Local Notification"},
      {platform::kUIApplicationLaunchOptionsRemoteNotificationKey, "Push Notification"},
      {platform::kUIApplicationLaunchOptionsAnnotationKey, "Annotation Key"},
      {platform::kUIApplicationLaunchOptionsLocationKey, "Location Event"},
      {"UIApplicationLaunchOptionsNewsstandDownloadsKey", "Newsstand"},
  };
  // A null text marks the row whose wording the caller supplies.
  for (const auto& [key, text] : kRows)
    if (launchOptions.contains(key))
      return text ? std::string(text) : urlText;
  // Reached only with unlisted keys; the first in sorted order is reported as it is. The check for
  // empty options above makes begin() valid here.
  return launchOptions.asDictionary().begin()->first;
}

// Unlike the hub's method of the same name, this one has no launch source to compare, so a URL
// launch is reported as "Protocol Handler". It also registers for remote notifications, provided
// there is a shared instance.
void VXLocalyticsTracker::trackAppLaunchWithOptions(const platform::Value& launchOptions) {
  const std::string mechanism = VXLaunchMechanismForOptions(launchOptions, "Protocol Handler");
  auto client = Services::sessionClient();
  client->tagEvent("App Launch", platform::Value::dictionary({{"Mechanism", mechanism}}));
  if (auto push = platform::RemoteNotifications::sharedInstance())
    push->registerForRemoteNotificationTypes(4);  // alerts only
  if (launchOptions.isDictionary() &&
      launchOptions.contains(platform::kUIApplicationLaunchOptionsRemoteNotificationKey)) {
    // The session is resumed first, so that the payload is handled within it.
    client->resumeSession();
    client->handleRemoteNotification(
        launchOptions[platform::kUIApplicationLaunchOptionsRemoteNotificationKey]);
  }
}

void VXLocalyticsTracker::setCustomDimension(std::int32_t index, const std::string& value) {
  Services::sessionClient()->setCustomDimension(index, value);
}

void VXLocalyticsTracker::setPushToken(const platform::Data& deviceToken) {
  Services::sessionClient()->setPushToken(deviceToken);
}

void VXLocalyticsTracker::handleRemoteNotification(const platform::Value& payload) {
  Services::sessionClient()->handleRemoteNotification(payload);
}

void VXLocalyticsTracker::onScreenDebuggingEnabled(bool enabled) {
  gOnScreenDebugging = enabled;
}

bool VXLocalyticsTracker::onScreenDebugging() {
  return gOnScreenDebugging;
}
