// The sport type chooser and its recent lists, as the session setup page and the manual entry
// open it: in a phone-sized window on the virtual clock with the app's style sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/foundation/app_home.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/text.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_sport_type_chooser_cell.h"
#include "src/screens/common/vx_sport_type_chooser_view_controller.h"
#include "src/screens/common/vx_sport_type_recent_list.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/idle_probe.h"
#include "tests/support/recording_activity_shell.h"

namespace kv::test {
namespace {

using platform::Value;
using platform::ui::IndexPath;

// Asks the list class for its path, so the tests read and remove the same file the chooser writes.
std::string recentPlistPath() {
  return VXSportTypeRecentList::defaultPath();
}

// Reads the file without going through VXSportTypeRecentList, so a test sees what was really
// written; a file that is absent or cannot be parsed gives an empty Value.
platform::Value readRecentPlist() {
  auto read =
      platform::PropertyListSerialization::propertyListWithContentsOfFile(recentPlistPath());
  return read ? *read : platform::Value();
}

// Keeps the stored order and filters nothing, unlike load, so bad or repeated ids in the file
// would show up in a comparison.
std::vector<std::int64_t> idsOf(const platform::Value& list) {
  std::vector<std::int64_t> ids;
  for (const auto& v : list.asArray())
    ids.push_back(v.integerValue());
  return ids;
}

// Records the chooser's pick.
struct RecordingChooserDelegate : VXSportTypeChooserViewControllerDelegate {
  // Picks are appended, so a pick reported twice shows as two entries instead of passing
  // unnoticed.
  std::vector<std::int64_t> picks;
  void sportTypeChooserViewControllerDidCloseWithSelectedSportType(
      VXSportTypeChooserViewController&,
      std::int64_t type) override {
    picks.push_back(type);
  }
};

// No recent file, Running the next session's type, the drawer recorded.
class SportTypeChooserTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    VXSettings::clearAll();
    // The error code keeps remove from throwing; the result is ignored because a file that does
    // not exist is the state wanted here.
    std::error_code ec;
    std::filesystem::remove(recentPlistPath(), ec);
    // Has to follow clearAll, which would wipe it. Type 1 is also the default that the
    // next-session lists start with.
    VXSettings::settings()->set(settings::currentSportType, std::int64_t{1});
    VXActivityServices::setShell(shell);
  }
  // The base is torn down first, while the shell and the settings are still in place; both are
  // then reset so that nothing carries over into the next test.
  void TearDown() override {
    UikitTest::TearDown();
    VXActivityServices::setShell({});
    VXSettings::clearAll();
  }

  // Google Test builds a new fixture object for each test, so the recorded calls start empty.
  std::shared_ptr<RecordingActivityShell> shell = std::make_shared<RecordingActivityShell>();
};

// The recent lists.

TEST_F(SportTypeChooserTest, RecentListsMoveToFrontDropTheOldestAndKeepOtherKeys) {
  const auto path = recentPlistPath();
  // The key depends on both arguments: type 0 gives one key for manual entry and another for the
  // next session, which keeps the two histories apart.
  const auto key = VXSportTypeRecentList::keyForChooserType(2, false);
  EXPECT_EQ(key, "recentlyUsedIndoorSportTypes");
  EXPECT_EQ(VXSportTypeRecentList::keyForChooserType(0, false), "recentlyUsedOutdoorSportTypes");
  EXPECT_EQ(VXSportTypeRecentList::keyForChooserType(0, true),
            "recentlyUsedManualOutdoorSportTypes");
  EXPECT_EQ(VXSportTypeRecentList::keyForChooserType(1, true),
            "recentlyUsedManualIndoorSportTypes");
  // Another list's key survives every write.
  VXSportTypeRecentList::store(path, "recentlyUsedManualOutdoorSportTypes", 3);
  struct Step {
    std::int64_t pick;
    std::vector<std::int64_t> expected;
  } steps[] = {
      {1, {1}},
      {3, {3, 1}},
      {1, {1, 3}},  // already there: moved to the front, no duplicate
      {4, {4, 1, 3}},
      {7, {7, 4, 1, 3}},
      {19, {19, 7, 4, 1, 3}},
      {22, {22, 19, 7, 4, 1}},                           // a sixth distinct pick drops the oldest
      {VXSportTypesHelper::kNotSet, {22, 19, 7, 4, 1}},  // "Not Set" is ignored
  };
  // The steps share one file and build on each other, so their order matters: 22 pushes out 3
  // because 3 was moved behind 1 by the third step.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.pick);
    // The list that store returns and the one a separate load gives have to agree, so callers may
    // use either.
    EXPECT_EQ(VXSportTypeRecentList::store(path, key, s.pick), s.expected);
    EXPECT_EQ(VXSportTypeRecentList::load(path, key), s.expected);
  }
  // Read straight from the file after all the steps: a write that saved just its own key would
  // have lost this list.
  EXPECT_EQ(idsOf(readRecentPlist()["recentlyUsedManualOutdoorSportTypes"]),
            std::vector<std::int64_t>{3});
}

TEST_F(SportTypeChooserTest, DamagedRecentFilesAreCleanedOnRead) {
  const auto path = recentPlistPath();
  const auto key = std::string("recentlyUsedIndoorSportTypes");
  // Cleaning keeps the order of what remains. Duplicates keep their first place, so {3, 3, 1, 3}
  // becomes {3, 1}, and an overlong list keeps its first five, the most recent ones. The string
  // "1" is dropped although 1 is a known id, because the entry's kind is checked and not just its
  // text.
  struct Case {
    const char* what;
    platform::Value stored;
    std::vector<std::int64_t> expected;
  } cases[] = {
      {"unknown ids", Value::array({1, 99999, -7, 3}), {1, 3}},
      {"duplicates", Value::array({3, 3, 1, 3}), {3, 1}},
      {"more than five", Value::array({1, 3, 4, 7, 19, 22, 2}), {1, 3, 4, 7, 19}},
      {"not numbers", Value::array({"1", Value::dictionary({}), 4}), {4}},
      {"not a list", Value("running"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Value file = platform::Dictionary{};
    file.set(key, c.stored);
    // Replaces the whole file, so a case sees nothing of the one before it.
    ASSERT_TRUE(platform::PropertyListSerialization::writePropertyListToFile(file, path));
    EXPECT_EQ(VXSportTypeRecentList::load(path, key), c.expected);
  }
  // A file that is no property list reads as empty and is replaced by the next pick.
  std::ofstream(path) << "not a plist";
  EXPECT_TRUE(VXSportTypeRecentList::load(path, key).empty());
  EXPECT_EQ(VXSportTypeRecentList::store(path, key, 4), std::vector<std::int64_t>{4});
  EXPECT_EQ(idsOf(readRecentPlist()[key]), std::vector<std::int64_t>{4});
}

TEST_F(SportTypeChooserTest, AFailedRecentWriteKeepsTheListInMemory) {
  // The Documents path of the file is a folder: the write fails and is logged, the pick stays.
  const auto dir = std::filesystem::path(platform::documentsDirectory()) / "blocked";
  // A folder at the file's own path makes the write fail without touching permissions, and the
  // parent exists, so nothing else can be the cause.
  std::filesystem::create_directories(dir / kSportTypeChooserRecentPlist);
  const auto path = (dir / kSportTypeChooserRecentPlist).string();
  EXPECT_EQ(VXSportTypeRecentList::store(path, "recentlyUsedIndoorSportTypes", 3),
            std::vector<std::int64_t>{3});
  // The failed write must leave what stood at the path alone.
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // SetUp removes just the default recent file, so this folder has to be cleaned up here.
  std::filesystem::remove_all(dir);
}

TEST_F(SportTypeChooserTest, ListsHoldEveryTypeOnceWithOtherLastAndEvictedTypesNeverDoubled) {
  struct Case {
    std::int64_t chooserType;
    bool manual;
    std::int64_t firstRecent;
  } cases[] = {{2, false, 1}, {0, true, 1}, {1, true, 14}, {0, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.chooserType << " manual " << c.manual);
    std::error_code ec;
    // Removed for each case, so that the controller below finds no history and has to fall back on
    // its default type.
    std::filesystem::remove(recentPlistPath(), ec);
    auto list = std::make_shared<VXSportTypeChooserTableViewController>();
    // The type and the manual flag are set before the view loads, because loading picks the
    // default type and the storage key from them.
    list->setChooserType(c.chooserType);
    list->setUsedForManualActivity(c.manual);
    list->loadViewIfNeeded();
    // First use: the list's default type, stored under the list's key.
    EXPECT_EQ(list->recentlyUsedSportTypes(), std::vector<std::int64_t>{c.firstRecent});
    EXPECT_EQ(
        idsOf(readRecentPlist()[VXSportTypeRecentList::keyForChooserType(c.chooserType, c.manual)]),
        std::vector<std::int64_t>{c.firstRecent});
    // Runs before and after the picks and fetches the list anew, so it judges the current state.
    // An ASSERT inside a lambda ends the lambda alone, not the test.
    auto check = [&] {
      const auto& other = list->otherSportTypes();
      ASSERT_FALSE(other.empty());
      EXPECT_EQ(other.back(), VXSportTypesHelper::kOther);
      EXPECT_EQ(std::set<std::int64_t>(other.begin(), other.end()).size(), other.size());
      // Compares neighbours but leaves out the last entry, because "Other" stands at the end
      // whatever its name. With four entries, i takes 1 and 2, and the pair with index 3 is
      // skipped.
      for (std::size_t i = 1; i + 1 < other.size(); ++i)
        EXPECT_LE(platform::text::compare(
                      VXSportTypesHelper::stringForSportType(other[i - 1]),
                      VXSportTypesHelper::stringForSportType(other[i]),
                      platform::text::kCaseInsensitive | platform::text::kDiacriticInsensitive),
                  0);
      auto table = list->tableView();
      EXPECT_EQ(list->tableViewNumberOfRowsInSection(*table, 1), static_cast<int>(other.size()));
    };
    check();
    const auto size = list->otherSportTypes().size();
    // Seven picks evict two types; the other list keeps its size.
    for (std::size_t i = 0; i < 7 && i < size; ++i)
      list->storeRecentlyUsedSportType(list->otherSportTypes()[i]);
    // Five is the cap, but a list with fewer types cannot fill it, hence the minimum with its
    // size.
    EXPECT_EQ(list->recentlyUsedSportTypes().size(), std::min<std::size_t>(5, size));
    EXPECT_EQ(list->otherSportTypes().size(), size);
    // A type that fell out of the recent list and was added to this one again would break the
    // uniqueness or the order checked here.
    check();
  }
}

TEST_F(SportTypeChooserTest, ManualChooserOpensOnTheTabOfTheCurrentManualType) {
  struct Case {
    std::int64_t current;
    long tab;
  } cases[] = {{14, 1}, {1, 0}, {VXSportTypesHelper::kNotSet, 0}};
  // A type in both lists (if any) opens "Outdoor".
  auto outdoor = VXSportTypesHelper::arrayWithKestravonOutdoorSportTypes(true);
  auto indoor = VXSportTypesHelper::arrayWithKestravonIndoorSportTypes(true);
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Looks for a type offered both indoors and outdoors, which adds a case expecting tab 0. One is
  // enough, and if the lists share none, the fixed cases run alone.
  for (auto id : indoor)
    if (std::find(outdoor.begin(), outdoor.end(), id) != outdoor.end()) {
      all.push_back({id, 0});
      break;
    }
  for (const auto& c : all) {
    SCOPED_TRACE(c.current);
    // Set before the chooser is built and loaded, since the opening tab is read from this setting.
    VXSettings::settings()->set(settings::currentManualSportType, c.current);
    auto chooser = std::make_shared<VXSportTypeChooserViewController>();
    chooser->setUsedForManualActivity(true);
    chooser->loadViewIfNeeded();
    EXPECT_EQ(chooser->slidingTabViewController->currentIndex(), c.tab);
    // An offset of 0 leaves the tab bar in view; the next-session chooser has a negative one
    // instead.
    EXPECT_EQ(chooser->slidingTabViewController->tabContainerViewTopConstraint.lock()->constant(),
              0);
    // The current type decides just the tab: both lists keep their own types, 0 and 1, in each
    // case.
    EXPECT_EQ(chooser->outdoorController->chooserType(), 0);
    EXPECT_EQ(chooser->indoorController->chooserType(), 1);
  }
}

TEST_F(SportTypeChooserTest, NextSessionChooserShowsOneListAndReportsThePick) {
  auto chooser = std::make_shared<VXSportTypeChooserViewController>();
  auto delegate = std::make_shared<RecordingChooserDelegate>();
  chooser->setDelegate(delegate);
  auto root = std::make_shared<platform::ui::NavigationController>(chooser);
  show(root);
  settle();
  // A negative offset moves the tab bar up out of view, as there is a single list to show.
  EXPECT_LT(chooser->slidingTabViewController->tabContainerViewTopConstraint.lock()->constant(), 0);
  EXPECT_EQ(chooser->outdoorController->chooserType(), 2);
  EXPECT_EQ(chooser->outdoorController->tableView()->contentInset().top, 0);
  // Running is current and recent: its row carries the check mark.
  auto table = chooser->outdoorController->tableView();
  // Section 0 holds the recent types. The cast gives null if the row has no cell or a cell of
  // another class, which the assertion below catches.
  auto first = std::dynamic_pointer_cast<VXSportTypeChooserCell>(
      table->cellForRowAtIndexPath(IndexPath{0, 0}));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isSelected());
  EXPECT_TRUE(first->checkBoxImageView.lock()->image());
  EXPECT_NE(std::find(shell->calls.begin(), shell->calls.end(), "sliding off"), shell->calls.end());
  platform::ui::TouchSynthesizer touches(*window);
  // A tap on "Cycling" in the all-types section.
  const auto& other = chooser->outdoorController->otherSportTypes();
  // The row is looked up by id, since its place depends on the alphabetical order of the names.
  auto at = std::find(other.begin(), other.end(), 3);
  ASSERT_NE(at, other.end());
  const int rowIndex = static_cast<int>(at - other.begin());
  // The row has to be on screen to be tapped. Scrolling without animation and laying out at once
  // make the rectangle read below match what the touch will hit.
  table->scrollToRowAtIndexPath(IndexPath{1, rowIndex},
                                platform::ui::TableViewScrollPosition::Middle, false);
  window->layoutIfNeeded();
  auto rect = table->rectForRowAtIndexPath(IndexPath{1, rowIndex});
  // The rectangle is in the table's coordinates, while touches are sent to the window; converting
  // to a null view gives window coordinates.
  touches.tap(
      table->convertPointToView(platform::graphics::Point{rect.midX(), rect.midY()}, nullptr));
  settle(2);
  EXPECT_EQ(delegate->picks, std::vector<std::int64_t>{3});
  // Chooser type 2 stores under the indoor key. The new pick 3 goes in front of Running, which was
  // stored as the default when the list opened.
  EXPECT_EQ(idsOf(readRecentPlist()["recentlyUsedIndoorSportTypes"]),
            (std::vector<std::int64_t>{3, 1}));
  // Swiping cannot reach the indoor list.
  touches.drag({300, 300}, {40, 300});
  settle(2);
  EXPECT_EQ(chooser->slidingTabViewController->currentIndex(), 0);
  expectSettles(clock, *window, 3);
}

}  // namespace
}  // namespace kv::test
