/*
 * Covers the choices offered for a map and the bar of buttons and lists that presents them. The
 * options model decides by usage and session data what can be chosen, and stores choices in the
 * shared settings, so a model made later starts from them. The bar takes its buttons and rows from
 * that model, opens and closes its lists itself, and passes other taps to its delegate. A
 * recording delegate replaces the map screen here and finishes layouts at once, so frames can be
 * checked right after each tap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/screen.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/maps/controller/vx_map_option_art.h"
#include "src/maps/controller/vx_map_option_bar.h"
#include "src/maps/controller/vx_map_options_model.h"
#include "src/maps/vx_map_view_settings.h"
#include "tests/src/maps/maps_test_util.h"

namespace map_options_test {

namespace ui = platform::ui;

using OptionsTest = maps_test::MapsTest;

// The usage alone fixes what is offered. The live map has no coloured traces, and an unknown usage
// such as 7 gets empty lists instead of failing. Types 3 and 5 have titles but are offered nowhere
// in this table.
TEST_F(OptionsTest, EachUsageOffersItsButtonsAndLists) {
  struct Case {
    int usage;
    std::vector<int> tags, mapTypes, coloredTraces;
  };
  const Case cases[] = {
      {kVXMapUsageLiveSession,
       {kVXMapOptionDistanceMarkers, kVXMapOptionZoomState, kVXMapOptionMapType},
       {0, 1, 2, 4},
       {}},
      {kVXMapUsageSessionDetail,
       {kVXMapOptionColoredTrace, kVXMapOptionDistanceMarkers, kVXMapOptionCenterTrace,
        kVXMapOptionMapType},
       {0, 1, 2, 4},
       {0, 1, 2, 3, 4, 5}},
      {kVXMapUsageRouteDetail,
       {kVXMapOptionDistanceMarkers, kVXMapOptionCenterTrace, kVXMapOptionMapType},
       {0, 1, 2, 4},
       {0, 1, 2, 3, 4, 5}},
      {7, {}, {}, {}},
  };
  for (const auto& c : cases) {
    VXMapOptionsModel options(c.usage);
    EXPECT_EQ(options.barTags(), c.tags) << c.usage;
    EXPECT_EQ(options.supportedMapTypes(), c.mapTypes) << c.usage;
    EXPECT_EQ(options.supportedColoredTraceTypes(), c.coloredTraces) << c.usage;
  }
}

// What a session can show decides the colored traces offered and the one chosen.
TEST_F(OptionsTest, TheSessionNarrowsTheColoredTraceChoice) {
  // The stored type is kept if it is still on offer. Without heart rates 5 leaves the list and the
  // choice falls back to 2, while 3 survives. Without locations only 0 remains, whatever was
  // stored.
  struct Case {
    int usage, stored;
    bool locations, heartRates;
    int chosen;
    std::vector<int> offered;
  };
  const Case cases[] = {
      {kVXMapUsageSessionDetail, 5, true, true, 5, {0, 1, 2, 3, 4, 5}},
      {kVXMapUsageSessionDetail, 5, true, false, 2, {0, 1, 2, 3, 4}},  // back to pace
      {kVXMapUsageSessionDetail, 3, true, false, 3, {0, 1, 2, 3, 4}},
      {kVXMapUsageSessionDetail, 0, true, true, 0, {0, 1, 2, 3, 4, 5}},
      {kVXMapUsageSessionDetail, 3, false, true, 0, {0}},  // no locations: the plain trace
      {kVXMapUsageLiveSession, 0, true, true, 2, {}},      // no list: the default
  };
  for (const auto& c : cases) {
    // The setting is written before the model is built, so that the model starts from the stored
    // type.
    VXSettings::settings()->set(settings::currentColoredTraceType, c.stored);
    VXMapOptionsModel options(c.usage);
    options.adoptSession(c.locations, c.heartRates);
    EXPECT_EQ(options.coloredTraceType(), c.chosen) << c.stored << " " << c.locations;
    EXPECT_EQ(options.supportedColoredTraceTypes(), c.offered) << c.stored << " " << c.locations;
  }
}

TEST_F(OptionsTest, ChoicesAreStoredAndANewMapTypeAnnounced) {
  VXSettings::settings()->set(settings::currentMapSourceType, 1);
  VXMapOptionsModel options(kVXMapUsageRouteDetail);
  EXPECT_EQ(options.mapType(), 1);
  std::vector<std::int64_t> announced;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyMapSourceTypeChanged, nullptr, [&](const platform::Notification& n) {
        // Notes the type sent with each notification, so both a missing and a surplus announcement
        // would show in the list.
        announced.push_back(notifications::userObject(n).integerValue());
      });
  // Choosing the type already in use returns false and announces nothing; the list checked below
  // therefore holds only the 4.
  EXPECT_FALSE(options.chooseMapType(1));
  EXPECT_TRUE(options.chooseMapType(4));
  EXPECT_EQ(announced, (std::vector<std::int64_t>{4}));
  EXPECT_EQ(VXSettings::settings()->get(settings::currentMapSourceType), 4);
  EXPECT_EQ(VXMapOptionsModel(kVXMapUsageLiveSession).mapType(), 4);  // the next map opens so

  VXSettings::settings()->set(settings::currentColoredTraceType, 2);
  VXMapOptionsModel traces(kVXMapUsageSessionDetail);
  EXPECT_FALSE(traces.chooseColoredTraceType(2));
  EXPECT_TRUE(traces.chooseColoredTraceType(3));
  EXPECT_EQ(VXSettings::settings()->get(settings::currentColoredTraceType), 3);

  // Starting from 1, four steps give 2, 0, 1, 2: the three states form a ring, and the last step
  // shows that it goes round again.
  VXSettings::settings()->set(settings::currentMapZoomState, platform::Value(1));
  std::vector<int> states;
  for (int i = 0; i < 4; ++i)
    states.push_back(VXMapOptionsModel::advanceZoomState());
  EXPECT_EQ(states, (std::vector<int>{2, 0, 1, 2}));
  EXPECT_EQ(VXSettings::settings()->get(settings::currentMapZoomState).intValue(), 2);
  VXSettings::settings()->set(settings::mapMarkersEnabled, false);
  // The return value is the new state, not the old one, and it matches what has been stored.
  EXPECT_TRUE(VXMapOptionsModel::toggleDistanceMarkers());
  EXPECT_TRUE(VXSettings::settings()->get(settings::mapMarkersEnabled));
  EXPECT_FALSE(VXMapOptionsModel::toggleDistanceMarkers());
}

TEST_F(OptionsTest, NamesOfMapTypesAndColoredTraces) {
  const std::pair<int, const char*> mapTypes[] = {
      {0, "Default Map"},     {1, "Satellite"},   {2, "Hybrid"}, {3, "Open Cycle Map"},
      {4, "Open Street Map"}, {5, "Offline Map"}, {6, ""}};
  // An unknown map type gives an empty title, whereas an unknown coloured trace type gives no
  // title at all, so callers must treat the two differently.
  for (const auto& [type, name] : mapTypes)
    EXPECT_EQ(VXMapOptionArt::localizedTitleForMapType(type), name);
  EXPECT_EQ(VXMapOptionArt::localizedTitleForColoredTraceType(0), "No Colored Trace");
  EXPECT_EQ(VXMapOptionArt::localizedTitleForColoredTraceType(5), "Heart Rate");
  EXPECT_FALSE(VXMapOptionArt::localizedTitleForColoredTraceType(-1));
  EXPECT_TRUE(VXMapOptionArt::imageForMapZoomState(2));
  EXPECT_FALSE(VXMapOptionArt::imageForMapZoomState(-1));
}

// Records what the bar hands on, and lays the bar out at once, finishing any animation.
class RecordingBarHost : public VXMapOptionBarDelegate {
 public:
  void optionBarButtonTapped(VXMapOptionBar&, ui::Button& button) override {
    buttons.push_back(button.tag());
  }
  void optionBarRowTapped(VXMapOptionBar&, int list, int type) override {
    rows.emplace_back(list, type);
  }
  // The animation flag and duration are ignored. Laying out and then completing within the call
  // brings the bar to its final state before show() or hide() returns.
  void optionBarNeedsLayout(bool, double, std::function<void(bool)> completion) override {
    if (auto bar = laidOut.lock())
      bar->layout(320, 480);
    if (completion)
      completion(true);
  }
  // Held weakly, so the recorder does not keep a replaced bar alive; once the bar is gone the
  // layout is skipped.
  std::weak_ptr<VXMapOptionBar> laidOut;
  std::vector<int> buttons;
  std::vector<std::pair<int, int>> rows;
};

class OptionBarTest : public maps_test::MapsTest {
 protected:
  // Matches the screen to the 320 x 480 views, so the frames expected below do not depend on the
  // default screen size.
  OptionBarTest() { ui::Screen::mainScreen().setSize({320, 480}); }
  // The host must know the bar before show() asks for a layout, or the frames would stay unset. A
  // test may call this again: the host then lays out the new bar.
  void open(int usage) {
    options = std::make_shared<VXMapOptionsModel>(usage);
    bar = std::make_shared<VXMapOptionBar>(options);
    bar->addViews(*hostView);
    host->laidOut = bar;
    bar->setUp(host, map);
    bar->prepare();
    bar->show(false);
  }
  // Finds a button by its tag because the position varies with the usage. A missing tag throws,
  // which fails the test instead of returning a dangling reference.
  ui::Button& button(int tag) {
    for (const auto& b : bar->buttons())
      if (b->tag() == tag)
        return *b;
    throw std::runtime_error("no button");
  }
  static void tap(ui::Button& b) { b.sendActionsForControlEvents(ui::kControlEventTouchUpInside); }

  std::shared_ptr<ui::View> hostView =
      std::make_shared<ui::View>(platform::graphics::Rect(0, 0, 320, 480));
  std::shared_ptr<ui::View> map =
      std::make_shared<ui::View>(platform::graphics::Rect(0, 0, 320, 480));
  std::shared_ptr<RecordingBarHost> host = std::make_shared<RecordingBarHost>();
  std::shared_ptr<VXMapOptionsModel> options;
  std::shared_ptr<VXMapOptionBar> bar;
};

TEST_F(OptionBarTest, TheBarSitsAtTheFootAndSlidesAway) {
  open(kVXMapUsageSessionDetail);
  EXPECT_TRUE(bar->shown());
  EXPECT_EQ(bar->barView()->frame(), platform::graphics::Rect(0, 430, 320, 50));
  // Four buttons share 320 points, 80 each, so the last starts at 3 * 80 = 240. The bar is 50 high
  // and therefore starts at 480 - 50 = 430.
  EXPECT_EQ(bar->buttons()[3]->frame(), platform::graphics::Rect(240, 0, 80, 50));
  bar->hide(true);
  EXPECT_TRUE(bar->barView()->isHidden());
  // Hidden, the bar lies just below the 480 point high view, from where it can slide back in.
  EXPECT_EQ(bar->barView()->frame().origin.y, 480);

  open(kVXMapUsageLiveSession);  // three buttons share the width; the fourth is unused
  EXPECT_DOUBLE_EQ(bar->buttons()[2]->frame().width(), 320.0 / 3);
  EXPECT_EQ(bar->buttons()[3]->tag(), -1);
}

TEST_F(OptionBarTest, ListsOpenSwitchAndCloseAndHandOnTheChoice) {
  VXSettings::settings()->set(settings::currentMapSourceType, 2);
  open(kVXMapUsageSessionDetail);
  tap(button(kVXMapOptionMapType));
  EXPECT_TRUE(bar->listShown());
  EXPECT_EQ(bar->activeList(), kVXMapOptionListMapTypes);
  EXPECT_TRUE(button(kVXMapOptionMapType).isSelected());
  EXPECT_EQ(bar->listHeight(), 4 * 44);
  // The list stands on top of the bar: four rows of 44 make 176, so it starts at 430 - 176 = 254.
  EXPECT_EQ(bar->listView()->frame(), platform::graphics::Rect(0, 430 - 4 * 44, 320, 4 * 44));
  // The recognizer that closes the list on a map tap is attached only while a list is open, so
  // other map touches are left alone.
  EXPECT_TRUE(bar->tapRecognizerAttached());
  auto rows = bar->rows();
  // All row buttons exist whatever the list's length. The assertion also guards the fixed indexes
  // used below.
  ASSERT_EQ(rows.size(), VXMapOptionBar::kRowCount);
  // A row's position is not its map type: the offered types are 0, 1, 2 and 4, so row 3 stands for
  // type 4, and that is the number handed on.
  EXPECT_EQ(rows[3]->titleForState(ui::kControlStateNormal), "Open Street Map");
  EXPECT_TRUE(rows[2]->isSelected());  // the type in use
  tap(*rows[3]);
  // Row 4 exists as a button but has no entry in a list of four, so the tap must not reach the
  // host.
  tap(*rows[4]);  // beyond the list: nothing
  EXPECT_EQ(host->rows, (std::vector<std::pair<int, int>>{{kVXMapOptionListMapTypes, 4}}));

  // The other list replaces the open one.
  tap(button(kVXMapOptionColoredTrace));
  EXPECT_EQ(bar->activeList(), kVXMapOptionListColoredTraces);
  // Only the opener of the visible list stays selected, so switching lists has to clear the first
  // button.
  EXPECT_FALSE(button(kVXMapOptionMapType).isSelected());
  EXPECT_TRUE(button(kVXMapOptionColoredTrace).isSelected());
  EXPECT_EQ(bar->listHeight(), 6 * 44);
  EXPECT_EQ(bar->rows()[5]->titleForState(ui::kControlStateNormal), "Heart Rate");
  // Its opener again closes it, as a tap on the map does.
  tap(button(kVXMapOptionColoredTrace));
  EXPECT_FALSE(bar->listShown());
  EXPECT_TRUE(bar->listView()->isHidden());
  EXPECT_FALSE(bar->tapRecognizerAttached());
  EXPECT_FALSE(button(kVXMapOptionColoredTrace).isSelected());

  // These two buttons have no list, so their taps go to the host. The exact comparison also shows
  // that the taps on the list openers were handled inside the bar and not passed on.
  tap(button(kVXMapOptionCenterTrace));
  tap(button(kVXMapOptionDistanceMarkers));
  EXPECT_EQ(host->buttons,
            (std::vector<int>{kVXMapOptionCenterTrace, kVXMapOptionDistanceMarkers}));
}

}  // namespace map_options_test
