/*
 * Checks how a link becomes an app section, in two stages. The parser accepts a URL by its scheme
 * and host and splits it into components and parameters; the helper keeps the latest accepted link
 * pending until handleComponents sends it to the section opener or drops it. Accepting a link
 * therefore says nothing yet about whether its section exists. The helper must have its scheme and
 * its opener before it is given a URL, which the fixture's SetUp takes care of.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "src/shell/vx_magic_link_helper.h"
#include "src/uikit/controllers/vx_overlay_manager.h"

namespace {

using Components = std::vector<std::string>;
using Parameters = std::map<std::string, std::string>;

constexpr const char* kLinkScheme = "com.kestravon.ios.pro";

// For a row with isLink false the components and parameters are not looked at and stay empty.
struct LinkCase {
  const char* url;
  bool isLink;
  Components components;
  Parameters parameters;
};

TEST(MagicLinkParser, TakesTheLinksOfTheAppsSchemeWithASectionHost) {
  // The host after "section." is split at each dot, so "section.statistics.week" gives
  // "statistics" and "week". With a single colon there is no host at all, and with three slashes
  // the host is empty and the rest is path, so both are refused. In the last queries "%4" lacks a
  // digit, "%FF" cannot occur in UTF-8, and "%C3" begins a character that never ends; such a pair
  // is left out while the link itself still counts.
  const LinkCase cases[] = {
      {"com.kestravon.ios.pro://section.history", true, {"history"}, {}},
      {"com.kestravon.ios.pro://section.statistics.week?x=1",
       true,
       {"statistics", "week"},
       {{"x", "1"}}},
      // The scheme is compared exactly, letters too.
      {"com.Kestravon.ios.pro://section.main", false, {}, {}},
      {"com.kestravon.ios.pro.other://section.main", false, {}, {}},
      {"https://section.main", false, {}, {}},
      // The host must begin with "section.".
      {"com.kestravon.ios.pro://sections.main", false, {}, {}},
      {"com.kestravon.ios.pro://Section.main", false, {}, {}},
      {"com.kestravon.ios.pro:section.main", false, {}, {}},
      {"com.kestravon.ios.pro:///section.main", false, {}, {}},
      // "section." alone is one empty component; case is kept.
      {"com.kestravon.ios.pro://section.", true, {""}, {}},
      {"com.kestravon.ios.pro://section.Main", true, {"Main"}, {}},
      {"com.kestravon.ios.pro://section.a..b", true, {"a", "", "b"}, {}},
      // The path and the fragment are not components.
      {"com.kestravon.ios.pro://section.history/ignored/path#frag", true, {"history"}, {}},
      // Queries: the last pair of a name wins, escapes decode as UTF-8, "+" stays, a third
      // piece is dropped, pairs without "=" or with broken escapes are skipped.
      {"com.kestravon.ios.pro://section.main?a=1&a=2", true, {"main"}, {{"a", "2"}}},
      {"com.kestravon.ios.pro://section.main?a=%41", true, {"main"}, {{"a", "A"}}},
      {"com.kestravon.ios.pro://section.main?a=b=c", true, {"main"}, {{"a", "b"}}},
      {"com.kestravon.ios.pro://section.main?a=1+2", true, {"main"}, {{"a", "1+2"}}},
      {"com.kestravon.ios.pro://section.main?a=%C3%BC", true, {"main"}, {{"a", "\xC3\xBC"}}},
      {"com.kestravon.ios.pro://section.main?a&b=2&c=%4", true, {"main"}, {{"b", "2"}}},
      {"com.kestravon.ios.pro://section.main?a=%FF&b=%C3", true, {"main"}, {}},
      {"com.kestravon.ios.pro://section.main?lauchURLSource=widget",
       true,
       {"main"},
       {{"lauchURLSource", "widget"}}},
      {"com.kestravon.ios.pro://section.main?", true, {"main"}, {}},
      {"", false, {}, {}},
      {"::::", false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto link = VXParseMagicLink(c.url, kLinkScheme);
    // Stops the whole test on a mismatch, so the rows after it are not tried. The trace names the
    // URL.
    ASSERT_EQ(link.has_value(), c.isLink);
    // A refused URL has no result to take components from.
    if (!link)
      continue;
    EXPECT_EQ(link->components, c.components);
    EXPECT_EQ(link->parameters, c.parameters);
  }
}

// The two splitters are called directly here, without a scheme or a host. An empty path gives one
// empty component and not none, just as "section." does in the table above; an empty query gives
// no parameters.
TEST(MagicLinkParser, ComponentsStopAtAQuestionMark) {
  EXPECT_EQ(VXMagicLinkHelper::componentArrayFromPath("history.week?x=1"),
            (Components{"history", "week"}));
  EXPECT_EQ(VXMagicLinkHelper::componentArrayFromPath(""), (Components{""}));
  EXPECT_TRUE(VXMagicLinkHelper::parametersDictionaryFromQuery("").empty());
}

// Takes the place of the app's navigation and notes the section number and the remaining
// components of each call, in order. An empty list means that nothing was opened.
class RecordingSectionOpener : public VXMagicLinkSectionOpener {
 public:
  void openAppSectionForMagicLink(unsigned section, const Components& rest) override {
    opened.push_back({section, rest});
  }
  std::vector<std::pair<unsigned, Components>> opened;
};

class MagicLinkHelperTest : public ::testing::Test {
 protected:
  // handleOpenURL measures URLs against this scheme, and handleComponents reports to this opener.
  // The fixture keeps its own reference to the opener to read the calls.
  void SetUp() override {
    helper->setScheme(std::string(kLinkScheme));
    helper->setSectionOpener(opener);
  }
  void TearDown() override {
    // The manager is shared by the whole process, so an overlay left behind by a failed assertion
    // would make the links of later tests be dropped. After a normal run this unregisters the same
    // overlay a second time.
    if (overlay)
      VXOverlayManager::sharedInstance()->unregisterOverlay(overlay);
  }
  std::shared_ptr<VXMagicLinkHelper> helper = std::make_shared<VXMagicLinkHelper>();
  std::shared_ptr<RecordingSectionOpener> opener = std::make_shared<RecordingSectionOpener>();
  // Null except in the test that shows an overlay.
  std::shared_ptr<platform::Object> overlay;
};

TEST_F(MagicLinkHelperTest, OpensTheSectionTheFirstComponentNamesWithTheRestAsObject) {
  struct SectionCase {
    const char* host;
    std::optional<unsigned> section;
    Components rest;
  };
  // A row without a number expects the link to be dropped. Names are matched exactly, so "Main"
  // finds nothing, and only the first component counts: in "unknown.history" the known second name
  // does not help. In "history.history.week" both "history" parts are taken together, leaving
  // "week".
  const SectionCase cases[] = {
      {"section.main", 2, {}},
      {"section.history", 3, {}},
      {"section.statistics.week", 10, {"week"}},
      {"section.settings.units.extra", 6, {"units", "extra"}},
      // Repeats of the first component go with it.
      {"section.history.history.week", 3, {"week"}},
      {"section.Main", std::nullopt, {}},
      {"section.", std::nullopt, {}},
      {"section.unknown.history", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    // The helper and the opener serve all rows, so the calls of the previous row have to go.
    opener->opened.clear();
    // True even for the unknown names, since the name is not looked up before handleComponents.
    ASSERT_TRUE(helper->handleOpenURL(std::string(kLinkScheme) + "://" + c.host));
    EXPECT_TRUE(helper->hasComponents());
    EXPECT_EQ(helper->handleComponents(), c.section.has_value());
    // Opened or dropped, nothing stays pending.
    EXPECT_FALSE(helper->hasComponents());
    if (c.section) {
      // Has to hold before the first call is read below.
      ASSERT_EQ(opener->opened.size(), 1u);
      EXPECT_EQ(opener->opened[0].first, *c.section);
      EXPECT_EQ(opener->opened[0].second, c.rest);
    } else {
      EXPECT_TRUE(opener->opened.empty());
    }
  }
}

TEST_F(MagicLinkHelperTest, ALaterLinkReplacesAPendingOneAndOtherURLsChangeNothing) {
  ASSERT_TRUE(helper->handleOpenURL("com.kestravon.ios.pro://section.history?a=1"));
  // Replaces the pending link as a whole: "a" from the first link is gone and not merged with "b".
  ASSERT_TRUE(helper->handleOpenURL("com.kestravon.ios.pro://section.settings?b=2"));
  EXPECT_EQ(helper->parameters(), (Parameters{{"b", "2"}}));
  // A refused URL returns false and leaves the pending link and its parameters as they were.
  EXPECT_FALSE(helper->handleOpenURL("https://example.com/section.main?c=3"));
  EXPECT_EQ(helper->parameters(), (Parameters{{"b", "2"}}));
  // An optional, checked before it is dereferenced; it is empty when nothing is pending.
  ASSERT_TRUE(helper->componentsArray());
  EXPECT_EQ(*helper->componentsArray(), (Components{"settings"}));
  EXPECT_TRUE(helper->handleComponents());
  ASSERT_EQ(opener->opened.size(), 1u);
  EXPECT_EQ(opener->opened[0].first, 6u);
  // The parameters stay readable after the link was handled.
  EXPECT_EQ(helper->parameters(), (Parameters{{"b", "2"}}));
}

TEST_F(MagicLinkHelperTest, ALinkArrivingWhileAnOverlayShowsIsDroppedNotDeferred) {
  overlay = std::make_shared<platform::Object>();
  VXOverlayManager::sharedInstance()->registerOverlay(overlay);
  // The overlay does not stop the link from being accepted. It is dropped at the next step.
  ASSERT_TRUE(helper->handleOpenURL("com.kestravon.ios.pro://section.history"));
  EXPECT_FALSE(helper->handleComponents());
  EXPECT_FALSE(helper->hasComponents());
  VXOverlayManager::sharedInstance()->unregisterOverlay(overlay);
  // The overlay is gone, but so is the link, which the first attempt used up.
  EXPECT_FALSE(helper->handleComponents());
  EXPECT_TRUE(opener->opened.empty());
}

TEST_F(MagicLinkHelperTest, NextComponentTakesTheFirstWithItsRepeats) {
  ASSERT_TRUE(helper->handleOpenURL("com.kestravon.ios.pro://section.a.b.a.c"));
  // From a, b, a, c the call removes both "a" parts and returns the name once.
  EXPECT_EQ(helper->nextComponent(), "a");
  // Reading the rest this way also empties the pending list, as the next two checks show, so a
  // second read would not find "b" and "c".
  EXPECT_EQ(helper->allComponents(), (Components{"b", "c"}));
  EXPECT_FALSE(helper->componentsArray().has_value());
  EXPECT_EQ(helper->nextComponent(), std::nullopt);
}

}  // namespace
