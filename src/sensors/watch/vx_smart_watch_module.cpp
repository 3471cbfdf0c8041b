/*
 * Shows the running session on a Pebble watch through its sports app and turns the watch's run and
 * pause reports into notifications. Switching the setting on makes this object the watch central's
 * delegate and picks a target watch, which is asked for app message support, given a title and
 * icon, and then told to launch the sports app. Session duration notifications drive the time,
 * pace and distance updates. Switching it off runs a chain of kill, close and finish, where kill
 * and close wait for an answer or a timeout. Starts and stops requested during that chain are
 * ignored, and its end checks the setting again.
 */
#include "src/sensors/watch/vx_smart_watch_module.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/application.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/sensors/watch/vx_smart_watch_settings.h"
#include "src/sensors/watch/vx_smart_watch_wahoo_handler.h"
#include "src/session/vx_session_constants.h"

namespace {

constexpr const char* kStopStepPerform = "stopStep";

// Without a shared application the state counts as Active, so a launch is not held back then.
bool applicationIs(platform::ApplicationState state) {
  auto app = platform::Application::sharedApplication();
  const auto current = app ? app->applicationState() : platform::ApplicationState::Active;
  return current == state;
}

}  // namespace

const platform::UUID& VXSmartWatchModule::sportsAppUUID() {
  static const platform::UUID uuid =
      *platform::UUID::fromString("4DAB81A6-D2FC-458A-992C-7A1F3B96A970");
  return uuid;
}

VXSmartWatchModule::VXSmartWatchModule() {
  if (auto defaults = VXSettings::defaults()) {
    defaults->set(settings::isMetric, true);
    defaults->set(settings::pebbleSupportEnabled, false);
    defaults->set(settings::casioBacklightEnabled, false);
    defaults->set(settings::casioAppName, std::optional<std::string>("VX"));
  }
  wahooHandler_ = VXSmartWatchWahooHandler::create();
}

// Delayed stop steps are keyed to this raw pointer, so they are cancelled before the members go.
// Watch callbacks that arrive later hold only weak pointers and find nothing to lock.
VXSmartWatchModule::~VXSmartWatchModule() {
  platform::RunLoop::main().cancelPerforms(this);
  targetWatch_.reset();
  pebbleWatchConnected_ = false;
  wahooHandler_.reset();
  if (auto store = VXSettings::settings())
    store->removeObserverWithTarget(this);
  pebbleTokens_.clear();
}

std::shared_ptr<platform::WatchCentral> VXSmartWatchModule::central() const {
  return central_ ? central_ : platform::WatchCentral::defaultCentral();
}

bool VXSmartWatchModule::checkForCorrectConfiguration() {
  return sessionModule() && speedModule.lock();
}

// shared_from_this() needs an owning shared_ptr, so none of this can be done in the constructor.
// The Wahoo handler is started whatever the Pebble setting says.
void VXSmartWatchModule::frameworkDidFinishStartup() {
  auto self = std::static_pointer_cast<VXSmartWatchModule>(shared_from_this());
  auto store = VXSettings::settings();
  store->addObserverForSetting(settings::pebbleSupportEnabled, self,
                               &VXSmartWatchModule::notifySettingsChanged);
  pebbleSupportEnabled_ = store->get(settings::pebbleSupportEnabled);
  if (pebbleSupportEnabled_)
    startListening();
  if (wahooHandler_)
    wahooHandler_->startListening();
}

void VXSmartWatchModule::startListening() {
  // A stop still in progress would tear down whatever is set up here; finishStop() starts again if
  // the setting is on by then.
  if (closePebbleSessionInProgress_)
    return;
  auto c = central();
  if (!c)
    return;
  auto self = std::static_pointer_cast<VXSmartWatchModule>(shared_from_this());
  c->setDelegate(std::weak_ptr<platform::WatchCentralDelegate>(self));
  // With no last watch, the null clears the target and watchCentralWatchDidConnect() sets one
  // later.
  setTargetWatch(c->lastConnectedWatch());
  registerPebbleNotifications();
}

void VXSmartWatchModule::stopListening() {
  if (closePebbleSessionInProgress_)
    return;
  closePebbleSessionInProgress_ = true;
  // The update handler is removed while targetWatch_ still points to a watch; a disconnect during
  // the later steps may clear it.
  if (opaqueUpdateHandler_) {
    if (targetWatch_)
      targetWatch_->appMessagesRemoveUpdateHandler(opaqueUpdateHandler_);
    opaqueUpdateHandler_.reset();
  }
  // Each stop gets its own number, so a late answer to stop 1 fails the comparison once stop 2 has
  // begun.
  const std::uint64_t stop = ++stopGeneration_;
  if (!targetWatch_) {
    finishStop(stop);
    return;
  }
  stopStepKill(stop);
}

// Needs a target watch. The answer and the timeout share one callback: the first to arrive moves
// stopStep_ from 1 to 2, and the other then does nothing. An error counts as an answer too, so a
// failed kill does not hold up the stop.
void VXSmartWatchModule::stopStepKill(std::uint64_t stop) {
  stopStep_ = 1;
  std::weak_ptr<VXSmartWatchModule> weak =
      std::static_pointer_cast<VXSmartWatchModule>(shared_from_this());
  auto next = [weak, stop] {
    auto self = weak.lock();
    if (self && self->stopGeneration_ == stop && self->stopStep_ == 1)
      self->stopStepClose(stop);
  };
  // Armed before the request, so that an answer given at once from inside sportsAppKill() can
  // already cancel it.
  platform::RunLoop::main().performAfterDelay(this, kStopStepPerform, kStopStepTimeout, next);
  targetWatch_->sportsAppKill(
      [next](const std::shared_ptr<platform::Watch>&, const std::optional<platform::Error>&) {
        next();
      });
}

void VXSmartWatchModule::stopStepClose(std::uint64_t stop) {
  stopStep_ = 2;
  // Ends the wait for the kill before the same perform name is used for the close timeout.
  platform::RunLoop::main().cancelPerforms(this, kStopStepPerform);
  std::weak_ptr<VXSmartWatchModule> weak =
      std::static_pointer_cast<VXSmartWatchModule>(shared_from_this());
  auto next = [weak, stop] {
    auto self = weak.lock();
    if (self && self->stopGeneration_ == stop && self->stopStep_ == 2)
      self->finishStop(stop);
  };
  platform::RunLoop::main().performAfterDelay(this, kStopStepPerform, kStopStepTimeout, next);
  // The watch can disconnect while the kill is pending, which clears targetWatch_; there is then
  // no session to close.
  if (!targetWatch_) {
    finishStop(stop);
    return;
  }
  targetWatch_->closeSession(
      [next](const std::shared_ptr<platform::Watch>&, const std::optional<platform::Error>&) {
        next();
      });
}

void VXSmartWatchModule::finishStop(std::uint64_t stop) {
  if (stop != stopGeneration_ || stopStep_ == 3)
    return;
  stopStep_ = 3;
  platform::RunLoop::main().cancelPerforms(this, kStopStepPerform);
  setTargetWatch(nullptr);
  // Another object may have become the delegate in the meantime, and its registration must stay.
  if (auto c = central(); c && c->delegate().get() == this)
    c->setDelegate({});
  unregisterPebbleNotifications();
  // Must be cleared before startListening(), which returns at once while it is set. If the setting
  // was switched back on during the stop, that start was ignored and is made up for here.
  closePebbleSessionInProgress_ = false;
  if (pebbleSupportEnabled_)
    startListening();
}

// A null watch clears the target, the handler and the connected flag. Any other watch becomes the
// target before it has answered the support check, so a target can still be dropped when that
// answer comes.
void VXSmartWatchModule::setTargetWatch(const std::shared_ptr<platform::Watch>& watch) {
  targetWatch_ = watch;
  if (!watch) {
    opaqueUpdateHandler_.reset();
    pebbleWatchConnected_ = false;
    return;
  }
  notifications::postNotificationName(kNotifySmartWatchConnected,
                                      platform::Value(std::uint64_t{0}));
  std::weak_ptr<VXSmartWatchModule> weak =
      std::static_pointer_cast<VXSmartWatchModule>(shared_from_this());
  watch->appMessagesGetIsSupported([weak](const std::shared_ptr<platform::Watch>& answered,
                                          bool supported) {
    auto self = weak.lock();
    if (!self)
      return;
    if (supported) {
      self->sendTitleAndIcon(answered, [weak](const std::shared_ptr<platform::Watch>& x) {
        auto self = weak.lock();
        if (!self)
          return;
        // Runs once the title request is answered. In the background the sports app is launched
        // only for an active session; in the inactive state between the two it is not launched at
        // all.
        if (applicationIs(platform::ApplicationState::Active) ||
            (applicationIs(platform::ApplicationState::Background) && self->sessionIsActive()))
          self->launchSportsAppOnPebbleWatch(x);
      });
      return;
    }
    // A watch without app messages cannot show the session: drop it and say so.
    if (self->targetWatch_ && answered && self->targetWatch_ != answered)
      return;
    // Answers from a watch that is no longer the target were turned away above, so a slow reply
    // cannot drop its successor.
    if (self->targetWatch_ && self->opaqueUpdateHandler_)
      self->targetWatch_->appMessagesRemoveUpdateHandler(self->opaqueUpdateHandler_);
    self->opaqueUpdateHandler_.reset();
    self->targetWatch_.reset();
    self->pebbleWatchConnected_ = false;
  });
}

// The app UUID is set on the central before the watch is addressed, and the name is kept in
// appName_ for setAppIconForPebble(). The callback also runs after a failed title request, but not
// for a null watch.
void VXSmartWatchModule::sendTitleAndIcon(
    const std::shared_ptr<platform::Watch>& watch,
    std::function<void(const std::shared_ptr<platform::Watch>&)> then) {
  auto c = central();
  if (c)
    c->setAppUUID(sportsAppUUID());
  std::shared_ptr<platform::Object> icon = appIconForPebble_;
  if (!icon)
    icon = platform::graphics::Image::imageNamed(kDefaultIconName);
  auto bundle = platform::Bundle::mainBundle();
  const auto& name =
      bundle ? bundle->objectForInfoDictionaryKey("CFBundleDisplayName") : platform::Value();
  appName_ = name.isString() && !name.asString().empty() ? name.asString() : "Kestravon";
  if (!watch)
    return;
  watch->sportsAppSetTitle(appName_, icon,
                           [then = std::move(then)](const std::shared_ptr<platform::Watch>& x,
                                                    const std::optional<platform::Error>&) {
                             then(x);
                           });
}

void VXSmartWatchModule::launchSportsAppOnPebbleWatch(const std::shared_ptr<platform::Watch>& watch) {
  if (!watch)
    return;
  std::weak_ptr<VXSmartWatchModule> weak =
      std::static_pointer_cast<VXSmartWatchModule>(shared_from_this());
  // The unit is sent when the launch has answered, successful or not, and goes to whichever watch
  // is the target at that moment. The receive handler below is added without waiting for this.
  watch->sportsAppLaunch([weak](const std::shared_ptr<platform::Watch>&,
                                const std::optional<platform::Error>&) {
    auto self = weak.lock();
    if (self && self->targetWatch_)
      self->targetWatch_->sportsAppSetMetric(VXSettings::settings()->get(settings::isMetric),
                                             [](const auto&, const auto&) {});
  });
  // Launches repeat, for example on a return to the foreground, so the earlier handler is taken
  // off before a new one is added.
  if (opaqueUpdateHandler_) {
    watch->appMessagesRemoveUpdateHandler(opaqueUpdateHandler_);
    opaqueUpdateHandler_.reset();
  }
  // Forgets the state of an earlier launch before the new handler compares against it.
  pebbleButtonState_ = 0;
  opaqueUpdateHandler_ = watch->sportsAppAddReceiveUpdateHandler(
      [weak](const std::shared_ptr<platform::Watch>&, std::uint32_t state) {
        auto self = weak.lock();
        if (!self)
          return true;
        // Other states and repeats of the stored state are dropped. The new state is stored before
        // posting, so an observer that reads it during the notification sees the current one.
        if ((state == kActivityRunning || state == kActivityPaused) &&
            state != self->pebbleButtonState_) {
          self->pebbleButtonState_ = state;
          notifications::postNotificationName(kNotifySmartWatchControlEvent, self,
                                              platform::Value());
        }
        return true;
      });
}

// Rounds down to whole seconds and shows hours only when there are some: 65.9 gives "1:05" and
// 3725 gives "1:02:05". Negative values round away from zero, so -0.5 becomes "-0:01".
std::string VXSmartWatchModule::timeString(float seconds) {
  const auto whole = static_cast<long long>(std::floor(seconds));
  const long long a = std::llabs(whole);
  const long long h = a / 3600, m = (a % 3600) / 60, s = a % 60;
  char text[48];
  if (h == 0)
    std::snprintf(text, sizeof text, "%s%lld:%02lld", whole < 0 ? "-" : "", m, s);
  else
    std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", whole < 0 ? "-" : "", h, m, s);
  return text;
}

// Two decimals below 10, one from 10 on: 5.25 gives "5.25" and 12.34 gives "12.3". The choice is
// made before rounding, so 9.996 gives "10.00".
std::string VXSmartWatchModule::distanceString(float distance) {
  char text[48];
  std::snprintf(text, sizeof text, distance < 10 ? "%.02f" : "%.1f", static_cast<double>(distance));
  return text;
}

// Expects pace and distance already converted to the chosen unit; isMetric only sets the unit
// flag. The pace travels as a time text, so 330 seconds per kilometre is sent as "5:30".
platform::WatchUpdate VXSmartWatchModule::createDataDictionaryForPebble(float durationTimestamp,
                                                                       float paceTimestamp,
                                                                       float distance,
                                                                       bool isMetric) {
  return {{kKeyTime, platform::Value(timeString(durationTimestamp))},
          {kKeyDistance, platform::Value(distanceString(distance))},
          {kKeyData, platform::Value(timeString(paceTimestamp))},
          {kKeyUnits, platform::Value(isMetric ? 1u : 0u)}};
}

void VXSmartWatchModule::sendUpdate(float seconds, float pace, float distance) {
  if (!targetWatch_)
    return;
  targetWatch_->sportsAppUpdate(
      createDataDictionaryForPebble(seconds, pace, distance,
                                    VXSettings::settings()->get(settings::isMetric)),
      [](const auto&, const auto&) {});
}

// Duration is divided by 1000 to get seconds. In metric, a pace of 0.3 seconds per metre becomes
// 300 per kilometre, shown as "5:00", and 5250 metres become 5.25. Without a session or speed
// module the affected values are 0.
void VXSmartWatchModule::notifySessionDurationUpdate() {
  if (!targetWatchConnected())
    return;
  auto session = currentSession();
  const float seconds = session ? static_cast<float>(session->duration() / 1000) : 0.0f;
  auto speed = speedModule.lock();
  float pace = speed ? speed->currentPace() : 0.0f;
  float distance = session ? session->distance() : 0.0f;
  if (VXSettings::settings()->get(settings::isMetric)) {
    pace *= 1000;
    distance /= 1000;
  } else {
    pace = VXUnitConverter::pacePerMeterToPacePerMile(pace);
    distance = VXUnitConverter::meterToMiles(distance);
  }
  sendUpdate(seconds, pace, distance);
}

void VXSmartWatchModule::registerPebbleNotifications() {
  // Drops the tokens of an earlier start first, so that repeated starts do not leave several sets
  // of observers.
  unregisterPebbleNotifications();
  std::weak_ptr<VXSmartWatchModule> weak =
      std::static_pointer_cast<VXSmartWatchModule>(shared_from_this());
  auto& center = platform::NotificationCenter::defaultCenter();
  pebbleTokens_.push_back(center.addObserver(kNotifySessionDurationUpdate, nullptr,
                                             [weak](const platform::Notification&) {
                                               if (auto self = weak.lock())
                                                 self->notifySessionDurationUpdate();
                                             }));
  pebbleTokens_.push_back(center.addObserver(platform::kUIApplicationDidEnterBackgroundNotification,
                                             nullptr, [weak](const platform::Notification&) {
                                               if (auto self = weak.lock())
                                                 self->didEnterBackground();
                                             }));
  pebbleTokens_.push_back(center.addObserver(
      platform::kUIApplicationWillEnterForegroundNotification, nullptr,
      [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->willEnterForeground();
      }));
}

void VXSmartWatchModule::unregisterPebbleNotifications() {
  pebbleTokens_.clear();
}

// During an active session the connection stays open so that updates go on. When it is closed, the
// target is kept, and willEnterForeground() can launch the sports app on it again.
void VXSmartWatchModule::didEnterBackground() {
  if (!sessionIsActive() && targetWatchConnected())
    targetWatch_->closeSession([](const auto&, const auto&) {});
}

void VXSmartWatchModule::willEnterForeground() {
  if (pebbleSupportEnabled_ && targetWatchConnected())
    launchSportsAppOnPebbleWatch(targetWatch_);
}

void VXSmartWatchModule::notifySettingsChanged(bool enabled) {
  if (enabled == pebbleSupportEnabled_)
    return;
  // Stored before starting or stopping because finishStop() reads it: off and then on again during
  // one stop ends in a restart, while a final off leaves everything stopped.
  pebbleSupportEnabled_ = enabled;
  if (enabled)
    startListening();
  else
    stopListening();
}

bool VXSmartWatchModule::isCasioWatchConnected() const {
  return wahooHandler_ && wahooHandler_->isCasioWatchConnected();
}

// The icon is kept even with no watch connected, and sendTitleAndIcon() uses it for the next one.
// A null icon is not sent, but makes that method fall back to the default image.
void VXSmartWatchModule::setAppIconForPebble(std::shared_ptr<platform::Object> icon) {
  appIconForPebble_ = std::move(icon);
  if (targetWatchConnected() && appIconForPebble_)
    targetWatch_->sportsAppSetTitle(appName_, appIconForPebble_, [](const auto&, const auto&) {});
}

void VXSmartWatchModule::sessionWillStart(const platform::Notification& notification) {
  VXSessionAwareObject::sessionWillStart(notification);
  // Passes the target unchecked, as the launch itself returns on null; the activity state needs
  // its own check.
  launchSportsAppOnPebbleWatch(targetWatch_);
  if (targetWatch_)
    targetWatch_->sportsAppSetActivityState(kActivityRunning, [](const auto&, const auto&) {});
}

void VXSmartWatchModule::sessionWillResumeOld(const platform::Notification& notification) {
  VXSessionAwareObject::sessionWillResumeOld(notification);
  launchSportsAppOnPebbleWatch(targetWatch_);
}

void VXSmartWatchModule::sessionWillResume(const platform::Notification& notification) {
  VXSessionAwareObject::sessionWillResume(notification);
  // The sports app is not launched again here, unlike in sessionWillResumeOld(); only the running
  // state is sent.
  if (targetWatchConnected())
    targetWatch_->sportsAppSetActivityState(kActivityRunning, [](const auto&, const auto&) {});
}

void VXSmartWatchModule::sessionWillReset(const platform::Notification& notification) {
  VXSessionAwareObject::sessionWillReset(notification);
  // Puts the watch display back to "0:00" for time and pace and "0.00" for distance.
  if (targetWatch_)
    sendUpdate(0, 0, 0);
}

void VXSmartWatchModule::watchCentralWatchDidConnect(platform::WatchCentral&,
                                                     const std::shared_ptr<platform::Watch>& watch,
                                                     bool) {
  setTargetWatch(watch);
  // setTargetWatch() clears this flag for a null watch but does not raise it for a real one, so it
  // is raised here.
  pebbleWatchConnected_ = true;
}

void VXSmartWatchModule::watchCentralWatchDidDisconnect(
    platform::WatchCentral&,
    const std::shared_ptr<platform::Watch>& watch) {
  // Ignores the disconnect of any other watch. A different object with the same name still counts
  // as the target.
  if (!watch || !targetWatch_ || (watch != targetWatch_ && watch->name() != targetWatch_->name()))
    return;
  setTargetWatch(nullptr);
  pebbleWatchConnected_ = false;
}
