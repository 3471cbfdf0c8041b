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
  ::testing::AssertionResult looksRight(const std::string& stem) {
    return matchesReference(picture(), "screens/sharing",
                            "share_screen_" + stem + (GetParam() ? "_de" : "_en") + ".png", 6);
  }
};

TEST_P(ShareScreenPictureTest, NotConnected) {
  grant(false, false);
  ASSERT_TRUE(present());
  EXPECT_TRUE(looksRight("not_connected"));
}

TEST_P(ShareScreenPictureTest, Connected) {
  grant(true, true);
  auto screen = present();
  ASSERT_TRUE(screen);
  auto field = screen->userMessageTextView.lock();
  ASSERT_TRUE(field->becomeFirstResponder());
  field->insertText("Windy along the river, legs felt fresh.");
  field->resignFirstResponder();
  settle();
  EXPECT_TRUE(looksRight("connected"));
}

TEST_P(ShareScreenPictureTest, FeelingRowOpen) {
  grant(true, false);
  auto screen = present();
  ASSERT_TRUE(screen);
  screen->collectionViewDidSelectItemAtIndexPath(*screen->additionalOptionsCollectionView.lock(),
                                                 IndexPath::forItem(0, 0));
  settle();
  EXPECT_TRUE(looksRight("feeling_open"));
}

TEST_P(ShareScreenPictureTest, ConnectHint) {
  grant(false, false);
  auto first = present();
  ASSERT_TRUE(first);
  close(*first);
  auto second = present();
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
