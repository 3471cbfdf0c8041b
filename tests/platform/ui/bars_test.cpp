// Bars over screens: where a controller's view goes under the navigation bar,
// toolbar and tab bar, the layout guides, scroll view insets, the status bar.
#include <gtest/gtest.h>

#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

// A screen whose view is a scroll view, like a table screen.
class ScrollingScreen : public ViewController {
 public:
  void loadView() override {
    auto sv = std::make_shared<ScrollView>(Rect(0, 0, 375, 667));
    sv->setContentSize(Size{375, 2000});
    setView(sv);
  }
  ScrollView& scrollView() { return static_cast<ScrollView&>(*view()); }
};

struct BarsTest : test::UiTest {
  std::shared_ptr<Window> window = std::make_shared<Window>();
  void show(std::shared_ptr<ViewController> root) {
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    test::drainRunLoop();
  }
  void TearDown() override {
    NavigationBar::appearanceProxies().reset();
    Application::shared().setStatusBarHidden(false);
    Application::shared().setStatusBarStyle(StatusBarStyle::Default);
    UiTest::TearDown();
  }
};

// The phone's rules: content goes under translucent bars on the edges its
// extended layout names, under opaque ones only when it includes them, and the
// layout guides measure what covers it.
TEST_F(BarsTest, ContentGoesUnderTranslucentBarsAndBelowOpaqueOnes) {
  struct Case {
    const char* name;
    bool translucent;
    unsigned edges;
    bool includesOpaque;
    bool barHidden;
    bool toolbar;
    Rect frame;
    double top, bottom;  // guide lengths
  };
  const Case cases[] = {
      {"translucent bar", true, kRectEdgeAll, false, false, false, Rect(0, 0, 375, 667), 64, 0},
      {"opaque bar", false, kRectEdgeAll, false, false, false, Rect(0, 64, 375, 603), 0, 0},
      {"opaque bar, included", false, kRectEdgeAll, true, false, false, Rect(0, 0, 375, 667), 64,
       0},
      {"no extended top edge", true, kRectEdgeBottom, false, false, false, Rect(0, 64, 375, 603), 0,
       0},
      {"bar hidden: the status bar covers", true, kRectEdgeNone, false, true, false,
       Rect(0, 0, 375, 667), 20, 0},
      {"translucent toolbar", true, kRectEdgeAll, false, false, true, Rect(0, 0, 375, 667), 64, 44},
      {"toolbar, top edge only", true, kRectEdgeTop, false, false, true, Rect(0, 0, 375, 623), 64,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = std::make_shared<ViewController>();
    screen->setEdgesForExtendedLayout(c.edges);
    screen->setExtendedLayoutIncludesOpaqueBars(c.includesOpaque);
    auto nav = std::make_shared<NavigationController>(screen);
    nav->navigationBar()->setTranslucent(c.translucent);
    nav->setNavigationBarHidden(c.barHidden);
    nav->setToolbarHidden(!c.toolbar);
    show(nav);
    EXPECT_EQ(screen->view()->frame(), c.frame);
    EXPECT_EQ(screen->topLayoutGuide()->length(), c.top);
    EXPECT_EQ(screen->bottomLayoutGuide()->length(), c.bottom);
    EXPECT_EQ(nav->navigationBar()->frame(), Rect(0, 20, 375, 44));
  }
}

TEST_F(BarsTest, ScrollViewInsetsFollowTheBarsThatCoverThem) {
  auto screen = std::make_shared<ScrollingScreen>();
  auto nav = std::make_shared<NavigationController>(screen);
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({nav});
  show(tabs);
  // Under the status bar, the navigation bar and the tab bar.
  auto& sv = screen->scrollView();
  EXPECT_EQ(sv.frame(), Rect(0, 0, 375, 667));
  EXPECT_EQ(sv.contentInset(), (EdgeInsets{64, 0, 49, 0}));
  EXPECT_EQ(sv.scrollIndicatorInsets(), (EdgeInsets{64, 0, 49, 0}));
  EXPECT_EQ(sv.contentOffset(), (Point{0, -64}));  // the first content starts below the bar
  EXPECT_EQ(sv.maximumContentOffset().y, 2000 + 49 - 667);

  // Insets of its own stay; only the bars' share follows them.
  sv.setContentInset(EdgeInsets{74, 0, 49, 0});
  nav->setNavigationBarHidden(true);
  test::drainRunLoop();
  EXPECT_EQ(sv.contentInset(), (EdgeInsets{30, 0, 49, 0}));  // 10 of its own + the status bar
  nav->setNavigationBarHidden(false);
  test::drainRunLoop();
  EXPECT_EQ(sv.contentInset(), (EdgeInsets{74, 0, 49, 0}));

  // Switched off: the insets the screen set stay as they are.
  auto plain = std::make_shared<ScrollingScreen>();
  plain->setAutomaticallyAdjustsScrollViewInsets(false);
  nav->pushViewController(plain, false);
  test::drainRunLoop();
  EXPECT_EQ(plain->scrollView().contentInset(), EdgeInsets{});
}

TEST_F(BarsTest, TheFirstSubviewScrollViewIsAdjustedToo) {
  auto screen = std::make_shared<ViewController>();
  auto list = std::make_shared<ScrollView>(Rect(0, 100, 375, 567));
  list->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  list->setContentSize(Size{375, 1000});
  screen->view()->addSubview(list);
  screen->topLayoutGuide();  // a guide before it does not count as the first subview
  show(std::make_shared<NavigationController>(screen));
  // The bars end at 64; the list begins at 100: nothing of it is covered.
  EXPECT_EQ(list->contentInset().top, 0);
  list->setFrame(Rect(0, 30, 375, 637));
  screen->view()->setNeedsLayout();
  test::drainRunLoop();
  EXPECT_EQ(list->contentInset().top, 34);
}

// A button in a bar settles after a push: laying the bar out again must not
// mark it for layout anew, or the window relays out on every turn. The pushed
// screen may restyle the bar as it appears (a list with its own bar look does).
TEST_F(BarsTest, BarItemViewsSettleAfterAPush) {
  // Counts its layouts; past a runaway it leaves the bar so the test ends.
  struct CountingButton : Button {
    int layouts = 0;
    std::weak_ptr<NavigationItem> item;  // the item holds the button
    void layoutSubviews() override {
      Button::layoutSubviews();
      if (auto i = item.lock(); ++layouts > 50 && i) {
        i->rightBarButtonItems.clear();
        i->leftBarButtonItems.clear();
      }
    }
  };
  // Restyles the bar while it comes in, as a screen with its own bar look does.
  struct RestylingScreen : ViewController {
    void viewWillAppear(bool animated) override {
      ViewController::viewWillAppear(animated);
      auto bar = navigationController()->navigationBar();
      bar->setBarTintColor(Color::whiteColor());
      bar->setTranslucent(true);
      bar->setBackgroundImage(Image::withBitmap(graphics::Bitmap(1, 1)));
      bar->setShadowImage(Image::withBitmap(graphics::Bitmap(1, 1)));
      navigationController()->view()->setBackgroundColor(Color::clearColor());
    }
  };
  struct Case {
    const char* name;
    bool left;
    bool animated;
    bool imageAndInsets;  // an image beside the title, both moved by insets
    bool restyles;
  };
  const Case cases[] = {
      {"right item", false, false, false, false},
      {"left item", true, false, false, false},
      {"right item, animated push", false, true, false, false},
      {"image and title, restyled bar", false, false, true, true},
      {"image and title, restyled bar, animated", false, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    show(nav);
    std::shared_ptr<ViewController> pushed =
        c.restyles ? std::make_shared<RestylingScreen>() : std::make_shared<ViewController>();
    auto button = std::make_shared<CountingButton>();
    button->setTitle("Get all apps", kControlStateNormal);
    if (c.imageAndInsets) {
      button->setImage(Image::withBitmap(graphics::Bitmap(30, 30), 2), kControlStateNormal);
      button->setTitleEdgeInsets({0, 8, 0, 0});
      button->setAdjustsImageWhenHighlighted(false);
    }
    button->sizeToFit();
    auto navItem = pushed->navigationItem();
    button->item = navItem;
    auto item = BarButtonItem::withCustomView(button);
    (c.left ? navItem->leftBarButtonItems : navItem->rightBarButtonItems) = {item};
    nav->pushViewController(pushed, c.animated);
    settle();
    EXPECT_LE(button->layouts, 3);
    EXPECT_EQ(button->superview(), nav->navigationBar().get());
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
    // Later turns and another pass with nothing changed leave the button alone.
    int before = button->layouts;
    test::drainRunLoop();
    nav->navigationBar()->setNeedsLayout();
    test::drainRunLoop();
    EXPECT_EQ(button->layouts, before);
    EXPECT_EQ(button->superview(), nav->navigationBar().get());
    window->setRootViewController(nullptr);
    settle();
  }
}

// Constraints and visual formats take the guides like views.
TEST_F(BarsTest, LayoutGuidesPinViewsBelowAndAboveTheBars) {
  for (bool translucent : {true, false}) {
    SCOPED_TRACE(translucent ? "translucent" : "opaque");
    auto screen = std::make_shared<ViewController>();
    auto info = std::make_shared<View>();
    info->setTranslatesAutoresizingMaskIntoConstraints(false);
    screen->view()->addSubview(info);
    std::map<std::string, std::shared_ptr<View>> views = {
        {"info", info},
        {"topLayoutGuide", screen->topLayoutGuide()},
        {"bottomLayoutGuide", screen->bottomLayoutGuide()}};
    std::vector<LayoutConstraintPtr> all;
    for (const char* f : {"V:[topLayoutGuide]-0-[info]-0-[bottomLayoutGuide]", "H:|[info]|"}) {
      auto cs = LayoutConstraint::constraintsWithVisualFormat(f, 0, {}, views);
      ASSERT_TRUE(cs) << f;
      all.insert(all.end(), cs->begin(), cs->end());
    }
    LayoutConstraint::activateConstraints(all);
    auto nav = std::make_shared<NavigationController>(screen);
    nav->navigationBar()->setTranslucent(translucent);
    nav->setToolbarHidden(false);
    show(nav);
    // Below the bars wherever the view itself lies.
    Rect inWindow = info->convertRectToView(info->bounds(), nullptr);
    EXPECT_EQ(inWindow, Rect(0, 64, 375, 559));
    LayoutConstraint::deactivateConstraints(all);
  }
}

TEST_F(BarsTest, StatusBarStyleAndVisibilityComeFromTheScreens) {
  struct Screen : ViewController {
    StatusBarStyle style = StatusBarStyle::LightContent;
    bool hidden = false;
    StatusBarStyle preferredStatusBarStyle() const override { return style; }
    bool prefersStatusBarHidden() const override { return hidden; }
  };
  auto screen = std::make_shared<Screen>();
  auto nav = std::make_shared<NavigationController>(screen);
  show(nav);
  auto& app = Application::shared();
  auto bar = app.statusBar();
  EXPECT_EQ(app.statusBarStyle(), StatusBarStyle::LightContent);
  EXPECT_EQ(bar->contentColor(), Color::whiteColor());
  screen->style = StatusBarStyle::Default;
  EXPECT_EQ(bar->style(), StatusBarStyle::LightContent);  // until the screen says so
  screen->setNeedsStatusBarAppearanceUpdate();
  EXPECT_EQ(bar->contentColor(), Color::blackColor());

  // Hidden: no bar, and the navigation bar moves up to the top.
  screen->hidden = true;
  screen->setNeedsStatusBarAppearanceUpdate();
  test::drainRunLoop();
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(app.statusBarFrame(), Rect());
  EXPECT_EQ(nav->navigationBar()->frame(), Rect(0, 0, 375, 44));
  EXPECT_EQ(screen->topLayoutGuide()->length(), 44);
  screen->hidden = false;
  screen->setNeedsStatusBarAppearanceUpdate();
  test::drainRunLoop();
  EXPECT_EQ(nav->navigationBar()->frame(), Rect(0, 20, 375, 44));
}

// The navigation bar follows the status bar wherever its controller sits: as the
// window's root, presented over it, inside a tab, and also when the bar was made
// before the status bar changed.
TEST_F(BarsTest, NavigationBarsFollowTheStatusBarWhereverTheyAre) {
  struct Case {
    const char* name;
    bool hiddenAtCreation;
    bool presented;
    bool inTab;
    bool contained = false;
  };
  const Case cases[] = {
      {"root, made with the status bar shown", false, false, false},
      {"root, made with the status bar hidden", true, false, false},
      {"presented", false, true, false},
      {"presented, made with the status bar hidden", true, true, false},
      {"inside a tab", false, false, true},
      {"inside a presented tab", false, true, true},
      {"contained in a screen of its own", false, false, false, true},
  };
  auto& app = Application::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.setStatusBarHidden(c.hiddenAtCreation);
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    auto bar = nav->navigationBar();
    app.setStatusBarHidden(false);
    std::shared_ptr<ViewController> shown = nav;
    if (c.inTab) {
      auto tabs = std::make_shared<TabBarController>();
      tabs->setViewControllers({nav});
      shown = tabs;
    } else if (c.contained) {
      auto parent = std::make_shared<ViewController>();
      parent->addChildViewController(nav);
      parent->view()->addSubview(nav->view());
      nav->didMoveToParentViewController(parent.get());
      shown = parent;
    }
    if (c.presented) {
      auto root = std::make_shared<ViewController>();
      show(root);
      root->presentViewController(shown, false, nullptr);
    } else {
      show(shown);
    }
    test::drainRunLoop();
    EXPECT_EQ(bar->frame(), Rect(0, 20, 375, 44));
    EXPECT_EQ(bar->topAttachedHeight(), 20);
    EXPECT_EQ(nav->topViewController()->view()->frame().minY(), 0);
    EXPECT_EQ(nav->topViewController()->topLayoutGuide()->length(), 64);
    // Hidden: the whole bar at the very top, nothing of it above the screen.
    app.setStatusBarHidden(true);
    test::drainRunLoop();
    EXPECT_EQ(bar->frame(), Rect(0, 0, 375, 44));
    EXPECT_EQ(bar->topAttachedHeight(), 0);
    EXPECT_EQ(nav->topViewController()->topLayoutGuide()->length(), 44);
    app.setStatusBarHidden(false);
    test::drainRunLoop();
    EXPECT_EQ(bar->frame(), Rect(0, 20, 375, 44));
    EXPECT_EQ(bar->topAttachedHeight(), 20);
    if (c.presented)
      shown->dismissViewControllerAnimated(false, nullptr);
    window->setRootViewController(nullptr);
    test::drainRunLoop();
  }
}

// The status bar is drawn over the screen: the time in the middle in the
// locale's short form, redrawn when the minute changes, nothing else touched.
TEST_F(BarsTest, StatusBarShowsTheTimeAndRedrawsEachMinute) {
  ScopedCurrentLocale german("de_DE");
  TimeZone::setDefault(TimeZone::gmt());
  clock->setWallTime(1700000000);  // 22:13:20 UTC
  auto screen = std::make_shared<ViewController>();
  screen->view()->setBackgroundColor(Color::whiteColor());
  show(screen);
  auto bar = Application::shared().statusBar();
  EXPECT_EQ(bar->timeText(), "22:13");
  ScreenCompositor compositor;
  compositor.render();
  const auto& frame = compositor.bitmap();
  // Dark ink in the middle of the top 20 points (the time), white below it.
  int dark = 0;
  for (int x = 330; x < 420; ++x)
    for (int y = 0; y < 40; ++y)
      dark += graphics::redOf(frame.pixel(x, y)) < 100;
  EXPECT_GT(dark, 40);
  EXPECT_EQ(frame.pixel(375, 60), graphics::argb(255, 255, 255, 255));
  EXPECT_FALSE(compositor.render());  // nothing changed
  clock->setWallTime(1700000000 + 40);
  EXPECT_TRUE(compositor.render());  // 22:14
  EXPECT_EQ(bar->timeText(), "22:14");
  TimeZone::setDefault(std::nullopt);
}

// A desktop has no carrier: the bar's left side stays empty, and the battery shows
// only where the machine has one.
TEST_F(BarsTest, StatusBarShowsTheMachinesBatteryAndNoCarrier) {
  auto screen = std::make_shared<ViewController>();
  screen->view()->setBackgroundColor(Color::whiteColor());
  show(screen);
  auto inkIn = [](const graphics::Bitmap& frame, int fromX, int toX) {
    int dark = 0;
    for (int x = fromX; x < toX; ++x)
      for (int y = 0; y < 40; ++y)
        dark += graphics::redOf(frame.pixel(x, y)) < 128;
    return dark;
  };
  struct Case {
    const char* name;
    PowerSupplyReading reading;
    bool batteryShown;
  };
  for (const Case& c : {Case{"no battery", {}, false},
                        Case{"a battery at 57 %", {0.57f, BatteryState::Unplugged}, true}}) {
    SCOPED_TRACE(c.name);
    StatusBar::setBatterySource([&] { return c.reading; });
    auto bar = Application::shared().statusBar();
    bar->setNeedsDisplay();
    ScreenCompositor compositor;
    compositor.render();
    EXPECT_EQ(bar->battery(), c.reading);
    EXPECT_EQ(inkIn(compositor.bitmap(), 0, 250), 0);  // no signal, no carrier
    EXPECT_EQ(inkIn(compositor.bitmap(), 600, 750) > 40, c.batteryShown);
  }
  StatusBar::setBatterySource(nullptr);
}

// A window whose screens set no style still shows the bar: the default style
// takes the ink that fits what lies under the bar, and an explicit light style
// stays light.
TEST_F(BarsTest, TheDefaultStyleFitsWhatLiesUnderTheBar) {
  struct Case {
    const char* name;
    std::optional<Color> window, screen;
    bool navigationBar;
    StatusBarStyle style;
    bool whiteInk;
  };
  const Case cases[] = {
      {"no colour anywhere: the black screen", std::nullopt, std::nullopt, false,
       StatusBarStyle::Default, true},
      {"a black window", Color::blackColor(), std::nullopt, false, StatusBarStyle::Default, true},
      {"a white screen in a black window", Color::blackColor(), Color::whiteColor(), false,
       StatusBarStyle::Default, false},
      {"a dark screen", std::nullopt, Color::white(0.2), false, StatusBarStyle::Default, true},
      {"a light navigation bar over a dark screen", std::nullopt, Color::white(0.2), true,
       StatusBarStyle::Default, false},
      {"light content asked for", std::nullopt, Color::whiteColor(), false,
       StatusBarStyle::LightContent, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window->setBackgroundColor(c.window);
    auto screen = std::make_shared<ViewController>();
    screen->view()->setBackgroundColor(c.screen);
    std::shared_ptr<ViewController> root = screen;
    if (c.navigationBar)
      root = std::make_shared<NavigationController>(screen);
    show(root);
    Application::shared().setStatusBarStyle(c.style);
    auto bar = Application::shared().statusBar();
    EXPECT_EQ(bar->contentColor(), c.whiteInk ? Color::whiteColor() : Color::blackColor());
    // As drawn: the time in the middle of the bar stands out from its ground.
    ScreenCompositor compositor;
    compositor.render();
    const auto& frame = compositor.bitmap();
    int light = 0, dark = 0;
    for (int x = 330; x < 420; ++x)
      for (int y = 4; y < 36; ++y) {
        auto red = graphics::redOf(frame.pixel(x, y));
        light += red > 200;
        dark += red < 60;
      }
    EXPECT_GT(c.whiteInk ? light : dark, 40) << "the time shows";
    window->setRootViewController(nullptr);
    test::drainRunLoop();
  }
  window->setBackgroundColor(std::nullopt);
  // The screen under the bar turns dark: the next frame draws the bar anew in white.
  auto screen = std::make_shared<ViewController>();
  screen->view()->setBackgroundColor(Color::whiteColor());
  show(screen);
  ScreenCompositor compositor;
  compositor.render();
  EXPECT_FALSE(compositor.render());
  screen->view()->setBackgroundColor(Color::blackColor());
  EXPECT_TRUE(compositor.render());
  int light = 0;
  for (int x = 330; x < 420; ++x)
    for (int y = 4; y < 36; ++y)
      light += graphics::redOf(compositor.bitmap().pixel(x, y)) > 200;
  EXPECT_GT(light, 40);
}

}  // namespace
}  // namespace platform::ui
