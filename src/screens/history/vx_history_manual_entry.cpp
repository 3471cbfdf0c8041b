/*
 * Runs the entry of a session by hand as one modal navigation: start shows the activity chooser,
 * the chooser's result pushes the annotation screen, and closing that screen ends the flow and
 * calls finished_. Cancelling goes through dismiss instead, which doesn't call finished_.
 * navigation_ is set while the flow is open and reset at both ends. The object must be held by a
 * shared_ptr before start is called, since it hands itself out as delegate.
 */
#include "src/screens/history/vx_history_manual_entry.h"

#include "platform/ui/controls/bar_button_items.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/shell/vx_shell_screens.h"

VXHistoryManualEntry::VXHistoryManualEntry(std::weak_ptr<platform::ui::ViewController> history,
                                           std::function<void()> finished)
    : history_(std::move(history)), finished_(std::move(finished)) {}

// The shell is preferred and the history is the fallback, in the same order as closeModal, so a
// modal is closed by the one that presented it. With neither, nothing is shown.
void VXHistoryManualEntry::presentModal(const std::shared_ptr<platform::ui::ViewController>& c) {
  if (auto shell = VXActivityServices::shell())
    shell->showModalViewController(c, true, nullptr);
  else if (auto history = history_.lock())
    history->presentViewController(c, true);
}

// Tries the shell, then the controller itself if it is presented, then whatever the history
// presents. The completion is passed to exactly one of them, or called directly when there is
// nothing to close, so the caller's next step isn't lost.
void VXHistoryManualEntry::closeModal(const std::shared_ptr<platform::ui::ViewController>& c,
                                      std::function<void()> completion) {
  if (auto shell = VXActivityServices::shell()) {
    shell->closeModalViewController(c, true, std::move(completion));
    return;
  }
  if (c && c->presentingViewController()) {
    c->dismissViewControllerAnimated(true, std::move(completion));
    return;
  }
  auto history = history_.lock();
  if (auto presented = history ? history->presentedViewController() : nullptr) {
    presented->dismissViewControllerAnimated(true, std::move(completion));
    return;
  }
  if (completion)
    completion();
}

void VXHistoryManualEntry::start() {
  auto screen = VXManualActivityViewController::create();
  screen->delegate = sharedAs<VXHistoryManualEntry>();
  navigation_ = std::make_shared<platform::ui::NavigationController>(screen);
  // Weak, because this object owns the navigation, which through the screen and its button owns
  // the closure; a strong pointer would close a cycle.
  std::weak_ptr<VXHistoryManualEntry> weak = sharedAs<VXHistoryManualEntry>();
  auto cancel = platform::ui::barButtonItemWithSystemItem(platform::ui::BarButtonSystemItem::Cancel,
                                                          [weak](platform::ui::BarButtonItem&) {
                                                            if (auto self = weak.lock())
                                                              self->dismiss();
                                                          });
  cancel->title = historyLocalized("Cancel");  // the system item speaks the user's language
  screen->navigationItem()->setLeftBarButtonItem(cancel);
  presentModal(navigation_);
}

// Does nothing once the flow has ended, so a repeated call is harmless.
void VXHistoryManualEntry::dismiss() {
  if (!navigation_)
    return;
  // The chooser is the root of the navigation, so it is the front controller even with the
  // annotation screen on top. It is told of the cancellation before the modal closes.
  auto controllers = navigation_->viewControllers();
  if (!controllers.empty())
    if (auto screen =
            std::dynamic_pointer_cast<VXManualActivityViewController>(controllers.front()))
      screen->cancelManualActivityCreation();
  auto nav = navigation_;
  closeModal(nav, nullptr);
  navigation_.reset();
}

void VXHistoryManualEntry::manualActivityChooserDidFinishWithSession(
    VXManualActivityViewController&,
    const std::shared_ptr<VXDatabaseSession>& session) {
  session_ = session;
  auto after = std::make_shared<VXAfterSessionViewController>();
  after->setSession(session);
  after->delegate = sharedAs<VXHistoryManualEntry>();
  after->hideToolbar = false;
  // Pushed onto the chooser's navigation, so one close later removes both screens. After a dismiss
  // there is no navigation and the screen isn't shown.
  if (navigation_)
    navigation_->pushViewController(after, true);
}

void VXHistoryManualEntry::afterSessionScreenClosedWithSession(
    VXAfterSessionViewController& screen,
    const std::shared_ptr<VXDatabaseSession>&,
    std::function<void()> completion) {
  // Chosen before navigation_ is reset below. Without a navigation the annotation screen itself is
  // closed.
  auto target = navigation_ ? std::static_pointer_cast<platform::ui::ViewController>(navigation_)
                            : screen.sharedAs<platform::ui::ViewController>();
  closeModal(target, std::move(completion));
  if (auto history = history_.lock())
    if (auto nav = history->navigationController())
      nav->popToViewController(history.get(), true);
  // The state is cleared before finished_ runs, so a callback that starts another entry doesn't
  // have its new navigation wiped.
  navigation_.reset();
  session_.reset();
  if (finished_)
    finished_();
}
