/*
 * Compares the share screen with stored reference pictures in four states, each in English and in
 * German. Every test first sets which networks are granted, then presents the screen with a run
 * text, brings it into the wanted state and compares a picture of it. The bool parameter picks the
 * app's language, the server's text and the suffix of the reference file together, so the three
 * cannot drift apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/src/sharing/share_screen_fixture.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;

class ShareScreenPictureTest : public ShareScreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ShareScreenTest::SetUp();
    useGerman(GetParam());
  }
  // The server writes the text in the user's language.
  std::shared_ptr<VXShareViewController> presentRun() {
    return present(GetParam() ? R"({"generalShareMessage":"ist 5,23 km in 30:45 gelaufen"})"
                              : R"({"generalShareMessage":"ran 5.23 km in 30:45"})");
  }
  ::testing::AssertionResult looksRight(const std::string& stem) {
    // The stem and the language make the file name: "hint" in German is compared with
    // share_screen_hint_de.png.
    return matchesReference(picture(), "screens/sharing",
                            "share_screen_" + stem + (GetParam() ? "_de" : "_en") + ".png", 6);
  }
};

TEST_P(ShareScreenPictureTest, NotConnected) {
  grant(false, false);
  ASSERT_TRUE(presentRun());
  EXPECT_TRUE(looksRight("not_connected"));
}

TEST_P(ShareScreenPictureTest, Connected) {
  grant(true, true);
  auto screen = presentRun();
  ASSERT_TRUE(screen);
  auto field = screen->userMessageTextView.lock();
  ASSERT_TRUE(field->becomeFirstResponder());
  field->insertText(GetParam() ? "Windig am Fluss, die Beine fühlten sich frisch an."
                               : "Windy along the river, legs felt fresh.");
  field->resignFirstResponder();
  settle();
  EXPECT_TRUE(looksRight("connected"));
}

TEST_P(ShareScreenPictureTest, FeelingRowOpen) {
  // Facebook has to be granted here, because the feeling row is closed as long as Facebook gets no
  // post.
  grant(true, false);
  auto screen = presentRun();
  ASSERT_TRUE(screen);
  screen->feelingRow()->collectionViewDidSelectItemAtIndexPath(
      *screen->additionalOptionsCollectionView.lock(), IndexPath::forItem(0, 0));
  settle();
  EXPECT_TRUE(looksRight("feeling_open"));
}

TEST_P(ShareScreenPictureTest, ConnectHint) {
  grant(false, false);
  auto first = presentRun();
  ASSERT_TRUE(first);
  // The hint does not show on a first appearance, so this screen is presented and closed just to
  // be counted.
  close(*first);
  auto second = presentRun();
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->connectHintBubble());
  EXPECT_TRUE(looksRight("hint"));
}

INSTANTIATE_TEST_SUITE_P(Languages,
                         ShareScreenPictureTest,
                         ::testing::Bool(),
                         [](const auto& info) { return info.param ? "German" : "English"; });

}  // namespace
}  // namespace kv::test
