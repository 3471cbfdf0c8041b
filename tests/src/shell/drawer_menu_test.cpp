/*
 * Checks how the drawer's menu keeps its item list, its selection, the table's rows and the
 * drawer's main screen in step. The fixture puts a menu into a drawer, shows it and fills it with
 * six items whose screens are made on demand; tests then edit the list, select by program or tap
 * rows. Selecting an item makes its screen, if it has one, the drawer's main screen. An index of
 * -1 means that nothing is selected.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/lists/table_view.h"
#include "src/shell/vx_drawer.h"
#include "src/shell/vx_drawer_menu.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace {

using ItemPtr = std::shared_ptr<VXDrawerItem>;
using platform::ui::ViewController;

class DrawerMenuTest : public kv::test::UikitTest {
 public:
  // The menu joins the drawer before the drawer is shown, and the items come last. Nothing is
  // selected at the end, so no screen has been made by an item's callback yet.
  void SetUp() override {
    UikitTest::SetUp();
    menu = std::make_shared<VXDrawerViewController>();
    drawer = std::make_shared<VXDrawer>();
    drawer->setDrawerViewWidth(270);
    drawer->setDrawerViewController(menu);
    show(drawer);
    for (int i = 0; i < 6; ++i)
      items.push_back(made("item " + std::to_string(i)));
    menu->setDrawerItems(items);
    settle(1);
  }

  // An item whose screen is made on demand, counting how often.
  ItemPtr made(const std::string& title) {
    auto item = VXDrawerItem::drawerItemWithIcon(nullptr, title, nullptr);
    // Counts are kept by title, so titles must differ for them to mean anything. The block
    // captures the fixture and must not run after it is gone.
    item->viewCreationBlock = [this, title]() -> std::shared_ptr<ViewController> {
      ++built[title];
      auto screen = std::make_shared<ViewController>();
      screen->setTitle(title);
      return screen;
    };
    return item;
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& item : menu->drawerItems())
      out.push_back(item->title);
    return out;
  }

  std::shared_ptr<VXDrawerViewController> menu;
  std::shared_ptr<VXDrawer> drawer;
  std::vector<ItemPtr> items;
  std::map<std::string, int> built;
};

TEST_F(DrawerMenuTest, EditsKeepTheSelectionOnTheSameItem) {
  struct EditCase {
    const char* name;
    long selected;
    std::function<void(DrawerMenuTest&)> edit;
    long expected;
  };
  // Every case starts with index 3 selected. Two items added at 0 push it to 5, and one removed
  // above pulls it to 2. Moving item 5 to the top pushes it to 4, while moving item 1 there takes
  // one away above and puts one back, leaving 3. Removing or replacing the selected item itself
  // clears the selection.
  const EditCase cases[] = {
      {"two added at 0", 3,
       [](DrawerMenuTest& t) {
         t.menu->addDrawerItems({t.made("a"), t.made("b")}, 0);
       },
       5},
      {"added below", 3, [](DrawerMenuTest& t) { t.menu->addDrawerItems({t.made("a")}, 5); }, 3},
      {"removed above", 3, [](DrawerMenuTest& t) { t.menu->removeDrawerItems({t.items[1]}); }, 2},
      {"selected removed", 3, [](DrawerMenuTest& t) { t.menu->removeDrawerItems({t.items[3]}); },
       -1},
      {"unknown removed", 3,
       [](DrawerMenuTest& t) { t.menu->removeDrawerItems({t.made("stranger")}); }, 3},
      {"selected moved to top", 3,
       [](DrawerMenuTest& t) { t.menu->moveDrawerItemToTop(t.items[3]); }, 0},
      {"one below moved to top", 3,
       [](DrawerMenuTest& t) { t.menu->moveDrawerItemToTop(t.items[5]); }, 4},
      {"one above moved to top", 3,
       [](DrawerMenuTest& t) { t.menu->moveDrawerItemToTop(t.items[1]); }, 3},
      {"selected replaced", 3,
       [](DrawerMenuTest& t) { t.menu->replaceDrawerItemAtIndex(3, t.made("new")); }, -1},
      {"other replaced", 3,
       [](DrawerMenuTest& t) { t.menu->replaceDrawerItemAtIndex(4, t.made("new")); }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the last case's selection before the six original items go back in, so no case
    // depends on the one before it.
    menu->selectDrawerItem(nullptr);
    menu->setDrawerItems(items);
    menu->selectDrawerItem(items[static_cast<size_t>(c.selected)]);
    ASSERT_EQ(menu->selectedItemIndex(), c.selected);
    c.edit(*this);
    EXPECT_EQ(menu->selectedItemIndex(), c.expected);
    auto table = menu->tableView();
    // The table must already match the edited list here, since no settle comes between the edit
    // and this check.
    EXPECT_EQ(table->numberOfRowsInSection(0), static_cast<int>(menu->drawerItems().size()));
    if (c.expected >= 0) {
      // The table keeps a selected row of its own, which has to move along with the menu's index.
      auto selectedRow = table->indexPathForSelectedRow();
      ASSERT_TRUE(selectedRow);
      EXPECT_EQ(selectedRow->row, c.expected);
    }
  }
}

TEST_F(DrawerMenuTest, LeavingAnItemDropsTheScreenItsCallbackMade) {
  auto fixed = std::make_shared<ViewController>();
  auto fixedItem = VXDrawerItem::drawerItemWithIcon(nullptr, "fixed", fixed);
  menu->addDrawerItems({fixedItem}, 0);
  menu->selectDrawerItem(fixedItem);
  EXPECT_EQ(drawer->mainViewController(), fixed);

  menu->selectDrawerItem(items[1]);
  // Holding on to the first screen keeps its memory in use, so the second one cannot get the same
  // address and the inequality below is a real test.
  auto firstHistory = drawer->mainViewController();
  EXPECT_EQ(built["item 1"], 1);
  menu->selectDrawerItem(items[2]);
  // An item with a creation callback gives up its screen when another is chosen; coming back makes
  // a fresh one, so the count reaches 2.
  EXPECT_FALSE(items[1]->viewController);
  menu->selectDrawerItem(items[1]);
  EXPECT_EQ(built["item 1"], 2);
  EXPECT_NE(drawer->mainViewController(), firstHistory);
  // The fixed screen survives.
  menu->selectDrawerItem(fixedItem);
  EXPECT_EQ(fixedItem->viewController, fixed);
  EXPECT_EQ(drawer->mainViewController(), fixed);

  // Choosing the item already shown only closes the drawer.
  drawer->setOpen(true, false);
  menu->selectDrawerItem(fixedItem);
  EXPECT_FALSE(drawer->isOpen());
  EXPECT_EQ(drawer->mainViewController(), fixed);
}

TEST_F(DrawerMenuTest, ACallbackThatMakesNothingLeavesTheContainerAsItWas) {
  menu->selectDrawerItem(items[0]);
  auto shown = drawer->mainViewController();
  auto empty = VXDrawerItem::drawerItemWithIcon(nullptr, "nothing", nullptr);
  empty->viewCreationBlock = [] { return std::shared_ptr<ViewController>(); };
  // Position 6 equals the number of items, so this appends.
  menu->addDrawerItems({empty}, 6);
  drawer->setOpen(true, false);
  menu->selectDrawerItem(empty);
  // The selection moves although no screen was made, but the drawer keeps its old main screen and
  // stays open.
  EXPECT_EQ(menu->selectedItemIndex(), 6);
  EXPECT_EQ(drawer->mainViewController(), shown);
  EXPECT_TRUE(drawer->isOpen());
  // Items not in the menu and an empty menu change nothing.
  menu->selectDrawerItem(made("stranger"));
  EXPECT_EQ(menu->selectedItemIndex(), 6);
  menu->setDrawerItems({});
  menu->selectDrawerItem(items[0]);
  EXPECT_EQ(drawer->mainViewController(), shown);
}

TEST_F(DrawerMenuTest, TappingRowsSelectsThemAndPlainButtonsOnlyRunTheirCallback) {
  int taps = 0;
  auto button = VXDrawerItem::drawerItemWithIcon(nullptr, "button", nullptr);
  // The item has neither a screen nor a callback to make one, so a tap runs this block and leaves
  // the selection at -1.
  button->willSelectCell = [&] { ++taps; };
  menu->addDrawerItems({button}, 0);
  settle(1);
  auto table = menu->tableView();
  // Taps the middle of the row through the table itself, so the table's own handling of the touch
  // is part of the test.
  auto tapRow = [&](int row) {
    auto rect = table->rectForRowAtIndexPath(platform::ui::IndexPath::forRow(row, 0));
    table->handleTapAt({rect.midX(), rect.midY()});
    settle(1);
  };
  tapRow(0);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(menu->selectedItemIndex(), -1);
  // The button took row 0, so row 2 holds "item 1".
  tapRow(2);
  EXPECT_EQ(menu->selectedItemIndex(), 2);
  EXPECT_EQ(drawer->mainViewController()->title(), "item 1");
  // Tapping the selected row again must not make its screen a second time.
  tapRow(2);
  EXPECT_EQ(built["item 1"], 1);
}

TEST_F(DrawerMenuTest, RowsTakeTheirOwnHeightAndStartBelowTheHeader) {
  // A height of 0 hides the row while it keeps its index; rows without a custom height stay at 48.
  items[0]->customCellHeight = 0.0;
  menu->setDrawerItems(items);
  auto header = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 270, 118));
  menu->setHeaderView(header);
  settle(1);
  auto table = menu->tableView();
  EXPECT_EQ(table->rectForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)).height(), 0);
  EXPECT_EQ(table->rectForRowAtIndexPath(platform::ui::IndexPath::forRow(1, 0)).height(), 48);
  EXPECT_EQ(table->contentInset().top, 118);
  // The header's height of 118 becomes the top inset. Row 0 adds nothing, so row 1 starts at
  // exactly 118 in the menu's view.
  const auto first = table->convertRectToView(
      table->rectForRowAtIndexPath(platform::ui::IndexPath::forRow(1, 0)), menu->view().get());
  EXPECT_EQ(first.origin.y, 118);
  // The invisible row can still be chosen by the program.
  menu->selectDrawerItem(items[0]);
  EXPECT_EQ(drawer->mainViewController()->title(), "item 0");
}

TEST_F(DrawerMenuTest, ABadgeShowsItsTextAPointAboveTheMiddle) {
  auto badge = platform::graphics::Image::imageNamed("ic_list");
  ASSERT_TRUE(badge);
  auto item = VXDrawerItem::drawerItemWithIconNotificationIcon(nullptr, "badge", badge, nullptr);
  item->showNotification = true;
  item->notificationText = "3";
  VXDrawerCommonCell cell;
  // The cell is used without a table, which is enough to inspect the accessory view it builds from
  // the item.
  cell.setDrawerItem(item);
  auto accessory = cell.accessoryView();
  ASSERT_TRUE(accessory);
  ASSERT_EQ(accessory->subviews().size(), 2u);
  EXPECT_EQ(accessory->subviews()[1]->center().y, accessory->subviews()[0]->center().y - 1);
  // An item without a badge shows its accessory view, or none.
  item->showNotification = false;
  // Applies the changed flag to the cell; with no badge and no accessory view of its own, the item
  // leaves nothing to show.
  cell.updateUI();
  EXPECT_FALSE(cell.accessoryView());
}

}  // namespace
