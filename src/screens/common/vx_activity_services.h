#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "src/shell/vx_app_sections.h"

namespace platform {
class Object;
}
namespace platform::ui {
class ViewController;
}
namespace platform::graphics {
class Image;
}
class VXDatabaseSession;

// What the Activity screens need of subsystems that register themselves once they exist: the
// root controller (drawer, sections, modal screens), the social networks and the
// after-session screen. Until one is registered, the call logs that it is not available.
class VXActivityShell {
 public:
  virtual ~VXActivityShell() = default;
  virtual void setDrawerSlidingEnabled(bool enabled) = 0;
  virtual bool isDrawerOpen() const = 0;
  virtual void setDrawerOpen(bool open, bool animated) = 0;
  virtual void openAppSection(int section,
                              bool animated,
                              const std::shared_ptr<platform::Object>& object) = 0;
  virtual void showModalViewController(const std::shared_ptr<platform::ui::ViewController>& vc,
                                       bool animated,
                                       std::function<void()> completion) = 0;
  virtual void closeModalViewController(const std::shared_ptr<platform::ui::ViewController>& vc,
                                        bool animated,
                                        std::function<void()> completion) = 0;
};

class VXActivitySocialPoster {
 public:
  virtual ~VXActivitySocialPoster() = default;
  // Posts the text with the address to Twitter in the background; the result is not used.
  virtual void postToTwitter(const std::string& message, const std::string& url) = 0;
  // Asks Facebook for publish permission; done runs in every case, on the main queue.
  virtual void requestFacebookWritePermissions(std::function<void()> done) = 0;
};

// The after-session screen, registered by the session detail screens.
class VXAfterSessionScreenFactory {
 public:
  virtual ~VXAfterSessionScreenFactory() = default;
  // The screen for the session; closed calls back with the session and a completion to run
  // once the screen is gone.
  virtual std::shared_ptr<platform::ui::ViewController> afterSessionViewControllerForSession(
      const std::shared_ptr<VXDatabaseSession>& session,
      std::function<void(const std::shared_ptr<VXDatabaseSession>&, std::function<void()>)>
          closed) = 0;
};

// Photos of the running session taken with the bar's camera button, made by the session
// detail screens' geotagging once they register.
class VXActivityGeotagging {
 public:
  virtual ~VXActivityGeotagging() = default;
  virtual bool allowsEditing() const = 0;
  virtual void setAllowsEditing(bool allows) = 0;
  // Shows the camera over the controller, which becomes the picker's delegate.
  virtual void takePhotoWithPresentingViewController(
      const std::shared_ptr<platform::ui::ViewController>& controller) = 0;
  // Stores the photo into the session in the background; the result is not waited for.
  virtual void resizeAndSaveGeotaggingPhoto(std::shared_ptr<const platform::graphics::Image> photo,
                                            const std::shared_ptr<VXDatabaseSession>& session) = 0;
};

struct VXActivityServices {
  static std::shared_ptr<VXActivityShell> shell();
  static void setShell(std::weak_ptr<VXActivityShell> shell);
  static std::shared_ptr<VXActivitySocialPoster> socialPoster();
  static void setSocialPoster(std::weak_ptr<VXActivitySocialPoster> poster);
  static std::shared_ptr<VXAfterSessionScreenFactory> afterSessionScreens();
  static void setAfterSessionScreens(std::weak_ptr<VXAfterSessionScreenFactory> factory);

  // A new geotagging controller; nullptr (with a log line) until one is registered.
  static std::shared_ptr<VXActivityGeotagging> makeGeotagging();
  static void setGeotaggingFactory(std::function<std::shared_ptr<VXActivityGeotagging>()> make);

  // The drawer's swipe, or a log line without a shell.
  static void setDrawerSlidingEnabled(bool enabled);
};
