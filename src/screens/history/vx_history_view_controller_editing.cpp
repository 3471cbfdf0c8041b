/*
 * Applies the user's edits to the store first and to the screen after that. A deletion is marked
 * and saved, taken out of the table, and then finished by a sync for a signed-in user or by
 * removal from the store for one who is not. It ends with notifications, sent once the list has
 * been reloaded. Manual entry and the question about unbound sessions are passed on to helper
 * objects, and a finished entry comes back through a callback that reloads the list.
 */
#include "src/screens/history/vx_history_view_controller.h"

// Editing the history: deleting a session, entering one by hand, and taking over the sessions
// recorded before the user signed in.

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_manual_entry.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/screens/history/vx_history_parts.h"
#include "src/screens/history/vx_history_prompts.h"
#include "src/screens/history/vx_history_sync_refresh.h"
#include "src/shell/vx_shell_screens.h"
#include "src/user/vx_user_module.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableView;

void VXHistoryViewController::deleteSessionAtIndexPath(TableView& table, const IndexPath& path) {
  const auto session = list_.sessionAt(path);
  if (!session)
    return;
  session->markAsDeleted();
  if (auto st = session->save(); !st) {
    // Nothing changed for the user: the row stays, as the store does.
    historyLog("the deletion could not be saved: " + st.error().localizedDescription());
    return;
  }
  // Counted before the model changes, because it decides whether the row or its whole section
  // goes.
  const int rowsBefore = table.numberOfRowsInSection(path.section);
  auto users = VXUserModule::sharedModule();
  const bool loggedIn = users && users->isCurrentUserLoggedIn();
  auto sync = VXSessionSyncModule::sharedModule();
  // Signed out, or with a sync already running, the row is not animated; the reload below takes it
  // out of the table.
  if (loggedIn && !(sync && sync->isSyncing())) {
    // Keeps reloadSessionsAnimated from reloading the table while the row slides out.
    syncRefresh_->setDeleteSessionSync(true);
    table.beginUpdates();
    // The model must lose the row before endUpdates, when the table compares its counts: three
    // rows with one deleted must leave two, and a section's only row takes the section with it.
    list_.removeRowAt(path);
    if (rowsBefore == 1)
      (void)table.deleteSections(platform::ui::IndexSet(path.section),
                                 platform::ui::TableViewRowAnimation::Left);
    else
      (void)table.deleteRowsAtIndexPaths({path}, platform::ui::TableViewRowAnimation::Left);
    (void)table.endUpdates();
  }
  // Deleting the only row of current section 2 makes section 1 current. Section 0 has none before
  // it, so it stays and the reload settles the rest.
  if (rowsBefore == 1 && path.section == currentSection_ && currentSection_ > 0)
    setCurrentSection(currentSection_ - 1);
  reloadSessionsAnimated(false);
  bool syncStarted = false;
  if (loggedIn) {
    auto reachability = VXInternetReachabilityModule::sharedModule();
    // Without a reachability module the network counts as reachable, and the sync is tried.
    const bool reachable = !reachability || reachability->isInternetReachable();
    if (reachable && sync && !sync->isSyncing()) {
      sync->startSync();
      // A start can come to nothing, so the sync is asked whether it is running. Only a running
      // one will end and clear the deletion flag.
      syncStarted = sync->isSyncing();
    }
  } else if (users) {
    // No sync follows for a user who is not signed in, so the session is removed at once. It
    // leaves the user's list first, so that the list does not name an object that is gone.
    if (auto user = users->currentUser())
      if (auto info = user->sessionInfo()) {
        info->removeSession(*session);
        (void)info->save();
      }
    if (auto st = session->deleteObject(); !st)
      historyLog("the session could not be deleted: " + st.error().localizedDescription());
  }
  if (syncRefresh_->isDeleteSessionSync() && !syncStarted) {
    // No sync will end to clear the flag: the animation stands, and later reloads update the
    // table again.
    syncRefresh_->setDeleteSessionSync(false);
  }
  notifications::postNotificationName(kNotifyHistorySessionDeleted);
  notifications::postNotificationName(kNotifyHistoryReloaded);
}

void VXHistoryViewController::addSessionButtonTapped() {
  VXRuleEngine::defaultEngine()->reportEvent(kHistoryManualSessionButtonEvent);
  addManualSession();
}

void VXHistoryViewController::addManualSession() {
  std::weak_ptr<VXHistoryViewController> weak = sharedAs<VXHistoryViewController>();
  // The controller owns the entry and the entry keeps the callback, so a strong pointer in it
  // would keep both alive for good.
  manualEntry_ = std::make_shared<VXHistoryManualEntry>(weak, [weak] {
    if (auto self = weak.lock()) {
      self->reloadSessions();
      notifications::postNotificationName(kNotifyHistoryReloaded);
    }
  });
  manualEntry_->start();
}

void VXHistoryViewController::dismissManualActivity() {
  if (manualEntry_)
    manualEntry_->dismiss();
}

std::shared_ptr<platform::ui::NavigationController>
VXHistoryViewController::manualActivityNavigationController() const {
  return manualEntry_ ? manualEntry_->navigationController() : nullptr;
}

void VXHistoryViewController::showManualSessionBubble() {
  if (prompts_)
    prompts_->showManualSessionBubble();
}

void VXHistoryViewController::checkForUnboundedSessions() {
  if (prompts_)
    prompts_->checkForUnboundedSessions();
}
