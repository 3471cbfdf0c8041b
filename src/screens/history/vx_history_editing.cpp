/*
 * Changes the history from the user's side and brings the list, the store and the sync back in
 * line afterwards. A deletion is first saved as a mark; then a signed-in user's sync is started,
 * or a local record is removed outright. Manual entry runs in one modal navigation controller that
 * holds the entry screen and then the summary, and this screen is the delegate of both. The claim
 * of earlier sessions starts with an alert and continues in its dismissal callback.
 */
#include "src/screens/history/vx_history_view_controller.h"

// Editing the history: deleting a session, entering one by hand, and taking over the sessions
// recorded before the user signed in.

#include "platform/ui/controls/bar_button_items.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/screens/history/vx_history_parts.h"
#include "src/shell/vx_shell_screens.h"
#include "src/user/vx_user_module.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableView;

// Saves the mark first, then animates the row away, reloads the list, and finally syncs or deletes
// the record. The steps after the save rely on it, because the reload reads only sessions without
// a deletion time.
void VXHistoryViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    TableView& table,
    platform::ui::TableViewCellEditingStyle style,
    const IndexPath& path) {
  if (style != platform::ui::TableViewCellEditingStyle::Delete)
    return;
  if (path.section >= static_cast<int>(sections_.size()) ||
      path.row >= static_cast<int>(sections_[path.section].size()))
    return;
  // A copy of the shared pointer, not a reference: the erase and the reload below empty the
  // containers, while the session is still needed afterwards.
  const auto session = sections_[path.section][path.row];
  session->markAsDeleted();
  if (auto st = session->save(); !st) {
    // Nothing changed for the user: the row stays, as the store does.
    historyLog("the deletion could not be saved: " + st.error().localizedDescription());
    return;
  }
  // Read before anything is removed, because it decides below whether the section goes with its
  // row and whether the header has to move.
  const int rowsBefore = table.numberOfRowsInSection(path.section);
  auto users = VXUserModule::sharedModule();
  const bool loggedIn = users && users->isCurrentUserLoggedIn();
  auto sync = VXSessionSyncModule::sharedModule();
  // The row is animated only when no sync is running. In the other cases the flag is not set here
  // and the reload below refreshes the whole table.
  if (loggedIn && !(sync && sync->isSyncing())) {
    isDeleteSessionSync_ = true;
    table.beginUpdates();
    // The table takes its counts from sections_, so the data shrinks within the same batch as the
    // table. The last row takes its section along, and sectionStarts_ has to follow to keep the
    // indexes parallel.
    if (rowsBefore == 1) {
      sections_.erase(sections_.begin() + path.section);
      sectionStarts_.erase(sectionStarts_.begin() + path.section);
      (void)table.deleteSections(platform::ui::IndexSet(path.section),
                                 platform::ui::TableViewRowAnimation::Left);
    } else {
      sections_[path.section].erase(sections_[path.section].begin() + path.row);
      (void)table.deleteRowsAtIndexPaths({path}, platform::ui::TableViewRowAnimation::Left);
    }
    (void)table.endUpdates();
  }
  // When the section under the header disappears, the header steps back one, for example from 2 to
  // 1. At 0 it stays, and the reload clamps the rest.
  if (rowsBefore == 1 && path.section == currentSection_ && currentSection_ > 0)
    setCurrentSection(currentSection_ - 1);
  reloadSessionsAnimated(false);
  bool syncStarted = false;
  if (loggedIn) {
    auto reachability = VXInternetReachabilityModule::sharedModule();
    // A missing reachability module counts as reachable.
    const bool reachable = !reachability || reachability->isInternetReachable();
    if (reachable && sync && !sync->isSyncing()) {
      sync->startSync();
      // Asked back from the module, because a start request alone does not show that a sync is
      // running, and the flag below depends on it.
      syncStarted = sync->isSyncing();
    }
  } else if (users) {
    // Without a login no sync is started for the deletion, so the session leaves the user's list,
    // which is saved, before its record is deleted.
    if (auto user = users->currentUser())
      if (auto info = user->sessionInfo()) {
        info->removeSession(*session);
        (void)info->save();
      }
    if (auto st = session->deleteObject(); !st)
      historyLog("the session could not be deleted: " + st.error().localizedDescription());
  }
  if (isDeleteSessionSync_ && !syncStarted) {
    // No sync will end to clear the flag: the animation stands, and later reloads update the
    // table again.
    isDeleteSessionSync_ = false;
  }
  notifications::postNotificationName(kNotifyHistorySessionDeleted);
  notifications::postNotificationName(kNotifyHistoryReloaded);
}

void VXHistoryViewController::presentModal(const std::shared_ptr<platform::ui::ViewController>& c) {
  if (auto shell = VXActivityServices::shell())
    shell->showModalViewController(c, true, nullptr);
  else
    presentViewController(c, true);
}

// Tries the shell first, then the controller itself, then whatever this screen presents. With
// nothing to close, the completion is run directly, so that the caller's next step still happens.
void VXHistoryViewController::closeModal(const std::shared_ptr<platform::ui::ViewController>& c,
                                         std::function<void()> completion) {
  if (auto shell = VXActivityServices::shell()) {
    shell->closeModalViewController(c, true, std::move(completion));
    return;
  }
  if (c && c->presentingViewController()) {
    c->dismissViewControllerAnimated(true, std::move(completion));
    return;
  }
  if (auto presented = presentedViewController()) {
    presented->dismissViewControllerAnimated(true, std::move(completion));
    return;
  }
  if (completion)
    completion();
}

void VXHistoryViewController::addSessionButtonTapped() {
  VXRuleEngine::defaultEngine()->reportEvent(kHistoryManualSessionButtonEvent);
  addManualSession();
}

void VXHistoryViewController::addManualSession() {
  auto screen = VXManualActivityViewController::create();
  screen->delegate = sharedAs<VXHistoryViewController>();
  manualNavigation_ = std::make_shared<platform::ui::NavigationController>(screen);
  // This screen owns the navigation controller, which leads to the button and its handler. A
  // strong capture would close that ring and keep them all alive.
  std::weak_ptr<VXHistoryViewController> weak = sharedAs<VXHistoryViewController>();
  auto cancel = platform::ui::barButtonItemWithSystemItem(platform::ui::BarButtonSystemItem::Cancel,
                                                          [weak](platform::ui::BarButtonItem&) {
                                                            if (auto self = weak.lock())
                                                              self->dismissManualActivity();
                                                          });
  cancel->title = historyLocalized("Cancel");  // the system item speaks the user's language
  screen->navigationItem()->setLeftBarButtonItem(cancel);
  presentModal(manualNavigation_);
}

// Tells the entry screen to cancel before it is closed. Resetting manualNavigation_ makes a second
// call do nothing.
void VXHistoryViewController::dismissManualActivity() {
  if (!manualNavigation_)
    return;
  auto controllers = manualNavigation_->viewControllers();
  if (!controllers.empty())
    if (auto screen =
            std::dynamic_pointer_cast<VXManualActivityViewController>(controllers.front()))
      screen->cancelManualActivityCreation();
  auto nav = manualNavigation_;
  closeModal(nav, nullptr);
  manualNavigation_.reset();
}

// The summary is pushed onto the navigation controller of the entry screen, so closing that one
// modal later removes both.
void VXHistoryViewController::manualActivityChooserDidFinishWithSession(
    VXManualActivityViewController&,
    const std::shared_ptr<VXDatabaseSession>& session) {
  manualSession_ = session;
  auto after = std::make_shared<VXAfterSessionViewController>();
  after->setSession(session);
  after->delegate = sharedAs<VXHistoryViewController>();
  after->hideToolbar = false;
  if (manualNavigation_)
    manualNavigation_->pushViewController(after, true);
}

// Closes the whole manual entry if there is one, otherwise just the summary screen. The target is
// chosen before the members are reset, and the list is reloaded before the notification, so
// observers find the new session in place.
void VXHistoryViewController::afterSessionScreenClosedWithSession(
    VXAfterSessionViewController& screen,
    const std::shared_ptr<VXDatabaseSession>&,
    std::function<void()> completion) {
  auto target = manualNavigation_
                    ? std::static_pointer_cast<platform::ui::ViewController>(manualNavigation_)
                    : screen.sharedAs<platform::ui::ViewController>();
  closeModal(target, std::move(completion));
  if (auto nav = navigationController())
    nav->popToViewController(this, true);
  manualNavigation_.reset();
  manualSession_.reset();
  reloadSessions();
  notifications::postNotificationName(kNotifyHistoryReloaded);
}

void VXHistoryViewController::showManualSessionBubble() {
  auto nav = navigationController();
  auto window = view() ? view()->window() : nullptr;
  if (!nav || !window)
    return;
  const platform::graphics::Size size{30, 30};
  // The add button is the outermost right item of the bar.
  const Rect bar = nav->navigationBar()->frame();
  // In a bar 320 wide the centre is at x = 290, and the 30-point square around it spans 275 to 305
  // before the conversion out of the bar.
  const Point centre =
      nav->navigationBar()->convertPointToView({bar.width() - 8 - 22, bar.height() / 2}, nullptr);
  const Rect rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
  manualSessionBubble_ = VXHintBubble::initWithRectInWindow(
      rect, historyLocalized("Manual entry"),
      historyLocalized("Add workouts you've already completed here!"), true, true);
  if (manualSessionBubble_)
    manualSessionBubble_->showHintBubble();
}

// Sessions recorded without an account belong to the user with global id 0. If there are any, the
// user is asked about them; nothing is moved until the alert's answer arrives.
void VXHistoryViewController::checkForUnboundedSessions() {
  auto local = VXDatabaseUser::userWithGlobalId(0);
  if (!local || !*local)
    return;
  auto info = (*local)->sessionInfo();
  const auto sessions = info ? info->sessions() : std::vector<VXDatabaseSession::Ptr>{};
  if (sessions.empty())
    return;
  // Singular and plural are separate keys, because a translation may change more than the noun.
  const std::string format = historyLocalized(
      sessions.size() == 1 ? "%i unbound activity found." : "%i unbound activities found.");
  unboundAlert_ = platform::ui::AlertView::create(
      historyFormat(format, {std::to_string(sessions.size())}),
      historyLocalized("Are these yours?"), sharedAs<VXHistoryViewController>(),
      historyLocalized("No"), {historyLocalized("Yes, mine")});
  unboundAlert_->show();
}

// Reacts only to the alert raised by checkForUnboundedSessions, and only to button 1, "Yes, mine".
// Both users are looked up again, since the account may have changed while the alert was open.
void VXHistoryViewController::alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert,
                                                                 int buttonIndex) {
  if (&alert != unboundAlert_.get())
    return;
  unboundAlert_.reset();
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
