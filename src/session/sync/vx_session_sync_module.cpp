/*
 * Runs a sync as a chain of passes on one serial queue. A pass offers up to a page of local
 * sessions plus the local deletions, applies the server's pages to the database, then saves the
 * position and counts what is left; while the count falls, or a change was kept, another pass
 * follows. Two things can end a sync early: a cancel flag, which the handlers check between steps,
 * and a generation number, which a user change raises so that late answers are ignored. Delegates
 * are told through blocks posted to the main queue.
 */
#include "src/session/sync/vx_session_sync_module.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "platform/foundation/application.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/network/objects/upload_payload.h"
#include "src/session/vx_session_log.h"
#include "src/session/vx_session_upload_conversion.h"

namespace {

// Converts to whole milliseconds, cutting off the fraction: 1.5 s gives 1500. A missing or
// non-finite date gives 0, since casting NaN or infinity to an integer is undefined.
std::int64_t millisOf(const std::optional<platform::Date>& date) {
  if (!date)
    return 0;
  const double ms = date->timeIntervalSince1970() * 1000.0;
  return std::isfinite(ms) ? static_cast<std::int64_t>(ms) : 0;
}

platform::Error syncError(int code, std::string description) {
  return platform::Error(kVXSessionSyncErrorDomain, code, std::move(description));
}

// The syncing user's record in the calling thread's context.
std::shared_ptr<VXDatabaseUser> syncUser(const std::string& userId) {
  // A failed lookup and a missing record both come back as null, so callers have one case to
  // handle.
  auto found = VXDatabaseUser::findByObjectId(userId);
  return found ? *found : nullptr;
}

// Chosen while a page entry is applied and read again after the save, where it decides which
// delegate calls go out.
enum class SyncOutcome { Invalid, Deleted, Updated, Uploaded };

// The session's own fields as an upload sends them (no traces): what an answer's write-back
// replaces.
platform::Value offeredForm(VXDatabaseSession& session) {
  return VXSessionUploadHelper::dictionaryForSession(*networkObject(session));
}

}  // namespace

VXSessionSyncModule::VXSessionSyncModule()
    : queue_(platform::DispatchQueue::createSerial(kQueueLabel)) {
  // Observed from creation on, so a sync that an observer registered later (the manager)
  // starts on the same change is not stopped right away. The stopped sync ends at once: a
  // logout drops the server client's queued requests, whose answers would never come.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, kNotifyVXUserModuleUserChanged, nullptr,
      [this](const platform::Notification&) { abandonRunningSync(); });
}

VXSessionSyncModule::~VXSessionSyncModule() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::weak_ptr<VXSessionSyncModule> VXSessionSyncModule::weakSelf() {
  return sharedAs<VXSessionSyncModule>();
}

std::optional<platform::Date> VXSessionSyncModule::defaultMaxSyncDate() const {
  // The sync queue writes these dates while other threads may read them, and an optional date
  // cannot be read atomically.
  std::lock_guard lock(datesMutex_);
  return defaultMaxSyncDate_;
}

void VXSessionSyncModule::setDefaultMaxSyncDate(std::optional<platform::Date> date) {
  std::lock_guard lock(datesMutex_);
  defaultMaxSyncDate_ = date;
}

std::optional<platform::Date> VXSessionSyncModule::lastServerSyncDate() const {
  std::lock_guard lock(datesMutex_);
  return lastServerSyncDate_;
}

// MARK: Framework module

bool VXSessionSyncModule::checkForCorrectConfiguration() {
  return sessionModule.lock() && networkEngine.lock();
}

void VXSessionSyncModule::shutdownModule() {
  stopSync();
}

// MARK: Starting and stopping

void VXSessionSyncModule::startSync() {
  auto users = userModule.lock();
  // A cheap early exit. The exchange under the lock below is what decides between two starts that
  // both get past this point.
  if (syncing_ || !users || !users->isCurrentUserLoggedIn())
    return;
  auto user = users->currentUser();
  const std::string userId = user ? user->objectId() : std::string();
  if (userId.empty())
    return;
  std::uint64_t generation = 0;
  {
    // The flag, the new generation and the begin call change under one lock, so a user change
    // cannot slip in between and post its cancel ahead of the begin.
    std::lock_guard lock(reportMutex_);
    bool expected = false;
    if (!syncing_.compare_exchange_strong(expected, true))
      return;
    cancelSync_ = false;
    generation = ++generation_;
    post([](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) {
      d.syncModuleWillBeginSync(m);
    });
  }
  auto weak = weakSelf();
  // The generation travels with the block: if a user change abandons this sync before the queue
  // gets to it, enterHandler returns false and no pass starts.
  queue_->async([weak, userId, generation] {
    if (auto self = weak.lock(); self && self->enterHandler(generation))
      self->continueSyncForUserWithIdentifier(userId);
  });
}

void VXSessionSyncModule::startSyncAfterDelay(double seconds) {
  auto weak = weakSelf();
  platform::DispatchQueue::main()->after(seconds, [weak] {
    if (auto self = weak.lock())
      self->startSync();
  });
}

void VXSessionSyncModule::startSyncAfterApplicationWillEnterForegroundAndMinimumSyncTimeoutInHours(
    double hours) {
  minimumSyncTimeoutInHours_ = hours;
  auto weak = weakSelf();
  foregroundToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kUIApplicationWillEnterForegroundNotification, nullptr,
      [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->applicationWillEnterForeground();
      });
}

void VXSessionSyncModule::applicationWillEnterForeground() {
  if (syncing_)
    return;
  const auto last = lastServerSyncDate();
  // Measures how far the server position lies from now, in either direction, so a clock set back
  // counts too. With a minimum of 12, a position 13 hours old starts a sync and one 5 hours old
  // does not. Before the first pass no position is loaded; that counts as 0 hours and starts
  // nothing under a positive minimum.
  const double hours = last ? std::fabs(last->timeIntervalSince1970() -
                                        platform::Date::now().timeIntervalSince1970()) /
                                  60.0 / 60.0
                            : 0.0;
  if (hours >= minimumSyncTimeoutInHours_)
    startSync();
}

void VXSessionSyncModule::stopSync() {
  // Copies the running state, so a stop while idle leaves no cancel request behind. A running sync
  // notices the flag at its next check and still ends through its own handlers.
  cancelSync_ = syncing_.load();
}

void VXSessionSyncModule::abandonRunningSync() {
  std::lock_guard lock(reportMutex_);
  if (!syncing_)
    return;
  // Disowns the handlers still to come: if sync 4 is running, the number becomes 5, handlers
  // carrying 4 are turned away, and the next start takes 6. Clearing the flags here lets that
  // start happen at once, without waiting for the old requests.
  ++generation_;
  syncing_ = false;
  cancelSync_ = false;
  post(
      [](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) { d.syncModuleDidCancelSync(m); });
}

bool VXSessionSyncModule::enterHandler(std::uint64_t generation) {
  // Recorded even for an abandoned sync, because report and endSync compare it again later: a user
  // change can arrive while a handler is in the middle of its work.
  handlerGeneration_ = generation;
  std::lock_guard lock(reportMutex_);
  return generation == generation_;
}

void VXSessionSyncModule::report(Call call) {
  // Comparing and posting under the same lock keeps an abandoned sync from reporting anything
  // after its cancel call.
  std::lock_guard lock(reportMutex_);
  if (handlerGeneration_ == generation_)
    post(std::move(call));
}

void VXSessionSyncModule::endSync(Call call) {
  std::lock_guard lock(reportMutex_);
  // After a user change the flags may already belong to a newer sync, so an abandoned one must
  // leave them alone.
  if (handlerGeneration_ != generation_)
    return;
  cancelSync_ = false;
  // Cleared before the call is posted, so a delegate that starts a new sync on hearing the end is
  // not turned away by this one.
  syncing_ = false;
  if (call)
    post(std::move(call));
}

std::optional<platform::Date> VXSessionSyncModule::lastLocalSyncDate() const {
  auto users = userModule.lock();
  auto user = users ? users->currentUser() : nullptr;
  auto info = user ? user->sessionInfo() : nullptr;
  return info ? info->lastLocalSyncDate() : std::nullopt;
}

// MARK: Delegates

void VXSessionSyncModule::addDelegate(
    const std::shared_ptr<VXSessionSyncModuleDelegate>& delegate) {
  if (!delegate)
    return;
  std::lock_guard lock(delegatesMutex_);
  delegates_.push_back(delegate);
}

void VXSessionSyncModule::removeDelegate(const VXSessionSyncModuleDelegate* delegate) {
  std::lock_guard lock(delegatesMutex_);
  // Only the first match goes, so a delegate added twice stays registered once. A delegate calling
  // from its destructor no longer matches, as its weak pointer locks to null; the sweep below
  // removes it.
  for (auto it = delegates_.begin(); it != delegates_.end(); ++it) {
    if (it->lock().get() == delegate) {
      delegates_.erase(it);
      break;
    }
  }
  std::erase_if(delegates_, [](const auto& weak) { return weak.expired(); });
}

// Callers may hold reportMutex_, which is not recursive. Delegates therefore run later on the main
// queue, where they can call startSync or stopSync without a deadlock. The order of locks is
// reportMutex_ first, then delegatesMutex_.
void VXSessionSyncModule::post(Call call) {
  std::vector<std::weak_ptr<VXSessionSyncModuleDelegate>> snapshot;
  {
    std::lock_guard lock(delegatesMutex_);
    for (const auto& weak : delegates_)
      if (!weak.expired())
        snapshot.push_back(weak);
  }
  auto module = weakSelf();
  // One copy of the call, with whatever it captured, serves every delegate in the snapshot.
  auto shared = std::make_shared<Call>(std::move(call));
  for (auto& weak : snapshot) {
    platform::DispatchQueue::main()->async([weak, module, shared] {
      auto delegate = weak.lock();
      auto self = module.lock();
      if (delegate && self)
        (*shared)(*delegate, *self);
    });
  }
}

// MARK: Passes (sync queue)

std::optional<VXNSessionSyncUploads> VXSessionSyncModule::sessionUploadsForUser(
    VXDatabaseUser& user) {
  // No value, unlike an empty set of uploads, makes the pass send a null uploads pointer.
  if (!enableUpload_)
    return std::nullopt;
  VXNSessionSyncUploads uploads;
  // Finished sessions come before changed ones, so cutting to the page size drops changed ones
  // first. With a page size of 50, 40 finished and 30 changed sessions send the 40 and 10 changed;
  // the other 20 wait for a later pass.
  auto sessions = localFinishedSessions(user);
  auto updated = alreadyUploadedButUpdatedSessions(user);
  sessions.insert(sessions.end(), updated.begin(), updated.end());
  if (!sessions.empty()) {
    const size_t pageSize = static_cast<size_t>(syncPageSize_.load());
    if (sessions.size() > pageSize)
      sessions.resize(pageSize);
    if (auto module = sessionModule.lock())
      uploads.localSessions = module->networkSessionsForDatabaseSessions(sessions);
    // Remembers the form of just the sessions in this page, so handleSessionSyncResponse can tell
    // whether one was edited before its answer came.
    for (const auto& session : sessions)
      offered_[session->objectId()] = offeredForm(*session);
  }
  // Deletions are not cut to the page size.
  uploads.deletedSessions = localDeletedNetworkSessions(user);
  return uploads;
}

std::optional<VXNSessionSyncUploads> VXSessionSyncModule::sessionUploadsForUserWithIdentifier(
    const std::string& userId) {
  auto user = syncUser(userId);
  return user ? sessionUploadsForUser(*user) : std::nullopt;
}

size_t VXSessionSyncModule::sessionUploadsLeftForUser(VXDatabaseUser& user) const {
  if (!enableUpload_)
    return 0;
  // Counts the whole backlog, not one page of it, so that counts taken before and after a pass can
  // be compared. With uploads off it is 0, which handleSyncFinished takes as nothing left.
  return localFinishedSessions(user).size() + localDeletedFinishedSessions(user).size() +
         alreadyUploadedButUpdatedSessions(user).size();
}

void VXSessionSyncModule::continueSyncForUserWithIdentifier(const std::string& userId) {
  auto user = syncUser(userId);
  if (!user) {
    endSyncWithError(syncError(VXSessionSyncErrorUserNotFound, "The syncing user is gone"));
    return;
  }
  auto info = user->sessionInfo();
  {
    // Each pass reloads the position from the store, so the previous pass must have saved it.
    // Without a stored one the default date applies, and without either the request sends 0.
    auto stored = info ? info->lastServerSyncDate() : std::nullopt;
    std::lock_guard lock(datesMutex_);
    lastServerSyncDate_ = stored ? stored : defaultMaxSyncDate_;
  }
  // The count and the two resets come before the uploads are collected: the count is the baseline
  // for handleSyncFinished, and clearing offered_ later would lose the forms just remembered.
  uploadsLeftAtPassStart_ = sessionUploadsLeftForUser(*user);
  offered_.clear();
  keptChangesInPass_ = false;
  auto uploads = sessionUploadsForUser(*user);
  if (cancelSync_) {
    endSync([](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) {
      d.syncModuleDidCancelSync(m);
    });
    return;
  }
  auto engine = networkEngine.lock();
  if (!engine) {
    endSyncWithError(syncError(VXSessionSyncErrorNotConfigured, "No server client"));
    return;
  }
  auto weak = weakSelf();
  // Copied for the callbacks, since handlerGeneration_ may name another sync by the time they run.
  const std::uint64_t generation = handlerGeneration_;
  // Passing queue_ makes the answers arrive on the same serial queue as the passes, which is why
  // the per-pass fields need no lock.
  engine->syncSessionsWithLastUpdatedTimestamp(
      millisOf(lastServerSyncDate()), includeTraces_ ? kTraceOptionsAll : 0,
      uploads ? &*uploads : nullptr, static_cast<std::int64_t>(syncPageSize_.load()),
      [weak, userId, generation](const std::shared_ptr<VXNSyncV3SessionSuccessResponse>& page) {
        if (auto self = weak.lock(); self && self->enterHandler(generation))
          self->handlePage(page, userId);
        else if (page)
          page->cancelSync = true;  // an abandoned or released sync asks for no more pages
      },
      [weak, userId, generation] {
        if (auto self = weak.lock(); self && self->enterHandler(generation))
          self->handleSyncFinished(userId);
      },
      [weak, generation](const std::shared_ptr<VXNErrorResponse>& error) {
        if (auto self = weak.lock(); self && self->enterHandler(generation))
          self->handleSyncError(error);
      },
      queue_);
}

void VXSessionSyncModule::endSyncWithError(platform::Error error) {
  endSync([error = std::move(error)](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) {
    d.syncModuleDidFailWithError(m, error);
  });
}

void VXSessionSyncModule::handlePage(const std::shared_ptr<VXNSyncV3SessionSuccessResponse>& page,
                                     const std::string& userId) {
  if (!page)
    return;
  // The flag is checked before and after applying: a stop that comes during the work keeps what
  // this page changed, but asks for no further page.
  if (!cancelSync_) {
    // A page without a cursor leaves the position where it was.
    if (page->syncedUntil) {
      // Held in memory until handleSyncFinished saves it, so a sync that stops or fails midway
      // starts again from the stored position.
      std::lock_guard lock(datesMutex_);
      lastServerSyncDate_ = platform::Date(static_cast<double>(*page->syncedUntil) / 1000.0);
    }
    handleSessionSyncResponse(*page, userId);
    if (!cancelSync_) {
      report([](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) {
        d.syncModuleDidFinishPageSync(m);
      });
      return;
    }
  }
  // Tells the client to stop paging but does not end the sync. The finish or error handler does
  // that with no call of its own, so the cancel reported here is not repeated.
  page->cancelSync = true;
  report(
      [](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) { d.syncModuleDidCancelSync(m); });
}

void VXSessionSyncModule::handleSessionSyncResponse(const VXNSyncV3SessionSuccessResponse& page,
                                                    const std::string& userId) {
  auto user = syncUser(userId);
  auto info = user ? user->sessionInfo() : nullptr;
  auto module = sessionModule.lock();
  if (!info || !module)
    return;

  // The user's sessions by server id, fetched once; sessions stored from this page join them so
  // a server session listed twice is stored once.
  std::map<std::int64_t, std::shared_ptr<VXDatabaseSession>> known;
  // Seeds the map with just the ids in this page. A null value means the server listed the session
  // but no stored one has been found, and however long the user's history is, the map stays as
  // small as the page.
  for (const auto& n : page.sessions) {
    if (n && n->globalSessionId != 0)
      known.emplace(static_cast<std::int64_t>(n->globalSessionId), nullptr);
  }
  if (!known.empty()) {
    for (auto& session : info->sessions()) {
      if (!session)
        continue;
      auto it = known.find(session->globalId());
      if (it != known.end())
        it->second = session;
    }
  }

  // First every entry changes its session; then the page is saved once (the first save takes
  // every change to the store) and reported in the page's order.
  struct Applied {
    std::shared_ptr<VXDatabaseSession> local;
    SyncOutcome outcome;
    std::int64_t serverId;
  };
  std::vector<Applied> applied;
  // Matches the echoed identifier first, because a session uploaded for the first time has no
  // server id to be found by. The server id is the fallback.
  auto handle = [&](const std::shared_ptr<VXNetworkSession>& n, bool invalid) {
    const auto serverId = static_cast<std::int64_t>(n->globalSessionId);
    std::shared_ptr<VXDatabaseSession> local;
    if (n->identifier && !n->identifier->empty()) {
      // The echoed identifier counts only for a session of this user that the server may own.
      auto found = VXDatabaseSession::findByObjectId(*n->identifier);
      if (found && *found && (*found)->userObjectId() == userId &&
          ((*found)->globalId() == 0 || (*found)->globalId() == serverId)) {
        local = *found;
      } else {
        VXSessionLogError("sync: ignoring the identifier " + *n->identifier +
                          " of server session " + std::to_string(serverId));
      }
    }
    if (!local && serverId != 0) {
      if (auto it = known.find(serverId); it != known.end())
        local = it->second;
    }

    SyncOutcome outcome = SyncOutcome::Updated;
    if (local) {
      // Read before the branches below, which can give the session its server id; afterwards a
      // first upload would look like an update.
      const bool hadServerId = local->globalId() != 0;
      if (invalid) {
        local->setInvalid(true);
        outcome = SyncOutcome::Invalid;
      } else if (n->deletedOnServerAt > 0) {
        outcome = SyncOutcome::Deleted;
        local->setUpdatedUnixTimestamp(0);
        // The record is deleted further down, so a later entry with the same server id must not
        // find it in the map.
        if (serverId != 0)
          known.erase(serverId);
      } else if (auto it = offered_.find(local->objectId());
                 it != offered_.end() && it->second != offeredForm(*local)) {
        // Changed while its upload was on the way: the answer echoes the older copy. The
        // change stays, marked to go up with the next pass; only the server id is taken.
        if (serverId > 0)
          local->setGlobalId(serverId);
        // Zero means that no change waits for upload; a timestamp already set is kept as it is.
        if (local->updatedUnixTimestamp() == 0)
          local->markForUpload();
        outcome = hadServerId ? SyncOutcome::Updated : SyncOutcome::Uploaded;
        // Lets another pass run even if the count did not fall: one session left at the start and
        // still one left, because its edit was kept, is progress here.
        keptChangesInPass_ = true;
      } else {
        module->updatedDatabaseSession(local, n);
        outcome = hadServerId ? SyncOutcome::Updated : SyncOutcome::Uploaded;
        local->setUpdatedUnixTimestamp(0);
      }
    } else {
      // A session without a server id would come back as a never-uploaded one and be
      // uploaded again as a copy.
      if (n->deletedOnServerAt != 0 || invalid || serverId <= 0)
        return;
      local = module->databaseSessionForNetworkSession(n);
      if (!local)
        return;
      // Linking the new session to the user and adding it to the map makes a second listing in
      // this page update it instead of storing a copy.
      info->addSession(*local);
      known[serverId] = local;
      outcome = SyncOutcome::Updated;
    }
    local->setShouldReUpload(false);
    applied.push_back({local, outcome, serverId});
  };

  // Refused sessions are handled last, so a stored session in both lists takes the server's values
  // first and the invalid mark after.
  for (const auto& n : page.sessions)
    if (n)
      handle(n, false);
  for (const auto& n : page.invalidSessions)
    if (n)
      handle(n, true);

  for (const auto& [local, outcome, serverId] : applied) {
    // A failed save is logged and the loop goes on, so the remaining entries are still saved and
    // reported.
    if (auto saved = local->save(); !saved)
      VXSessionLogError("sync: saving a session failed: " + saved.error().localizedDescription());
    // Copied now because the delegate calls run later on another thread, and a deleted session's
    // record may be gone by then.
    const std::string id = local->objectId();
    switch (outcome) {
      case SyncOutcome::Uploaded:
        report([id](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) {
          d.syncModuleDidUploadSessionWithIdentifier(m, id);
        });
        break;
      case SyncOutcome::Updated:
        report([id](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) {
          d.syncModuleDidUpdateSessionWithIdentifier(m, id);
        });
        break;
      case SyncOutcome::Invalid:
        report([id](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) {
          d.syncModuleCouldNotUploadInvalidSessionWithIdentifier(m, id);
        });
        break;
      case SyncOutcome::Deleted:
        report([id](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) {
          d.syncModuleWillDeleteSessionWithIdentifier(m, id);
        });
        // The session is unlinked from the user, and the user's info saved, before the record
        // itself is deleted.
        info->removeSession(*local);
        (void)info->save();
        (void)local->deleteObject();
        report([id](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) {
          d.syncModuleDidDeleteSessionWithIdentifier(m, id);
        });
        break;
    }
  }
}

void VXSessionSyncModule::handleSyncFinished(const std::string& userId) {
  if (cancelSync_) {
    endSync(nullptr);
    return;
  }
  auto user = syncUser(userId);
  if (!user) {
    endSyncWithError(syncError(VXSessionSyncErrorUserNotFound, "The syncing user is gone"));
    return;
  }
  if (auto info = user->sessionInfo()) {
    // Saved before the decision below, since a following pass reads its starting position back
    // from the store.
    info->setLastServerSyncDate(lastServerSyncDate());
    info->setLastLocalSyncDate(platform::Date::now());
    if (auto saved = info->save(); !saved)
      VXSessionLogError("sync: saving the sync position failed: " +
                        saved.error().localizedDescription());
  }
  // Decides what follows. With 120 uploads waiting and pages of 50, confirmed passes leave 70,
  // then 20, then 0, and the sync finishes. If 20 were waiting at the start and 20 remain with no
  // change kept, it ends with an error instead.
  const size_t left = sessionUploadsLeftForUser(*user);
  // A pass that confirmed none of what it offered would offer the same again forever; one that
  // kept a change made meanwhile sends it now.
  if (left > 0 && (left < uploadsLeftAtPassStart_ || keptChangesInPass_)) {
    // Same sync, next pass: syncing_ stays true, the generation is unchanged and delegates hear no
    // second begin call.
    continueSyncForUserWithIdentifier(userId);
    return;
  }
  if (left > 0) {
    // Offered again it would be refused again; and it is no finished sync, which the route
    // sync and the other observers of a finish would take it for.
    const std::string text = "The server confirmed none of " + std::to_string(left) + " uploads";
    VXSessionLogError("sync: " + text + "; stopping");
    endSyncWithError(syncError(VXSessionSyncErrorUploadsNotConfirmed, text));
    return;
  }
  endSync(
      [](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) { d.syncModuleDidFinishSync(m); });
}

void VXSessionSyncModule::handleSyncError(const std::shared_ptr<VXNErrorResponse>& error) {
  // Once a stop was asked for, a failing request is no longer news, so the sync ends without an
  // error call.
  if (cancelSync_) {
    endSync(nullptr);
    return;
  }
  // Falls back to an error with code 0 in the module's own domain when the answer carries none, so
  // delegates still get something to show.
  platform::Error reported =
      error && error->error ? *error->error : syncError(0, "The sync request failed");
  endSync([reported](VXSessionSyncModuleDelegate& d, VXSessionSyncModule& m) {
    d.syncModuleDidFailWithError(m, reported);
  });
}
