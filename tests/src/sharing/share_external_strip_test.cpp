/*
 * Checks the strip of external channels on its own, with three channels in a bare collection view
 * in place of the share screen. attachStrip() builds the controller, the strip and the view and
 * lays them out. The test then calls the strip's selection method directly and reads the result
 * from both the strip and its cells. settle() is needed between a change and a look at the cells.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/sharing/core/vx_external_social_media_channel.h"
#include "src/sharing/core/vx_share_controller_base.h"
#include "src/sharing/screens/vx_share_external_strip.h"
#include "src/uikit/views/vx_small_views.h"
#include "tests/src/sharing/share_screen_fixture.h"

namespace kv::test {
namespace {

// The strip alone, serving a bare collection view in the window.
class ShareExternalStripTest : public ShareScreenTest {
 protected:
  std::shared_ptr<VXShareExternalStrip> attachStrip() {
    controller = std::make_shared<VXShareControllerBase>(
        std::make_shared<VXShareParameter>(VXShareControllerBase::controllerClass()));
    auto strip = std::make_shared<VXShareExternalStrip>(
        controller, std::vector<std::shared_ptr<VXExternalSocialMediaChannel>>{
                        std::make_shared<VXExternalSocialMediaChannel>("WhatsApp", nullptr, 0),
                        std::make_shared<VXExternalSocialMediaChannel>("Mail", nullptr, 1),
                        std::make_shared<VXExternalSocialMediaChannel>("Message", nullptr, 2)});
    VXRegisterShareCellNibs();
    auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    view = std::make_shared<platform::ui::CollectionView>(platform::graphics::Rect(0, 0, 375, 60),
                                                          layout);
    // The cell type has to be registered before reloadData() below asks the strip for cells.
    view->registerNibForCellWithReuseIdentifier(VXSocialMediaExternalCollectionViewCell::kNibName,
                                                "VXSocialMediaExternalCollectionViewCell");
    window->addSubview(view);
    strip->attach(view, 375);
    view->reloadData();
    settle();
    return strip;
  }
  // Gives null when the item has no cell or one of another type, so a test asserts it before use.
  std::shared_ptr<VXSocialMediaExternalCollectionViewCell> cell(int item) {
    return std::dynamic_pointer_cast<VXSocialMediaExternalCollectionViewCell>(
        view->cellForItemAtIndexPath(platform::ui::IndexPath::forItem(item, 0)));
  }

  // Both stay null until attachStrip() fills them.
  std::shared_ptr<VXShareControllerBase> controller;
  std::shared_ptr<platform::ui::CollectionView> view;
};

// The tapped channel's cell alone spins until the share ends, which it does once.
TEST_F(ShareExternalStripTest, TheTappedChannelSpinsUntilTheShareEnds) {
  auto strip = attachStrip();
  // Three channels share the width of 375 given to attach(), so a cell gets 375 / 3 = 125.
  EXPECT_DOUBLE_EQ(strip->cellWidth(), 125);
  ASSERT_EQ(view->numberOfItemsInSection(0), 3);
  ASSERT_TRUE(cell(1));
  EXPECT_EQ(cell(1)->accessibilityLabel(), "Mail");
  EXPECT_FALSE(cell(1)->separatorHairlineView->isHidden());
  // The last cell has no neighbour to its right and so hides its separator.
  EXPECT_TRUE(cell(2)->separatorHairlineView->isHidden());
  strip->collectionViewDidSelectItemAtIndexPath(*view, platform::ui::IndexPath::forItem(1, 0));
  settle();
  EXPECT_TRUE(strip->isSharing());
  EXPECT_EQ(strip->currentIndex(), 1);
  for (int item : {0, 1, 2})
    EXPECT_EQ(cell(item)->loadingIndicatorVisible(), item == 1) << item;
  // The first call ends the running share and returns true; the second finds none and returns
  // false, so a caller can tell whether it ended anything.
  EXPECT_TRUE(strip->endShare());
  EXPECT_FALSE(strip->endShare());
  settle();
  // -1 stands for no channel, since 0 is a valid index.
  EXPECT_EQ(strip->currentIndex(), -1);
  EXPECT_FALSE(cell(1)->loadingIndicatorVisible());
  // A tap past the channels starts nothing.
  strip->collectionViewDidSelectItemAtIndexPath(*view, platform::ui::IndexPath::forItem(3, 0));
  EXPECT_FALSE(strip->isSharing());
}

}  // namespace
}  // namespace kv::test
