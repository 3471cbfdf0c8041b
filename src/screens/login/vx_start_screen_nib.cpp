/*
 * Builds the start screen's view tree in code and connects it to its owner. Views are first added
 * to the root in stacking order, then tied together by constraints, and last handed out. Named
 * views and constraints go into the outlets map; an owner that is a VXMainLoginViewController also
 * gets its fields, its layout, style and background helpers, the button actions and the text field
 * delegates. Several constraints start at 0 and reach their real places once VXStartScreenLayout
 * sets a state.
 */
#include "src/screens/login/vx_start_screen_nib.h"

#include <map>
#include <string>

#include "platform/ui/controls/indicators.h"
#include "platform/ui/screen.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_main_login_view_controller.h"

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
// Two fields 44 high with 8 between them; it has to change together with the field frames below.
constexpr double kStartContainerHeight = 96;
constexpr double kStartBottomBarHeight = 60;

// The root must be set before a helper is called, since they use it without a check. Constraints
// are installed on it, so both views of a pair have to be in its tree by then.
struct StartScreenNib {
  std::shared_ptr<View> root;
  std::map<std::string, std::shared_ptr<platform::Object>> outlets;

  // Makes a's attribute equal to b's plus the constant, so the order of the views decides the
  // sign. With the root as b, a positive constant moves a down or to the right.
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
  // Later views lie above earlier ones, so the order of the calls is the stacking order. Without
  // turning the translation off, the starting frame would become constraints that compete with the
  // pinned ones. A name used twice keeps the later view in outlets.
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

}  // namespace

platform::ui::NibContents VXBuildStartScreenNib(const std::shared_ptr<platform::Object>& owner) {
  StartScreenNib nib;
  const Rect screen = platform::ui::Screen::mainScreen().bounds();
  const double w = screen.width();
  // Other than on a pad, 20 stays free on each side: a screen 320 wide gives 280. The value is
  // fixed here, from the screen's width at build time.
  const double columnWidth = VXLoginTools::isPadIdiom() ? 320 : w - 40;
  nib.root = std::make_shared<View>(screen);
  auto background = nib.add("backgroundView", std::make_shared<View>());
  nib.fill(background);
  auto logo =
      nib.add("logoImageView",
              std::make_shared<platform::ui::ImageView>(Image::imageNamed("ic_kestravon_logo")));
  logo->setContentMode(platform::ui::ContentMode::Center);
  // Added after the background and the logo but before the buttons, so it darkens the first two
  // and leaves the controls bright. It stays invisible until applyAlphas raises its alpha.
  auto black = nib.add("blackView", std::make_shared<View>());
  black->setBackgroundColor(Color::white(0, 0.55));
  black->setAlpha(0);
  nib.fill(black);
  auto rudovo = nib.add("rudovoButton", startScreenButton());
  // The height constraint starts at 0, and clipping keeps the button's contents from showing
  // outside a button of no height.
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
  // Tells the label where to wrap, so that its height, which no constraint sets, can follow from
  // the text.
  info->setPreferredMaxLayoutWidth(columnWidth);
  info->setAlpha(0);
  auto registerButton = nib.add("registerButton", startScreenButton());
  // Views whose subviews follow their width start at their final size.
  auto container = nib.add("emailLoginContainer",
                           std::make_shared<View>(Rect(0, 0, columnWidth, kStartContainerHeight)));
  container->setAlpha(0);
  // The fields are placed by frame and mask and widen by as much as the container does. Had the
  // container started narrower than the column, they would end up wider than it.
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
  // Children of the container cannot go through add, which would put them on the root, so they are
  // registered by hand.
  nib.outlets["emailTextField"] = email;
  nib.outlets["passwordTextField"] = password;
  auto tryout = nib.add("tryoutButton", startScreenButton());
  auto tryoutView = nib.add("tryoutView", std::make_shared<View>());
  tryoutView->setHidden(true);
  // Has its full width from the start because its buttons keep their distance from the edges: 8 on
  // the left for back, and w - 98 + 90 leaves 8 on the right for next.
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
  // Sized before the spinner and the panel go in. Their flexible margins share out every later
  // change of size, so growing from an empty frame would move them off their places.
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
  // The top is 34 above the spinner's centre, which puts the spinner in the upper part. The label
  // follows from 60 to 108 and the cancel button from 110 to 154, with 8 left below. A screen 320
  // wide gives a panel of 280; from 340 on it stays at 300.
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
  waitCancel->setTitleColor(Color::whiteColor(), platform::ui::kControlStateNormal);
  waitPanel->addSubview(waitLabel);
  waitPanel->addSubview(waitCancel);
  // The spinner is already in, so the panel goes beneath it to leave it visible. As siblings they
  // show separately: the spinner can turn while the panel is hidden.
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
  // The buttons above hang from the log-in button, whose distance to the root therefore places the
  // whole chain. At 324, with the rudovo button shown, facebook runs from 270 to 314 and rudovo,
  // 30 above it, from 200 to 240.
  nib.pin(login, A::Top, facebook, A::Bottom, 10);
  c["loginButtonLeadingConstraint"] = nib.pin(login, A::Leading, nib.root, A::Leading, 0);
  c["loginButtonTopConstraint"] = nib.pin(login, A::Top, nib.root, A::Top, 0);
  c["registerButtonLeadingConstraint"] =
      nib.pin(registerButton, A::Leading, nib.root, A::Leading, 0);
  nib.pin(registerButton, A::Top, login, A::Bottom, 10);
  // Shares the place below the log-in button with the register button. applyAlphas shows the
  // register button in Standard and this one in EmailLogin.
  nib.pin(forgot, A::Top, login, A::Bottom, 6);
  nib.pin(forgot, A::Leading, login, A::Leading, 0);
  nib.size(forgot, A::Height, 30);
  c["forgotPasswordInfoLabelToLoginButtonVerticalConstraint"] =
      nib.pin(info, A::Top, login, A::Bottom, 8);
  nib.pin(info, A::Leading, login, A::Leading, 0);
  c["emailTopConstraint"] = nib.pin(container, A::Top, nib.root, A::Top, 90);
  c["emailLeadingConstraint"] = nib.pin(container, A::Leading, nib.root, A::Leading, w);
  nib.size(container, A::Height, kStartContainerHeight);
  // One width for the whole column lets applyColumn place it by the facebook button's width alone.
  // The list names its element type because the views are of different classes.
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
  // The bar above is 44 high and stands at 20 while the pages show, which makes 64. At the bottom
  // the pages end where the bottom bar begins.
  nib.pin(tryoutView, A::Top, nib.root, A::Top, 64);
  nib.pin(tryoutView, A::Bottom, nib.root, A::Bottom, -kStartBottomBarHeight);
  nib.pin(bottomBar, A::Left, nib.root, A::Left, 0);
  nib.pin(bottomBar, A::Right, nib.root, A::Right, 0);
  nib.size(bottomBar, A::Height, kStartBottomBarHeight);
  // The root comes first here, which turns the sign round: -60 puts the bar's bottom 60 below the
  // root's, just out of sight.
  c["bottomBackBottomConstraint"] =
      nib.pin(nib.root, A::Bottom, bottomBar, A::Bottom, -kStartBottomBarHeight);
  for (auto& [name, constraint] : c)
    o[name] = constraint;

  // An owner of another class gets no fields or actions set and has to go by the returned outlets.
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
    auto& layout = s->layout();
    layout.logoImageView = logo;
    layout.rudovoButton = rudovo;
    layout.facebookButton = facebook;
    layout.loginButton = login;
    layout.registerButton = registerButton;
    layout.forgotPasswordButton = forgot;
    layout.tryoutButton = tryout;
    layout.forgotPasswordInfoLabel = info;
    layout.emailLoginContainer = container;
    layout.passwordTextField = password;
    layout.blackView = black;
    layout.bottomBackView = bottomBar;
    // Looking up a name that was not stored yields a null constraint, and setConstantOf skips
    // null. A misspelt name would thus show up just as a view that does not move.
    layout.rudovoButtonLeadingConstraint = c["rudovoButtonLeadingConstraint"];
    layout.rudovoButtonHeightConstraint = c["rudovoButtonHeightConstraint"];
    layout.facebookButtonLeadingConstraint = c["facebookButtonLeadingConstraint"];
    layout.facebookButtonTopConstraint = c["facebookButtonTopConstraint"];
    layout.registerButtonLeadingConstraint = c["registerButtonLeadingConstraint"];
    layout.logoLeadingConstraint = c["logoLeadingConstraint"];
    layout.emailTopConstraint = c["emailTopConstraint"];
    layout.fakeNavBarTopConstraint = c["fakeNavBarTopConstraint"];
    layout.emailLeadingConstraint = c["emailLeadingConstraint"];
    layout.tryoutViewLeadingConstraint = c["tryoutViewLeadingConstraint"];
    layout.tryoutViewWidthConstraint = c["tryoutViewWidthConstraint"];
    layout.tryoutButtonLeadingConstraint = c["tryoutButtonLeadingConstraint"];
    layout.tryoutButtonWidthConstraints = c["tryoutButtonWidthConstraints"];
    layout.forgotPasswordInfoLabelToLoginButtonVerticalConstraint =
        c["forgotPasswordInfoLabelToLoginButtonVerticalConstraint"];
    layout.logoTopConstraint = c["logoTopConstraint"];
    layout.loginButtonLeadingConstraint = c["loginButtonLeadingConstraint"];
    layout.loginButtonTopConstraint = c["loginButtonTopConstraint"];
    layout.bottomBackBottomConstraint = c["bottomBackBottomConstraint"];
    auto& style = s->style();
    style.rudovoButton = rudovo;
    style.tryoutButton = tryout;
    style.backButton = back;
    style.rightNavigationButton = next;
    style.bottomBackButton = bottomBack;
    style.bottomBackView = bottomBar;
    auto& backdrop = s->background();
    backdrop.backgroundView = background;
    backdrop.blackView = black;
    // The buttons keep their actions, so a strong pointer would let the view tree hold the
    // controller alive. With the weak one a tap after the controller is gone does nothing.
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
    // The bottom bar's button runs the same action as the register button, so the pages offer
    // registration too.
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
