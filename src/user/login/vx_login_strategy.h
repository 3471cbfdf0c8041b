#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "src/database/objects/vx_database_user.h"

// The object that receives the results of the login coordinator (the application delegate or
// the root controller). The two first calls are required; every optional call returns whether
// the strategy handled it (false: "not implemented").
class VXLoginStrategy {
 public:
  using UserPtr = std::shared_ptr<VXDatabaseUser>;
  virtual ~VXLoginStrategy() = default;

  virtual void loginDidFinishWithUser(const UserPtr& user) = 0;
  // The app's launch count, a number.
  virtual platform::Value loginNumberOfTimesAppStarted() = 0;

  virtual bool loginDidUpdateUser(const UserPtr& user) { return false; }
  virtual bool loginDidStartUserImageUploadForUser(const UserPtr& user) { return false; }
  virtual bool loginDidStartUserImageUploadForUserWithImage(
      const UserPtr& user,
      const std::shared_ptr<platform::graphics::Image>& image) {
    return false;
  }
  virtual bool loginDidFinishUserImageUploadForUser(const UserPtr& user) { return false; }
  virtual bool loginWasUnsuccessfulWithLoginType(std::uint64_t loginType) { return false; }
  virtual bool loginDidFinishOnboardingTour() { return false; }
  virtual std::optional<platform::ui::StatusBarStyle> loginPreferredStatusBarStyle() {
    return std::nullopt;
  }
  // What the login start screen asks of the app; nullopt: not implemented. Page controllers come
  // before views: only a page controller tells which page the user read last.
  virtual std::optional<std::vector<std::shared_ptr<platform::ui::ViewController>>>
  loginTryoutContentViewControllers() {
    return std::nullopt;
  }
  virtual std::optional<std::vector<std::shared_ptr<platform::ui::View>>>
  loginTryoutContentViews() {
    return std::nullopt;
  }
  virtual std::optional<bool> loginShouldShowTryoutButton() { return std::nullopt; }
  virtual std::optional<std::string> tryOutButtonText() { return std::nullopt; }
  virtual std::optional<platform::graphics::Color> darkOverlayColor() { return std::nullopt; }
  virtual std::optional<bool> blurBackgroundView() { return std::nullopt; }
  virtual std::shared_ptr<platform::ui::View> loginCustomBackgroundView() { return nullptr; }
};
