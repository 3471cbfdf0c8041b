#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/ui/types.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class Responder;
class StatusBar;
class Window;

// Posted after the status bar was shown or hidden (the frame it covers changed).
inline constexpr const char* kUIApplicationDidChangeStatusBarFrameNotification =
    "UIApplicationDidChangeStatusBarFrameNotification";
inline constexpr const char* kUIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kUIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kUIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kUIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
// Frames are the text form of a rectangle (stringFromRect in screen.h).
inline constexpr const char* kUIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kUIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kUIKeyboardAnimationDurationUserInfoKey =
    "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kUIKeyboardAnimationCurveUserInfoKey =
    "UIKeyboardAnimationCurveUserInfoKey";

inline constexpr double kKeyboardHeight = 216;
inline constexpr double kKeyboardAnimationDuration = 0.25;

enum class StatusBarAnimation { None, Fade, Slide };

// The application's user-interface side, over the headless application object
// (which keeps state, life cycle, URL opening, idle timer and activity indicator):
// windows, status bar, keyboard.
class Application {
 public:
  static Application& shared();
  std::shared_ptr<platform::Application> base() const {
    return platform::Application::sharedApplication();
  }

  std::vector<Window*> windows() const;
  Window* keyWindow() const;
  // The window of the application delegate (what the app's code calls "the window").
  std::shared_ptr<Window> delegateWindow() const { return delegateWindow_; }
  void setDelegateWindow(std::shared_ptr<Window> w) { delegateWindow_ = std::move(w); }

  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle s, bool animated = false);
  bool isStatusBarHidden() const { return statusBarHidden_; }
  // Showing or hiding it lays the windows out again (bars move under it).
  void setStatusBarHidden(bool h, StatusBarAnimation = StatusBarAnimation::None);
  Rect statusBarFrame() const;
  // The bar the screen compositor draws over the windows.
  std::shared_ptr<StatusBar> statusBar();
  // Takes style and hidden flag from the key window's controllers (the top
  // presented one, then the child each names for the status bar).
  void updateStatusBarAppearance();
  bool viewControllerBasedStatusBarAppearance() const { return vcBasedStatusBar_; }
  void setViewControllerBasedStatusBarAppearance(bool b) { vcBasedStatusBar_ = b; }

  bool isIdleTimerDisabled() const { return base()->isIdleTimerDisabled(); }
  void setIdleTimerDisabled(bool d) { base()->setIdleTimerDisabled(d); }
  bool isNetworkActivityIndicatorVisible() const {
    return base()->isNetworkActivityIndicatorVisible();
  }
  void setNetworkActivityIndicatorVisible(bool v) { base()->setNetworkActivityIndicatorVisible(v); }
  bool openURL(const std::string& url) { return base()->openURL(url); }
  bool canOpenURL(const std::string& url) const { return base()->canOpenURL(url); }

  bool isKeyboardVisible() const { return keyboardVisible_; }
  Rect keyboardFrame() const;
  // Responder changes: a text input taking first responder shows the keyboard,
  // its leaving hides it (notifications with frames and duration).
  static void firstResponderChanged(Responder* old, Responder* now);

  // Sends an action up the responder chain from the first responder (or `from`).
  // Used by the host for keyboard input.
  void sendText(const std::string& text);
  void sendBackspace();
  void sendSelectAll();

 private:
  Application() = default;
  void postKeyboard(bool show);
  std::shared_ptr<Window> delegateWindow_;
  std::shared_ptr<StatusBar> statusBar_;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  bool statusBarHidden_ = false;
  bool vcBasedStatusBar_ = true;
  bool keyboardVisible_ = false;
};

// The controller whose status-bar preferences count, from a root.
ViewController* statusBarController(ViewController* root, bool forHidden);

}  // namespace platform::ui
