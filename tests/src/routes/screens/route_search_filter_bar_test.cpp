/*
 * Drives the filter bar of the route search on a bare host screen: opening and swapping its
 * panels, choosing a sport type and editing a range. The bar reports to its screen through three
 * callbacks, which the fixture records as strings so that their order can be compared. Edits go
 * into the bar's current filter, while the stored filter in the user defaults is read when a bar
 * is created and again when edits are dropped. A test that needs a stored filter therefore saves
 * it before it makes the bar.
 */
#include "src/routes/screens/vx_routes_search_filter_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view_controller.h"
#include "src/routes/screens/vx_range_slider.h"
#include "tests/src/routes/screens/routes_screens_module_fixture.h"

namespace kv::test {
namespace {

// The bar on a bare host screen, with the screen's side of it recorded.
class RouteSearchFilterBarTest : public RoutesScreensTest {
 protected:
  void SetUp() override {
    RoutesScreensTest::SetUp();
    host = std::make_shared<platform::ui::ViewController>();
    host->view()->setFrame(platform::graphics::Rect(0, 0, 375, 667));
    anchor = std::make_shared<platform::ui::View>(host->view()->bounds());
    host->view()->addSubview(anchor);
    // A second view above the anchor, so that a panel inserted directly over the anchor can be
    // told from one added on top of everything.
    host->view()->addSubview(std::make_shared<platform::ui::View>(host->view()->bounds()));
  }
  std::shared_ptr<VXRoutesSearchFilterBar> makeBar() {
    auto bar = std::make_shared<VXRoutesSearchFilterBar>(true);
    bar->build(host, anchor);
    bar->style();
    bar->updateButtonLabels();
    bar->panelWillOpen = [this] { calls.push_back("panel"); };
    // The callback holds a plain pointer because the bar owns the callback: a shared pointer would
    // keep the bar alive through itself.
    bar->searchRequested = [this, b = bar.get()](const void* sender) {
      calls.push_back(sender == b->sportTypeChooser.get() ? "search:chooser" : "search:other");
    };
    bar->editingFinished = [this] { calls.push_back("finished"); };
    return bar;
  }
  static std::string title(const std::shared_ptr<platform::ui::Button>& b) {
    return b->titleForState(platform::ui::kControlStateNormal).value_or("");
  }

  std::shared_ptr<platform::ui::ViewController> host;
  std::shared_ptr<platform::ui::View> anchor;
  std::vector<std::string> calls;
};

TEST_F(RouteSearchFilterBarTest, PanelsOpenOverTheHostAndSwap) {
  auto bar = makeBar();
  bar->pressButton(bar->distanceFilterButton);
  // Gives the panel time to finish opening before its position is checked; the later waits do the
  // same for each change.
  runFor(0.8);
  EXPECT_EQ(calls, std::vector<std::string>{"panel"});
  // Right above the anchor, at the bottom of the host.
  const auto& views = host->view()->subviews();
  // The host began with two views, so the panel is the third and sits at index 1, between the
  // anchor and the view above it.
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[1], bar->rangeFilterView);
  EXPECT_DOUBLE_EQ(bar->rangeFilterView->frame().maxY(), 667);
  // The slider runs over table positions, not metres: 23 metric distance steps give a maximum of
  // 22, and 18 elevation steps give 17.
  EXPECT_FLOAT_EQ(bar->rangeSlider->maximumValue, 22);
  // The other range: the same panel with the elevation table.
  bar->pressButton(bar->elevationFilterButton);
  runFor(0.8);
  EXPECT_FALSE(bar->distanceFilterButton->isSelected());
  EXPECT_TRUE(bar->elevationFilterButton->isSelected());
  EXPECT_FLOAT_EQ(bar->rangeSlider->maximumValue, 17);
  EXPECT_EQ(bar->rangeFilterTypeLabel->text(), "Elevation Gain");
  // The sport types: the panel goes, the list comes as the host's child under the buttons.
  bar->pressButton(bar->sportTypeFilterButton);
  runFor(0.8);
  EXPECT_EQ(bar->rangeFilterView->superview(), nullptr);
  // The chooser is dereferenced from here on, so the test stops if it was not created.
  ASSERT_TRUE(bar->sportTypeChooser);
  EXPECT_EQ(bar->sportTypeChooser->parentViewController(), host.get());
  EXPECT_EQ(bar->sportTypeChooser->view()->frame().minY(), bar->filterButtonsView->frame().maxY());
  bar->hideAll();
  runFor(0.8);
  EXPECT_EQ(bar->currentlyPressedFilterButton, nullptr);
  // The bar still holds the chooser after closing; what must be gone is its view and its place
  // among the host's children.
  EXPECT_EQ(bar->sportTypeChooser->view()->superview(), nullptr);
  EXPECT_TRUE(host->childViewControllers().empty());
}

TEST_F(RouteSearchFilterBarTest, ChoosingASportTypeSearchesThenEndsTheEditing) {
  auto bar = makeBar();
  bar->pressButton(bar->sportTypeFilterButton);
  runFor(0.8);
  // Drops what opening the chooser recorded, so that only the calls made by the choice are
  // compared.
  calls.clear();
  // Stands in for a tap in the list. The search has to be requested before the editing is reported
  // as finished, and with the chooser as its sender.
  bar->sportTypeChooserSelectedSportTypeChangedTo(*bar->sportTypeChooser, 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"search:chooser", "finished"}));
  EXPECT_EQ(bar->currentFilter.sportTypes, std::vector<std::int64_t>{3});
  EXPECT_EQ(bar->sportType(), 3);
  bar->sportTypeChooserSelectedSportTypeChangedTo(*bar->sportTypeChooser,
                                                  VXSportTypeChooser::kAllSportTypes);
  // Choosing all sport types removes the list altogether instead of leaving an empty one.
  EXPECT_FALSE(bar->currentFilter.sportTypes.has_value());
}

TEST_F(RouteSearchFilterBarTest, SliderEditsUntilDroppedForTheStoredFilter) {
  VXRoutesSearchParameter stored;
  stored.minDistance = 5000;
  stored.saveToUserDefaults();
  auto bar = makeBar();
  EXPECT_EQ(bar->currentFilter.minDistance, 5000);
  EXPECT_EQ(title(bar->distanceFilterButton), "5 - 400+ km");
  bar->pressButton(bar->distanceFilterButton);
  runFor(0.8);
  bar->rangeSlider->selectedMinimumValue = 0;
  // Setting the slider's value in code is followed by the change handler by hand, which copies it
  // into the filter and the label.
  bar->rangeSliderChanged();
  EXPECT_EQ(bar->currentFilter.minDistance, 0);
  EXPECT_EQ(bar->rangeFilterValuesLabel->text(), "0 - 400+ km");
  // The edit to 0 was never stored, so the filter goes back to the saved 5000 metres and the label
  // follows.
  bar->dropUnsearchedEdits();
  EXPECT_EQ(bar->currentFilter.minDistance, 5000);
  EXPECT_EQ(bar->rangeFilterValuesLabel->text(), "5 - 400+ km");
  // A stored distance that is no step of the table: a fresh filter, stored at once.
  stored.minDistance = 1234;
  stored.saveToUserDefaults();
  auto fresh = std::make_shared<VXRoutesSearchFilterBar>(true);
  // Creating the bar is enough to replace the filter: 1234 gives way to the default of 0, in the
  // bar and in the user defaults.
  EXPECT_EQ(fresh->currentFilter.minDistance, 0);
  EXPECT_EQ(VXRoutesSearchParameter::loadFromUserDefaults().minDistance, 0);
}

}  // namespace
}  // namespace kv::test
