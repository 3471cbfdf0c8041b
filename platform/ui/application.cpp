/*
 * Holds the interface-side state of the application: the status bar's style and hidden flag, and
 * whether the keyboard counts as shown. Status bar changes are stored here first and passed to the
 * bar view once it exists; window queries go straight to Window. A change of first responder turns
 * into keyboard notifications, and text from the host goes to whichever responder is first at that
 * moment.
 */
#include "platform/ui/application.h"

#include "platform/foundation/notification_center.h"
#include "platform/ui/responder.h"
#include "platform/ui/screen.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/window.h"

namespace platform::ui {

Application& Application::shared() {
  static Application app;
  return app;
}

std::vector<Window*> Application::windows() const {
  return Window::windows();
}

Window* Application::keyWindow() const {
  return Window::keyWindow();
}

Rect Application::statusBarFrame() const {
  if (statusBarHidden_)
    return Rect();
  return Rect(0, 0, Screen::mainScreen().bounds().width(), StatusBar::kHeight);
}

std::shared_ptr<StatusBar> Application::statusBar() {
  // Made on first use. The setters skip a bar that does not exist yet, so the style and hidden
  // flag stored until then are applied here.
  if (!statusBar_) {
    statusBar_ = std::make_shared<StatusBar>(
        Rect(0, 0, Screen::mainScreen().bounds().width(), StatusBar::kHeight));
    statusBar_->setStyle(statusBarStyle_);
    View::performWithoutAnimation([&] { statusBar_->setHidden(statusBarHidden_); });
  }
  return statusBar_;
}

void Application::setStatusBarStyle(StatusBarStyle s, bool) {
  statusBarStyle_ = s;
  if (statusBar_)
    statusBar_->setStyle(s);
}

void Application::setStatusBarHidden(bool h, StatusBarAnimation) {
  // An unchanged flag causes neither a new layout nor a notification.
  if (statusBarHidden_ == h)
    return;
  statusBarHidden_ = h;
  if (statusBar_)
    View::performWithoutAnimation([&] { statusBar_->setHidden(h); });
  // The root and whatever is presented over it lie under (or no longer under) the bar.
  for (auto* w : Window::windows())
    for (auto& v : w->subviews())
      v->setNeedsLayout();
  NotificationCenter::defaultCenter().post(kUIApplicationDidChangeStatusBarFrameNotification,
                                           static_cast<const void*>(this));
}

// Walks down from root. At each controller a presented one wins over the named child, and the walk
// ends where there is neither. Null comes back only for a null root.
ViewController* statusBarController(ViewController* root, bool forHidden) {
  ViewController* c = root;
  while (c) {
    if (auto p = c->presentedViewController()) {
      c = p.get();
      continue;
    }
    ViewController* child = forHidden ? c->childViewControllerForStatusBarHidden()
                                      : c->childViewControllerForStatusBarStyle();
    if (!child)
      break;
    c = child;
  }
  return c;
}

void Application::updateStatusBarAppearance() {
  if (!vcBasedStatusBar_)
    return;
  Window* w = keyWindow();
  if (!w || !w->rootViewController())
    return;
  ViewController* root = w->rootViewController().get();
  // Style and hidden flag take separate walks, as a container may name different children for
  // them.
  if (auto* c = statusBarController(root, false))
    setStatusBarStyle(c->preferredStatusBarStyle());
  if (auto* c = statusBarController(root, true))
    setStatusBarHidden(c->prefersStatusBarHidden());
}

Rect Application::keyboardFrame() const {
  Rect s = Screen::mainScreen().bounds();
  // Docked to the bottom edge: on a screen 568 points high the top is at 568 - 216 = 352.
  return Rect(0, s.height() - kKeyboardHeight, s.width(), kKeyboardHeight);
}

void Application::postKeyboard(bool show) {
  Rect shown = keyboardFrame();
  // One keyboard height further down, so just below the screen.
  Rect hidden = shown.offsetBy(0, kKeyboardHeight);
  Value info = Value::dictionary({
      {kUIKeyboardFrameBeginUserInfoKey, stringFromRect(show ? hidden : shown)},
      {kUIKeyboardFrameEndUserInfoKey, stringFromRect(show ? shown : hidden)},
      {kUIKeyboardAnimationDurationUserInfoKey, kKeyboardAnimationDuration},
      {kUIKeyboardAnimationCurveUserInfoKey, 7},
  });
  auto& nc = NotificationCenter::defaultCenter();
  nc.post(show ? kUIKeyboardWillShowNotification : kUIKeyboardWillHideNotification, nullptr, info);
  // Flipped between the two posts: observers of the "will" notification still read the old value,
  // those of the "did" one the new.
  keyboardVisible_ = show;
  nc.post(show ? kUIKeyboardDidShowNotification : kUIKeyboardDidHideNotification, nullptr, info);
}

void Application::firstResponderChanged(Responder* old, Responder* now) {
  auto& app = shared();
  // Moving from one text input to another posts nothing, since the keyboard is already up.
  bool wants = now && now->isTextInput();
  if (wants && !app.keyboardVisible_)
    app.postKeyboard(true);
  else if (!wants && app.keyboardVisible_)
    app.postKeyboard(false);
  (void)old;
}

void Application::sendText(const std::string& text) {
  if (auto* r = Responder::currentFirstResponder())
    r->insertText(text);
}

void Application::sendBackspace() {
  if (auto* r = Responder::currentFirstResponder())
    r->deleteBackward();
}

void Application::sendSelectAll() {
  if (auto* r = Responder::currentFirstResponder())
    r->selectAll();
}

}  // namespace platform::ui
