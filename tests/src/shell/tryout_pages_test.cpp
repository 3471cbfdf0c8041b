/*
 * Checks the three pages that promote signing up: the advantages they are made from, the
 * controllers built for the root controller and the bare views the tour helper gives out. Content
 * can arrive before or after a page loads its view, and the tests cover both orders. The last test
 * shows each page in a window and waits for it to come to rest.
 */
#include <gtest/gtest.h>

#include "src/shell/tryout_content_view_controller.h"
#include "src/shell/vx_shell_pages.h"
#include "src/shell/vx_tour_helper.h"
#include "tests/src/shell/shell_pages_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

class TryoutPagesTest : public ShellPagesTest {};

// The order matters: the tests compare by index, both for the advantages and for the finished
// pages.
const char* const kTryoutLabels[] = {"1.reg_for_free_community", "2.analyze_your_progress",
                                     "3.one_account_all_apps"};

TEST_F(TryoutPagesTest, ThreeAdvantagesInAFixedOrderWithRoundedPictures) {
  // Asked twice, because despite the method's name the order must be the same on each call.
  for (int call = 0; call < 2; ++call) {
    auto advantages = TryoutContentViewController::randomAdvantagesArray();
    ASSERT_EQ(advantages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(advantages[i].trackingLabel, kTryoutLabels[i]);
      ASSERT_TRUE(advantages[i].image);
      auto& bitmap = advantages[i].image->bitmap();
      EXPECT_EQ(bitmap.pixel(0, 0) >> 24, 0u);  // the corner is cut
      // The middle of the top edge is opaque, so only the corners are rounded; a round cut would
      // leave little there.
      EXPECT_EQ(bitmap.pixel(bitmap.width() / 2, 0) >> 24, 0xffu);
    }
    EXPECT_EQ(advantages[1].text,
              "kestravon.com provides the detailed analysis you need to monitor progress & "
              "reach goals.");
  }
  // No picture in, no picture out.
  EXPECT_EQ(TryoutContentViewController::imageWithRoundedCornerRadius(12, nullptr), nullptr);
}

TEST_F(TryoutPagesTest, TheRootControllersPagesCarryTheirTrackLabels) {
  auto pages = VXMakeTryoutContentViewControllers();
  ASSERT_EQ(pages.size(), 3u);
  for (size_t i = 0; i < pages.size(); ++i) {
    auto page = std::dynamic_pointer_cast<TryoutContentViewController>(pages[i]);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isViewLoaded());  // they load later, in the pager
    EXPECT_EQ(page->trackLabel(), kTryoutLabels[i]);
    EXPECT_EQ(page->upperLabelText(), "Don't miss out! Join Kestravon.");
    // The texts were set before this point, so loading has to carry them into the labels and the
    // image view.
    page->loadViewIfNeeded();
    EXPECT_EQ(page->upperLabel.lock()->text(), "Don't miss out! Join Kestravon.");
    EXPECT_EQ(page->lowerLabel.lock()->text(), page->lowerLabelText());
    EXPECT_EQ(page->imageView.lock()->image(), page->imageViewImage());
    EXPECT_EQ(page->lowerLabel.lock()->font().pointSize(), 15);
  }
}

TEST_F(TryoutPagesTest, APageFilledAfterItLoadedShowsTheNewContentAtOnce) {
  auto page = std::make_shared<TryoutContentViewController>();
  // Loaded while still empty, so each setter below has to update the existing view itself.
  page->loadViewIfNeeded();
  page->setUpperLabelText("Upper");
  page->setLowerLabelText("Lower");
  auto picture = TryoutContentViewController::randomAdvantagesArray()[0].image;
  page->setImageViewImage(picture);
  page->setTrackLabel("label");
  EXPECT_EQ(page->upperLabel.lock()->text(), "Upper");
  EXPECT_EQ(page->lowerLabel.lock()->text(), "Lower");
  EXPECT_EQ(page->imageView.lock()->image(), picture);
  EXPECT_EQ(page->trackLabel(), "label");
}

TEST_F(TryoutPagesTest, TheTourHelperGivesTheFilledViewsOnly) {
  auto views = VXTourHelper::loginTryoutContentViews();
  ASSERT_EQ(views.size(), 3u);
  for (auto& view : views) {
    // Filled through the controller's setters after its view loaded.
    int filled = 0;
    for (auto& sub : view->subviews())
      if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(sub))
        filled += !label->text().empty();
    // The upper and the lower label, so neither was left empty.
    EXPECT_EQ(filled, 2);
  }
}

TEST_F(TryoutPagesTest, EachAdvantagePageSettles) {
  for (auto& page : VXMakeTryoutContentViewControllers()) {
    showOnScreen(page);
    expectSettles(clock, *window, 3);
    // Takes the page out of the window before the next one gets a window of its own.
    window->setRootViewController(nullptr);
  }
}

}  // namespace
}  // namespace kv::test
