/*
 * Checks the blur of the login's start screen and the pager of its try-out pages. The blur is
 * compared channel by channel with a slow box mean written out here, and the screen tests then
 * follow the blurred view as it is added, replaced and removed. The pager tests move through the
 * pages by swipes and Next and read the last-page flags that arrive at a recording delegate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/image_context.h"
#include "src/screens/login/vx_login_tools.h"
#include "tests/src/screens/login/login_screens_fixture.h"

namespace kv::test {
namespace {

// Each channel the rounded mean of the k x k box, pixels beyond the edge repeating the edge.
platform::graphics::Bitmap plainClampedBoxMean(const platform::graphics::Bitmap& src, int k) {
  platform::graphics::Bitmap out(src.width(), src.height());
  // Expects an odd k, so the box reaches equally far to both sides: 19 gives 9 and 2 * 9 + 1 = 19.
  // An even k would sum more pixels than it divides by.
  const int r = k / 2;
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) {
      std::uint32_t pixel = 0;
      // The four 8-bit channels are averaged apart; a mean over whole pixels would carry from one
      // into the next.
      for (int shift = 0; shift < 32; shift += 8) {
        long sum = 0;
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            // At x = 0 and dx = -2 this reads column 0 again, so the border weighs more near the
            // edge.
            const int sx = std::clamp(x + dx, 0, src.width() - 1);
            const int sy = std::clamp(y + dy, 0, src.height() - 1);
            sum += (src.pixel(sx, sy) >> shift) & 0xff;
          }
        // Always divided by the full k * k, because repeated edge pixels are in the sum too.
        const auto mean = static_cast<std::uint32_t>(std::lround(double(sum) / (k * k)));
        pixel |= mean << shift;
      }
      out.setPixel(x, y, pixel);
    }
  return out;
}

// One channel grows with x, one with y and one with their product, up to 210, 210 and 49, so
// mixed-up axes or channels change the result.
platform::graphics::Bitmap stripedFixture() {
  platform::graphics::Bitmap b(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      b.setPixel(x, y, 0xff000000u | (x * 30u) << 16 | (y * 30u) << 8 | ((x * y) % 256u));
  return b;
}

TEST(StartScreenBlur, KernelFollowsTheLevel) {
  struct Case {
    double level;
    int kernel;
  };
  // The sizes are odd, which gives the box a centre pixel. 1.5 and -0.1 lie outside 0 to 1 and
  // both get 49.
  const Case cases[] = {{0.2, 19}, {1.5, 49}, {-0.1, 49}, {1.0, 99}, {0.05, 3}, {0.02, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(VXLoginTools::blurKernelSize(c.level), c.kernel) << c.level;
}

TEST(StartScreenBlur, MatchesAPlainClampedBoxMean) {
  auto source = stripedFixture();
  auto image = platform::graphics::Image::withBitmap(source);
  // Level 0.2 gives a box of 19, wider than the 8 x 8 picture, so repeated edges enter every mean;
  // 0.05 gives 3, which stays inside the picture away from the border.
  for (double level : {0.2, 0.05}) {
    auto blurred = VXLoginTools::blurryImage(image, level);
    ASSERT_NE(blurred, nullptr);
    auto expected = plainClampedBoxMean(source, VXLoginTools::blurKernelSize(level));
    const auto& got = blurred->bitmap();
    ASSERT_EQ(got.width(), 8);
    // A difference of 1 is allowed in each channel, as the two ways of averaging may round
    // differently.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        for (int shift = 0; shift < 32; shift += 8)
          EXPECT_NEAR(int((got.pixel(x, y) >> shift) & 0xff),
                      int((expected.pixel(x, y) >> shift) & 0xff), 1)
              << level << " at " << x << "," << y;
  }
}

TEST(StartScreenBlur, TooSmallALevelLeavesThePictureAsItIs) {
  auto source = stripedFixture();
  auto image = platform::graphics::Image::withBitmap(source);
  // 0.019 lies just under 0.02, the smallest level in the kernel cases above.
  for (double level : {0.0, 0.01, 0.019}) {
    auto same = VXLoginTools::blurryImage(image, level);
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(same->bitmap() == source) << level;
  }
  // No picture gives no picture, whatever the level.
  EXPECT_EQ(VXLoginTools::blurryImage(nullptr, 0.2), nullptr);
}

class StartScreenBlurTest : public LoginScreensTest {};

TEST_F(StartScreenBlurTest, SecondSnapshotReplacesTheFirst) {
  auto s = showStartScreen(strategy);
  auto root = s->view();
  const auto before = root->subviews().size();
  s->blurCurrentView();
  // Held here so that its missing superview can be checked after the second blur has replaced it.
  auto first = s->blurredImageView();
  s->blurCurrentView();
  settle();
  EXPECT_EQ(first->superview(), nullptr);
  // Two blurs add one view in all, so repeated calls do not pile up snapshots.
  EXPECT_EQ(root->subviews().size(), before + 1);
  EXPECT_EQ(s->blurredImageView()->image()->bitmap().width(), 375);  // scale 1
  s->removeBlur();
  settle();
  EXPECT_EQ(s->blurredImageView(), nullptr);
  EXPECT_EQ(root->subviews().size(), before);
  s->removeBlur();  // nothing left to remove
  settle();
}

TEST_F(StartScreenBlurTest, InsideTheContainerNothingIsBlurred) {
  auto s = std::make_shared<VXMainLoginViewController>();
  s->setStrategy(strategy);
  // Set before the screen is shown; with it the try-out pages appear without a snapshot being
  // taken.
  s->setNeedsClearBackground(true);
  showOnScreen(s);
  settle();
  s->showTryOutViewAnimated(false);
  settle();
  EXPECT_EQ(s->blurredImageView(), nullptr);
}

TEST_F(StartScreenBlurTest, TryoutPagesLieOverABlurBelowTheOverlay) {
  auto s = showStartScreen(strategy);
  s->showTryOutViewAnimated(true);
  settle();
  auto blurred = s->blurredImageView();
  ASSERT_NE(blurred, nullptr);
  auto& siblings = s->view()->subviews();
  auto at = [&](const platform::ui::View* v) {
    return std::find_if(siblings.begin(), siblings.end(),
                        [v](const auto& p) { return p.get() == v; }) -
           siblings.begin();
  };
  // The blur has to lie directly under the overlay; anywhere above it would hide the overlay, and
  // further down other controls would show over the blur.
  EXPECT_EQ(at(blurred.get()) + 1, at(s->blackView.lock().get()));
  EXPECT_DOUBLE_EQ(blurred->alpha(), 1);
  EXPECT_EQ(blurred->frame(), s->view()->bounds());
  // The controls were shown again after the snapshot.
  EXPECT_FALSE(s->logoImageView.lock()->isHidden());
  EXPECT_TRUE(s->rudovoButton.lock()->isHidden());  // no carrier login offered
}

// The pager: swipes, the page control and "Next" report the last page.
class TryoutPagerTest : public LoginScreensTest {
 protected:
  // Records each report in order, so tests can tell both how many came and which page they were
  // about.
  struct Reports : VXTryoutViewControllerDelegate {
    void tryoutViewDidScrollToLastView(VXTryoutViewController&, bool last) override {
      lastFlags.push_back(last);
    }
    void showTermsOfServiceOnTryoutViewController(VXTryoutViewController&) override { ++terms; }
    std::vector<bool> lastFlags;
    int terms = 0;
  };
  // The pages are plain views, without a try-out behind them, so lastVisibleTryout stays null.
  // With 0 pages the pager is built from an empty list.
  std::shared_ptr<VXTryoutViewController> showPager(int pages) {
    std::vector<std::shared_ptr<platform::ui::View>> views;
    for (int i = 0; i < pages; ++i)
      views.push_back(std::make_shared<platform::ui::View>());
    auto pager = std::make_shared<VXTryoutViewController>(views);
    pager->setDelegate(reports);
    showOnScreen(pager);
    settle();
    return pager;
  }
  void swipe(bool towardsNext) {
    auto bounds = window->bounds();
    const double y = bounds.height() / 2;
    // On a 375 point wide window the way to the next page runs from x = 300 to x = 75, and the way
    // back is the reverse.
    const double from = towardsNext ? bounds.width() * 0.8 : bounds.width() * 0.2;
    const double to = towardsNext ? bounds.width() * 0.2 : bounds.width() * 0.8;
    platform::ui::TouchSynthesizer(*window).drag({from, y}, {to, y});
    settle();
  }
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
};

TEST_F(TryoutPagerTest, SwipesReportTheLastPage) {
  auto pager = showPager(3);
  swipe(true);
  swipe(true);
  swipe(false);
  // Page 0 to 1 gives false, 1 to 2 true, and back to 1 false again.
  EXPECT_EQ(reports->lastFlags, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(pager->currentPage(), 1);
}

TEST_F(TryoutPagerTest, NextOnTheLastPageConfirmsIt) {
  auto pager = showPager(3);
  // The calls follow each other without settling, so each must count from the page the one before
  // it aimed at, even if the scrolling is not finished.
  pager->showNextPage();
  pager->showNextPage();
  pager->showNextPage();
  settle();
  // The third call has no further page: it stays on page 2 but reports the last page again, which
  // lets a second Next there be noticed.
  EXPECT_EQ(reports->lastFlags, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(pager->currentPage(), 2);
  EXPECT_DOUBLE_EQ(pager->scrollView.lock()->contentOffset().x, 2 * 375);
  EXPECT_EQ(pager->lastVisibleTryout(), nullptr);  // made from views
}

// Neither Next nor the page control may report a page or fail when there is none.
TEST_F(TryoutPagerTest, WithoutPagesNothingHappens) {
  auto pager = showPager(0);
  pager->showNextPage();
  pager->onPageControlValueChanged();
  settle();
  EXPECT_TRUE(reports->lastFlags.empty());
}

TEST_F(TryoutPagerTest, TermsLineSitsAboveTheLastPagesBottom) {
  for (double height : {480.0, 667.0}) {
    // A 320 x 480 screen leaves 20 points under the line, a 375 x 667 one 60.
    useScreen(height == 480 ? 320 : 375, height);
    auto pager = showPager(2);
    auto terms = pager->termsOfServiceView;
    auto last = pager->subviews().back();
    EXPECT_EQ(terms->superview(), last.get());
    EXPECT_DOUBLE_EQ(last->bounds().height() - terms->frame().maxY(), height == 480 ? 20 : 60);
    EXPECT_DOUBLE_EQ(terms->frame().width(), last->bounds().width());
    // With two pages one step brings the last into view, where its terms button can be tapped.
    pager->showNextPage();
    settle();
    tapView(*pager->termsOfServiceButton.lock());
    // Takes this pager off the window before the next size is set up.
    window->setRootViewController(nullptr);
  }
  // One tap for each screen size.
  EXPECT_EQ(reports->terms, 2);
}

}  // namespace
}  // namespace kv::test
