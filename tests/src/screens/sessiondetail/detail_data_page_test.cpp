/*
 * Tests the detail page with the map from its parts up to the whole screen: the value rows and
 * accordion items made from a session, the cells, the splits worked out on another thread, and
 * then the page with its map, banner, cling and status bar. The fixture can show the page alone or
 * as the first tab of the detail container, and in both cases waits until the traces are loaded.
 * Most map tests start from tracedRun, whose hill gives known distances and heights. The last part
 * compares the page with reference pictures in two languages.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/ad_server.h"
#include "platform/maps/map_view.h"
#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
#include "src/database/loaders/vx_session_trace_loader.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/database/traces/vx_google_maps_polyline_encoder.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/maps/mapkit/vx_u_map_kit_map_view_strategy.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/sessiondetail/vx_accordion_view.h"
#include "src/screens/sessiondetail/vx_detail_cells.h"
#include "src/screens/sessiondetail/vx_session_detail_data_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/parallax/vx_parallax_effect.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"
#include "tests/support/fake_session_start_handler.h"
#include "tests/support/idle_probe.h"
#include "tests/support/recording_activity_shell.h"

using platform::Value;
using platform::graphics::Rect;
using platform::ui::IndexPath;

namespace kv::test {
namespace {

// The paused time is what the end leaves after start and duration.
void setPause(VXDatabaseSession& session, std::int64_t pauseMs) {
  // Start and duration must have their final values before this call, since the end is computed
  // from them once. A pause of 0 puts the end exactly at start plus duration.
  session.setEndUnixTimestamp(session.startUnixTimestamp() + session.duration() + pauseMs);
}

// Compares the whole title, unit included, so "Distance" would not find "Distance (km)".
bool hasRow(const std::vector<std::shared_ptr<VXSessionDetailData>>& rows,
            const std::string& title) {
  for (const auto& row : rows)
    if (row->descriptionString == title)
      return true;
  return false;
}

// Resets the loader pool and trace cache around a test, because both are shared and a trace cached
// by one test could otherwise satisfy the load of the next.
class DetailDataPageTest : public AfterSessionTest {
 protected:
  void SetUp() override {
    AfterSessionTest::SetUp();
    VXNetworkEngineResourceLoaderPool::resetSharedInstanceForTesting();
    VXSessionTraceLoader::resetTraceCache();
    // The pool gets this fixture's engine only after the reset, so loads started by the page go to
    // the server double of the current test.
    VXNetworkEngineResourceLoaderPool::initializeWithNetworkEngine(engine);
    // No prompt of an earlier test stands in the way.
    if (auto overlays = VXOverlayManager::sharedInstance())
      overlays->setCurrentOverlay(nullptr);
  }
  void TearDown() override {
    // A test may have closed its window already, so it can be null here.
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    page.reset();
    detail.reset();
    // Only showDetail registers the page, but the name is taken out after tests that used showPage
    // as well.
    VXSessionDetailPages::unregisterPage(VXSessionDetailDataViewController::kNibName);
    // Work still queued on the main loop runs now, while the loader pool it may need is still
    // there.
    platform::RunLoop::main().runUntilIdle();
    VXNetworkEngineResourceLoaderPool::resetSharedInstanceForTesting();
    VXSessionTraceLoader::resetTraceCache();
    AfterSessionTest::TearDown();
  }

  // A recorded run over a hill: `count` fixes 10 m apart going north, climbing to 180 m
  // at the middle, with its trace file and encoded track.
  std::shared_ptr<VXDatabaseSession> tracedRun(int count = 120) {
    auto session = finishedRun();
    // There is one gap fewer than there are fixes: 120 fixes span 119 gaps of 10 m, so the run is
    // 1190 m long.
    session->setDistance(static_cast<float>((count - 1) * 10));
    auto info = session->locationInfo();
    std::vector<std::shared_ptr<VXDatabaseLocation>> fixes;
    for (int i = 0; i < count; ++i) {
      auto row = VXDatabaseLocation::createObject();
      row->setSessionDistance(static_cast<float>(i * 10));
      row->setSessionDuration(i * 3000);
      // Height falls by 1 m per fix away from the middle. With 120 fixes, fix 60 is at 180 m, fix
      // 0 at 120 m and fix 119 at 121 m, so the maximum is reached exactly once.
      const int fromMiddle = std::abs(i - count / 2);
      row->setElevation(static_cast<float>(180 - fromMiddle));
      // A step of 0.00009 degrees of latitude is about 10 m on the ground, which agrees with the
      // session distance set above.
      row->setLatitude(48.0f + static_cast<float>(i) * 0.00009f);
      row->setLongitude(11.0f);
      // The time step is the same 3000 ms as in the session duration, so distance, duration and
      // clock time describe one steady pace of 10 m in 3 s.
      row->setUnixTimestamp(1400000000999 + i * 3000);
      row->setGpsUnixTimestamp(1400000000999 + i * 3000);
      info->addLocation(row);
      fixes.push_back(row);
    }
    auto encoded = VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(fixes);
    EXPECT_TRUE(encoded);
    // A failed expectation does not stop the helper, so the result is checked again before it is
    // read.
    if (encoded)
      info->setLocationEncodedTrace(*encoded);
    EXPECT_TRUE(info->save());
    // The trace is written to its file before the database copy is cleared. After that the points
    // are no longer in the database, and the page has to go through the trace loader to get them.
    EXPECT_TRUE(info->writeLocationTraceToDisk());
    EXPECT_TRUE(info->clearTraceDataFromDatabase());
    EXPECT_TRUE(session->save());
    return session;
  }

  // The page on its own in a navigation controller.
  void showPage(const std::shared_ptr<VXDatabaseSession>& session) {
    page = std::make_shared<VXSessionDetailDataViewController>();
    // The session is set before the page enters a window, since showing it loads the view and
    // starts the loading.
    page->setSession(session);
    auto nav = std::make_shared<platform::ui::NavigationController>(page);
    window = std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settleUntilLoaded();
  }
  // The detail container with this page registered as its map tab.
  void showDetail(const std::shared_ptr<VXDatabaseSession>& session) {
    // Registration has to come before the container is built, because the container makes its tabs
    // from the registered pages.
    VXRegisterSessionDetailDataPage();
    auto root = std::make_shared<platform::ui::ViewController>();
    auto nav = std::make_shared<platform::ui::NavigationController>(root);
    window = std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    detail = std::make_shared<VXSessionDetailMainViewController>();
    detail->setSession(session);
    nav->pushViewController(detail, false);
    settle();
    // The map page is the container's first tab, so index 0 gives the page instance the container
    // made itself, not a second one.
    page = std::dynamic_pointer_cast<VXSessionDetailDataViewController>(
        detail->slidingTabViewController()->datasource().at(0)->viewController);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(page, nullptr);
    settleUntilLoaded();
  }
  // Loading finishes away from the main loop's current turn, so settling once is not enough. The
  // wait ends when the view is loaded, no trace is loading and the indicator has left its parent
  // view; the last settle then lets the resulting layout finish. Page must be set before the call.
  void settleUntilLoaded() {
    settle();
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] {
          return page->isViewLoaded() && !page->isLoadingTraces() &&
                 !page->loadingIndicator()->superview();
        },
        30));
    settle();
  }
  // Lets one test open the container several times. Window, page and container are let go before
  // the loop runs, so work left in the queue meets a closed screen.
  void closeDetail() {
    window->setRootViewController(nullptr);
    window->setHidden(true);
    window.reset();
    page.reset();
    detail.reset();
    platform::RunLoop::main().runUntilIdle();
  }

  std::shared_ptr<VXSessionDetailDataViewController> page;
  std::shared_ptr<VXSessionDetailMainViewController> detail;
};

TEST_F(DetailDataPageTest, ValueRowsFollowTheSession) {
  auto session = finishedRun();
  // Without a pause there is no "Pause" row, which keeps the list at the eight titles expected
  // below.
  setPause(*session, 0);
  session->setCalories(412);
  session->setSportType(1);
  auto rows = VXSessionDetailValueRowsForSession(*session);
  ASSERT_EQ(rows.top.size(), 3u);
  EXPECT_EQ(rows.top[0]->descriptionString, "Distance (km)");
  EXPECT_EQ(rows.top[0]->valueString, "5.23");
  EXPECT_EQ(rows.top[1]->descriptionString, "Duration");
  EXPECT_EQ(rows.top[1]->valueString, "00:30:45");
  EXPECT_EQ(rows.top[2]->valueString, "412");
  const std::vector<std::string> titles = {"Average Pace",       "Average Speed",  "Max. Speed",
                                           "Elevation Gain",     "Elevation Loss", "Max. Elevation",
                                           "Average Heart Rate", "Max. Heart Rate"};
  // Stops here when the count differs, because the loop and the fixed indexes below would read
  // past the end.
  ASSERT_EQ(rows.list.size(), titles.size());
  for (size_t i = 0; i < titles.size(); ++i)
    EXPECT_EQ(rows.list[i]->descriptionString, titles[i]);
  // This compares pointers: maxElevation is the very row in the list, so a height filled in later
  // shows there without rebuilding the rows. Until then it reads "-".
  EXPECT_EQ(rows.maxElevation, rows.list[5]);
  EXPECT_EQ(rows.maxElevation->valueString, "-");
  EXPECT_EQ(rows.list[0]->descriptionImageName, "ic_values_pace_avg");
  EXPECT_EQ(rows.list[6]->valueString, "142 bpm");
}

// The pause row needs more than 1000 ms, so exactly 1000 gives none and 1001 does. Dehydration
// depends on being set, not on its size: 0 still gets a row, an unset value does not.
TEST_F(DetailDataPageTest, OptionalRowsAndTheirEdges) {
  struct Case {
    const char* name;
    std::int32_t pauseMs;
    std::optional<double> dehydration;
    bool pauseRow;
    bool dehydrationRow;
  };
  const Case cases[] = {
      {"pause 1000 ms", 1000, std::nullopt, false, false},
      {"pause 1001 ms", 1001, std::nullopt, true, false},
      {"dehydration 0", 0, 0.0, false, true},
      {"dehydration 350", 0, 350.0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = finishedRun();
    setPause(*session, c.pauseMs);
    session->setDehydration(c.dehydration ? Value(*c.dehydration) : Value());
    auto rows = VXSessionDetailValueRowsForSession(*session);
    EXPECT_EQ(hasRow(rows.list, "Pause"), c.pauseRow);
    EXPECT_EQ(hasRow(rows.list, "Dehydration"), c.dehydrationRow);
    if (c.pauseRow) {
      // The pause is the last row here, and its 1001 ms are cut to one second.
      EXPECT_EQ(rows.list.back()->valueString, "00:01");
    }
  }
}

TEST_F(DetailDataPageTest, DurationIsCutToWholeSeconds) {
  auto session = finishedRun();
  // One millisecond short of a minute tells cutting from rounding: 59999 ms must show 59 seconds,
  // where rounding would give 00:01:00.
  session->setDuration(59999);
  setPause(*session, 0);
  auto rows = VXSessionDetailValueRowsForSession(*session);
  EXPECT_EQ(rows.top.at(1)->valueString, "00:00:59");
}

TEST_F(DetailDataPageTest, DistanceIrrelevantSportHasNoDistanceOrPace) {
  // The sport is searched for instead of fixed, so the test does not depend on a particular
  // number. The loop stops at the first match, and -1 means none was found below 200.
  std::int64_t irrelevant = -1;
  for (std::int64_t type = 0; type < 200 && irrelevant < 0; ++type)
    if (VXSportTypesHelper::isDistanceIrrelevantSportType(type) &&
        !VXSportTypesHelper::isDeprecatedSportType(type))
      irrelevant = type;
  ASSERT_GE(irrelevant, 0);
  auto session = finishedRun();
  session->setSportType(irrelevant);
  ASSERT_TRUE(session->save());
  auto rows = VXSessionDetailValueRowsForSession(*session);
  EXPECT_EQ(rows.top.size(), 2u);
  EXPECT_FALSE(hasRow(rows.top, "Distance (km)"));
  EXPECT_FALSE(hasRow(rows.list, "Average Pace"));

  showPage(session);
  auto& grid = *page->collectionView();
  auto size = page->collectionViewLayoutSizeForItemAtIndexPath(grid, *grid.collectionViewLayout(),
                                                               IndexPath::forItem(0, 0));
  ASSERT_TRUE(size);
  // With the distance gone two top values remain, and each takes half of the grid's width so that
  // the row stays filled.
  EXPECT_DOUBLE_EQ(size->width, grid.bounds().width() / 2);
  EXPECT_DOUBLE_EQ(size->height, 56.0);
}

// The limit includes 1000 m itself, while 999.9 m falls short. A manual session gets no challenge
// even at 5000 m.
TEST_F(DetailDataPageTest, ChallengeRowNeedsARecordedKilometre) {
  struct Case {
    float distance;
    bool manual;
    bool challenge;
  };
  const Case cases[] = {{999.9f, false, false}, {1000.0f, false, true}, {5000.0f, true, false}};
  for (const auto& c : cases) {
    // Manual cases are lifted by 100000 to keep the labels apart: the manual 5000 m run reads
    // 105000.
    SCOPED_TRACE(c.distance + (c.manual ? 100000 : 0));
    auto session = finishedRun();
    session->setDistance(c.distance);
    session->setManuallyEntered(c.manual);
    ASSERT_TRUE(session->save());
    showPage(session);
    auto& grid = *page->collectionView();
    auto& layout = *grid.collectionViewLayout();
    EXPECT_EQ(page->isValidSessionForGhostRun(), c.challenge);
    EXPECT_EQ(page->numberOfSectionsInCollectionView(grid), c.challenge ? 3 : 2);
    // The challenge adds a third section, so the last index moves from 1 to 2. The bottom padding
    // belongs to the last section only, and section 0 has an empty footer in both layouts.
    const int last = c.challenge ? 2 : 1;
    const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(0);
    EXPECT_EQ(page->collectionViewLayoutReferenceSizeForFooterInSection(grid, layout, last),
              (platform::graphics::Size{320.0, padding}));
    EXPECT_EQ(page->collectionViewLayoutReferenceSizeForFooterInSection(grid, layout, 0),
              (platform::graphics::Size{0, 0}));
    // The header is the 215 points of the map area plus half of the minimum padding.
    EXPECT_EQ(page->collectionViewLayoutReferenceSizeForHeaderInSection(grid, layout, 0)->height,
              215.0 + padding / 2);
    if (c.challenge) {
      EXPECT_EQ(page->collectionViewNumberOfItemsInSection(grid, 2), 1);
      auto cell = page->collectionViewCellForItemAtIndexPath(grid, IndexPath::forItem(0, 2));
      EXPECT_NE(std::dynamic_pointer_cast<VXChallengeARunCell>(cell), nullptr);
      EXPECT_DOUBLE_EQ(
          page->collectionViewLayoutSizeForItemAtIndexPath(grid, layout, IndexPath::forItem(0, 2))
              ->height,
          50.0);
    }
    // Each case opens its own window, so the old screen is closed before the next one.
    closeScreen();
  }
}

TEST_F(DetailDataPageTest, ChallengeHandsTheSessionToTheStartHandlerAndOpensTheActivity) {
  auto handler = std::make_shared<FakeSessionStartHandler>();
  auto shell = std::make_shared<RecordingActivityShell>();
  // Both doubles are in place before the page is shown and the row is selected.
  VXSessionStartHandlerInterface::setSharedInstance(handler);
  VXActivityServices::setShell(shell);
  auto session = finishedRun();
  session->setDistance(5000.0f);
  EXPECT_TRUE(session->save());
  showPage(session);
  EXPECT_TRUE(page->isValidSessionForGhostRun());
  // Selects the row directly through the delegate call. Section 2 exists only because the session
  // is a recorded one of at least 1000 m.
  page->collectionViewDidSelectItemAtIndexPath(*page->collectionView(), IndexPath::forItem(0, 2));
  // The handler must receive this same session object exactly once, and the shell a single call.
  EXPECT_EQ(handler->ghostRunSessions, std::vector<std::shared_ptr<VXDatabaseSession>>{session});
  EXPECT_EQ(shell->calls, std::vector<std::string>{"section 2"});
  closeScreen();
  // Both are shared beyond this test, so they are taken out once the screen that used them is
  // closed.
  VXActivityServices::setShell({});
  VXSessionStartHandlerInterface::setSharedInstance(nullptr);
}

TEST_F(DetailDataPageTest, ChallengeCellAndCountCell) {
  VXRegisterDetailCellNibs();
  auto challenge =
      cellFromNib<VXChallengeARunCell>(VXChallengeARunCell::kNibName, Rect(0, 0, 375, 50));
  ASSERT_NE(challenge, nullptr);
  auto button = challenge->challengeARunButton.lock();
  const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(0);
  // The button leaves the minimum padding free on both sides of the 375 point cell.
  EXPECT_DOUBLE_EQ(challenge->buttonWidth, 375 - 2 * padding);
  // The button takes no touches itself, so a tap reaches the cell and selects it. The cell
  // therefore has to pass its highlight on to the button, as checked below.
  EXPECT_FALSE(button->isUserInteractionEnabled());
  EXPECT_EQ(button->titleForState(platform::ui::kControlStateNormal), "Challenge this Activity");
  challenge->setHighlighted(true);
  EXPECT_TRUE(button->isHighlighted());
  challenge->setHighlighted(false);
  EXPECT_FALSE(button->isHighlighted());

  auto count = cellFromNib<VXSessionDetailCheersSectionCell>(
      VXSessionDetailCheersSectionCell::kNibName, Rect(0, 0, 160, 50));
  ASSERT_NE(count, nullptr);
  // A value alone shows nothing; both labels are filled when the text arrives. The order here,
  // value first and text second, is the one that gives "12" over "Cheers".
  count->setValue("12");
  EXPECT_EQ(count->bigLabel.lock()->text(), "");
  EXPECT_EQ(count->smallLabel.lock()->text(), "");
  count->setText("Cheers");
  EXPECT_EQ(count->bigLabel.lock()->text(), "12");
  EXPECT_EQ(count->smallLabel.lock()->text(), "Cheers");
  count->setShowSeparator(true);
  EXPECT_FALSE(count->separatorView.lock()->isHidden());
  // A reused cell must not carry over the separator or the number of the row it showed before.
  count->prepareForReuse();
  EXPECT_TRUE(count->separatorView.lock()->isHidden());
  EXPECT_EQ(count->bigLabel.lock()->text(), "");
}

// A plain run has the sport as its only item. Further items go in front of it: the story comes
// first, then the route, and the sport stays last.
TEST_F(DetailDataPageTest, AccordionNamesStoryWorkoutRouteSport) {
  auto plain = finishedRun();
  auto items = VXSessionInfoAccordionItems(*plain);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->title, VXSportTypesHelper::stringForSportType(plain->sportType()));
  EXPECT_NE(items[0]->icon, nullptr);

  auto session = finishedRun();
  auto route = VXDatabaseRoute::createObject();
  // The route is saved before the session refers to it.
  route->setName("Isar loop");
  ASSERT_TRUE(route->save());
  session->routeInfo()->setRoute(route);
  session->storyRunInfo()->setStoryRunKey("no_such_story");
  ASSERT_TRUE(session->save());
  items = VXSessionInfoAccordionItems(*session);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->title, "");  // an unknown story still names itself by its icon
  EXPECT_NE(items[0]->icon, nullptr);
  EXPECT_EQ(items[1]->title, "Isar loop");
  EXPECT_EQ(items[2]->title, VXSportTypesHelper::stringForSportType(session->sportType()));
}

TEST_F(DetailDataPageTest, SplitsComeFromACopyReadOnAnotherThread) {
  auto session = tracedRun();
  // Only the identifier crosses to the worker, not the session object, which stays with the main
  // thread.
  const std::string id = session->objectId();
  std::optional<VXDetailSplits> splits;
  // The main thread keeps running its loop and reading its own object meanwhile.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    splits = VXCalculateDetailSplits(id);
    done = true;
  });
  float distance = 0;
  // Running the loop here keeps the main thread answering while the worker reads, and the
  // condition reads the session's distance on each check, so both threads use the same record at
  // once.
  EXPECT_TRUE(platform::RunLoop::main().runUntil(
      [&] {
        distance = session->distance();
        return done.load();
      },
      30));
  // The join comes before splits is read, so the worker has finished writing it and the read
  // cannot race.
  worker.join();
  EXPECT_EQ(distance, 1190.0f);
  ASSERT_TRUE(splits);
  ASSERT_NE(splits->calculator, nullptr);
  ASSERT_TRUE(splits->maxElevation);
  EXPECT_FLOAT_EQ(*splits->maxElevation, 180.0f);
  EXPECT_GE(splits->calculator->model()->splitItems.size(), 11u);
  // A different object proves that the calculator worked on its own copy. The two calls below show
  // that an empty or unreadable identifier gives no result instead of failing.
  EXPECT_NE(splits->calculator->session(), session);
  EXPECT_FALSE(VXCalculateDetailSplits(""));
  EXPECT_FALSE(VXCalculateDetailSplits("garbage://id"));
}

TEST_F(DetailDataPageTest, MapLoadsThenMaxElevationIsFilledIn) {
  auto session = tracedRun();
  showPage(session);
  EXPECT_TRUE(page->mapEmbedded());
  // The 180 m are the top of the hill made by tracedRun; the row held "-" until the trace had been
  // read.
  EXPECT_EQ(page->maxElevationDetailData()->valueString, "180 m");
  EXPECT_EQ(page->reloads(), 2);
  auto map = page->mapViewController();
  EXPECT_EQ(map->view()->superview(), page->mapViewContainer().get());
  // The map is higher than the 215 point header area it sits in, and locked while it is there.
  EXPECT_DOUBLE_EQ(map->view()->frame().height(), 320);
  EXPECT_TRUE(map->mapLocked());
  // The accordion stays above the map.
  EXPECT_EQ(page->mapViewContainer()->subviews().back(), page->sessionInfoAccordion());
  expectSettles(clock, *window, 5);
}

TEST_F(DetailDataPageTest, FailedTraceLoadLeavesTheHeaderWithoutMap) {
  auto session = finishedRun();
  // Nothing stored and nothing on the server double: the loader reports an error.
  session->locationInfo()->setLocationTraceAvailableOnServer(true);
  ASSERT_TRUE(session->save());
  showPage(session);
  EXPECT_FALSE(page->mapEmbedded());
  EXPECT_EQ(page->maxElevationDetailData()->valueString, "-");
  // The indicator has to go after a failure too, or the page would look as if it were still
  // loading.
  EXPECT_EQ(page->loadingIndicator()->superview(), nullptr);
  // A pull to 320 points or a tap has no map to enlarge.
  page->enlargeMap();
  EXPECT_FALSE(page->showsMaximizedMap());
}

TEST_F(DetailDataPageTest, FullScreenOnceByTapOrPullAndBack) {
  auto session = tracedRun();
  showPage(session);
  auto map = page->mapViewController();
  auto engine = VXRuleEngine::defaultEngine();
  EXPECT_FALSE(engine->didEventEverOccur(kSessionDetailOpenedMapDetailsEvent));
  // Pull the grid down until the header is 320 points high.
  auto& grid = *page->collectionView();
  // Pulling down gives a negative offset: 320 less 215 is 105, and one point more makes the header
  // 321 high, just past the limit that opens the map.
  grid.setContentOffset({0, -(320.0 - 215.0) - 1});
  settle();
  EXPECT_TRUE(page->showsMaximizedMap());
  EXPECT_TRUE(engine->didEventEverOccur(kSessionDetailOpenedMapDetailsEvent));
  // The same map view moves from the header to the page's own view and is unlocked there; no
  // second map is made. Closing has to undo the move, the lock and the full screen state together.
  EXPECT_EQ(map->view()->superview(), page->view().get());
  EXPECT_FALSE(map->mapLocked());
  EXPECT_TRUE(map->fullscreen());
  EXPECT_EQ(page->childViewControllerForStatusBarStyle(), map.get());
  // The colour hint shows on the first opening.
  ASSERT_NE(page->coloredTraceBubble(), nullptr);
  page->enlargeMap();  // already full screen: nothing
  grid.setContentOffset({0, 0});
  settle();

  // Makes the call that tells the page its map was dismissed, without going through the map's own
  // button.
  page->mapViewControllerDismissedFullScreen(*map);
  settle();
  EXPECT_FALSE(page->showsMaximizedMap());
  EXPECT_EQ(page->coloredTraceBubble(), nullptr);
  EXPECT_EQ(map->view()->superview(), page->mapViewContainer().get());
  EXPECT_TRUE(map->mapLocked());
  EXPECT_FALSE(map->fullscreen());

  // A tap on the header map opens it again, without a second hint.
  page->enlargeMap();
  settle();
  EXPECT_TRUE(page->showsMaximizedMap());
  EXPECT_EQ(page->coloredTraceBubble(), nullptr);
}

// The page's banner waits below the bottom edge until the ad server fills it, then slides in;
// a user without ads never sees the container.
TEST_F(DetailDataPageTest, TheBannerShowsWithItsFirstAd) {
  // The first round has no ad to give, the second one does, and each round opens a new page.
  for (bool fills : {false, true}) {
    SCOPED_TRACE(fills);
    auto ads = std::make_shared<platform::ads::ScriptedAdServer>();
    ads->fills = fills;
    // The server is set before the page is shown, since the banner asks for its ad while the page
    // opens.
    platform::ads::AdServer::setCurrent(ads);
    showPage(tracedRun());
    auto container = page->bannerViewContainer.lock();
    ASSERT_TRUE(container);
    const double bottomEdge = page->view()->bounds().height();
    if (fills) {
      EXPECT_EQ(page->bannerSlot()->bottom(), 0);
      EXPECT_EQ(container->frame().maxY(), bottomEdge);
      // The last values can scroll clear of the ad.
      EXPECT_EQ(page->collectionView()->contentInset().bottom, container->frame().height());
    } else {
      // The container's top edge lies on the page's bottom edge, so it is wholly out of sight, and
      // the grid keeps its full height.
      EXPECT_EQ(container->frame().minY(), bottomEdge);
      EXPECT_EQ(page->collectionView()->contentInset().bottom, 0);
    }
    // An ad was requested in both rounds, so the hidden banner comes from the empty answer and not
    // from a request never made.
    EXPECT_FALSE(ads->requests.empty());
    closeDetail();
    platform::ads::AdServer::setCurrent(nullptr);
  }
}

// In the detail container the status bar is light; while the map fills the screen the map
// decides it.
TEST_F(DetailDataPageTest, TheContainerHandsTheStatusBarToTheFullScreenMap) {
  showDetail(tracedRun());
  EXPECT_EQ(detail->preferredStatusBarStyle(), platform::ui::StatusBarStyle::LightContent);
  // A null child means that the container decides the style itself.
  EXPECT_EQ(detail->childViewControllerForStatusBarStyle(), nullptr);
  page->enlargeMap();
  settle();
  ASSERT_TRUE(page->showsMaximizedMap());
  // The choice is handed down in two steps: the container names the page, and the page names its
  // map. The application's style then has to match the map's.
  EXPECT_EQ(detail->childViewControllerForStatusBarStyle(), page.get());
  EXPECT_EQ(platform::ui::Application::shared().statusBarStyle(),
            page->mapViewController()->preferredStatusBarStyle());
  page->mapViewControllerDismissedFullScreen(*page->mapViewController());
  settle();
  EXPECT_EQ(detail->childViewControllerForStatusBarStyle(), nullptr);
}

// The cling belongs to the second opening, so the first and the third must show none. All three
// openings share one rule engine, which does the counting.
TEST_F(DetailDataPageTest, MapClingOnSecondOpeningOnlyWhileThisPageShows) {
  auto session = tracedRun();
  showDetail(session);  // first opening
  EXPECT_EQ(page->mapCling(), nullptr);
  closeDetail();
  showDetail(session);  // second opening, the map page shows
  EXPECT_NE(page->mapCling(), nullptr);
  // Scrolling is off while the cling is up, so the map it points at stays where it is.
  EXPECT_FALSE(page->collectionView()->isScrollEnabled());
  // Leaving with the cling up takes it, and its endless pulse, away.
  std::weak_ptr<platform::Object> cling = page->mapCling();
  closeDetail();
  // Its fade out.
  for (int i = 0; i < 60; ++i) {
    // Sixty steps of a sixtieth make one second on the test clock. The clock moves first, then the
    // animations step to the new time, and the loop runs whatever their ends have queued.
    clock.advance(1.0 / 60);
    platform::ui::AnimationEngine::shared().step();
    platform::RunLoop::main().runUntilIdle();
  }
  // The weak pointer shows that nothing holds the cling any more, and the next check that its
  // repeating animation has ended with it.
  EXPECT_TRUE(cling.expired());
  EXPECT_FALSE(platform::ui::AnimationEngine::shared().hasRunningAnimations());
  showDetail(session);  // third: no more
  EXPECT_EQ(page->mapCling(), nullptr);
}

TEST_F(DetailDataPageTest, MapClingStaysPendingWhenAnotherTabShows) {
  auto session = tracedRun();
  showDetail(session);  // first opening
  // The second "opened" event arrives while another tab is showing.
  auto tabs = detail->slidingTabViewController();
  // The tab changes before the event is reported, because the page checks whether it is showing at
  // the moment the event arrives.
  tabs->setCurrentIndex(1);
  VXRuleEngine::defaultEngine()->reportEvent(kSessionDetailOpenedEvent);
  settle();
  EXPECT_EQ(page->mapCling(), nullptr);
  // Back on the map page at the next event, the rule is still pending and fires.
  tabs->setCurrentIndex(0);
  // This is the third event, yet the cling still appears: an event that came while another tab
  // showed did not use it up.
  VXRuleEngine::defaultEngine()->reportEvent(kSessionDetailOpenedEvent);
  settle();
  EXPECT_NE(page->mapCling(), nullptr);
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// Runs each picture test once per language; the parameter is true for German.
class DetailDataPictureTest : public DetailDataPageTest,
                              public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DetailDataPageTest::SetUp();
    // The language is set after the base setup and before a test builds its page, so the page's
    // texts are made in that language.
    useGerman(GetParam());
  }
  ::testing::AssertionResult looksRight(const std::string& stem) {
    // Each language has its own reference: "map_loaded" in German is compared with
    // detail_map_loaded_de.png.
    return matchesReference(picture(), "screens/sessiondetail",
                            "detail_" + stem + (GetParam() ? "_de" : "_en") + ".png", 6);
  }
};

TEST_P(DetailDataPictureTest, MapLoaded) {
  auto session = tracedRun();
  // A pause of 95 seconds and a set dehydration bring both optional rows into the picture.
  setPause(*session, 95000);
  session->setDehydration(Value(350.0));
  session->setCalories(412);
  ASSERT_TRUE(session->save());
  showPage(session);
  // The trace is drawn in tiles on worker threads: the picture waits for them.
  auto& strategy = dynamic_cast<VXUMapKitMapViewStrategy&>(
      *page->mapViewController()->mapView()->currentMapViewStrategy());
  ASSERT_TRUE(strategy.mapKitMapView()->waitForTiles(30));
  EXPECT_TRUE(looksRight("map_loaded"));
}

// A manual session has no trace, so the page shows without a map and the highest elevation stays
// at "-".
TEST_P(DetailDataPictureTest, ManualSession) {
  auto session = finishedRun();
  session->setManuallyEntered(true);
  setPause(*session, 0);
  ASSERT_TRUE(session->save());
  showPage(session);
  EXPECT_EQ(page->maxElevationDetailData()->valueString, "-");
  EXPECT_TRUE(looksRight("no_map"));
}

// Names the two runs by language, so a failing test reads "German" or "English" instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Languages, DetailDataPictureTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? "German" : "English";
});

}  // namespace
}  // namespace kv::test
