/*
 * Holds one shared set of start parameters for the next session, keeps it in step with what the
 * user selects, and passes it to the session module when a session starts. Selections arrive as
 * notifications; each handler updates the parameters, recomputes the title and then announces the
 * change. Settings are copied in only at the moment of starting. A ghost run takes a longer path:
 * a loading marker is posted, the trace is loaded if needed, a worker builds and saves the
 * workout, and its id is posted back on the main queue. The loading flag in the parameters decides
 * whether that result is still wanted.
 */
#include "src/screens/activity/vx_session_start_handler.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/media/media_item.h"
#include "platform/ui/controls/alert_view.h"
#include "src/database/core/vx_store_messages.h"
#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/framework/settings/vx_settings.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_route_notifications.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/activity/vx_activity_settings.h"
#include "src/screens/common/vx_activity_log.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/session/livetracking/vx_live_tracking_module.h"
#include "src/session/vx_session_module.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/user/vx_user_module.h"
#include "src/voice/vx_music_player_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_ghost_run_calculator.h"
#include "src/workouts/vx_workout_helper.h"

namespace {

// The mutex guards only the pointer in this slot. It does not protect the handler's own state once
// sharedInstance() has returned it.
struct StartHandlerSlot {
  std::mutex mutex;
  std::shared_ptr<VXSessionStartHandler> handler;
};

// A function-local static is built on first use, and the language makes that thread-safe, so the
// slot exists however early the first caller comes.
StartHandlerSlot& startHandlerSlot() {
  static StartHandlerSlot slot;
  return slot;
}

// A missing user module counts as not logged in, so callers treat it like a guest.
bool startHandlerUserLoggedIn() {
  auto users = VXUserModule::sharedModule();
  return users && users->isCurrentUserLoggedIn();
}

// The workout of an object id when it is still stored; a deleted one is none.
std::shared_ptr<VXDatabaseWorkout> startHandlerStoredWorkout(const std::string& objectId) {
  auto found =
      vxdb::findStoredObject(VXDatabaseWorkout::databaseClassInfo(), objectId, nullptr, true);
  // An object of another class also ends as null through the cast, so callers have a single
  // failure case to check.
  return found ? std::dynamic_pointer_cast<VXDatabaseWorkout>(*found) : nullptr;
}

// A note without a string object gives nullopt, which setSelectedWorkoutForWorkoutKey takes as a
// request to clear the selection. Posting the workout notification with no object relies on this.
std::optional<std::string> startHandlerKey(const platform::Notification& n) {
  const auto& object = notifications::userObject(n);
  if (object.isString())
    return object.stringValue();
  return std::nullopt;
}

}  // namespace

std::shared_ptr<VXSessionStartHandler> VXSessionStartHandler::sharedInstance() {
  auto& slot = startHandlerSlot();
  // Held while the handler is built and registered, so two first callers cannot create two
  // handlers. std::mutex is not recursive: nothing called inside the block below may call
  // sharedInstance() again.
  std::lock_guard lock(slot.mutex);
  if (!slot.handler) {
    slot.handler = std::make_shared<VXSessionStartHandler>();
    // Registration needs a weak reference to the handler, so it runs after make_shared has given
    // the object an owner and not in the constructor.
    slot.handler->registerNotifications();
    VXMusicScreenServices::setSessionStartChoices(slot.handler);
    VXSessionStartHandlerInterface::setSharedInstance(slot.handler);
  }
  return slot.handler;
}

void VXSessionStartHandler::resetSharedInstanceForTesting() {
  // Declared outside the locked block so that, if this is the last reference, the handler is
  // destroyed after the mutex is released and after both registrations below are cleared.
  std::shared_ptr<VXSessionStartHandler> old;
  {
    auto& slot = startHandlerSlot();
    std::lock_guard lock(slot.mutex);
    old = std::move(slot.handler);
  }
  VXMusicScreenServices::setSessionStartChoices({});
  VXSessionStartHandlerInterface::setSharedInstance({});
}

std::shared_ptr<VXDatabaseWorkout> VXSessionStartHandler::selectedWorkout() const {
  return startParameters_->value(kStartKeySelectedWorkout);
}

VXSessionStartHandler::VXSessionStartHandler()
    : startParameters_(std::make_shared<VXSessionStartParameters>()) {
  // Reads startParameters_, so the parameters have to be created in the initializer list first.
  updateCurrentConfigTitle();
}

VXSessionStartHandler::~VXSessionStartHandler() = default;

void VXSessionStartHandler::registerNotifications() {
  // The callbacks hold the handler weakly, so the notification center does not keep it alive, and
  // a note that arrives after its destruction does nothing.
  std::weak_ptr<VXSessionStartHandler> weak = sharedAs<VXSessionStartHandler>();
  auto& center = platform::NotificationCenter::defaultCenter();
  auto on = [&](const char* name, void (VXSessionStartHandler::*method)()) {
    observers_.push_back(center.addObserver(name, nullptr, [weak, method](const auto&) {
      if (auto self = weak.lock())
        ((*self).*method)();
    }));
  };
  // Same as above for handlers that need the note itself, because the selected object or key
  // travels in it.
  auto onNote = [&](const char* name,
                    void (VXSessionStartHandler::*method)(const platform::Notification&)) {
    observers_.push_back(center.addObserver(name, nullptr, [weak, method](const auto& n) {
      if (auto self = weak.lock())
        ((*self).*method)(n);
    }));
  };
  on(kNotifySessionDidReset, &VXSessionStartHandler::notifySessionDidReset);
  on(kNotifySessionDidStart, &VXSessionStartHandler::notifySessionDidStart);
  onNote(kNotifySessionStartParameterRouteSelected, &VXSessionStartHandler::notifyRouteSelected);
  onNote(kNotifySessionStartParameterStoryRunSelected,
         &VXSessionStartHandler::notifyStoryRunSelected);
  onNote(kNotifySessionStartParameterWorkoutSelected,
         &VXSessionStartHandler::notifyWorkoutSelected);
  on(kNotifyVXUserModuleUserChanged, &VXSessionStartHandler::notifyUserDidChange);
}

// Runs at each start, so a toggle changed after the route or workout was picked still takes
// effect. The selected route, workout and story run are left alone.
void VXSessionStartHandler::copySettingsIntoParameters() {
  auto store = VXSettings::settings();
  auto& p = *startParameters_;
  // The user module is asked only when live tracking is on: a guest never tracks live.
  p.setValue(kStartKeyLiveTrackingEnabled,
             store->get(settings::liveTrackingEnabled) && startHandlerUserLoggedIn());
  p.setValue(kStartKeyLiveTrackingCheeringEnabled,
             store->get(settings::liveTrackingCheeringEnabled));
  // Sharing needs both the user's choice and the granted write permission. With sharing on but the
  // permission false, the session gets false.
  p.setValue(kStartKeyLiveTrackingShareToSocialNetworks,
             store->get(settings::liveTrackingShareToSocialNetworks) &&
                 store->get(settings::facebookWritePermissionGranted).boolValue());
  p.setSportType(store->get(settings::currentSportType));
}

// Returns true when the start has to be abandoned. Callers check this before they touch the
// parameters or the session module.
bool VXSessionStartHandler::refuseStartWhenStoreUnavailable() {
  auto failure = VXSessionModule::storeFailureForRecording();
  if (!failure)
    return false;
  VXActivityLogError("Session start refused: " + failure->error.localizedDescription());
  // One alert at a time: a second tap while it shows changes nothing.
  if (startRefusedAlert_ && startRefusedAlert_->isVisible())
    return true;
  // Kept in a member so that the visibility check above can find it on the next attempt.
  startRefusedAlert_ = platform::ui::AlertView::create(
      activityLocalized("The activity cannot start"), VXStoresNotOpenedMessage({failure->path}), {},
      activityLocalized("OK"));
  startRefusedAlert_->show();
  return true;
}

void VXSessionStartHandler::startSession() {
  if (refuseStartWhenStoreUnavailable())
    return;
  copySettingsIntoParameters();
  auto module = VXSessionModule::sharedModule();
  if (!module) {
    VXActivityLogError("Session start: the session module is not available");
    return;
  }
  // The countdown setting is read at the tap, so it decides between the two ways of starting each
  // time.
  if (VXSettings::settings()->get(settings::countdownOnStartEnabled)) {
    // Only a missing or negative duration is replaced: 0 becomes 15, while 30 stays 30. The value
    // is written to the shared parameters, so it is still there at the next start.
    if (startParameters_->countdownDuration() <= 0)
      startParameters_->setCountdownDuration(15);
    // The same parameters object serves one start after another, so without this a true value left
    // from earlier would carry over.
    startParameters_->setUseCustomCountdownAlgorithm(false);
    module->startCountdownWithParameter(startParameters_);
  } else {
    module->startSessionWithParameters(startParameters_);
  }
}

// Starts at once, even when the countdown setting is on. The store check and the copying of
// settings are the same as in startSession.
void VXSessionStartHandler::forceStartSession() {
  if (refuseStartWhenStoreUnavailable())
    return;
  copySettingsIntoParameters();
  if (auto module = VXSessionModule::sharedModule())
    module->startSessionWithParameters(startParameters_);
  else
    VXActivityLogError("Session start: the session module is not available");
}

void VXSessionStartHandler::deleteGhostRunWorkout(
    const std::shared_ptr<VXDatabaseWorkout>& workout) {
  // A session that ran with it refers to it: its detail and its sync still need it.
  if (!workout || !workout->sessionObjectId().empty())
    return;
  // A failed deletion is only logged; callers go on and change the selection regardless.
  if (auto status = workout->deleteObject(); !status)
    VXActivityLogError("Ghost run: the unused workout could not be deleted");
}

// Turns a key into a selection: none clears it, the loading marker empties it and sets the loading
// flag, and an object id looks the workout up. Example: the marker sets the flag, the user then
// picks plain workout B, which clears the flag, and when ghost run A arrives late it is deleted
// while B stays selected.
void VXSessionStartHandler::setSelectedWorkoutForWorkoutKey(const std::optional<std::string>& key) {
  auto& p = *startParameters_;
  // A ghost run workout exists only for this selection, so it is removed from the store before
  // anything replaces it, unless a session has already used it.
  if (auto selected = p.value(kStartKeySelectedWorkout);
      selected && selected->workoutType() == VXWorkoutTypeGhostRun) {
    deleteGhostRunWorkout(selected);
    // Never leave the selection on a deleted object, whatever the key turns out to be.
    p.setValue(kStartKeySelectedWorkout, std::shared_ptr<VXDatabaseWorkout>());
  }
  if (!key) {
    p.setValue(kStartKeySelectedWorkout, std::shared_ptr<VXDatabaseWorkout>());
    p.setValue(kStartKeyIsLoadingGhostRun, false);
    return;
  }
  // The marker is not an object id, so it has to be caught before the store lookup below, which
  // would find nothing and clear the flag.
  if (*key == kLoadingGhostRunWorkout) {
    p.setValue(kStartKeySelectedWorkout, std::shared_ptr<VXDatabaseWorkout>());
    p.setValue(kStartKeyIsLoadingGhostRun, true);
    return;
  }
  auto found = startHandlerStoredWorkout(*key);
  // Ordinary workouts are accepted whether or not a ghost run is loading, and they end the wait.
  // An id that is no longer stored gives null here, which clears the selection.
  if (!found || found->workoutType() != VXWorkoutTypeGhostRun) {
    p.setValue(kStartKeySelectedWorkout, found);
    p.setValue(kStartKeyIsLoadingGhostRun, false);
    return;
  }
  // A ghost run is accepted only while the flag is set. Clearing it in the same step marks the
  // wait as over.
  if (p.value(kStartKeyIsLoadingGhostRun)) {
    p.setValue(kStartKeySelectedWorkout, found);
    p.setValue(kStartKeyIsLoadingGhostRun, false);
  } else {
    // A late result nobody waits for any more: it would stay in the store unselected.
    deleteGhostRunWorkout(found);
  }
}

void VXSessionStartHandler::sendStartParamtersChangedNotification() {
  // The title is updated before the post, so observers that read it while handling the
  // notification see the one that matches the new parameters.
  updateCurrentConfigTitle();
  notifications::postNotificationName(kNotifySessionStartParametersChanged);
}

// Later checks overwrite earlier ones, so a workout wins over a story run, and a story run over a
// route. With a route and a workout both selected, the workout's title is shown; with nothing
// selected, the title stays empty.
void VXSessionStartHandler::updateCurrentConfigTitle() {
  currentConfigurationTitle_.reset();
  const auto& p = *startParameters_;
  if (auto route = p.value(kStartKeySelectedRoute))
    currentConfigurationTitle_ = route->name();
  if (auto story = p.value(kStartKeySelectedStoryRun))
    currentConfigurationTitle_ = story->title();
  if (auto workout = p.value(kStartKeySelectedWorkout)) {
    // A workout that belongs to a training plan takes its title from the plan entry instead of
    // from itself.
    if (auto plan = workout->trainingPlanWorkout())
      currentConfigurationTitle_ = VXTrainingPlanWorkoutTitle(*plan);
    else
      currentConfigurationTitle_ = VXWorkoutTitle(*workout);
  }
}

void VXSessionStartHandler::notifyRouteSelected(const platform::Notification& n) {
  // The result is stored as it comes, so an empty one deselects the route.
  startParameters_->setValue(kStartKeySelectedRoute,
                             notifications::userObject(n).asObjectOf<VXDatabaseRoute>());
  sendStartParamtersChangedNotification();
}

void VXSessionStartHandler::notifyStoryRunSelected(const platform::Notification& n) {
  startParameters_->setValue(kStartKeySelectedStoryRun,
                             notifications::userObject(n).asObjectOf<VXStoryRun>());
  sendStartParamtersChangedNotification();
}

// Unlike the route and story notes, this one carries a key and not the object, so the workout is
// looked up again in the store on arrival.
void VXSessionStartHandler::notifyWorkoutSelected(const platform::Notification& n) {
  setSelectedWorkoutForWorkoutKey(startHandlerKey(n));
  sendStartParamtersChangedNotification();
}

void VXSessionStartHandler::notifySessionDidStart() {
  auto& p = *startParameters_;
  auto music = VXMusicPlayerModule::sharedModule();
  if (music) {
    // A story run takes precedence over the user's music, so whatever is playing is paused and no
    // collection is started.
    if (p.value(kStartKeySelectedStoryRun)) {
      music->pause();
    } else if (!music->isPlaying()) {
      auto store = VXSettings::settings();
      auto collectionId = store->get(settings::selectedCollectionId);
      // A chosen collection comes before the now-playing choice, which is looked at only when no
      // collection id is stored.
      if (!collectionId.isNull()) {
        // Type 1 means an album; any other value is treated as a playlist. The same flag picks
        // both the lookup and the id property, so the comparison below uses the matching kind.
        const bool album = store->get(settings::collectionType).integerValue() == 1;
        std::shared_ptr<platform::MediaItemCollection> collection;
        if (album)
          collection = music->albumCollectionForPersistentIdValue(collectionId);
        else
          collection = music->playlistCollectionForPersistentIdValue(collectionId);
        const char* property = album ? platform::kMPMediaItemPropertyAlbumPersistentID
                                     : platform::kMPMediaPlaylistPropertyPersistentID;
        // The queue is replaced only when the current song does not belong to the collection.
        // Otherwise play() carries on with the queue as it is.
        if (!VXMusicPlayerModule::isSongKindOfCollection(music->nowPlayingItem(), collection,
                                                         property)) {
          if (music->isPlaying())
            music->stop();
          music->setQueueWithItemCollection(collection);
        }
        music->play();
      } else if (store->get(settings::nowPlayingSelected)) {
        music->play();
      }
    }
  }
  // Sits outside the music block, so the event is reported even when there is no music module.
  if (p.value(kStartKeyLiveTrackingEnabled))
    VXRuleEngine::defaultEngine()->reportEvent(kSessionStartedWithLiveTrackingEvent);
}

// Clears the three selections but leaves the countdown duration and the copied settings in place.
// The workout is set to null directly, not through setSelectedWorkoutForWorkoutKey, so nothing is
// deleted here and a ghost run that a session refers to stays stored.
void VXSessionStartHandler::notifySessionDidReset() {
  auto& p = *startParameters_;
  p.setValue(kStartKeySelectedRoute, std::shared_ptr<VXDatabaseRoute>());
  p.setValue(kStartKeySelectedWorkout, std::shared_ptr<VXDatabaseWorkout>());
  p.setValue(kStartKeySelectedStoryRun, std::shared_ptr<VXStoryRun>());
  sendStartParamtersChangedNotification();
}

void VXSessionStartHandler::notifyUserDidChange() {
  auto& p = *startParameters_;
  bool changed = false;
  // A route is dropped only when nobody is logged in now; a switch from one user to another keeps
  // it.
  if (!startHandlerUserLoggedIn() && p.value(kStartKeySelectedRoute)) {
    p.setValue(kStartKeySelectedRoute, std::shared_ptr<VXDatabaseRoute>());
    changed = true;
  }
  // A ghost run is dropped at any user change, including a login, while other workouts stay
  // selected.
  if (auto workout = p.value(kStartKeySelectedWorkout);
      workout && workout->workoutType() == VXWorkoutTypeGhostRun) {
    setSelectedWorkoutForWorkoutKey(std::nullopt);
    sendStartParamtersChangedNotification();
    // The post above already covers a cleared route, so returning here keeps it to one
    // notification. A guest with both a route and a ghost run loses both and observers hear once.
    return;
  }
  if (changed)
    sendStartParamtersChangedNotification();
}

std::optional<std::string> VXSessionStartHandler::selectedStoryRunTitle() const {
  if (auto story = startParameters_->value(kStartKeySelectedStoryRun))
    return story->title();
  return std::nullopt;
}

std::optional<std::string> VXSessionStartHandler::selectedGhostRunSessionObjectId() const {
  // The worker writes these ids while other code reads them, so both sides lock. The value is
  // returned as a copy, so no reference escapes the lock.
  std::lock_guard lock(ghostRunIdsMutex_);
  return selectedGhostRunSessionObjectId_;
}

void VXSessionStartHandler::setSelectedGhostRunSessionObjectId(std::optional<std::string> id) {
  std::lock_guard lock(ghostRunIdsMutex_);
  selectedGhostRunSessionObjectId_ = std::move(id);
}

// Empty after a failed creation, so it cannot match a selected workout when the same session is
// chosen again.
std::optional<std::string> VXSessionStartHandler::selectedGhostRunWorkoutObjectId() const {
  std::lock_guard lock(ghostRunIdsMutex_);
  return selectedGhostRunWorkoutObjectId_;
}

void VXSessionStartHandler::setSelectedGhostRunWorkoutObjectId(std::optional<std::string> id) {
  std::lock_guard lock(ghostRunIdsMutex_);
  selectedGhostRunWorkoutObjectId_ = std::move(id);
}

void VXSessionStartHandler::createAndSelectGhostRunWorkoutBasedOnSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session)
    return;
  auto selected = startParameters_->value(kStartKeySelectedWorkout);
  // Choosing the same session again while its ghost run is still selected changes nothing. Without
  // this check, the marker posted below would delete that workout and build it anew.
  if (selected && selectedGhostRunSessionObjectId() == session->objectId() &&
      selectedGhostRunWorkoutObjectId() == selected->objectId())
    return;
  // Goes out first, because notifyWorkoutSelected turns the marker into the loading flag that the
  // background step requires before it does any work.
  notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                      platform::Value(std::string(kLoadingGhostRunWorkout)));
  auto location = session->locationInfo();
  // A session that already has its trace goes straight to the worker; otherwise the trace is
  // fetched first and the same step follows on completion.
  if (location && location->locationTrace())
    createAndSelectGhostRunWorkoutInBackgroundBasedOnSession(session);
  else
    loadTraceForSession(session);
}

namespace {

void showGhostRunCreationFailedAlert() {
  platform::ui::AlertView::create(
      activityLocalized("Workout Creation Failed",
                        "Alert title for failed activity loading when selecting a run to "
                        "challenge"),
      activityLocalized("Your workout could not be created. Please try again in a few moments."),
      {}, activityLocalized("OK"))
      ->show();
}

}  // namespace

void VXSessionStartHandler::loadTraceForSession(const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session)
    return;
  auto reachability = VXInternetReachabilityModule::sharedModule();
  auto pool = VXNetworkEngineResourceLoaderPool::sharedInstance();
  auto loader = pool ? pool->locationTraceLoaderForSession(session) : nullptr;
  if (!reachability || !reachability->isInternetReachable() || !loader) {
    VXAlertHelper::showNetworkUnavailableAlertWithDelegate({});
    // Posted without an object, this clears the selection and the loading flag, so the wait begun
    // by the marker ends.
    notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected);
    return;
  }
  std::weak_ptr<VXSessionStartHandler> weak = sharedAs<VXSessionStartHandler>();
  // The block is added before start(), so a load that finishes quickly still finds it. It holds
  // the session strongly for the next step but the handler only weakly.
  loader->addCompletionBlock(
      [weak, session](VXResourceLoader& finished) {
        // The error is reduced to a bool here, so the task on the main queue does not have to
        // refer to the loader after this block returns.
        const bool failed = finished.error().has_value();
        platform::DispatchQueue::main()->async([weak, session, failed] {
          if (failed) {
            showGhostRunCreationFailedAlert();
            notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected);
            return;
          }
          if (auto self = weak.lock())
            self->createAndSelectGhostRunWorkoutInBackgroundBasedOnSession(session);
        });
      },
      VXNewResourceRequesterToken());
  loader->start();
}

void VXSessionStartHandler::createAndSelectGhostRunWorkoutInBackgroundBasedOnSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  auto shared = sharedInstance();
  // The flag is checked again because the user may have picked something else while the trace was
  // loading; in that case no workout is built.
  if (!session || !shared->startParameters()->value(kStartKeyIsLoadingGhostRun))
    return;
  // Only the id crosses to the worker: it fetches the session in its own context.
  const std::string sessionObjectId = session->objectId();
  std::weak_ptr<VXSessionStartHandler> weak = sharedAs<VXSessionStartHandler>();
  platform::DispatchQueue::global()->async([weak, sessionObjectId] {
    auto workout = createGhostRunWorkoutBasedOnSessionObjectId(sessionObjectId);
    std::optional<std::string> workoutId;
    if (workout) {
      // The workout has to be saved before its id is sent on, since the receiver looks it up in
      // the store by that id. A failed save leaves the id empty and counts as a failed creation.
      if (auto status = workout->save(); status)
        workoutId = workout->objectId();
      else
        VXActivityLogError("Ghost run: the workout could not be saved");
    }
    // The ids are recorded before the selection is posted, so they are in place when the workout
    // becomes selected.
    if (auto self = weak.lock()) {
      self->setSelectedGhostRunSessionObjectId(sessionObjectId);
      self->setSelectedGhostRunWorkoutObjectId(workoutId);
    }
    // The result returns to the main queue because the notification's handler changes
    // startParameters_, which the id mutex does not cover.
    platform::DispatchQueue::main()->async([workoutId] {
      // A track that gives no ghost run (too short, no time) is said, not silently dropped.
      if (!workoutId)
        showGhostRunCreationFailedAlert();
      // An empty value carries no string key, so after a failure this clears the selection and the
      // loading flag.
      notifications::postNotificationName(
          kNotifySessionStartParameterWorkoutSelected,
          workoutId ? platform::Value(*workoutId) : platform::Value());
    });
  });
}
