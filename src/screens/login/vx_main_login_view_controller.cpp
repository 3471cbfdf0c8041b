#include "src/screens/login/vx_main_login_view_controller.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/helpers/helper.h"
#include "src/screens/login/vx_login_screens_notifications.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_terms_of_service_view_controller.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_controller.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutConstraintPtr;
using platform::ui::View;

namespace {

constexpr double kStartLogoWidth = 200;
constexpr double kStartLogoHeight = 170;
constexpr double kStartContainerHeight = 96;
constexpr double kStartBottomBarHeight = 60;
constexpr unsigned kNormal = platform::ui::kControlStateNormal;

// The first start screen of the process fades in; later ones show at once.
std::atomic<bool> g_startScreenPreparedFadeIn{false};
std::atomic<bool> g_startScreenFadedIn{false};

struct StartScreenNib {
  std::shared_ptr<View> root;
  std::map<std::string, std::shared_ptr<platform::Object>> outlets;

  LayoutConstraintPtr pin(const std::shared_ptr<View>& a,
                          LayoutAttribute attributeA,
                          const std::shared_ptr<View>& b,
                          LayoutAttribute attributeB,
                          double constant) {
    auto c = LayoutConstraint::constraintWithItem(
        a.get(), attributeA, platform::ui::LayoutRelation::Equal, b.get(), attributeB, 1, constant);
    platform::ui::addConstraint(*root, c);
    return c;
  }
  LayoutConstraintPtr size(const std::shared_ptr<View>& a, LayoutAttribute attribute, double v) {
    auto c = LayoutConstraint::constraintWithItem(a.get(), attribute,
                                                  platform::ui::LayoutRelation::Equal, nullptr,
                                                  LayoutAttribute::NotAnAttribute, 1, v);
    platform::ui::addConstraint(*root, c);
    return c;
  }
  void fill(const std::shared_ptr<View>& v) {
    for (auto a : {LayoutAttribute::Left, LayoutAttribute::Right, LayoutAttribute::Top,
                   LayoutAttribute::Bottom})
      pin(v, a, root, a, 0);
  }
  template <typename T>
  std::shared_ptr<T> add(const std::string& name, std::shared_ptr<T> v) {
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(v);
    outlets[name] = v;
    return v;
  }
};

std::shared_ptr<Button> startScreenButton() {
  auto b = std::make_shared<Button>(Rect(0, 0, 100, 44));
  b->titleLabel()->setAdjustsFontSizeToFitWidth(true);
  return b;
}

platform::ui::NibContents buildStartScreenNib(const std::shared_ptr<platform::Object>& owner) {
  StartScreenNib nib;
  const Rect screen = platform::ui::Screen::mainScreen().bounds();
  const double w = screen.width();
  const double columnWidth = VXLoginTools::isPadIdiom() ? 320 : w - 40;
  nib.root = std::make_shared<View>(screen);
  auto background = nib.add("backgroundView", std::make_shared<View>());
  nib.fill(background);
  auto logo =
      nib.add("logoImageView",
              std::make_shared<platform::ui::ImageView>(Image::imageNamed("ic_kestravon_logo")));
  logo->setContentMode(platform::ui::ContentMode::Center);
  auto black = nib.add("blackView", std::make_shared<View>());
  black->setBackgroundColor(Color::white(0, 0.55));
  black->setAlpha(0);
  nib.fill(black);
  auto rudovo = nib.add("rudovoButton", startScreenButton());
  rudovo->setClipsToBounds(true);
  auto facebook = nib.add("facebookButton", startScreenButton());
  facebook->setImageEdgeInsets({0, -10, 0, 0});
  auto login = nib.add("loginButton", startScreenButton());
  auto forgot = nib.add("forgotPasswordButton", startScreenButton());
  forgot->setAlpha(0);
  auto info = nib.add("forgotPasswordInfoLabel", std::make_shared<platform::ui::Label>());
  info->setNumberOfLines(0);
  info->setTextAlignment(platform::graphics::TextAlignment::Center);
  info->setTextColor(Color::whiteColor());
  info->setPreferredMaxLayoutWidth(columnWidth);
  info->setAlpha(0);
  auto registerButton = nib.add("registerButton", startScreenButton());
  // Views whose subviews follow their width start at their final size.
  auto container = nib.add("emailLoginContainer",
                           std::make_shared<View>(Rect(0, 0, columnWidth, kStartContainerHeight)));
  container->setAlpha(0);
  auto email = std::make_shared<VXInsetTextField>(Rect(0, 0, columnWidth, 44));
  email->setKeyboardType(platform::ui::KeyboardType::EmailAddress);
  email->setAutocapitalizationType(platform::ui::AutocapitalizationType::None);
  email->setReturnKeyType(platform::ui::ReturnKeyType::Next);
  auto password = std::make_shared<VXInsetTextField>(Rect(0, 52, columnWidth, 44));
  password->setSecureTextEntry(true);
  password->setReturnKeyType(platform::ui::ReturnKeyType::Go);
  for (const auto& field : {email, password}) {
    field->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
    container->addSubview(field);
  }
  nib.outlets["emailTextField"] = email;
  nib.outlets["passwordTextField"] = password;
  auto tryout = nib.add("tryoutButton", startScreenButton());
  auto tryoutView = nib.add("tryoutView", std::make_shared<View>());
  tryoutView->setHidden(true);
  auto bar = nib.add("fakeNavBar", std::make_shared<View>(Rect(0, -44, w, 44)));
  auto back = std::make_shared<Button>(Rect(8, 7, 90, 30));
  back->setAutoresizingMask(platform::ui::kAutoresizingFlexibleRightMargin);
  auto next = std::make_shared<Button>(Rect(w - 98, 7, 90, 30));
  next->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin);
  next->setHidden(true);
  bar->addSubview(back);
  bar->addSubview(next);
  nib.outlets["backButton"] = back;
  nib.outlets["rightNavigationButton"] = next;
  auto bottomBar = nib.add(
      "bottomBackView", std::make_shared<View>(Rect(0, screen.height(), w, kStartBottomBarHeight)));
  auto bottomBack = std::make_shared<Button>(Rect(0, 0, w, kStartBottomBarHeight));
  bottomBack->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleHeight);
  bottomBar->addSubview(bottomBack);
  nib.outlets["bottomBackButton"] = bottomBack;
  auto loading = nib.add("loadingViewContainer", std::make_shared<View>());
  loading->setBackgroundColor(Color::white(0, 0.4));
  loading->setHidden(true);
  loading->setFrame(screen);
  nib.fill(loading);
  auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::WhiteLarge);
  spinner->setCenter({w / 2, screen.height() / 2});
  spinner->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                               platform::ui::kAutoresizingFlexibleRightMargin |
                               platform::ui::kAutoresizingFlexibleTopMargin |
                               platform::ui::kAutoresizingFlexibleBottomMargin);
  loading->addSubview(spinner);
  nib.outlets["loadingSpinner"] = spinner;
  // Around the spinner, on a dark panel that keeps it legible over any background: what the
  // login waits for when its page is out in the browser, and the way out.
  const double panelWidth = std::min(w - 40, 300.0);
  auto waitPanel =
      std::make_shared<View>(Rect((w - panelWidth) / 2, screen.height() / 2 - 34, panelWidth, 162));
  waitPanel->setBackgroundColor(Color::white(0.1, 1));
  waitPanel->layer()->setCornerRadius(8);
  waitPanel->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                                 platform::ui::kAutoresizingFlexibleRightMargin |
                                 platform::ui::kAutoresizingFlexibleTopMargin |
                                 platform::ui::kAutoresizingFlexibleBottomMargin);
  waitPanel->setHidden(true);
  auto waitLabel = std::make_shared<platform::ui::Label>(Rect(12, 60, panelWidth - 24, 48));
  waitLabel->setNumberOfLines(0);
  waitLabel->setTextAlignment(platform::graphics::TextAlignment::Center);
  waitLabel->setTextColor(Color::whiteColor());
  auto waitCancel = std::make_shared<Button>(Rect((panelWidth - 160) / 2, 110, 160, 44));
  waitCancel->setTitleColor(Color::whiteColor(), kNormal);
  waitPanel->addSubview(waitLabel);
  waitPanel->addSubview(waitCancel);
  loading->insertSubviewBelowSubview(waitPanel, spinner.get());
  nib.outlets["loadingMessagePanel"] = waitPanel;
  nib.outlets["loadingMessageLabel"] = waitLabel;
  nib.outlets["loadingCancelButton"] = waitCancel;

  using A = LayoutAttribute;
  auto& o = nib.outlets;
  std::map<std::string, LayoutConstraintPtr> c;
  c["logoTopConstraint"] = nib.pin(logo, A::Top, nib.root, A::Top, 0);
  c["logoLeadingConstraint"] = nib.pin(logo, A::Leading, nib.root, A::Leading, 0);
  nib.size(logo, A::Width, kStartLogoWidth);
  nib.size(logo, A::Height, kStartLogoHeight);
  c["rudovoButtonLeadingConstraint"] = nib.pin(rudovo, A::Leading, nib.root, A::Leading, 0);
  c["rudovoButtonHeightConstraint"] = nib.size(rudovo, A::Height, 0);
  c["facebookButtonLeadingConstraint"] = nib.pin(facebook, A::Leading, nib.root, A::Leading, 0);
  c["facebookButtonTopConstraint"] = nib.pin(facebook, A::Top, rudovo, A::Bottom, 0);
  nib.pin(login, A::Top, facebook, A::Bottom, 10);
  c["loginButtonLeadingConstraint"] = nib.pin(login, A::Leading, nib.root, A::Leading, 0);
  c["loginButtonTopConstraint"] = nib.pin(login, A::Top, nib.root, A::Top, 0);
  c["registerButtonLeadingConstraint"] =
      nib.pin(registerButton, A::Leading, nib.root, A::Leading, 0);
  nib.pin(registerButton, A::Top, login, A::Bottom, 10);
  nib.pin(forgot, A::Top, login, A::Bottom, 6);
  nib.pin(forgot, A::Leading, login, A::Leading, 0);
  nib.size(forgot, A::Height, 30);
  c["forgotPasswordInfoLabelToLoginButtonVerticalConstraint"] =
      nib.pin(info, A::Top, login, A::Bottom, 8);
  nib.pin(info, A::Leading, login, A::Leading, 0);
  c["emailTopConstraint"] = nib.pin(container, A::Top, nib.root, A::Top, 90);
  c["emailLeadingConstraint"] = nib.pin(container, A::Leading, nib.root, A::Leading, w);
  nib.size(container, A::Height, kStartContainerHeight);
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{
           rudovo, facebook, login, forgot, info, registerButton, container})
    nib.size(v, A::Width, columnWidth);
  for (const auto& v :
       std::initializer_list<std::shared_ptr<View>>{facebook, login, registerButton})
    nib.size(v, A::Height, 44);
  c["tryoutButtonLeadingConstraint"] = nib.pin(tryout, A::Leading, nib.root, A::Leading, 0);
  c["tryoutButtonWidthConstraints"] = nib.size(tryout, A::Width, w);
  nib.size(tryout, A::Height, 50);
  nib.pin(tryout, A::Bottom, nib.root, A::Bottom, 0);
  c["fakeNavBarTopConstraint"] = nib.pin(bar, A::Top, nib.root, A::Top, -44);
  nib.pin(bar, A::Left, nib.root, A::Left, 0);
  nib.pin(bar, A::Right, nib.root, A::Right, 0);
  nib.size(bar, A::Height, 44);
  c["tryoutViewLeadingConstraint"] = nib.pin(tryoutView, A::Leading, nib.root, A::Leading, w);
  c["tryoutViewWidthConstraint"] = nib.size(tryoutView, A::Width, w);
  nib.pin(tryoutView, A::Top, nib.root, A::Top, 64);
  nib.pin(tryoutView, A::Bottom, nib.root, A::Bottom, -kStartBottomBarHeight);
  nib.pin(bottomBar, A::Left, nib.root, A::Left, 0);
  nib.pin(bottomBar, A::Right, nib.root, A::Right, 0);
  nib.size(bottomBar, A::Height, kStartBottomBarHeight);
  c["bottomBackBottomConstraint"] =
      nib.pin(nib.root, A::Bottom, bottomBar, A::Bottom, -kStartBottomBarHeight);
  for (auto& [name, constraint] : c)
    o[name] = constraint;

  if (auto s = std::dynamic_pointer_cast<VXMainLoginViewController>(owner)) {
    s->backgroundView = background;
    s->logoImageView = logo;
    s->blackView = black;
    s->rudovoButton = rudovo;
    s->facebookButton = facebook;
    s->loginButton = login;
    s->forgotPasswordButton = forgot;
    s->forgotPasswordInfoLabel = info;
    s->registerButton = registerButton;
    s->emailLoginContainer = container;
    s->emailTextField = email;
    s->passwordTextField = password;
    s->tryoutButton = tryout;
    s->tryoutView = tryoutView;
    s->fakeNavBar = bar;
    s->backButton = back;
    s->rightNavigationButton = next;
    s->bottomBackView = bottomBar;
    s->bottomBackButton = bottomBack;
    s->loadingViewContainer = loading;
    s->loadingMessagePanel = waitPanel;
    s->loadingMessageLabel = waitLabel;
    s->loadingCancelButton = waitCancel;
    s->rudovoButtonLeadingConstraint = c["rudovoButtonLeadingConstraint"];
    s->rudovoButtonHeightConstraint = c["rudovoButtonHeightConstraint"];
    s->facebookButtonLeadingConstraint = c["facebookButtonLeadingConstraint"];
    s->facebookButtonTopConstraint = c["facebookButtonTopConstraint"];
    s->registerButtonLeadingConstraint = c["registerButtonLeadingConstraint"];
    s->logoLeadingConstraint = c["logoLeadingConstraint"];
    s->emailTopConstraint = c["emailTopConstraint"];
    s->fakeNavBarTopConstraint = c["fakeNavBarTopConstraint"];
    s->emailLeadingConstraint = c["emailLeadingConstraint"];
    s->tryoutViewLeadingConstraint = c["tryoutViewLeadingConstraint"];
    s->tryoutViewWidthConstraint = c["tryoutViewWidthConstraint"];
    s->tryoutButtonLeadingConstraint = c["tryoutButtonLeadingConstraint"];
    s->tryoutButtonWidthConstraints = c["tryoutButtonWidthConstraints"];
    s->forgotPasswordInfoLabelToLoginButtonVerticalConstraint =
        c["forgotPasswordInfoLabelToLoginButtonVerticalConstraint"];
    s->logoTopConstraint = c["logoTopConstraint"];
    s->loginButtonLeadingConstraint = c["loginButtonLeadingConstraint"];
    s->loginButtonTopConstraint = c["loginButtonTopConstraint"];
    s->bottomBackBottomConstraint = c["bottomBackBottomConstraint"];
    std::weak_ptr<VXMainLoginViewController> weak = s;
    auto wire = [weak](const std::shared_ptr<Button>& b,
                       void (VXMainLoginViewController::*action)()) {
      b->addTarget(
          [weak, action](auto&, auto) {
            if (auto self = weak.lock())
              (self.get()->*action)();
          },
          platform::ui::kControlEventTouchUpInside);
    };
    wire(rudovo, &VXMainLoginViewController::onRudovoButton);
    wire(facebook, &VXMainLoginViewController::onFacebookButton);
    wire(login, &VXMainLoginViewController::onLoginButton);
    wire(registerButton, &VXMainLoginViewController::onRegisterButton);
    wire(tryout, &VXMainLoginViewController::onTryoutButton);
    wire(forgot, &VXMainLoginViewController::onForgotPasswordButton);
    wire(back, &VXMainLoginViewController::onBackButton);
    wire(bottomBack, &VXMainLoginViewController::onRegisterButton);
    wire(waitCancel, &VXMainLoginViewController::onLoadingCancelButton);
    auto fieldDelegate = std::static_pointer_cast<platform::ui::TextFieldDelegate>(s);
    email->setDelegate(fieldDelegate);
    password->setDelegate(fieldDelegate);
  }
  platform::ui::NibContents contents;
  contents.view = nib.root;
  contents.outlets = std::move(nib.outlets);
  return contents;
}

void setConstantOf(const LayoutConstraintPtr& c, double value) {
  if (c)
    c->setConstant(value);
}

}  // namespace

VXMainLoginViewController::VXMainLoginViewController() : VXLoginMainBaseViewController(kNibName) {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildStartScreenNib);
}

void VXMainLoginViewController::resetFirstAppearanceForTesting() {
  g_startScreenPreparedFadeIn = false;
  g_startScreenFadedIn = false;
}

VXMainLoginViewController::State VXMainLoginViewController::state() const {
  if (forgotPasswordVisible_)
    return State::ForgotPassword;
  if (emailLoginVisible_)
    return State::EmailLogin;
  if (tryoutVisible_)
    return State::Tryout;
  return State::Standard;
}

void VXMainLoginViewController::setEmailText(const std::string& text) {
  loadViewIfNeeded();
  if (auto f = emailTextField.lock())
    f->setText(text);
}

std::optional<std::string> VXMainLoginViewController::lastVisibleTryoutTrackLabel() {
  if (!tryoutAppeared_ || !tryoutViewController_)
    return std::nullopt;
  auto page = tryoutViewController_->lastVisibleTryout();
  if (!page)
    return std::nullopt;
  return page->trackLabel();
}

platform::ui::StatusBarStyle VXMainLoginViewController::preferredStatusBarStyle() const {
  if (auto s = strategy_.lock())
    if (auto style = s->loginPreferredStatusBarStyle())
      return *style;
  return platform::ui::StatusBarStyle::LightContent;
}

// --- building ------------------------------------------------------------------------------

void VXMainLoginViewController::viewDidLoad() {
  VXLoginMainBaseViewController::viewDidLoad();
  wantsStatusBarHidden_ = true;
  if (VXLoginTools::isIOS7Device())
    navigationItem()->title = "";
  // The screens pushed over it (the registration) lead back with a word, not a bare arrow.
  navigationItem()->backBarButtonItem = std::make_shared<platform::ui::BarButtonItem>(
      VXLoginTools::localized("Back", "Back"), platform::ui::BarButtonItemStyle::Plain);
  emailLoginVisible_ = false;
  auto s = strategy();
  auto root = view();
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!needsClearBackground_) {
    if (sheet)
      root->setBackgroundColor(sheet->loginMainBackgroundColor());
    auto custom = s ? s->loginCustomBackgroundView() : nullptr;
    if (auto holder = backgroundView.lock(); custom && holder) {
      custom->setTranslatesAutoresizingMaskIntoConstraints(false);
      holder->addSubview(custom);
      for (const char* format : {"H:|[view]|", "V:|[view]|"})
        if (auto made =
                LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, {{"view", custom}}))
          platform::ui::addConstraints(*holder, *made);
    }
  } else {
    root->setBackgroundColor(Color::clearColor());
  }
  if (customLogo_)
    if (auto logo = logoImageView.lock())
      logo->setImage(customLogo_);

  auto controllers = s ? s->loginTryoutContentViewControllers() : std::nullopt;
  auto views = !controllers && s ? s->loginTryoutContentViews() : std::nullopt;
  if (controllers || views) {
    tryoutViewController_ = controllers
                                ? std::make_shared<VXTryoutViewController>(std::move(*controllers))
                                : std::make_shared<VXTryoutViewController>(std::move(*views));
    tryoutViewController_->setDelegate(std::static_pointer_cast<VXTryoutViewControllerDelegate>(
        sharedAs<VXMainLoginViewController>()));
    addChildViewController(tryoutViewController_);
    if (auto holder = tryoutView.lock())
      holder->addSubview(tryoutViewController_->view());
    tryoutViewController_->didMoveToParentViewController(this);
    updateRightNavigationButtonShowingLastAdvantage(false);
  } else {
    if (auto show = s ? s->loginShouldShowTryoutButton() : std::nullopt; show && !*show)
      if (auto b = tryoutButton.lock())
        b->setHidden(true);
    shouldCloseOnTryout_ = true;
  }

  if (sheet) {
    auto navigationFont = sheet->loginNavigationButtonFont();
    if (auto b = backButton.lock()) {
      if (auto image = Image::imageNamed("img_transparent_navbar_back_button"))
        b->setBackgroundImage(image->resizableImageWithCapInsets(
                                  {6, 15, 6, 6}, platform::graphics::ResizingMode::Stretch),
                              kNormal);
      setStyleSheetFont(*b, navigationFont);
    }
    if (auto b = rightNavigationButton.lock()) {
      if (auto image = Image::imageNamed("img_transparent_navbar_button"))
        b->setBackgroundImage(image->resizableImageWithCapInsets(
                                  {5, 5, 5, 5}, platform::graphics::ResizingMode::Stretch),
                              kNormal);
      setStyleSheetFont(*b, navigationFont);
    }
    if (auto b = bottomBackButton.lock()) {
      if (auto font = sheet->fontH2())
        b->titleLabel()->setFont(font->font());
      if (navigationFont)
        b->setTitleColor(navigationFont->fontColor(), kNormal);
    }
    if (auto bar = bottomBackView.lock())
      bar->setBackgroundColor(sheet->loginLoginButtonColor());  // white title on the bar
  }

  if (auto b = rudovoButton.lock()) {
    b->setHidden(!isRudovoEnabled_);
    setConstantOf(rudovoButtonHeightConstraint, isRudovoEnabled_ ? 40 : 0);
    if (isRudovoEnabled_)
      setConstantOf(facebookButtonTopConstraint, 30);
  }
  styleUI();
  localizeUI();
}

void VXMainLoginViewController::styleUI() {
  VXLoginMainBaseViewController::styleUI();
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return;
  if (isRudovoEnabled_)
    if (auto b = rudovoButton.lock()) {
      if (auto font = sheet->loginLoginButtonFont())
        b->titleLabel()->setFont(font->font());
      if (auto image = Image::imageNamed("img_rudovo_button"))
        b->setBackgroundImage(image->resizableImageWithCapInsets(
                                  {0, 50, 0, 0}, platform::graphics::ResizingMode::Stretch),
                              kNormal);
    }
  if (auto b = tryoutButton.lock()) {
    b->setBackgroundColor(sheet->loginTryoutButtonColor());
    setStyleSheetFont(*b, sheet->loginTryoutButtonFont());
  }
  if (auto s = strategy())
    if (auto overlay = s->darkOverlayColor())
      if (auto black = blackView.lock())
        black->setBackgroundColor(*overlay);
}

void VXMainLoginViewController::localizeUI() {
  VXLoginMainBaseViewController::localizeUI();
  using T = VXLoginTools;
  if (isRudovoEnabled_)
    if (auto b = rudovoButton.lock())
      b->setTitle(T::localized("Sign in with docomo", "Sign in with docomo", "rudovo"), kNormal);
  if (auto b = tryoutButton.lock()) {
    auto s = strategy();
    auto text = s ? s->tryOutButtonText() : std::nullopt;
    if (!text)
      text = shouldCloseOnTryout_ ? T::localized("Close", "Close")
                                  : T::localized("Remind me later", "Remind me later");
    b->setTitle(*text, kNormal);
  }
  if (auto b = backButton.lock())
    b->setTitle(T::localized("Back", "Back"), kNormal);
  if (auto b = bottomBackButton.lock())
    b->setTitle(T::localized("Join now", "Join now - Register button title"), kNormal);
}

// --- appearing -----------------------------------------------------------------------------

void VXMainLoginViewController::viewWillAppear(bool animated) {
  VXLoginMainBaseViewController::viewWillAppear(animated);
  if (state() == State::Standard) {
    setConstantOf(tryoutButtonWidthConstraints, view()->bounds().width());
    showStandardViewAnimated(false);
  }
  if (!g_startScreenPreparedFadeIn.exchange(true))
    prepareForFadeIn();
  willAnimateRotationToInterfaceOrientation(false);
}

void VXMainLoginViewController::viewWillLayoutSubviews() {
  VXLoginMainBaseViewController::viewWillLayoutSubviews();
  if (tryoutViewController_)
    if (auto holder = tryoutView.lock()) {
      auto pagerView = tryoutViewController_->view();
      if (pagerView->frame() != holder->bounds())
        pagerView->setFrame(holder->bounds());
    }
}

void VXMainLoginViewController::viewDidAppear(bool animated) {
  VXLoginMainBaseViewController::viewDidAppear(animated);
  if (!g_startScreenFadedIn.exchange(true))
    fadeInMainScreen();
  wantsStatusBarHidden_ = state() == State::Standard;
  std::weak_ptr<VXMainLoginViewController> weak = weakSelf();
  View::animateWithDuration(0.1, [weak] {
    if (auto self = weak.lock())
      self->setNeedsStatusBarAppearanceUpdate();
  });
}

void VXMainLoginViewController::viewWillDisappear(bool animated) {
  VXLoginMainBaseViewController::viewWillDisappear(animated);
  wantsStatusBarHidden_ = false;
}

void VXMainLoginViewController::didAppear() {
  if (state() != State::Standard)
    return;
  showStandardViewAnimated(false);
  platform::NotificationCenter::defaultCenter().post(kNotifyMainLoginViewControllerDidAppear,
                                                     sharedAs<platform::Object>());
}

void VXMainLoginViewController::willAnimateRotationToInterfaceOrientation(bool landscape) {
  const double w = view()->bounds().width();
  setConstantOf(tryoutViewWidthConstraint, w);
  setConstantOf(tryoutButtonWidthConstraints, w);
  if (landscapeBackground_)
    landscapeBackground_->setAlpha(landscape ? 1 : 0);
  applyStateWithoutAnimation();
}

void VXMainLoginViewController::applyStateWithoutAnimation() {
  if (forgotPasswordVisible_)
    showForgotPasswordAnimated(false);
  else if (emailLoginVisible_)
    showEmailLoginAnimated(false);
  else if (tryoutVisible_)
    showTryOutViewAnimated(false);
  else
    showStandardViewAnimated(false);
}

// --- layout --------------------------------------------------------------------------------

void VXMainLoginViewController::adjustEmailTopConstraintForCurrentDevice() {
  double top = VXLoginTools::isPadIdiom() ? 230 : 90;
  if (VXLoginTools::isRetina3dot5InchIPhoneSize())
    top = 60;
  else if (interfaceOrientation() == platform::ui::InterfaceOrientation::LandscapeLeft ||
           interfaceOrientation() == platform::ui::InterfaceOrientation::LandscapeRight)
    top = 130;
  if (VXLoginTools::isIOS7Device())
    top += 20;
  setConstantOf(emailTopConstraint, top);
}

void VXMainLoginViewController::applyColumn(State state, bool withLoginTop) {
  auto root = view();
  const double w = root->bounds().width();
  auto widthOf = [](const auto& weak) {
    auto v = weak.lock();
    return v ? v->bounds().width() : 0.0;
  };
  const double f = widthOf(facebookButton);
  const double l = widthOf(logoImageView);
  const double t = widthOf(tryoutButton);
  auto bar = bottomBackView.lock();
  const double hb = bar ? bar->bounds().height() : 0;
  auto container = emailLoginContainer.lock();
  const double c = container ? container->bounds().height() : 0;
  const bool pad = VXLoginTools::isPadIdiom();
  const bool small = VXLoginTools::isRetina3dot5InchIPhoneSize();
  const double centred = (w - f) / 2;
  auto column = [&](double value) {
    for (const auto& constraint : {rudovoButtonLeadingConstraint, facebookButtonLeadingConstraint,
                                   registerButtonLeadingConstraint})
      setConstantOf(constraint, value);
  };
  switch (state) {
    case State::Standard: {
      setConstantOf(bottomBackBottomConstraint, -hb);
      bool carrier = false;
      if (auto b = rudovoButton.lock())
        carrier = !b->isHidden();
      const float base = static_cast<float>((pad ? 336 : 188) + (carrier ? 40 : 0));
      if (withLoginTop)
        setConstantOf(loginButtonTopConstraint, base + static_cast<float>(c));
      setConstantOf(tryoutViewWidthConstraint, w);
      column(centred);
      setConstantOf(loginButtonLeadingConstraint, centred);
      setConstantOf(logoLeadingConstraint, (w - l) / 2);
      setConstantOf(fakeNavBarTopConstraint, -44);
      setConstantOf(emailLeadingConstraint, w);
      setConstantOf(tryoutViewLeadingConstraint, w);
      setConstantOf(tryoutButtonLeadingConstraint, 0);
      adjustEmailTopConstraintForCurrentDevice();
      break;
    }
    case State::EmailLogin:
    case State::ForgotPassword: {
      adjustEmailTopConstraintForCurrentDevice();
      const double e = emailTopConstraint ? emailTopConstraint->constant() : 0;
      const double gap = state == State::EmailLogin ? (small ? 10
                                                       : pad ? 55
                                                             : 25)
                                                    : (pad ? 20 : -30);
      if (withLoginTop)
        setConstantOf(loginButtonTopConstraint, e + c + gap);
      if (state == State::EmailLogin) {
        column(-f);
        setConstantOf(logoLeadingConstraint, -l);
        setConstantOf(tryoutButtonLeadingConstraint, -t);
      } else {
        setConstantOf(forgotPasswordInfoLabelToLoginButtonVerticalConstraint, 8);
      }
      setConstantOf(loginButtonLeadingConstraint, centred);
      setConstantOf(fakeNavBarTopConstraint, 20);
      setConstantOf(emailLeadingConstraint, centred);
      break;
    }
    case State::Tryout:
      if (!small)
        setConstantOf(bottomBackBottomConstraint, 0);
      column(-f);
      setConstantOf(loginButtonLeadingConstraint, -f);
      setConstantOf(logoLeadingConstraint, -l);
      setConstantOf(fakeNavBarTopConstraint, 20);
      setConstantOf(emailLeadingConstraint, -f);
      setConstantOf(tryoutViewLeadingConstraint, 0);
      setConstantOf(tryoutButtonLeadingConstraint, -t);
      break;
  }
}

void VXMainLoginViewController::applyAlphas(State state, bool withPassword) {
  struct Row {
    std::shared_ptr<View> view;
    double standard, email, forgot;
  };
  const Row rows[] = {
      {rudovoButton.lock(), 1, 0, 0},        {facebookButton.lock(), 1, 0, 0},
      {emailLoginContainer.lock(), 0, 1, 1}, {forgotPasswordButton.lock(), 0, 1, 0},
      {registerButton.lock(), 1, 0, 0},      {forgotPasswordInfoLabel.lock(), 0, 0, 1},
      {blackView.lock(), 0, 1, 1},           {loginButton.lock(), 1, 1, 1}};
  for (const auto& row : rows) {
    if (!row.view)
      continue;
    switch (state) {
      case State::Standard:
        row.view->setAlpha(row.standard);
        break;
      case State::EmailLogin:
        row.view->setAlpha(row.email);
        break;
      case State::ForgotPassword:
        row.view->setAlpha(row.forgot);
        break;
      case State::Tryout:
        break;
    }
  }
  if (auto password = passwordTextField.lock()) {
    if (state == State::Standard || (state == State::EmailLogin && withPassword))
      password->setAlpha(1);
    else if (state == State::ForgotPassword)
      password->setAlpha(0);
  }
  if (state == State::Tryout)
    if (auto black = blackView.lock())
      black->setAlpha(1);
}

void VXMainLoginViewController::showStatusBar() {
  if (auto c = loginController())
    c->showStatusBarAnimated(false);
}

void VXMainLoginViewController::hideStatusBar() {
  if (auto c = loginController())
    c->hideStatusBarAnimated(false);
}

// --- states --------------------------------------------------------------------------------

void VXMainLoginViewController::showStandardViewAnimated(bool animated) {
  VXAnalyticsTracking::trackScreenView("login");
  removeBlur();
  removeErrorMessage();
  if (animated)
    wantsStatusBarHidden_ = true;
  if (auto b = loginButton.lock())
    b->setTitle(VXLoginTools::localized("Log in", "Log in"), kNormal);
  auto root = view();
  auto weak = weakSelf();
  auto secondPhase = [weak] {
    auto self = weak.lock();
    if (!self)
      return;
    self->hideStatusBar();
    self->setNeedsStatusBarAppearanceUpdate();
    self->view()->layoutIfNeeded();
    self->applyAlphas(State::Standard, true);
  };
  auto finished = [weak](bool) {
    if (auto self = weak.lock())
      if (auto v = self->tryoutView.lock(); v && self->state() == State::Standard)
        v->setHidden(true);
  };
  if (animated) {
    applyColumn(State::Standard, true);
    // The log-in button and the bottom bar move first; the column follows.
    auto bar = bottomBackView.lock();
    const double barHeight = bar ? bar->bounds().height() : 0;
    setConstantOf(bottomBackBottomConstraint, -barHeight);
    View::animateWithDuration(0.5, [root] { root->layoutIfNeeded(); });
    View::animateWithDuration(0.5, 0.2, 0, secondPhase, finished);
  } else {
    applyColumn(State::Standard, true);
    secondPhase();
    finished(true);
  }
  if (auto b = backButton.lock())
    b->setEnabled(false);
  if (auto b = bottomBackButton.lock())
    b->setEnabled(false);
  if (auto b = loginButton.lock())
    b->setEnabled(true);
  emailLoginVisible_ = forgotPasswordVisible_ = tryoutVisible_ = false;
  if (auto f = passwordTextField.lock())
    f->resignFirstResponder();
  if (auto f = emailTextField.lock())
    f->resignFirstResponder();
  if (auto b = rightNavigationButton.lock())
    b->setHidden(true);
}

void VXMainLoginViewController::showEmailLoginAnimated(bool animated) {
  VXAnalyticsTracking::trackScreenView("login_kestravon");
  removeBlur();
  removeErrorMessage();
  if (auto b = loginButton.lock())
    b->setTitle(VXLoginTools::localized("Log in", "Log in"), kNormal);
  auto root = view();
  root->layoutIfNeeded();
  wantsStatusBarHidden_ = false;
  applyColumn(State::EmailLogin, false);
  auto weak = weakSelf();
  auto firstPhase = [weak] {
    if (auto self = weak.lock()) {
      self->view()->layoutIfNeeded();
      self->showStatusBar();
      self->applyAlphas(State::EmailLogin, false);
    }
  };
  auto secondPhase = [weak] {
    if (auto self = weak.lock()) {
      self->view()->layoutIfNeeded();
      if (auto f = self->passwordTextField.lock())
        f->setAlpha(1);
    }
  };
  auto finished = [weak](bool) {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto f = self->emailTextField.lock())
      f->becomeFirstResponder();
    if (auto b = self->backButton.lock())
      b->setUserInteractionEnabled(true);
  };
  if (animated) {
    if (auto b = backButton.lock())
      b->setUserInteractionEnabled(false);
    View::animateWithDuration(0.5, firstPhase);
    applyColumn(State::EmailLogin, true);
    View::animateWithDuration(0.5, 0.2, 0, secondPhase, finished);
  } else {
    applyColumn(State::EmailLogin, true);
    firstPhase();
    secondPhase();
    finished(true);
  }
  if (auto b = backButton.lock()) {
    b->setEnabled(true);
    b->setHidden(false);
  }
  if (auto b = loginButton.lock())
    b->setEnabled(true);
  emailLoginVisible_ = true;
  forgotPasswordVisible_ = false;
  tryoutVisible_ = false;
}

void VXMainLoginViewController::showForgotPasswordAnimated(bool animated) {
  VXAnalyticsTracking::trackScreenView("login_forgot_password");
  removeBlur();
  removeErrorMessage();
  localizeUI();
  if (auto b = loginButton.lock())
    b->setTitle(VXLoginTools::localized("Reset Password", "Reset Password"), kNormal);
  auto root = view();
  root->layoutIfNeeded();
  applyColumn(State::ForgotPassword, true);
  auto weak = weakSelf();
  auto phase = [weak] {
    if (auto self = weak.lock()) {
      self->view()->layoutIfNeeded();
      self->applyAlphas(State::ForgotPassword, true);
    }
  };
  auto finished = [weak](bool) {
    if (auto self = weak.lock())
      if (auto f = self->emailTextField.lock())
        f->becomeFirstResponder();
  };
  if (animated) {
    View::animateWithDuration(0.5, 0, 0, phase, finished);
  } else {
    phase();
    finished(true);
  }
  if (auto b = backButton.lock()) {
    b->setEnabled(true);
    b->setHidden(false);
  }
  forgotPasswordVisible_ = true;
  emailLoginVisible_ = true;
  tryoutVisible_ = false;
}

void VXMainLoginViewController::showTryOutViewAnimated(bool animated) {
  VXAnalyticsTracking::trackScreenView("login_tryout");
  blurBackgroundView();
  wantsStatusBarHidden_ = false;
  applyColumn(State::Tryout, true);
  // Shown on every screen: the bottom button leads on to the registration, so this is the
  // only way back to the log-in page.
  if (auto b = backButton.lock())
    b->setHidden(false);
  auto weak = weakSelf();
  auto phase = [weak] {
    if (auto self = weak.lock()) {
      self->view()->layoutIfNeeded();
      self->showStatusBar();
      self->applyAlphas(State::Tryout, true);
    }
  };
  if (animated)
    View::animateWithDuration(0.5, phase);
  else
    phase();
  if (auto b = backButton.lock())
    b->setEnabled(true);
  if (auto b = bottomBackButton.lock())
    b->setEnabled(true);
  tryoutVisible_ = true;
  if (auto b = rightNavigationButton.lock())
    b->setHidden(false);
  if (auto v = tryoutView.lock())
    v->setHidden(false);
  tryoutAppeared_ = true;
}

// --- actions -------------------------------------------------------------------------------

void VXMainLoginViewController::onRudovoButton() {
  loginViaRudovo();
}

void VXMainLoginViewController::onFacebookButton() {
  setLoadingVisible(true);
  loginViaFacebook();
}

void VXMainLoginViewController::onRegisterButton() {
  registerNewUser();
}

void VXMainLoginViewController::onTryoutButton() {
  if (shouldCloseOnTryout_) {
    if (auto c = loginController())
      c->loginAnonymous();
    return;
  }
  showTryOutViewAnimated(true);
}

void VXMainLoginViewController::onForgotPasswordButton() {
  showForgotPasswordAnimated(true);
}

void VXMainLoginViewController::onBackButton() {
  if (emailLoginVisible_ && !forgotPasswordVisible_)
    showStandardViewAnimated(true);
  else if (forgotPasswordVisible_)
    showEmailLoginAnimated(true);
  else if (tryoutVisible_)
    showStandardViewAnimated(true);
}

bool VXMainLoginViewController::accessibilityPerformEscape() {
  auto back = backButton.lock();
  if (back && back->isEnabled())
    onBackButton();
  return true;
}

void VXMainLoginViewController::onSkipButton() {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setBool(true, kUserDefaultsDidSeeAdvantagesAlready);
  defaults->synchronize();
  if (auto c = loginController())
    c->loginAnonymous();
}

void VXMainLoginViewController::onNextButton() {
  if (tryoutViewController_)
    tryoutViewController_->showNextPage();
}

void VXMainLoginViewController::updateRightNavigationButtonShowingLastAdvantage(bool lastShown) {
  auto b = rightNavigationButton.lock();
  if (!b)
    return;
  const bool skip = platform::UserDefaults::standardUserDefaults()->boolForKey(
                        kUserDefaultsDidSeeAdvantagesAlready) ||
                    lastShown;
  if (rightButtonActionToken_ >= 0)
    b->removeTarget(rightButtonActionToken_);
  b->setTitle(
      skip ? VXLoginTools::localized("Skip", "Skip") : VXLoginTools::localized("Next", "Next"),
      kNormal);
  auto weak = weakSelf();
  rightButtonActionToken_ = b->addTarget(
      [weak, skip](auto&, auto) {
        auto self = weak.lock();
        if (!self)
          return;
        if (skip)
          self->onSkipButton();
        else
          self->onNextButton();
      },
      platform::ui::kControlEventTouchUpInside);
}

void VXMainLoginViewController::onLoginButton() {
  removeErrorMessage();
  if (!emailLoginVisible_) {
    showEmailLoginAnimated(true);
    return;
  }
  auto emailField = emailTextField.lock();
  const std::string email = emailField ? emailField->text() : std::string();
  if (!VXHelper::isEmailValid(email)) {
    showErrorMessage(VXLoginTools::localized(
        "Email address not valid",
        "Email address not valid. Short error message informing the user that the address has "
        "the wrong format."));
    return;
  }
  setLoadingVisible(true);
  if (forgotPasswordVisible_) {
    auto weak = weakSelf();
    resetPasswordForEmail(
        email,
        [weak] {
          auto self = weak.lock();
          if (!self)
            return;
          auto login = self->loginButton.lock();
          setConstantOf(self->forgotPasswordInfoLabelToLoginButtonVerticalConstraint,
                        login ? -login->bounds().height() : 0);
          View::animateWithDuration(0.5, [weak] {
            if (auto s = weak.lock()) {
              s->view()->layoutIfNeeded();
              if (auto b = s->loginButton.lock())
                b->setAlpha(0);
            }
          });
        },
        [](const std::optional<std::string>&) {});
    return;
  }
  if (emailField)
    emailField->resignFirstResponder();
  auto passwordField = passwordTextField.lock();
  if (passwordField)
    passwordField->resignFirstResponder();
  loginViaEmail(email, passwordField ? passwordField->text() : std::string());
}

void VXMainLoginViewController::textFieldDidBeginEditing(platform::ui::TextField&) {
  removeErrorMessage();
}

bool VXMainLoginViewController::textFieldShouldChangeCharactersInRange(platform::ui::TextField&,
                                                                       platform::ui::TextRange,
                                                                       const std::string&) {
  removeErrorMessage();
  return true;
}

bool VXMainLoginViewController::textFieldShouldReturn(platform::ui::TextField& field) {
  auto email = emailTextField.lock();
  if (email && &field == email.get()) {
    if (!VXHelper::isEmailValid(field.text())) {
      showErrorMessage(VXLoginTools::localized(
          "Email address not valid",
          "Email address not valid. Short error message informing the user that the address has "
          "the wrong format."));
      return false;
    }
    removeErrorMessage();
    if (forgotPasswordVisible_) {
      auto login = loginButton.lock();
      if (login && login->alpha() >= 0.1)
        onLoginButton();
    } else if (auto password = passwordTextField.lock()) {
      password->becomeFirstResponder();
    }
    return false;
  }
  auto password = passwordTextField.lock();
  if (password && &field == password.get())
    onLoginButton();
  return false;
}

// --- pager and container -------------------------------------------------------------------

void VXMainLoginViewController::tryoutViewDidScrollToLastView(VXTryoutViewController&, bool last) {
  updateRightNavigationButtonShowingLastAdvantage(last);
}

void VXMainLoginViewController::showTermsOfServiceOnTryoutViewController(VXTryoutViewController&) {
  auto terms = std::make_shared<VXTermsOfServiceViewController>();
  presentViewController(std::make_shared<platform::ui::NavigationController>(terms), true);
}

void VXMainLoginViewController::didScrollToXPosition(double x) {
  if (tryoutVisible_)
    return;
  auto logo = logoImageView.lock();
  const double w = view()->bounds().width();
  const double l = logo ? logo->bounds().width() : 0;
  setConstantOf(logoLeadingConstraint, (w - l) / 2 + x / 1.6);
  view()->layoutIfNeeded();
}

std::optional<double> VXMainLoginViewController::backgroundOffsetForXPosition(double x) {
  const double w = view()->bounds().width();
  if (w <= 0)
    return 0.08802;
  return 0.08802 - std::fabs(x) * 0.08802 / w;
}

// --- fade-in -------------------------------------------------------------------------------

void VXMainLoginViewController::prepareForFadeIn() {
  auto logo = logoImageView.lock();
  setConstantOf(logoTopConstraint, logo ? -logo->bounds().height() : 0);
  view()->layoutIfNeeded();
  for (const auto& weak : {facebookButton, loginButton, registerButton, tryoutButton, rudovoButton})
    if (auto b = weak.lock())
      b->setAlpha(0);
}

void VXMainLoginViewController::fadeInMainScreen() {
  auto root = view();
  root->layoutIfNeeded();
  setConstantOf(logoTopConstraint, 0);
  View::animateWithDuration(0.5, [root] { root->layoutIfNeeded(); });
  const std::pair<std::weak_ptr<Button>, double> steps[] = {{rudovoButton, 0.2},
                                                            {facebookButton, 0.4},
                                                            {loginButton, 0.6},
                                                            {registerButton, 0.8},
                                                            {tryoutButton, 1.0}};
  for (const auto& [weak, delay] : steps)
    View::animateWithDuration(0.25, delay, 0, [weak] {
      if (auto b = weak.lock())
        b->setAlpha(1);
    });
}

// --- blur ----------------------------------------------------------------------------------

void VXMainLoginViewController::blurCurrentView() {
  auto root = view();
  // A second snapshot replaces the first, so removeBlur leaves no stale copy behind.
  if (blurredImageView_)
    blurredImageView_->removeFromSuperview();
  auto snapshot = VXLoginTools::snapshotOnBlack(*root);
  blurredImageView_ =
      std::make_shared<platform::ui::ImageView>(VXLoginTools::blurryImage(snapshot, 0.2));
  blurredImageView_->setFrame(root->bounds());
  blurredImageView_->setAlpha(0);
  root->addSubview(blurredImageView_);
  auto blurred = blurredImageView_;
  View::animateWithDuration(0.4, [blurred] { blurred->setAlpha(1); });
}

void VXMainLoginViewController::blurBackgroundView() {
  if (needsClearBackground_)
    return;
  if (auto s = strategy())
    if (auto wanted = s->blurBackgroundView(); wanted && !*wanted)
      return;
  if (blurredImageView_)
    blurredImageView_->removeFromSuperview();
  auto root = view();
  auto rudovo = rudovoButton.lock();
  auto facebook = facebookButton.lock();
  auto login = loginButton.lock();
  auto logo = logoImageView.lock();
  auto registerB = registerButton.lock();
  auto black = blackView.lock();
  auto pages = tryoutView.lock();
  auto tryout = tryoutButton.lock();
  const std::shared_ptr<View> shown[] = {rudovo, facebook, login, logo, registerB};
  for (const auto& v : shown)
    if (v)
      v->setHidden(true);
  const bool pagesHidden = pages ? pages->isHidden() : true;
  for (const std::shared_ptr<View>& v :
       {std::shared_ptr<View>(black), std::shared_ptr<View>(pages), std::shared_ptr<View>(tryout)})
    if (v)
      v->setHidden(true);
  auto snapshot = VXLoginTools::snapshotOnBlack(*root);
  for (const auto& v : shown)
    if (v)
      v->setHidden(false);
  if (rudovo)
    rudovo->setHidden(!isRudovoEnabled_);
  if (black)
    black->setHidden(false);
  if (tryout)
    tryout->setHidden(false);
  if (pages)
    pages->setHidden(pagesHidden);
  blurredImageView_ =
      std::make_shared<platform::ui::ImageView>(VXLoginTools::blurryImage(snapshot, 0.2));
  blurredImageView_->setAlpha(0);
  blurredImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  if (black)
    root->insertSubviewBelowSubview(blurredImageView_, black.get());
  else
    root->addSubview(blurredImageView_);
  for (const char* format : {"H:|[_blurredImageView]|", "V:|[_blurredImageView]|"})
    if (auto made = LayoutConstraint::constraintsWithVisualFormat(
            format, 0, {}, {{"_blurredImageView", blurredImageView_}}))
      platform::ui::addConstraints(*root, *made);
  auto blurred = blurredImageView_;
  View::animateWithDuration(0.4, [blurred] { blurred->setAlpha(1); });
}

void VXMainLoginViewController::removeBlur() {
  if (!blurredImageView_)
    return;
  auto blurred = blurredImageView_;
  auto weak = weakSelf();
  View::animateWithDuration(
      0.2, [blurred] { blurred->setAlpha(0); },
      [blurred, weak](bool) {
        blurred->removeFromSuperview();
        if (auto self = weak.lock(); self && self->blurredImageView_ == blurred)
          self->blurredImageView_.reset();
      });
}
