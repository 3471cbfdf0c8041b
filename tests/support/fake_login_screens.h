/*
 * Replaces the login screens with objects that store each setter's value in a public field and
 * count or list the other calls, so a test can read afterwards what the login code did. The
 * factory creates the screens on request and keeps them, and the test reaches the latest main
 * screen or form through mainScreen() and form(). Some fields also work as input: the test fills
 * them and the code under test gets them back. Login controllers, strategies and delegates are
 * held weakly, so a fake does not prolong their life.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "src/user/login/vx_login_screens.h"
#include "src/user/login/vx_login_strategy.h"

namespace kv::test {

// Stand-ins of the login screens: plain controllers that record what the coordinator set and
// asked of them. Install a FakeLoginScreenFactory with VXLoginScreenFactory::setSharedFactory.

class FakeMainLoginScreen : public VXMainLoginScreen {
 public:
  // Returns the same controller on every call, so a test can compare it with the one that was
  // presented.
  std::shared_ptr<platform::ui::ViewController> viewController() override { return controller; }
  void setLoginController(std::weak_ptr<VXLoginController> c) override { loginController = c; }
  void setStrategy(std::weak_ptr<VXLoginStrategy> s) override { strategy = s; }
  void setShouldCloseOnTryout(bool v) override { shouldCloseOnTryout = v; }
  void setIsRudovoEnabled(bool v) override { isRudovoEnabled = v; }
  void setCustomLogoImage(std::shared_ptr<platform::graphics::Image> i) override { logo = i; }
  void setNeedsClearBackground(bool v) override { needsClearBackground = v; }
  // Blurs and their removals are counted apart, so a test can check that each blur was taken away:
  // both counts are then equal.
  void blurCurrentView() override { ++blurs; }
  void removeBlur() override { ++blurRemovals; }
  void showEmailLogin() override { ++emailLoginsShown; }
  void setEmailText(const std::string& text) override { emailText = text; }
  std::optional<std::string> lastVisibleTryoutTrackLabel() override { return tryoutLabel; }

  std::shared_ptr<platform::ui::ViewController> controller =
      std::make_shared<platform::ui::ViewController>();
  std::weak_ptr<VXLoginController> loginController;
  std::weak_ptr<VXLoginStrategy> strategy;
  bool shouldCloseOnTryout = false;
  bool isRudovoEnabled = false;
  bool needsClearBackground = false;
  std::shared_ptr<platform::graphics::Image> logo;
  int blurs = 0;
  int blurRemovals = 0;
  int emailLoginsShown = 0;
  std::string emailText;
  // Input from the test: lastVisibleTryoutTrackLabel() returns it, and it is empty until set.
  std::optional<std::string> tryoutLabel;
};

class FakeRegisterForm : public VXLoginRegisterForm {
 public:
  std::shared_ptr<platform::ui::ViewController> viewController() override { return controller; }
  void setUser(std::shared_ptr<VXDatabaseUser> u) override { user = u; }
  void setAdditionalInfo(std::vector<std::string> keys) override { additionalInfo = keys; }
  void setLoginController(std::weak_ptr<VXLoginController> c) override { loginController = c; }
  void setRegisterMode(int m) override { mode = m; }
  void setShowTermsOfService(bool s) override { showTerms = s; }
  void setCustomLeftBarButtonItem(std::shared_ptr<platform::ui::BarButtonItem> i) override {
    leftItem = i;
  }
  void setCustomInfoView(std::shared_ptr<platform::ui::View> v) override { infoView = v; }

  std::shared_ptr<platform::ui::ViewController> controller =
      std::make_shared<platform::ui::ViewController>();
  std::shared_ptr<VXDatabaseUser> user;
  std::vector<std::string> additionalInfo;
  std::weak_ptr<VXLoginController> loginController;
  // Stays at -1 until setRegisterMode() is called, which keeps a form that was never given a mode
  // apart from one set to 0.
  int mode = -1;
  bool showTerms = false;
  std::shared_ptr<platform::ui::BarButtonItem> leftItem;
  std::shared_ptr<platform::ui::View> infoView;
};

class FakeTourContainer : public VXLoginTourContainer {
 public:
  // Takes its own copy of the parameters, so a test can still inspect them when the caller's are
  // gone.
  explicit FakeTourContainer(VXLoginTourParameters p) : parameters(std::move(p)) {}
  std::shared_ptr<platform::ui::ViewController> viewController() override { return controller; }
  void setDelegate(std::weak_ptr<VXParallaxScrollViewControllerDelegate> d) override {
    delegate = d;
  }
  void setStatusBarStyle(platform::ui::StatusBarStyle s) override { statusBarStyle = s; }
  void setStatusBarHidden(bool h) override { hidden = h; }
  bool statusBarHidden() const override { return hidden; }
  void setPageControlAlpha(double a) override { pageControlAlpha = a; }
  void setBackgroundContentXOffsetLeading(double l, double t) override {
    leading = l;
    trailing = t;
  }
  // Pages as the container would: only when the delegate agrees.
  void scrollToPage(size_t page, bool) override {
    // The locked pointer keeps the delegate alive through both calls. Without a delegate the page
    // changes unasked. When the delegate refuses, currentPage stays and no "did go" call follows.
    auto d = delegate.lock();
    if (d && !d->parallaxScrollViewControllerShouldGoToPage(page))
      return;
    // Set before the delegate is told: going from page 0 to 2, a delegate that looks at
    // currentPage inside the callback already finds 2. The page number is not checked against the
    // number of pages.
    currentPage = page;
    if (d)
      d->parallaxScrollViewControllerDidGoToPage(page);
  }
  void removeMotionEffectsFromPageScrollView() override { ++motionEffectRemovals; }

  VXLoginTourParameters parameters;
  std::shared_ptr<platform::ui::ViewController> controller =
      std::make_shared<platform::ui::ViewController>();
  std::weak_ptr<VXParallaxScrollViewControllerDelegate> delegate;
  // Empty until a style is set, so a test can tell "not set" from any real style.
  std::optional<platform::ui::StatusBarStyle> statusBarStyle;
  bool hidden = false;
  double pageControlAlpha = 1;
  double leading = 0, trailing = 0;
  size_t currentPage = 0;
  int motionEffectRemovals = 0;
};

class FakeLoginScreenFactory : public VXLoginScreenFactory {
 public:
  // The list shares ownership of the screen, so what it recorded can be read even after the login
  // code has let go of it. Forms, tours and form sheets are kept the same way.
  std::shared_ptr<VXMainLoginScreen> makeMainLoginScreen() override {
    mainScreens.push_back(std::make_shared<FakeMainLoginScreen>());
    return mainScreens.back();
  }
  std::shared_ptr<VXLoginRegisterForm> makeRegisterForm() override {
    forms.push_back(std::make_shared<FakeRegisterForm>());
    return forms.back();
  }
  std::shared_ptr<VXLoginTourContainer> makeTourContainer(const VXLoginTourParameters& p) override {
    tours.push_back(std::make_shared<FakeTourContainer>(p));
    return tours.back();
  }
  std::shared_ptr<platform::ui::NavigationController> makeNonRotatingNavigationController(
      std::shared_ptr<platform::ui::ViewController> root,
      std::optional<platform::ui::StatusBarStyle> style) override {
    // Records the style and not the controller, which belongs to the caller alone. A call without
    // a style adds an empty entry, so the size of the list is the number of calls.
    nonRotatingStyles.push_back(style);
    return std::make_shared<platform::ui::NavigationController>(root);
  }
  std::shared_ptr<platform::ui::NavigationController> makeFormSheetNavigationController(
      std::shared_ptr<platform::ui::ViewController> root) override {
    formSheets.push_back(std::make_shared<platform::ui::NavigationController>(root));
    return formSheets.back();
  }
  // Shows nothing and returns at once, so a test does not have to dismiss an alert.
  void showAlertWithTitle(const std::string& title) override { alertTitles.push_back(title); }

  // The screen made last, or null before the first one; earlier ones are in mainScreens in the
  // order they were made.
  std::shared_ptr<FakeMainLoginScreen> mainScreen() const {
    return mainScreens.empty() ? nullptr : mainScreens.back();
  }
  std::shared_ptr<FakeRegisterForm> form() const { return forms.empty() ? nullptr : forms.back(); }

  std::vector<std::shared_ptr<FakeMainLoginScreen>> mainScreens;
  std::vector<std::shared_ptr<FakeRegisterForm>> forms;
  std::vector<std::shared_ptr<FakeTourContainer>> tours;
  std::vector<std::optional<platform::ui::StatusBarStyle>> nonRotatingStyles;
  std::vector<std::shared_ptr<platform::ui::NavigationController>> formSheets;
  std::vector<std::string> alertTitles;
};

// A strategy that records every call.
class RecordingLoginStrategy : public VXLoginStrategy {
 public:
  void loginDidFinishWithUser(const UserPtr& user) override { finished.push_back(user); }
  platform::Value loginNumberOfTimesAppStarted() override { return launches; }
  // Like the other calls here that return a bool, it answers true every time; a test that needs
  // false has to override it.
  bool loginDidUpdateUser(const UserPtr& user) override {
    updated.push_back(user);
    return true;
  }
  // Counts the uploads without keeping the user, unlike loginDidFinishWithUser() and
  // loginDidUpdateUser().
  bool loginDidStartUserImageUploadForUser(const UserPtr&) override {
    ++uploadsStarted;
    return true;
  }
  bool loginDidFinishUserImageUploadForUser(const UserPtr&) override {
    ++uploadsFinished;
    return true;
  }
  bool loginWasUnsuccessfulWithLoginType(std::uint64_t type) override {
    unsuccessful.push_back(type);
    return true;
  }
  bool loginDidFinishOnboardingTour() override {
    ++toursFinished;
    return true;
  }

  // The answer to loginNumberOfTimesAppStarted(); a test changes it before the login code asks.
  std::int64_t launches = 3;
  std::vector<UserPtr> finished;
  std::vector<UserPtr> updated;
  std::vector<std::uint64_t> unsuccessful;
  int uploadsStarted = 0;
  int uploadsFinished = 0;
  int toursFinished = 0;
};

}  // namespace kv::test
