#include "platform/ui/controls/bar_button_items.h"

#include <gtest/gtest.h>

#include <memory>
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
  auto save = barButtonItemWithSystemItem(BarButtonSystemItem::Save);
  double title = graphics::sizeWithFont("Save", graphics::Font::systemFontOfSize(17)).width;
  EXPECT_DOUBLE_EQ(barItemWidth(*save), title);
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

}  // namespace
}  // namespace platform::ui
