#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "src/database/objects/vx_database_user.h"

class VXLoginController;
class VXLoginStrategy;

// The screens the login coordinator builds and drives. They belong to the login screens; the
// coordinator knows them only through these interfaces, and the screens register a factory.

// The start screen (VXMainLoginViewController).
class VXMainLoginScreen {
 public:
  virtual ~VXMainLoginScreen() = default;
  virtual std::shared_ptr<platform::ui::ViewController> viewController() = 0;
  virtual void setLoginController(std::weak_ptr<VXLoginController> controller) = 0;
  virtual void setStrategy(std::weak_ptr<VXLoginStrategy> strategy) = 0;
  virtual void setShouldCloseOnTryout(bool close) = 0;
  virtual void setIsRudovoEnabled(bool enabled) = 0;
  virtual void setCustomLogoImage(std::shared_ptr<platform::graphics::Image> image) = 0;
  virtual void setNeedsClearBackground(bool clear) = 0;
  // A blurred snapshot over the screen, and its removal.
  virtual void blurCurrentView() = 0;
  virtual void removeBlur() = 0;
  virtual void showEmailLogin() = 0;
  // The text of the e-mail field.
  virtual void setEmailText(const std::string& text) = 0;
  // The trackLabel of the last try-out page shown; none when no page was shown.
  virtual std::optional<std::string> lastVisibleTryoutTrackLabel() = 0;
};

// Modes of the profile form.
enum VXLoginRegisterMode : int {
  VXLoginRegisterModeRegistration = 0,
  VXLoginRegisterModeAdditionalData = 1,
  VXLoginRegisterModeEdit = 2,
};

// The profile form (VXLoginRegisterViewController, nib "VXLoginRegisterViewController"). It
// calls back the coordinator: registerWithUserInfo, updateUserData, saveLoggedInUserAndInform-
// Strategy, cancelRegistration, setPasswordPolicyFailed, requestFacebookImageWithCompletion-
// Handler, localImagePathForUser and loginAnonymous.
class VXLoginRegisterForm {
 public:
  virtual ~VXLoginRegisterForm() = default;
  virtual std::shared_ptr<platform::ui::ViewController> viewController() = 0;
  virtual void setUser(std::shared_ptr<VXDatabaseUser> user) = 0;
  virtual void setAdditionalInfo(std::vector<std::string> keys) = 0;
  virtual void setLoginController(std::weak_ptr<VXLoginController> controller) = 0;
  virtual void setRegisterMode(int mode) = 0;
  virtual void setShowTermsOfService(bool show) = 0;
  virtual void setCustomLeftBarButtonItem(std::shared_ptr<platform::ui::BarButtonItem> item) = 0;
  virtual void setCustomInfoView(std::shared_ptr<platform::ui::View> view) = 0;
};

// Hears the tour container's paging.
class VXParallaxScrollViewControllerDelegate {
 public:
  virtual ~VXParallaxScrollViewControllerDelegate() = default;
  virtual bool parallaxScrollViewControllerShouldGoToPage(size_t page) { return true; }
  virtual void parallaxScrollViewControllerDidGoToPage(size_t page) {}
};

struct VXLoginTourParameters;

// The tour container (VXParallaxScrollViewController): pages over parallax backgrounds, made
// by the login screens' factory.
class VXLoginTourContainer {
 public:
  virtual ~VXLoginTourContainer() = default;
  virtual std::shared_ptr<platform::ui::ViewController> viewController() = 0;
  virtual void setDelegate(std::weak_ptr<VXParallaxScrollViewControllerDelegate> delegate) = 0;
  virtual void setStatusBarStyle(platform::ui::StatusBarStyle style) = 0;
  virtual void setStatusBarHidden(bool hidden) = 0;
  virtual bool statusBarHidden() const = 0;
  virtual void setPageControlAlpha(double alpha) = 0;
  virtual void setBackgroundContentXOffsetLeading(double leading, double trailing) = 0;
  // Asks the delegate first.
  virtual void scrollToPage(size_t page, bool animated) = 0;
  // Removes every motion effect of the page scroll view.
  virtual void removeMotionEffectsFromPageScrollView() = 0;
};

struct VXLoginTourParameters {
  std::vector<std::shared_ptr<platform::ui::ViewController>> pages;  // the start screen last
  std::vector<std::shared_ptr<platform::graphics::Image>> backgroundImages;
  std::vector<double> backgroundImageYOffsets;
  double maximumBounceWidth = 120;
  platform::graphics::EdgeInsets parallaxMotionInsets{10, 10, 10, 10};
};

// Makes the login screens. The login screens register theirs; until then there is none and
// the coordinator builds no login view.
class VXLoginScreenFactory {
 public:
  virtual ~VXLoginScreenFactory() = default;
  virtual std::shared_ptr<VXMainLoginScreen> makeMainLoginScreen() = 0;
  virtual std::shared_ptr<VXLoginRegisterForm> makeRegisterForm() = 0;
  virtual std::shared_ptr<VXLoginTourContainer> makeTourContainer(
      const VXLoginTourParameters& parameters) = 0;
  // A portrait-only navigation controller (VXNonRotatingNavigationController).
  virtual std::shared_ptr<platform::ui::NavigationController> makeNonRotatingNavigationController(
      std::shared_ptr<platform::ui::ViewController> root,
      std::optional<platform::ui::StatusBarStyle> statusBarStyle) = 0;
  // A navigation controller for form-sheet presentation that lets the keyboard hide
  // (VXLoginFormSheetNavigationControllerViewController).
  virtual std::shared_ptr<platform::ui::NavigationController> makeFormSheetNavigationController(
      std::shared_ptr<platform::ui::ViewController> root) = 0;
  // The system alert of one title and "OK" (VXLoginTools showAlertWithTitle:).
  virtual void showAlertWithTitle(const std::string& title) = 0;

  static std::shared_ptr<VXLoginScreenFactory> sharedFactory() {
    std::lock_guard lock(slot().mutex);
    return slot().factory;
  }
  static void setSharedFactory(std::shared_ptr<VXLoginScreenFactory> factory) {
    std::lock_guard lock(slot().mutex);
    slot().factory = std::move(factory);
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::shared_ptr<VXLoginScreenFactory> factory;
  };
  static Slot& slot() {
    static Slot s;
    return s;
  }
};
