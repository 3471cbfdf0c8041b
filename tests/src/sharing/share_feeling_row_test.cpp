/*
 * Checks the feeling row on its own in a bare collection view. Closed, the row has two items, the
 * second showing the feeling's name; open, it has a single item that offers the choices. Choosing
 * one writes it to the share parameter and closes the row with animations switched off for the
 * whole app, so the tests also check that they come back on.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/sharing/core/vx_share_controller_base.h"
#include "src/sharing/screens/vx_share_feeling_row.h"
#include "tests/src/sharing/share_screen_fixture.h"

namespace kv::test {
namespace {

// The feeling row alone, serving a bare collection view in the window.
class ShareFeelingRowTest : public ShareScreenTest {
 protected:
  std::shared_ptr<VXShareFeelingRow> attachRow(std::int32_t feeling) {
    controller = std::make_shared<VXShareControllerBase>(
        std::make_shared<VXShareParameter>(VXShareControllerBase::controllerClass()));
    // Set before the row is made, so that the row starts out with this feeling.
    controller->shareParameter()->feeling = feeling;
    auto row = std::make_shared<VXShareFeelingRow>(controller);
    VXRegisterShareCellNibs();
    auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    view = std::make_shared<platform::ui::CollectionView>(platform::graphics::Rect(0, 0, 375, 50),
                                                          layout);
    // The row uses two cell types, one registered by class and one by nib; both must be known
    // before reloadData().
    view->registerClassForCellWithReuseIdentifier<VXExpandCollectionViewCell>(
        "VXExpandCollectionViewCell");
    view->registerNibForCellWithReuseIdentifier(VXFeelingCollectionViewCell::kNibName,
                                                "VXFeelingCollectionViewCell");
    window->addSubview(view);
    row->attach(view);
    view->reloadData();
    settle();
    return row;
  }
  std::string shownName() {
    auto name = std::dynamic_pointer_cast<VXFeelingCollectionViewCell>(
        view->cellForItemAtIndexPath(platform::ui::IndexPath::forItem(1, 0)));
    // The fallback text tells a missing item from a feeling without a name, which shows as empty
    // text.
    return name ? name->valueLabel->text() : "(no name item)";
  }
  // Meant for the open row, whose only item is the one with the choices.
  std::shared_ptr<VXExpandCollectionViewCell> option() {
    return std::dynamic_pointer_cast<VXExpandCollectionViewCell>(
        view->cellForItemAtIndexPath(platform::ui::IndexPath::forItem(0, 0)));
  }

  std::shared_ptr<VXShareControllerBase> controller;
  std::shared_ptr<platform::ui::CollectionView> view;
};

// Opens on a tap, closes on the chosen feeling with its name, and writes it to the post.
TEST_F(ShareFeelingRowTest, OpensAndClosesOnTheChosenFeeling) {
  auto row = attachRow(5);
  EXPECT_EQ(shownName(), "Good");
  row->collectionViewDidSelectItemAtIndexPath(*view, platform::ui::IndexPath::forItem(1, 0));
  settle();
  ASSERT_TRUE(row->expanded());
  EXPECT_EQ(view->numberOfItemsInSection(0), 1);
  ASSERT_TRUE(option());
  row->collectionViewCellDidSelectPosition(*option(), 3);
  // Closing is not finished when the selection call returns; animations stay off until settle()
  // lets it complete.
  EXPECT_FALSE(platform::ui::View::areAnimationsEnabled());
  settle();
  EXPECT_TRUE(platform::ui::View::areAnimationsEnabled());
  EXPECT_FALSE(row->expanded());
  // Back to two items, with feeling 3 in place of the initial 5 and its name shown.
  EXPECT_EQ(row->itemCount(), 2u);
  EXPECT_EQ(controller->shareParameter()->feeling, 3);
  EXPECT_EQ(shownName(), "Sluggish");
}

// A row that goes while it closes gives the app its animations back.
TEST_F(ShareFeelingRowTest, GoingMidCloseRestoresAnimations) {
  auto row = attachRow(0);
  EXPECT_EQ(shownName(), "");
  // A tap on the first item opens the row as well; the other test taps the second.
  row->collectionViewDidSelectItemAtIndexPath(*view, platform::ui::IndexPath::forItem(0, 0));
  settle();
  row->collectionViewCellDidSelectPosition(*option(), 0);
  ASSERT_FALSE(platform::ui::View::areAnimationsEnabled());
  // No settle() has run since the choice, so the close is still pending and the row's end has to
  // turn the animations back on.
  row.reset();
  EXPECT_TRUE(platform::ui::View::areAnimationsEnabled());
  // Runs what the close left on the clock, now with the row gone.
  settle();
}

}  // namespace
}  // namespace kv::test
