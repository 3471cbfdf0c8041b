/*
 * Checks how a bar picks its colours and title attributes from its own values, the proxy for its
 * container and the general proxy, and how a navigation controller either answers for the status
 * bar style or hands the question to its top screen. Other tests cover the items a navigation bar
 * takes from the controller's stack and the pixels it draws. Proxies, the class-wide status bar
 * style and the application object are shared by the whole process, so what a test changes there
 * has to be put back: the fixture clears the proxies, the tests restore the rest themselves.
 */
#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

// The string from className() is what appearanceWhenContainedIn is given below, so the two must
// stay equal for the contained proxy to apply.
class StyledNavigation : public NavigationController {
 public:
  using NavigationController::NavigationController;
  std::string className() const override { return "StyledNavigation"; }
};

struct AppearanceTest : test::UiTest {
  // Proxies are static per bar class; left set, a red tint from one test would colour the bars of
  // the next.
  void TearDown() override {
    NavigationBar::appearanceProxies().reset();
    Toolbar::appearanceProxies().reset();
    TabBar::appearanceProxies().reset();
    UiTest::TearDown();
  }
};

TEST_F(AppearanceTest, OwnValuesBeatContainedProxiesBeatTheGeneralOne) {
  NavigationBar::appearance().barTintColor = Color::redColor();
  NavigationBar::appearance().tintColor = Color::whiteColor();
  // Sets only the bar tint. The contained proxy's unset tintColor leaves the general white in
  // force for the same bar, so lookup goes value by value, not proxy by proxy.
  NavigationBar::appearanceWhenContainedIn("StyledNavigation").barTintColor = Color::blueColor();
  graphics::TextAttributes title;
  title.foregroundColor = Color::greenColor();
  NavigationBar::appearance().titleTextAttributes = title;

  auto plain = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  auto styled = std::make_shared<StyledNavigation>(std::make_shared<ViewController>());
  plain->view();
  styled->view();
  EXPECT_EQ(plain->navigationBar()->barTintColor(), Color::redColor());
  EXPECT_EQ(styled->navigationBar()->barTintColor(), Color::blueColor());
  EXPECT_EQ(styled->navigationBar()->itemTintColor(), Color::whiteColor());  // falls through
  EXPECT_EQ(plain->navigationBar()->titleTextAttributes().foregroundColor, Color::greenColor());
  styled->navigationBar()->setBarTintColor(Color::yellowColor());
  EXPECT_EQ(styled->navigationBar()->barTintColor(), Color::yellowColor());
  // Toolbars have their own proxies.
  auto bar = std::make_shared<Toolbar>(Rect(0, 0, 100, 44));
  EXPECT_NE(bar->barTintColor(), Color::redColor());
}

class BlurBox : public View {
 public:
  using View::View;
  std::string className() const override { return "BlurBox"; }
};

TEST_F(AppearanceTest, AContainedProxyCanSayNoBarTint) {
  Toolbar::appearance().barTintColor = Color::redColor();
  // noBarTint ends the lookup instead of leaving the value unset: an unset tint would fall through
  // to the general red, while this gives the plain 0.97 white.
  Toolbar::appearanceWhenContainedIn("BlurBox").noBarTint = true;
  auto box = std::make_shared<BlurBox>(Rect(0, 0, 100, 44));
  auto inside = std::make_shared<Toolbar>(Rect(0, 0, 100, 44));
  // Containment comes from the view hierarchy, so the bar has to be inside the box before its tint
  // is read. The other toolbar has no superview and gets the general red.
  box->addSubview(inside);
  auto outside = std::make_shared<Toolbar>(Rect(0, 0, 100, 44));
  EXPECT_EQ(outside->barTintColor(), Color::redColor());
  EXPECT_EQ(inside->barTintColor(), Color::white(0.97));
  // The bar's own value still wins.
  inside->setBarTintColor(Color::blueColor());
  EXPECT_EQ(inside->barTintColor(), Color::blueColor());
}

TEST_F(AppearanceTest, AClassWideStatusBarStyleOfNavigationControllersBeatsTheirTopScreen) {
  struct Dark : ViewController {
    // Differs from the class-wide LightContent set below, so the result shows which of the two
    // decided.
    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::Default; }
  };
  auto nav = std::make_shared<NavigationController>(std::make_shared<Dark>());
  // Non-null means the controller passes the question on to that child; null means its own
  // preferredStatusBarStyle() answers.
  EXPECT_NE(nav->childViewControllerForStatusBarStyle(), nullptr);
  NavigationController::setDefaultPreferredStatusBarStyle(StatusBarStyle::LightContent);
  EXPECT_EQ(nav->childViewControllerForStatusBarStyle(), nullptr);
  EXPECT_EQ(nav->preferredStatusBarStyle(), StatusBarStyle::LightContent);
  // Clears the class-wide style, which brings back the hand-over to the top screen and keeps the
  // style from reaching later tests.
  NavigationController::setDefaultPreferredStatusBarStyle(std::nullopt);
  EXPECT_EQ(nav->childViewControllerForStatusBarStyle(), nav->topViewController().get());
}

// A screen that hands the status bar to a child of its own (a map filling the screen over the
// bars) decides it even under a class-wide style; when it takes it back, the bars' style holds.
TEST_F(AppearanceTest, AScreenHandingTheStatusBarToItsChildDecidesUnderTheClassWideStyle) {
  struct Map : ViewController {
    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::Default; }
  };
  struct Detail : ViewController {
    std::shared_ptr<Map> map = std::make_shared<Map>();
    bool full = false;
    // The raw pointer stays valid because the screen owns the map through its shared_ptr field.
    ViewController* childViewControllerForStatusBarStyle() const override {
      return full ? map.get() : nullptr;
    }
  };
  auto detail = std::make_shared<Detail>();
  auto nav = std::make_shared<NavigationController>(detail);
  auto window = std::make_shared<Window>(Rect(0, 0, 375, 667));
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  auto& app = Application::shared();
  // Kept so the shared application can be given its earlier setting at the end.
  const bool viewControllerBased = app.viewControllerBasedStatusBarAppearance();
  app.setViewControllerBasedStatusBarAppearance(true);
  NavigationController::setDefaultPreferredStatusBarStyle(StatusBarStyle::LightContent);
  // The last false checks the way back: after the map has decided, the class-wide style must hold
  // again.
  for (bool full : {false, true, false}) {
    SCOPED_TRACE(full);
    detail->full = full;
    // The flag is a plain field and notifies no one, so the application must be told to ask the
    // controllers again. With full set the chain runs nav, detail, map and ends at Default;
    // otherwise it stops at nav with LightContent.
    app.updateStatusBarAppearance();
    EXPECT_EQ(nav->childViewControllerForStatusBarStyle(), full ? detail.get() : nullptr);
    EXPECT_EQ(app.statusBarStyle(), full ? StatusBarStyle::Default : StatusBarStyle::LightContent);
  }
  NavigationController::setDefaultPreferredStatusBarStyle(std::nullopt);
  app.setViewControllerBasedStatusBarAppearance(viewControllerBased);
  window->setHidden(true);
}

TEST_F(AppearanceTest, NavigationBarShowsTheStackItemsAndBackTitle) {
  auto a = std::make_shared<ViewController>();
  a->setTitle("Settings");
  auto nav = std::make_shared<NavigationController>(a);
  nav->view();
  auto b = std::make_shared<ViewController>();
  b->setTitle("Units");
  nav->pushViewController(b, false);
  auto bar = nav->navigationBar();
  EXPECT_EQ(bar->topItem(), b->navigationItem());
  // The back title comes from the item below the top one: with a under b on the stack, it is a's
  // title.
  EXPECT_EQ(bar->backButtonTitle(), "Settings");
  // A blank back item (as the app's screens set) shows no text.
  a->navigationItem()->backBarButtonItem =
      std::make_shared<BarButtonItem>("", BarButtonItemStyle::Plain);
  // The bar reflects the change to a's item without another push or pop.
  EXPECT_EQ(bar->backButtonTitle(), "");
  int tapped = 0;
  b->navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(
      "Done", BarButtonItemStyle::Done, [&](BarButtonItem&) { ++tapped; }));
  b->navigationItem()->rightBarButtonItem()->sendAction();
  EXPECT_EQ(tapped, 1);
}

}  // namespace
}  // namespace platform::ui

namespace platform::ui {
namespace {

TEST_F(AppearanceTest, BarDrawsWithTheProxyTint) {
  NavigationBar::appearance().barTintColor = Color::redColor();
  auto root = std::make_shared<ViewController>();
  root->setTitle("Title");
  auto nav = std::make_shared<NavigationController>(root);
  // At scale 1 a pixel is a point, and x = 2 keeps the samples near the left edge, away from the
  // title.
  auto image = nav->view()->snapshotImage(1);
  // Translucent (the default): the white content under the bar shows a little.
  EXPECT_EQ(image->bitmap().pixel(2, 30), graphics::argb(255, 255, 20, 20));  // in the bar
  EXPECT_EQ(image->bitmap().pixel(2, 5),
            graphics::argb(255, 255, 20, 20));  // behind the status bar
  // With translucency off none of the white is mixed in, so green and blue drop from 20 to 0.
  NavigationBar::appearance().translucent = false;
  auto opaque = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  image = opaque->view()->snapshotImage(1);
  EXPECT_EQ(image->bitmap().pixel(2, 30), graphics::argb(255, 255, 0, 0));
}

}  // namespace
}  // namespace platform::ui
