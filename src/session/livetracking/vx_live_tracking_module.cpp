/*
 * Keeps the server up to date on a running session: a start request, timed updates with new trace
 * points, and an end request when the session stops. state_ steers this: the repeating timer calls
 * updateLocation, which retries a failed start, waits for an open answer or sends new points, and
 * the answers move state_ on. The Sent indexes hold the counts taken when an update was built and
 * become the Transfered indexes only on success, so a failed update leaves the starting points
 * where they were. Photos travel beside this through a queue of their own, one after the other.
 */
#include "src/session/livetracking/vx_live_tracking_module.h"

#include <algorithm>

#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/session/livetracking/vx_live_tracking_cheers.h"
#include "src/session/vx_session_log.h"
#include "src/session/vx_session_module.h"

namespace {

// A count above INT64_MAX would turn negative in the cast, so it is capped first.
std::int64_t countOf(std::uint64_t count) {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(count, INT64_MAX));
}

// Negative input becomes 0 before the cast: (-1, 50) gives {0, 50}, where a bare cast would turn
// -1 into 18446744073709551615.
VXSessionTraceRange rangeFrom(std::int64_t index, std::int64_t length) {
  return {static_cast<std::uint64_t>(std::max<std::int64_t>(0, index)),
          static_cast<std::uint64_t>(std::max<std::int64_t>(0, length))};
}

}  // namespace

VXLiveTrackingModule::VXLiveTrackingModule() {
  auto defaults = VXSettings::defaults();
  // The defaults go in before the settings are read below, so both reads find a value even when
  // nothing was stored yet.
  defaults->set(settings::liveTrackingUpdateInterval, kDefaultUpdateInterval);
  defaults->set(settings::liveTrackingMaxNumberOfLocationsToSend,
                kDefaultMaxNumberOfLocationsToSend);
  auto settings = VXSettings::settings();
  currentUpdateInterval_ = settings->get(settings::liveTrackingUpdateInterval);
  currentMaxLocationsToSend_ = settings->get(settings::liveTrackingMaxNumberOfLocationsToSend);
  // The tokens end the observations with the module.
  intervalObserver_ = settings->addObserverForSetting(
      settings::liveTrackingUpdateInterval,
      std::function<void(std::int32_t)>([this](std::int32_t v) { currentUpdateInterval_ = v; }));
  // handleUpdateResponse writes the server's values into the settings; they reach the current
  // fields through these two observers.
  maxLocationsObserver_ =
      settings->addObserverForSetting(settings::liveTrackingMaxNumberOfLocationsToSend,
                                      std::function<void(std::int32_t)>([this](std::int32_t v) {
                                        currentMaxLocationsToSend_ = v;
                                      }));
  // The Sent indexes are not registered, as they are taken anew for each update and matter only
  // while it is in flight.
  registerAutoSavedProperty("lastTransferedLocationIndex", lastTransferedLocationIndex_);
  registerAutoSavedProperty("lastTransferedElevationIndex", lastTransferedElevationIndex_);
  registerAutoSavedProperty("lastTransferedHeartRateIndex", lastTransferedHeartRateIndex_);
  registerAutoSavedProperty("lastTransferedSpeedIndex", lastTransferedSpeedIndex_);
  registerAutoSavedProperty("liveTrackingEnabled", liveTrackingEnabled_);
}

VXLiveTrackingModule::~VXLiveTrackingModule() {
  // The timer repeats until it is invalidated, so dropping the pointer is not relied on to stop
  // it.
  if (timer_)
    timer_->invalidate();
  if (auto module = sessionModule())
    module->removeSessionTransformer(this);
}

std::weak_ptr<VXLiveTrackingModule> VXLiveTrackingModule::weakSelf() {
  return sharedAs<VXLiveTrackingModule>();
}

bool VXLiveTrackingModule::checkForCorrectConfiguration() {
  // userModule is not demanded here; the methods that use it check for null themselves.
  return networkEngine.lock() && sessionModule() && geoTaggingModule.lock();
}

void VXLiveTrackingModule::frameworkDidFinishStartup() {
  reset();
  registerSelfAsTransformer();
}

// Puts the state, limits and indexes back to a fresh session and stops the timer. The start
// options and the queued photo ids stay as they are.
void VXLiveTrackingModule::reset() {
  state_ = kStateIdle;
  auto settings = VXSettings::settings();
  currentUpdateInterval_ = settings->get(settings::liveTrackingUpdateInterval);
  currentMaxLocationsToSend_ = settings->get(settings::liveTrackingMaxNumberOfLocationsToSend);
  lastTransferedLocationIndex_ = lastTransferedElevationIndex_ = 0;
  lastTransferedHeartRateIndex_ = lastTransferedSpeedIndex_ = 0;
  lastLocationIndexSent_ = lastElevationIndexSent_ = 0;
  lastHeartRateIndexSent_ = lastSpeedIndexSent_ = 0;
  triedToSendliveTrackingStart_ = false;
  disableTimer();
}

// MARK: Timer

void VXLiveTrackingModule::updateLocationAfter(double seconds) {
  // There is at most one timer: calling this again moves the next tick instead of adding a second
  // one.
  if (timer_)
    timer_->invalidate();
  // An interval of 0 or less, which the settings may hold, falls back to the default.
  if (seconds <= 0)
    seconds = kDefaultUpdateInterval;
  auto weak = weakSelf();
  // The timer repeats, so a state that makes updateLocation return early is looked at again on the
  // next tick.
  timer_ = platform::RunLoop::main().scheduleTimer(seconds, true, [weak](platform::Timer&) {
    if (auto self = weak.lock())
      self->updateLocation();
  });
}

void VXLiveTrackingModule::disableTimer() {
  if (timer_)
    timer_->invalidate();
  timer_.reset();
}

// One tick of the timer. The switch deals with the states in which no points may be sent; the rest
// goes on to the update and the photos.
void VXLiveTrackingModule::updateLocation() {
  switch (state_) {
    case kStateIdle:
    case kStateEnded:
      disableTimer();
      return;
    case kStateStartFailed:
      sendStartSessionRequest();
      return;
    // The answer to the start request sets the next state and arms the timer again.
    case kStateStarting:
      return;
    case kStateUpdating:
      // An update is still unanswered, so no second one is sent over it. With a limit of 0 the
      // ticking ends as well.
      if (currentMaxLocationsToSend_ == 0)
        disableTimer();
      return;
    default:
      break;
  }
  // A limit of 0 or less turns off the whole tick, photos included.
  if (currentMaxLocationsToSend_ <= 0) {
    disableTimer();
    return;
  }
  auto session = currentSession();
  auto module = sessionModule();
  auto engine = networkEngine.lock();
  if (session && module && engine && session->isUploadedToServer()) {
    auto locations = session->locationInfo();
    const std::int64_t locationsCount = locations ? countOf(locations->locationsCount()) : 0;
    // New locations alone trigger an update; the other traces ride along. With 120 locations
    // transferred and 120 recorded nothing is sent, even if heart rates were added; the 121st
    // location sends both.
    if (lastTransferedLocationIndex_ < locationsCount) {
      // Set before the request goes out, so that a tick during the flight returns early.
      state_ = kStateUpdating;
      // The counts are fixed before sending, so points recorded during the flight stay beyond
      // them. If 120 are counted here and 125 exist when the answer comes, the next range starts
      // at 120.
      lastLocationIndexSent_ = locationsCount;
      lastElevationIndexSent_ = locations ? countOf(locations->elevationsCount()) : 0;
      auto heartRates = session->heartRateInfo();
      lastHeartRateIndexSent_ = heartRates ? countOf(heartRates->heartRatesCount()) : 0;
      auto speeds = session->speedInfo();
      lastSpeedIndexSent_ = speeds ? countOf(speeds->speedsCount()) : 0;
      auto network =
          module->networkSessionForDatabaseSession(session, transformationOptionsForCurrentState());
      auto weak = weakSelf();
      engine->updateLiveTrackingSession(
          *network,
          [weak](const std::shared_ptr<VXNLiveTrackingUpdateSuccessResponse>& response) {
            if (auto self = weak.lock())
              self->handleUpdateResponse(response);
          },
          [weak](const std::shared_ptr<VXNErrorResponse>&) {
            // The points go again with the next update.
            if (auto self = weak.lock()) {
              self->state_ = kStateTracking;
              self->updateLocationAfter(static_cast<double>(self->currentUpdateInterval_));
            }
          });
    }
  }
  // Photos go out even when there are no new points. A photo chain already under way continues
  // from its own answers, so a tick starts one only when none is running.
  if (!isUploadingImages_ && session && session->isUploadedToServer())
    uploadGeoImage();
  // Arming the timer again on each full pass lets a changed interval take hold.
  updateLocationAfter(static_cast<double>(currentUpdateInterval_));
}

void VXLiveTrackingModule::handleUpdateResponse(
    const std::shared_ptr<VXNLiveTrackingUpdateSuccessResponse>& response) {
  // A null response still counts as a success: it brings no settings or cheers, but the indexes
  // below move on.
  if (response) {
    auto settings = VXSettings::settings();
    // A value the server leaves out keeps the setting as it is.
    if (response->updateIntervalInSeconds)
      settings->set(settings::liveTrackingUpdateInterval, *response->updateIntervalInSeconds);
    if (response->maxNumberOfLocations)
      settings->set(settings::liveTrackingMaxNumberOfLocationsToSend,
                    *response->maxNumberOfLocations);
  }
  // A limit of 0 stops the ticking, yet the indexes and the state are still moved on, because this
  // update did arrive.
  if (currentMaxLocationsToSend_ == 0)
    disableTimer();
  lastTransferedLocationIndex_ = lastLocationIndexSent_;
  lastTransferedElevationIndex_ = lastElevationIndexSent_;
  lastTransferedHeartRateIndex_ = lastHeartRateIndexSent_;
  lastTransferedSpeedIndex_ = lastSpeedIndexSent_;
  state_ = kStateTracking;
  if (response && !response->cheers.empty() && cheeringEnabled_)
    playCheerings(response->cheers);
}

// MARK: Requests

VXSessionTransformationOptions VXLiveTrackingModule::transformationOptionsForCurrentState() const {
  // Each trace starts at its own index, while all share one length. With 120 locations and 300
  // heart rates transferred and a limit of 50, the ranges are {120, 50} and {300, 50}.
  VXSessionTransformationOptions options;
  options.includeTraces = true;
  options.locationRange = rangeFrom(lastTransferedLocationIndex_, currentMaxLocationsToSend_);
  options.heartRateRange = rangeFrom(lastTransferedHeartRateIndex_, currentMaxLocationsToSend_);
  options.elevationRange = rangeFrom(lastTransferedElevationIndex_, currentMaxLocationsToSend_);
  options.speedRange = rangeFrom(lastTransferedSpeedIndex_, currentMaxLocationsToSend_);
  return options;
}

void VXLiveTrackingModule::sendStartSessionRequest() {
  auto session = currentSession();
  auto module = sessionModule();
  auto engine = networkEngine.lock();
  if (!session || !module || !engine)
    return;
  auto options = transformationOptionsForCurrentState();
  // The start only announces the session; its points follow with the updates.
  options.includeTraces = false;
  auto network = module->networkSessionForDatabaseSession(session, options);
  std::optional<std::string> facebookToken;
  // The token is sent only when the user chose sharing and has one; otherwise it stays empty.
  if (shareToSocialNetworks_) {
    auto users = userModule.lock();
    auto user = users ? users->currentUser() : nullptr;
    if (user && !user->facebookAccessToken().empty())
      facebookToken = user->facebookAccessToken();
  }
  auto weak = weakSelf();
  // Kept to compare when the answer arrives: by then another session may be current, and it must
  // not get this one's server id.
  const std::string sessionId = session->objectId();
  engine->startLiveTrackingSession(
      *network, triedToSendliveTrackingStart_, cheeringEnabled_, facebookToken,
      [weak, sessionId](const std::shared_ptr<VXNStartLiveTrackingSuccessResponse>& response) {
        auto self = weak.lock();
        if (!self)
          return;
        self->state_ = kStateTracking;
        auto current = self->currentSession();
        // An id that is missing or not positive is not stored, so resumeLiveTrackingSession would
        // still see the session as not started and ask again.
        if (current && current->objectId() == sessionId && response && response->globalSessionId &&
            *response->globalSessionId > 0) {
          current->setGlobalId(*response->globalSessionId);
          (void)current->save();
          notifications::postNotificationName(kNotifyLiveTrackingStartedWithSession, self,
                                              platform::Value(current));
        }
        self->updateLocationAfter(static_cast<double>(self->currentUpdateInterval_));
      },
      [weak](const std::shared_ptr<VXNErrorResponse>&) {
        if (auto self = weak.lock()) {
          self->state_ = kStateStartFailed;
          // The timer is armed after a failure too, since its next tick is what repeats the start.
          self->updateLocationAfter(static_cast<double>(self->currentUpdateInterval_));
        }
      });
  // Set after the call, so the first request carries false and each repeat carries true until
  // reset.
  triedToSendliveTrackingStart_ = true;
}

void VXLiveTrackingModule::sendEndSessionRequest() {
  auto session = currentSession();
  auto module = sessionModule();
  auto engine = networkEngine.lock();
  if (!session || !module || !engine)
    return;
  // The points not yet confirmed go along with the end request, as far as the limit allows.
  auto network =
      module->networkSessionForDatabaseSession(session, transformationOptionsForCurrentState());
  // With an id of 0 the server has no live session that could be ended.
  if (!network || network->globalSessionId == 0)
    return;
  // The answer holds the session itself and not the module, so the counts are stored even when
  // another session has become current.
  engine->endLiveTrackingSession(
      *network,
      [session](const std::shared_ptr<VXNEndLiveTrackingSuccessResponse>& response) {
        if (!response)
          return;
        if (auto info = session->liveTrackingInfo()) {
          if (response->numberOfCheers)
            info->setNumberOfCheers(platform::Value(*response->numberOfCheers));
          if (response->numberOfFriends)
            info->setNumberOfFriends(platform::Value(*response->numberOfFriends));
        }
        (void)session->save();
      },
      [](const std::shared_ptr<VXNErrorResponse>&) {
        // The next sync uploads the whole session anyway.
      });
}

// A positive server id shows that the start was answered, so updates simply go on from the
// Transfered indexes. Without one the start request is sent again.
void VXLiveTrackingModule::resumeLiveTrackingSession() {
  auto session = currentSession();
  if (!session || session->globalId() <= 0) {
    state_ = kStateStarting;
    sendStartSessionRequest();
  } else {
    state_ = kStateTracking;
    updateLocationAfter(static_cast<double>(currentUpdateInterval_));
  }
}

// MARK: Cheers

void VXLiveTrackingModule::playCheerings(const std::vector<VXNetworkCheering>& cheers) {
  auto weak = weakSelf();
  for (const auto& cheer : cheers) {
    // A missing type also differs from the expected one, so such a cheer is skipped like one of
    // another type.
    if (cheer.mimeType != std::optional<std::string>(live_tracking_cheers::kCheerMimeType) ||
        !cheer.urlString)
      continue;
    const std::string& url = *cheer.urlString;
    if (url.rfind("file://", 0) == 0) {
      // The server names a voice token; only a plain word can be one.
      if (auto token = live_tracking_cheers::voiceTokenForCheerUrl(url))
        notifications::postNotificationName(kNotifyLiveTrackingVoiceFeedbackText,
                                            sharedAs<platform::Object>(), platform::Value(*token));
      else
        VXSessionLogError("cheer: dropped a voice token that is no plain word");
    } else if (live_tracking_cheers::isDownloadableCheerUrl(url)) {
      // The loop does not wait for a download, so custom cheers may be announced in another order
      // than the list's. A failed download posts nothing.
      live_tracking_cheers::downloadCustomCheering(
          url, [weak](const std::optional<std::string>& path) {
            auto self = weak.lock();
            if (self && path)
              notifications::postNotificationName(kNotifyLiveTrackingVoiceFeedbackCustomCheering,
                                                  self, platform::Value(*path));
          });
    }
  }
}

// MARK: Photos

void VXLiveTrackingModule::addLiveGeoImage(const std::string& geoImageObjectId) {
  auto weak = weakSelf();
  platform::DispatchQueue::main()->async([weak, geoImageObjectId] {
    auto self = weak.lock();
    // The flag is read inside the block, so its value at that later moment counts. Nothing is sent
    // from here; a later tick of updateLocation takes up the queue.
    if (!self || !self->liveTrackingEnabled_)
      return;
    auto found = VXDatabaseGeoImage::findByObjectId(geoImageObjectId);
    if (found && *found)
      self->geoImages_.push_back(geoImageObjectId);
  });
}

// Takes ids off the front until one can be sent, hands that photo to the engine and returns. The
// answer calls this method again, which keeps the uploads in sequence. isUploadingImages_ stays
// true in between and falls only once the queue is empty.
void VXLiveTrackingModule::uploadGeoImage() {
  isUploadingImages_ = true;
  auto engine = networkEngine.lock();
  while (!geoImages_.empty()) {
    const std::string objectId = geoImages_.front();
    geoImages_.pop_front();
    auto found = VXDatabaseGeoImage::findByObjectId(objectId);
    // The photo may have been deleted or uploaded by the other chain since it was queued. A
    // skipped id loses only its place here; the record is untouched.
    if (!found || !*found || (*found)->isUploaded() || !engine)
      continue;
    auto network = VXGeoTaggingModule::networkGeoImageForDatabaseGeoImage(**found);
    auto weak = weakSelf();
    auto goOn = [weak] {
      if (auto self = weak.lock())
        self->uploadGeoImage();
    };
    engine->uploadGeoImage(
        network,
        [objectId, goOn](const std::shared_ptr<VXNUploadAssetSuccessResponse>& response) {
          auto photo = VXDatabaseGeoImage::findByObjectId(objectId);
          // Without an asset id the photo stays unmarked, and the queue moves on all the same.
          if (photo && *photo && response && response->assetId) {
            (*photo)->setGlobalGeoImageId(*response->assetId);
            (void)(*photo)->save();
          }
          goOn();
        },
        [goOn](const std::shared_ptr<VXNErrorResponse>&) {
          // The geo-tagging upload takes it after the next sync.
          goOn();
        });
    return;
  }
  isUploadingImages_ = false;
}

// MARK: Session calls

void VXLiveTrackingModule::sessionDidStart(const platform::Notification& notification) {
  VXSessionAwareObject::sessionDidStart(notification);
  // Comes before the login check, so the old session's timer and indexes are cleared even when no
  // live tracking follows.
  reset();
  auto users = userModule.lock();
  if (!users || !users->isCurrentUserLoggedIn())
    return;
  auto parameters = notifications::userObject(notification).asObjectOf<VXSessionStartParameters>();
  if (parameters) {
    liveTrackingEnabled_ = parameters->value(kStartKeyLiveTrackingEnabled);
    cheeringEnabled_ = parameters->value(kStartKeyLiveTrackingCheeringEnabled);
    shareToSocialNetworks_ = parameters->value(kStartKeyLiveTrackingShareToSocialNetworks);
  } else {
    liveTrackingEnabled_ = cheeringEnabled_ = shareToSocialNetworks_ = false;
  }
  if (!liveTrackingEnabled_)
    return;
  if (auto session = currentSession()) {
    // Stored before the start request is built, because writeDatabaseObject reads this flag when
    // the session is turned into its network form.
    if (auto info = session->liveTrackingInfo())
      info->setLiveTrackingEnabled(platform::Value(true));
    (void)session->save();
  }
  state_ = kStateStarting;
  sendStartSessionRequest();
}

void VXLiveTrackingModule::sessionDidResume(const platform::Notification& notification) {
  VXSessionAwareObject::sessionDidResume(notification);
  if (liveTrackingEnabled_)
    resumeLiveTrackingSession();
  else
    disableTimer();
}

void VXLiveTrackingModule::sessionDidResumeOld(const platform::Notification& notification) {
  VXSessionAwareObject::sessionDidResumeOld(notification);
  if (liveTrackingEnabled_)
    resumeLiveTrackingSession();
  else
    disableTimer();
}

void VXLiveTrackingModule::sessionWillStop(const platform::Notification& notification) {
  VXSessionAwareObject::sessionWillStop(notification);
  if (!liveTrackingEnabled_)
    return;
  state_ = kStateEnded;
  sendEndSessionRequest();
  disableTimer();
}

void VXLiveTrackingModule::sessionDidStop(const platform::Notification& notification) {
  VXSessionAwareObject::sessionDidStop(notification);
  if (!liveTrackingEnabled_)
    return;
  auto session = notifications::userObject(notification).asObjectOf<VXDatabaseSession>();
  // The session carried by the notification comes first; the current one stands in only when there
  // is none.
  if (!session)
    session = currentSession();
  if (session) {
    // The next sync uploads the whole session with all its traces.
    session->markForReUpload();
    (void)session->save();
  }
}

void VXLiveTrackingModule::sessionDidReset(const platform::Notification& notification) {
  VXSessionAwareObject::sessionDidReset(notification);
  reset();
}

// MARK: Transformer

void VXLiveTrackingModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                               VXNetworkSession& network) {
  auto info = database ? database->liveTrackingInfo() : nullptr;
  if (!info)
    return;
  // Null means no choice was recorded, and the network field is then left unset instead of being
  // sent as false.
  const auto enabled = info->liveTrackingEnabled();
  if (!enabled.isNull())
    network.liveTrackingEnabled = enabled.boolValue();
}

void VXLiveTrackingModule::writeNetworkObject(const VXNetworkSession& network,
                                              const std::shared_ptr<VXDatabaseSession>& database) {
  auto info = database ? database->liveTrackingInfo() : nullptr;
  if (!info)
    return;
  // Without a summary the stored counts stay. With one, a count it leaves out is set to null.
  if (network.cheeringSummary) {
    const auto& summary = *network.cheeringSummary;
    info->setNumberOfFriends(summary.numberOfFriends ? platform::Value(*summary.numberOfFriends)
                                                     : platform::Value());
    info->setNumberOfCheers(summary.numberOfCheers ? platform::Value(*summary.numberOfCheers)
                                                   : platform::Value());
  }
  // Unlike the counts, the flag is overwritten in every case, so a missing one clears the stored
  // value.
  info->setLiveTrackingEnabled(network.liveTrackingEnabled
                                   ? platform::Value(*network.liveTrackingEnabled)
                                   : platform::Value());
}

void VXLiveTrackingModule::writeAdditionalInfoFromNetworkObject(
    const VXNetworkSession& network,
    const std::shared_ptr<VXDatabaseSession>& database) {
  // The same merge applies, so a flag missing here clears the stored one too.
  writeNetworkObject(network, database);
}
