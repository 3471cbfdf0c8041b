/*
 * Drives a search bar through real taps and keyboard input and compares the delegate calls it
 * makes with an exact expected list. A recording delegate appends to one shared list and holds
 * flags that let a test refuse to begin editing, to end it, or to accept one replacement text.
 * Input goes through the window or the shared application, so the route to the bar is exercised
 * too. The second test needs no window and checks how the field and the cancel button share the
 * width.
 */
#include "platform/ui/controls/search_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/controls/controls_test_util.h"

namespace platform::ui {
namespace {

using SearchBarTest = test::ControlsTest;

// Records the delegate calls; vetoes what it is told to.
struct SearchLog : SearchBarDelegate {
  std::vector<std::string> calls;
  bool allowBegin = true, allowEnd = true;
  std::string forbidden;
  bool searchBarShouldBeginEditing(SearchBar&) override {
    calls.push_back("shouldBegin");
    return allowBegin;
  }
  void searchBarTextDidBeginEditing(SearchBar&) override { calls.push_back("didBegin"); }
  bool searchBarShouldEndEditing(SearchBar&) override {
    calls.push_back("shouldEnd");
    return allowEnd;
  }
  void searchBarTextDidEndEditing(SearchBar&) override { calls.push_back("didEnd"); }
  // Leaves no entry in the list, so a refused text shows only as a missing "changed" call. The
  // whole replacement is compared: with "#" forbidden, "a#" would still pass.
  bool searchBarShouldChangeTextInRange(SearchBar&,
                                        TextRange,
                                        const std::string& replacement) override {
    return replacement != forbidden;
  }
  void searchBarTextDidChange(SearchBar&, const std::string& text) override {
    calls.push_back("changed '" + text + "'");
  }
  void searchBarSearchButtonClicked(SearchBar& bar) override {
    // The text is read during the call, so the entry shows what the bar held when search was
    // pressed: "Ber", without the newline.
    calls.push_back("search '" + bar.text() + "'");
  }
  void searchBarCancelButtonClicked(SearchBar&) override { calls.push_back("cancel"); }
};

TEST_F(SearchBarTest, DelegateHearsEditingTypingSearchCancelAndEndInOrder) {
  auto bar = std::make_shared<SearchBar>(Rect(0, 20, 320, 44));
  auto w = windowWith(bar);
  auto log = std::make_shared<SearchLog>();
  bar->setDelegate(log);
  bar->setPlaceholder("Search location");
  EXPECT_EQ(bar->searchField()->placeholder(), "Search location");

  // The refused tap accounts for the first "shouldBegin" in the expected list, which has no
  // "didBegin" after it.
  log->allowBegin = false;
  TouchSynthesizer(*w).tap(Point{100, 42});
  EXPECT_FALSE(bar->isEditing());
  log->allowBegin = true;
  TouchSynthesizer(*w).tap(Point{100, 42});  // a tap on the field starts editing
  ASSERT_TRUE(bar->isEditing());

  Application::shared().sendText("Be");
  log->forbidden = "#";
  Application::shared().sendText("#");  // vetoed: no change told
  Application::shared().sendText("r");
  Application::shared().sendText("\n");  // the search button; editing goes on
  EXPECT_TRUE(bar->isEditing());
  bar->searchField()->clearText();

  bar->setShowsCancelButton(true);
  // The frames compared below are only up to date once layout has run with the button shown.
  w->layoutIfNeeded();
  EXPECT_FALSE(bar->cancelButton()->isHidden());
  EXPECT_LT(bar->searchField()->frame().maxX(), bar->cancelButton()->frame().minX());
  // The tap takes window coordinates, while the button's bounds are in its own; without the
  // conversion the tap would miss it.
  Rect cancel = bar->cancelButton()->convertRectToView(bar->cancelButton()->bounds(), nullptr);
  TouchSynthesizer(*w).tap(Point{cancel.midX(), cancel.midY()});

  // A refusal keeps the bar editing, which is why "shouldEnd" appears twice but "didEnd" once.
  log->allowEnd = false;
  EXPECT_FALSE(bar->resignFirstResponder());
  log->allowEnd = true;
  EXPECT_TRUE(bar->resignFirstResponder());
  // Set before the list is compared, so a stray "changed 'Bern'" would make the comparison fail.
  bar->setText("Bern");  // programmatic: nobody is told

  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"shouldBegin", "shouldBegin", "didBegin", "changed 'Be'",
                                      "changed 'Ber'", "search 'Ber'", "changed ''", "cancel",
                                      "shouldEnd", "shouldEnd", "didEnd"}));
  EXPECT_EQ(bar->text(), "Bern");
}

TEST_F(SearchBarTest, CancelButtonTakesRoomOnlyWhileShown) {
  auto bar = std::make_shared<SearchBar>(Rect(0, 0, 320, 44));
  bar->layoutIfNeeded();
  EXPECT_TRUE(bar->cancelButton()->isHidden());
  // A margin of 8 on each side: 320 - 16 = 304 wide and 44 - 16 = 28 high.
  EXPECT_EQ(bar->searchField()->frame(), Rect(8, 8, 304, 28));
  bar->setShowsCancelButton(true, true);  // no window: no animation
  bar->layoutIfNeeded();
  // The width is read back and not fixed here, so the checks hold for whatever width the button
  // takes above 30.
  double w = bar->cancelButton()->frame().width();
  EXPECT_GT(w, 30);
  EXPECT_EQ(bar->cancelButton()->frame().maxX(), 312);
  // The field gives up the button's width plus a gap of 8: a button 50 wide would leave it 304 -
  // 50 - 8 = 246.
  EXPECT_DOUBLE_EQ(bar->searchField()->frame().width(), 304 - w - 8);
  bar->setShowsCancelButton(false);
  bar->layoutIfNeeded();
  EXPECT_EQ(bar->searchField()->frame(), Rect(8, 8, 304, 28));
}

}  // namespace
}  // namespace platform::ui
