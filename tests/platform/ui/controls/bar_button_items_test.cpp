#include "platform/ui/controls/bar_button_items.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/graphics/font.h"
#include "platform/graphics/text.h"
#include "tests/platform/ui/controls/controls_test_util.h"

namespace platform::ui {
namespace {

using BarButtonItemsTest = test::ControlsTest;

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

}  // namespace
}  // namespace platform::ui
