#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/view_controller.h"
#include "src/shell/vx_app_sections.h"

class VXDatabaseUser;

// Posted after the magic-link helper took an opened URL (no object).
inline constexpr const char* kNotifyMagicLinkComponentsAdded = "kNotifyMagicLinkComponentsAdded";

// What the application delegate needs of the app shell: the start-up placeholder, the root
// controller's drawer and its sections, the tour and the magic links. The app's start-up hands
// the shell's implementation (VXMakeAppShell) to the delegate; a delegate without one reports
// each of these steps as not available.
class VXAppShell {
 public:
  virtual ~VXAppShell() = default;
  // The placeholder root shown until start-up is done.
  virtual std::shared_ptr<platform::ui::ViewController> startupViewController() = 0;
  // The root controller's drawer, made the window's root.
  virtual std::shared_ptr<platform::ui::ViewController> drawerViewController() = 0;
  virtual void openAppSection(int section, bool animated) = 0;
  virtual void loginDidFinishWithUser(const std::shared_ptr<VXDatabaseUser>& user) = 0;
  // The onboarding tour (type 1: the what-is-new page of a previous installation's user) over
  // the placeholder; finished calls back when its button was tapped.
  virtual void showTour(int tourType, std::function<void()> finished) = 0;
  // The login pages, scrolled to the login page.
  virtual void scrollToLoginPage(bool animated) = 0;
  // true when the URL was a magic link the helper took.
  virtual bool handleMagicLinkURL(const std::string& url) = 0;
};
