#include "platform/ui/tab_bar.h"

#include <gtest/gtest.h>

#include "platform/graphics/image_context.h"
#include "platform/graphics/path.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

// A 30-point triangle pointing up, drawn in black (the phone draws bar item
// images through their shape, whatever their colour).
std::shared_ptr<Image> triangleImage() {
  auto ctx = graphics::Context::createImageContext(Size{30, 30}, 2, false);
  graphics::Path p;
  p.moveTo(Point{15, 3});
  p.lineTo(Point{27, 27});
  p.lineTo(Point{3, 27});
  p.closeSubpath();
  ctx->setFillColor(Color::blackColor());
  ctx->fill(p);
  return ctx->makeImage();
}

struct TabChoiceRecorder : TabBarDelegate {
  std::vector<std::string> chosen;
  void tabBarDidSelectItem(TabBar&, TabBarItem& item) override { chosen.push_back(item.title()); }
};

struct TabBarTest : test::UiTest {
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 300, 100));
  std::shared_ptr<TabBar> bar = std::make_shared<TabBar>(Rect(0, 51, 300, 49));
  std::shared_ptr<TabChoiceRecorder> recorder = std::make_shared<TabChoiceRecorder>();
  std::shared_ptr<TabBarItem> playlists =
      std::make_shared<TabBarItem>("Playlists", triangleImage());
  std::shared_ptr<TabBarItem> albums = std::make_shared<TabBarItem>("Albums", triangleImage());
  std::shared_ptr<TabBarItem> songs = std::make_shared<TabBarItem>("Songs", triangleImage());
  TabBarTest() {
    window->addSubview(bar);
    window->makeKeyAndVisible();
    bar->setItems({playlists, albums, songs});
    bar->setDelegate(recorder);
  }
  void TearDown() override {
    TabBar::appearanceProxies().reset();
    UiTest::TearDown();
  }
  void tap(double x) {
    TouchSynthesizer touches(*window);
    touches.tap(Point{x, 75});
  }
};

TEST_F(TabBarTest, TapsSelectItemsAndTellTheDelegate) {
  EXPECT_EQ(bar->selectedItem(), nullptr);
  EXPECT_EQ(bar->itemFrame(1), Rect(100, 0, 100, 49));
  tap(150);
  EXPECT_EQ(bar->selectedItem(), albums);
  EXPECT_EQ(recorder->chosen, std::vector<std::string>{"Albums"});
  // Selection in code says nothing; a disabled item does not take taps.
  bar->setSelectedItem(playlists);
  EXPECT_EQ(recorder->chosen.size(), 1u);
  songs->setEnabled(false);
  tap(250);
  EXPECT_EQ(bar->selectedItem(), playlists);
  // A finger that slides to another item before lifting chooses nothing.
  TouchSynthesizer touches(*window);
  touches.drag(Point{50, 75}, Point{150, 75});
  EXPECT_EQ(bar->selectedItem(), playlists);
  EXPECT_EQ(recorder->chosen.size(), 1u);
  // New items: the selection stays only when its item is among them.
  bar->setItems({albums, songs});
  EXPECT_EQ(bar->selectedItem(), nullptr);
  bar->setSelectedItem(playlists);  // not in the bar
  EXPECT_EQ(bar->selectedItem(), nullptr);
}

TEST_F(TabBarTest, DrawsImagesTitlesSelectionAndBadges) {
  bar->setTintColor(Color::rgba(0, 0.5, 0));
  bar->setSelectedItem(albums);
  songs->setBadgeValue("3");
  auto image = bar->snapshotImage(2);
  const auto& b = image->bitmap();
  // The triangles point up and take the items' colours.
  EXPECT_EQ(b.pixel(300, 20), graphics::argb(255, 0, 128, 0));           // selected, near the tip
  EXPECT_EQ(b.pixel(100, 20), graphics::argb(255, 146, 146, 146));       // another one
  EXPECT_NE(b.pixel(100 - 20, 20), graphics::argb(255, 146, 146, 146));  // beside the tip
  EXPECT_TRUE(test::matchesReference(b, "tab_bar.png"));
  // A badge change redraws the bar.
  test::drainRunLoop();
  EXPECT_FALSE(bar->layer()->needsDisplay());
  songs->setBadgeValue("12");
  EXPECT_TRUE(bar->layer()->needsDisplay());
}

struct TitledScreen : ViewController {
  explicit TitledScreen(std::string title) { setTitle(std::move(title)); }
};

struct LockedTabRefuser : TabBarControllerDelegate {
  bool tabBarControllerShouldSelectViewController(TabBarController&, ViewController& c) override {
    return c.title() != "Locked";
  }
};

TEST_F(TabBarTest, TabBarControllerShowsItsChildrensItems) {
  auto tabs = std::make_shared<TabBarController>();
  auto a = std::make_shared<TitledScreen>("Feed"), b = std::make_shared<TitledScreen>("Locked"),
       c = std::make_shared<TitledScreen>("Me");
  tabs->setViewControllers({a, b, c});
  auto refusing = std::make_shared<LockedTabRefuser>();
  tabs->setDelegate(refusing);
  auto w = std::make_shared<Window>();
  w->setRootViewController(tabs);
  w->makeKeyAndVisible();
  test::drainRunLoop();
  auto tabBar = tabs->tabBar();
  ASSERT_EQ(tabBar->items().size(), 3u);
  EXPECT_EQ(tabBar->items()[2]->title(), "Me");
  EXPECT_EQ(tabBar->selectedItem(), a->tabBarItem());
  // The first screen lies under the translucent tab bar; its guide says how far.
  EXPECT_EQ(a->view()->frame(), w->bounds());
  EXPECT_EQ(a->bottomLayoutGuide()->length(), 49);
  TouchSynthesizer touches(*w);
  touches.tap(Point{375 * 5 / 6.0, 667 - 20});
  EXPECT_EQ(tabs->selectedViewController(), c);
  EXPECT_EQ(tabBar->selectedItem(), c->tabBarItem());
  touches.tap(Point{375 / 2.0, 667 - 20});  // refused: the bar stays on "Me"
  EXPECT_EQ(tabs->selectedViewController(), c);
  EXPECT_EQ(tabBar->selectedItem(), c->tabBarItem());
  tabs->setSelectedIndex(0);
  EXPECT_EQ(tabBar->selectedItem(), a->tabBarItem());
  a->setTitle("News");
  EXPECT_EQ(tabBar->items()[0]->title(), "News");
  w->setHidden(true);
}

}  // namespace
}  // namespace platform::ui
