/*
 * Checks the values a user adds after a session, and the layout of the rows that show them. The
 * annotation is a plain value holder: readFromSession fills it from a stored session and
 * writeToSession puts it back, so the first test goes around that circle with a restart of the
 * stores in between. The layout test needs no store or screen, as sizes and item counts are
 * computed from the arguments alone.
 */
#include "src/screens/sessiondetail/vx_after_session_annotation.h"

#include <gtest/gtest.h>

#include "src/database/objects/vx_database_session_records.h"
#include "src/screens/sessiondetail/vx_after_session_layout.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;
using AfterSessionAnnotationTest = AfterSessionTest;

// The annotation alone, with no screen: what it writes is what the next visit reads, after the
// app started again.
TEST_F(AfterSessionAnnotationTest, WhatIsWrittenIsReadBackAfterARestart) {
  auto session = finishedRun();
  VXAfterSessionAnnotation edited;
  edited.readFromSession(*session);
  EXPECT_EQ(edited.avgHeartRate, 142.5);
  EXPECT_EQ(edited.maxHeartRate, 171);
  EXPECT_FALSE(edited.temperature);
  EXPECT_FALSE(edited.note);
  edited.feeling = 3;
  edited.surface = 4;
  edited.weather = 2;
  edited.temperature = -4.0;
  edited.note = "icy";
  edited.avgHeartRate = 150;
  ASSERT_TRUE(edited.writeToSession(session));
  // Copied before the stores close, since the session is looked up again by id afterwards and the
  // old object is not used any more.
  const auto id = session->objectId();
  reopenStores();
  auto stored = reload(id);
  ASSERT_TRUE(stored);
  VXAfterSessionAnnotation again;
  again.readFromSession(*stored);
  EXPECT_EQ(again.feeling, 3);
  EXPECT_EQ(again.surface, 4);
  EXPECT_EQ(again.weather, 2);
  EXPECT_EQ(again.temperature, -4.0);
  EXPECT_EQ(again.note, "icy");
  EXPECT_EQ(again.avgHeartRate, 150);
  // Not edited above, so it shows that writing keeps the values that were only read.
  EXPECT_EQ(again.maxHeartRate, 171);
  // An emptied note and temperature are stored as none, not as the old values.
  again.note = "";
  again.temperature.reset();
  ASSERT_TRUE(again.writeToSession(stored));
  // A fresh holder, so that the empty values can only come from the store.
  VXAfterSessionAnnotation cleared;
  cleared.readFromSession(*reload(id));
  EXPECT_FALSE(cleared.note);
  EXPECT_FALSE(cleared.temperature);
}

// At a width of 375 the tiles take half, 187.5 each, and the other rows the full width. An open
// picker leaves the tile sizes as they are; a closed one has size zero. The note takes the height
// passed in, here 64.
TEST(AfterSessionLayout, PickerRowOpensUnderTheTilesAndTheNoteFollowsItsText) {
  const struct Case {
    const char* name;
    IndexPath path;
    bool pickerOpen;
    double width, height;
  } cases[] = {
      {"photo strip", IndexPath::forItem(0, 0), false, 375, 180},
      {"feeling", IndexPath::forItem(0, 1), false, 375, 75},
      {"surface", IndexPath::forItem(1, 1), false, 375, 90},
      {"heart-rate tile", IndexPath::forItem(2, 1), false, 187.5, 75},
      {"weather tile", IndexPath::forItem(3, 1), true, 187.5, 75},
      {"open picker", IndexPath::forItem(VXAfterSessionLayout::kPickerItem, 1), true, 375, 170},
      {"closed picker", IndexPath::forItem(VXAfterSessionLayout::kPickerItem, 1), false, 0, 0},
      {"note", IndexPath::forItem(0, 2), false, 375, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto size = VXAfterSessionLayout::sizeForItem(c.path, 375, c.pickerOpen, 64);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
  EXPECT_EQ(VXAfterSessionLayout::numberOfItemsInSection(1, false), 4);
  // The open picker is a fifth item in the section of the tiles; other sections don't change with
  // it.
  EXPECT_EQ(VXAfterSessionLayout::numberOfItemsInSection(1, true), 5);
  EXPECT_EQ(VXAfterSessionLayout::numberOfItemsInSection(2, true), 1);
  EXPECT_EQ(VXAfterSessionLayout::numberOfItemsInSection(3, true), 0);
}

}  // namespace
}  // namespace kv::test
