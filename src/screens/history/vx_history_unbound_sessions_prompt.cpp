/*
 * Offers the sessions stored under the user with global id 0 to the current user and, on a yes,
 * moves them across and starts a sync. The work is split in two: the check shows an alert and
 * returns, and the alert's delegate call does the moving later. Nothing but the alert is kept in
 * between, so the users and both lists are looked up afresh after the answer.
 */
#include "src/screens/history/vx_history_unbound_sessions_prompt.h"

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_parts.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/user/vx_user_module.h"

void VXHistoryUnboundSessionsPrompt::checkForUnboundedSessions() {
  auto local = VXDatabaseUser::userWithGlobalId(0);
  if (!local || !*local)
    return;
  auto info = (*local)->sessionInfo();
  const auto sessions = info ? info->sessions() : std::vector<VXDatabaseSession::Ptr>{};
  if (sessions.empty())
    return;
  // One session takes the singular text; three take the plural, with "3" passed in for the number.
  const std::string format = historyLocalized(
      sessions.size() == 1 ? "%i unbound activity found." : "%i unbound activities found.");
  alert_ = platform::ui::AlertView::create(historyFormat(format, {std::to_string(sessions.size())}),
                                           historyLocalized("Are these yours?"),
                                           sharedAs<VXHistoryUnboundSessionsPrompt>(),
                                           historyLocalized("No"), {historyLocalized("Yes, mine")});
  alert_->show();
}

void VXHistoryUnboundSessionsPrompt::alertViewDidDismissWithButtonIndex(
    platform::ui::AlertView& alert,
    int buttonIndex) {
  // alert_ is reset on the first dismissal, so a repeated call, or one from another alert, ends
  // here.
  if (&alert != alert_.get())
    return;
  alert_.reset();
  // A no leaves the sessions where they are, so a later check finds them and can ask again.
  if (buttonIndex != 1)
    return;
  auto local = VXDatabaseUser::userWithGlobalId(0);
  auto users = VXUserModule::sharedModule();
  auto user = users ? users->currentUser() : nullptr;
  if (!local || !*local || !user)
    return;
  auto from = (*local)->sessionInfo();
  auto to = user->sessionInfo();
  if (!from || !to)
    return;
  for (const auto& session : from->sessions()) {
    from->removeSession(*session);
    to->addSession(*session);
  }
  // Both lists are stored before the sync reads them.
  if (auto st = from->save(); !st)
    historyLog("the local list could not be saved: " + st.error().localizedDescription());
  if (auto st = to->save(); !st)
    historyLog("the user's list could not be saved: " + st.error().localizedDescription());
  if (auto sync = VXSessionSyncModule::sharedModule())
    sync->startSync();
}
