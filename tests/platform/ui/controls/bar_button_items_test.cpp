#include "platform/ui/controls/bar_button_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/font.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text.h"
#include "tests/platform/ui/controls/controls_test_util.h"

namespace platform::ui {
namespace {

using BarButtonItemsTest = test::ControlsTest;

// A 22-point arrow pointing up in red: bars draw item images through their shape
// in the item colour, whatever colour the image has.
std::shared_ptr<Image> arrowImage() {
  auto ctx = graphics::Context::createImageContext(Size{22, 22}, 2, false);
  graphics::Path p;
  p.moveTo(Point{11, 2});
  p.lineTo(Point{20, 20});
  p.lineTo(Point{2, 20});
  p.closeSubpath();
  ctx->setFillColor(Color::redColor());
  ctx->fill(p);
  return ctx->makeImage();
}

BarButtonItemPtr imageItem(std::optional<Color> tint = std::nullopt, bool enabled = true) {
  auto item = std::make_shared<BarButtonItem>();
  item->image = arrowImage();
  item->tintColor = tint;
  item->enabled = enabled;
  return item;
}

TEST_F(BarButtonItemsTest, SystemItemsCarryTheirWordsStyleAndAction) {
  int taps = 0;
  auto done =
      barButtonItemWithSystemItem(BarButtonSystemItem::Done, [&](BarButtonItem&) { ++taps; });
  EXPECT_EQ(done->title, "Done");
  EXPECT_EQ(done->style, BarButtonItemStyle::Done);
  done->sendAction();
  EXPECT_EQ(taps, 1);
  auto action = barButtonItemWithSystemItem(static_cast<BarButtonSystemItem>(9));
  EXPECT_EQ(std::dynamic_pointer_cast<SystemBarButtonItem>(action)->systemItem(),
            BarButtonSystemItem::Action);
  EXPECT_TRUE(action->title.empty());
  EXPECT_EQ(barItemWidth(*action), 22);
  EXPECT_EQ(barButtonItemWithSystemItem(BarButtonSystemItem::Cancel)->title, "Cancel");
  EXPECT_TRUE(isFlexibleSpace(*flexibleSpaceItem()));
  EXPECT_FALSE(isFlexibleSpace(*fixedSpaceItem(10)));
  EXPECT_TRUE(isSpace(*fixedSpaceItem(10)));
  EXPECT_FALSE(isSpace(*done));
}

TEST_F(BarButtonItemsTest, ToolbarSharesLeftoverWidthAmongFlexibleSpaces) {
  auto item = [](double w) {
    auto i = std::make_shared<BarButtonItem>();
    i->width = w;
    return i;
  };
  Rect bar(0, 0, 320, 44);
  struct Case {
    const char* name;
    std::vector<BarButtonItemPtr> items;
    std::vector<Rect> frames;
  };
  auto a = item(30), b = item(40), c = item(50);
  std::vector<Case> cases = {
      {"packed from the left with gaps", {a, b}, {Rect(16, 0, 30, 44), Rect(54, 0, 40, 44)}},
      {"one space pushes to the right",
       {a, flexibleSpaceItem(), b},
       {Rect(16, 0, 30, 44), Rect(46, 0, 218, 44), Rect(264, 0, 40, 44)}},
      {"two spaces centre the middle item",
       {flexibleSpaceItem(), c, flexibleSpaceItem()},
       {Rect(16, 0, 119, 44), Rect(135, 0, 50, 44), Rect(185, 0, 119, 44)}},
      {"fixed space is the whole room between its neighbours",
       {a, fixedSpaceItem(12), b, flexibleSpaceItem(), c},
       {Rect(16, 0, 30, 44), Rect(46, 0, 12, 44), Rect(58, 0, 40, 44), Rect(98, 0, 156, 44),
        Rect(254, 0, 50, 44)}},
      {"too wide: spaces shrink to nothing",
       {item(200), flexibleSpaceItem(), item(200)},
       {Rect(16, 0, 200, 44), Rect(216, 0, 0, 44), Rect(216, 0, 200, 44)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toolbarItemFrames(c.items, bar), c.frames);
  }
}

TEST_F(BarButtonItemsTest, TitlesAreMeasuredAndCustomViewsPlacedInTheToolbar) {
  // Done and Save are bold, as the phone draws them; other words are not.
  auto cancel = barButtonItemWithSystemItem(BarButtonSystemItem::Cancel);
  EXPECT_DOUBLE_EQ(barItemWidth(*cancel),
                   graphics::sizeWithFont("Cancel", graphics::Font::systemFontOfSize(17)).width);
  auto save = barButtonItemWithSystemItem(BarButtonSystemItem::Save);
  EXPECT_DOUBLE_EQ(barItemWidth(*save),
                   graphics::sizeWithFont("Save", graphics::Font::boldSystemFontOfSize(17)).width);
  auto done = barButtonItemWithSystemItem(BarButtonSystemItem::Done);
  EXPECT_DOUBLE_EQ(barItemWidth(*done),
                   graphics::sizeWithFont("Done", graphics::Font::boldSystemFontOfSize(17)).width);

  auto spinner = std::make_shared<View>(Rect(0, 0, 20, 20));
  auto toolbar = std::make_shared<Toolbar>(Rect(0, 436, 320, 44));
  toolbar->setItems({save, flexibleSpaceItem(), BarButtonItem::withCustomView(spinner)});
  toolbar->layoutIfNeeded();  // the toolbar's own layout pass places the views
  EXPECT_EQ(spinner->superview(), toolbar.get());
  EXPECT_EQ(spinner->frame(), Rect(284, 12, 20, 20));
}

// Image items show in navigation bars and toolbars: the image's shape in the
// bar's tint (or the item's own), faded when disabled, sized and placed as a
// title item of the image's width would be.
TEST_F(BarButtonItemsTest, ImageItemsShowTintedInBars) {
  const Color green = Color::rgba(0, 0.5, 0);
  const Color blue = Color::rgba(0, 0, 1);
  auto bar = std::make_shared<NavigationBar>(Rect(0, 0, 320, 44));
  bar->setTranslucent(false);
  bar->setBarTintColor(Color::whiteColor());
  bar->setItemTintColor(green);
  auto top = std::make_shared<NavigationItem>("Routes");
  auto edit = std::make_shared<BarButtonItem>("Edit", BarButtonItemStyle::Plain);
  auto left = imageItem();
  top->leftBarButtonItems = {left, imageItem(blue)};
  top->rightBarButtonItems = {edit, imageItem(std::nullopt, false)};
  bar->setItems({top});
  auto w = windowWith(bar);

  // Frames: 8 points in from the edges and apart, the width of the image or title.
  double editWidth = graphics::sizeWithFont("Edit", graphics::Font::systemFontOfSize(17)).width;
  auto frames = bar->buttonItemFrames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].second, Rect(8, 0, 22, 44));
  EXPECT_EQ(frames[1].second, Rect(38, 0, 22, 44));
  EXPECT_EQ(frames[2].second, Rect(312 - editWidth, 0, editWidth, 44));
  EXPECT_EQ(frames[3].second, Rect(304 - editWidth - 22, 0, 22, 44));

  auto image = bar->snapshotImage(2);
  const auto& px = image->bitmap();
  // Arrow tips (near the top, in the middle of each item) and beside them, at scale 2.
  auto at = [&](double x, double y) { return px.pixel(int(x * 2), int(y * 2)); };
  EXPECT_EQ(at(19, 28), graphics::argb(255, 0, 128, 0));
  EXPECT_EQ(at(49, 28), graphics::argb(255, 0, 0, 255));
  EXPECT_EQ(at(10, 16), graphics::argb(255, 255, 255, 255));  // outside the shape: the bar
  auto faded = at(304 - editWidth - 11, 28);
  EXPECT_GT(graphics::redOf(faded), 150);  // green at a third over white
  EXPECT_GT(graphics::greenOf(faded), graphics::redOf(faded));
  EXPECT_TRUE(kv::test::looksLike(*bar, "ui/controls", "navigation_bar_image_items.png", 6, 2));

  // The same items in a toolbar.
  auto toolbar = std::make_shared<Toolbar>(Rect(0, 436, 320, 44));
  toolbar->setTranslucent(false);
  toolbar->setBarTintColor(Color::whiteColor());
  toolbar->setItemTintColor(green);
  toolbar->setItems({imageItem(), flexibleSpaceItem(), imageItem(blue)});
  w->addSubview(toolbar);
  auto tools = toolbar->snapshotImage(2);
  EXPECT_EQ(tools->bitmap().pixel((16 + 11) * 2, 28 * 2), graphics::argb(255, 0, 128, 0));
  EXPECT_EQ(tools->bitmap().pixel((320 - 16 - 11) * 2, 28 * 2), graphics::argb(255, 0, 0, 255));
}

// How much of the bar's white an item's drawing covers in a picture of the bar:
// the item's ink, lighter while it is pressed.
double inkIn(View& bar, const Rect& frame) {
  auto image = bar.snapshotImage(1);
  const auto& px = image->bitmap();
  double ink = 0;
  for (int y = int(frame.minY()); y < int(frame.maxY()); ++y)
    for (int x = int(frame.minX()); x < int(frame.maxX()); ++x)
      ink += 255 - graphics::redOf(px.pixel(x, y));
  return ink;
}

// Title, image and system items take taps in navigation bars (either side) and
// toolbars: pressed (drawn lighter) while the finger is on them, their action
// when it lifts there, nothing when it leaves first or the item is disabled.
TEST_F(BarButtonItemsTest, TapsOnTitleImageAndSystemItemsRunTheirActions) {
  struct Kind {
    const char* name;
    std::function<BarButtonItemPtr()> make;
  };
  const Kind kinds[] = {
      {"title", [] { return std::make_shared<BarButtonItem>("Edit", BarButtonItemStyle::Plain); }},
      {"done title",
       [] { return std::make_shared<BarButtonItem>("Finish", BarButtonItemStyle::Done); }},
      {"image", [] { return imageItem(); }},
      {"system word", [] { return barButtonItemWithSystemItem(BarButtonSystemItem::Cancel); }},
      {"system glyph", [] { return barButtonItemWithSystemItem(BarButtonSystemItem::Trash); }},
  };
  enum class Place { NavigationLeft, NavigationRight, Toolbar };
  for (const auto& kind : kinds) {
    for (Place place : {Place::NavigationLeft, Place::NavigationRight, Place::Toolbar}) {
      SCOPED_TRACE(std::string(kind.name) + " in place " + std::to_string(int(place)));
      auto item = kind.make();
      int taps = 0;
      item->action = [&](BarButtonItem&) { ++taps; };
      auto other = std::make_shared<BarButtonItem>("Other", BarButtonItemStyle::Plain,
                                                   [&](BarButtonItem&) { taps += 100; });
      std::shared_ptr<Bar> bar;
      Rect frame;
      if (place == Place::Toolbar) {
        auto toolbar = std::make_shared<Toolbar>(Rect(0, 0, 320, 44));
        toolbar->setItems({other, flexibleSpaceItem(), item});
        frame = toolbarItemFrames(toolbar->items(), toolbar->bounds())[2];
        bar = toolbar;
      } else {
        auto nav = std::make_shared<NavigationBar>(Rect(0, 0, 320, 44));
        auto top = std::make_shared<NavigationItem>("T");
        if (place == Place::NavigationLeft)
          top->leftBarButtonItems = {item, other};
        else
          top->rightBarButtonItems = {item, other};
        nav->setItems({top});
        frame = nav->buttonItemFrames()[0].second;
        bar = nav;
      }
      bar->setTranslucent(false);
      bar->setBarTintColor(Color::whiteColor());
      bar->setItemTintColor(Color::rgba(0, 0.5, 0));
      auto w = windowWith(bar);
      double ink = inkIn(*bar, frame);
      ASSERT_GT(ink, 0);

      TouchSynthesizer touches(*w);
      Point centre{frame.midX(), frame.midY()};
      auto finger = touches.down(centre);
      EXPECT_EQ(bar->highlightedItem(), item);
      double pressedInk = inkIn(*bar, frame);
      EXPECT_GT(pressedInk, 0);
      EXPECT_LT(pressedInk, ink * 0.4);
      // Away from it and back: the press follows the finger.
      touches.move(finger, Point{centre.x, 300});
      EXPECT_EQ(bar->highlightedItem(), nullptr);
      EXPECT_DOUBLE_EQ(inkIn(*bar, frame), ink);
      touches.move(finger, Point{centre.x + 3, centre.y});
      EXPECT_EQ(bar->highlightedItem(), item);
      touches.up(finger);
      EXPECT_EQ(taps, 1);
      EXPECT_EQ(bar->highlightedItem(), nullptr);
      EXPECT_DOUBLE_EQ(inkIn(*bar, frame), ink);

      // Lifted far away: no action.
      touches.drag(centre, Point{centre.x, 300});
      EXPECT_EQ(taps, 1);
      // Disabled: neither pressed nor run.
      item->enabled = false;
      finger = touches.down(centre);
      EXPECT_EQ(bar->highlightedItem(), nullptr);
      touches.up(finger);
      EXPECT_EQ(taps, 1);
      // Empty bar between the items: nothing.
      touches.tap(Point{150, 22});
      EXPECT_EQ(taps, 1);
    }
  }
}

// System items draw themselves: words in the item font (Done and Save bold),
// pictured ones as glyphs in the tint, each its own.
TEST_F(BarButtonItemsTest, SystemItemsDrawTheirWordsAndGlyphs) {
  using S = BarButtonSystemItem;
  auto toolbarOf = [](std::vector<BarButtonItemPtr> items, double y) {
    auto toolbar = std::make_shared<Toolbar>(Rect(0, y, 375, 44));
    toolbar->setTranslucent(false);
    toolbar->setBarTintColor(Color::whiteColor());
    toolbar->setItemTintColor(Color::rgba(0, 0.48, 1));
    toolbar->setItems(std::move(items));
    return toolbar;
  };
  auto spread = [](std::initializer_list<S> kinds) {
    std::vector<BarButtonItemPtr> items;
    for (S k : kinds) {
      if (!items.empty())
        items.push_back(flexibleSpaceItem());
      items.push_back(barButtonItemWithSystemItem(k));
    }
    return items;
  };

  // Done and Save are heavier than the same words in the plain style.
  for (S bold : {S::Done, S::Save}) {
    auto system = barButtonItemWithSystemItem(bold);
    SCOPED_TRACE(system->title);
    auto plain = std::make_shared<BarButtonItem>(system->title, BarButtonItemStyle::Plain);
    auto a = toolbarOf({system}, 0), b = toolbarOf({plain}, 0);
    auto wa = windowWith(a);
    auto wb = windowWith(b);
    Rect frameA = toolbarItemFrames(a->items(), a->bounds())[0];
    Rect frameB = toolbarItemFrames(b->items(), b->bounds())[0];
    EXPECT_GT(frameA.width(), frameB.width());
    EXPECT_GT(inkIn(*a, frameA), inkIn(*b, frameB) * 1.15);
  }

  // Every glyph shows in its frame, and no two look alike.
  const S glyphs[] = {S::Add,       S::Compose, S::Reply,   S::Action, S::Organize,
                      S::Bookmarks, S::Search,  S::Refresh, S::Stop,   S::Camera,
                      S::Trash,     S::Play,    S::Pause,   S::Rewind, S::FastForward};
  std::vector<std::vector<std::uint32_t>> seen;
  for (S g : glyphs) {
    SCOPED_TRACE(static_cast<int>(g));
    auto toolbar = toolbarOf({barButtonItemWithSystemItem(g)}, 0);
    auto w = windowWith(toolbar);
    Rect frame = toolbarItemFrames(toolbar->items(), toolbar->bounds())[0];
    EXPECT_EQ(frame.width(), 22);
    EXPECT_GT(inkIn(*toolbar, frame), 255 * 15);
    auto image = toolbar->snapshotImage(1);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 44; ++y)
      for (int x = 16; x < 38; ++x)
        pixels.push_back(image->bitmap().pixel(x, y));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), pixels), 0);
    seen.push_back(std::move(pixels));
  }

  // All of them in bars, at the app's scale.
  auto sheet = std::make_shared<View>(Rect(0, 0, 375, 188));
  sheet->setBackgroundColor(Color::white(0.9));
  auto nav = std::make_shared<NavigationBar>(Rect(0, 0, 375, 44));
  nav->setTranslucent(false);
  nav->setBarTintColor(Color::whiteColor());
  // The items in the default tint.
  auto top = std::make_shared<NavigationItem>("Items");
  top->leftBarButtonItems = {barButtonItemWithSystemItem(S::Cancel)};
  top->rightBarButtonItems = {barButtonItemWithSystemItem(S::Done),
                              barButtonItemWithSystemItem(S::Add)};
  nav->setItems({top});
  sheet->addSubview(nav);
  sheet->addSubview(
      toolbarOf(spread({S::Done, S::Cancel, S::Edit, S::Save, S::Undo, S::Redo}), 48));
  sheet->addSubview(toolbarOf(spread({S::Add, S::Compose, S::Reply, S::Action, S::Organize,
                                      S::Bookmarks, S::Search, S::Refresh}),
                              96));
  sheet->addSubview(toolbarOf(
      spread({S::Stop, S::Camera, S::Trash, S::Play, S::Pause, S::Rewind, S::FastForward}), 144));
  auto w = windowWith(sheet);
  EXPECT_TRUE(kv::test::looksLike(*sheet, "ui/controls", "system_bar_items.png", 6, 2));
}

}  // namespace
}  // namespace platform::ui
