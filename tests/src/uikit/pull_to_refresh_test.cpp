/*
 * Drives a pull-to-refresh control with synthesized touches on a bouncing scroll view and checks
 * its state, its labels, the scroll view's inset and offset, and how often the refresh handler
 * runs. The fixture attaches a control whose handler counts into `fired`, so a refresh is judged
 * by that count. A pull must pass a threshold and still be past it on release to start loading,
 * and loading lasts until code stops it. The later tests cover detaching, a scroll view that goes
 * away before its control, and reference pictures.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"
#include "platform/ui/lists/scroll_view.h"
#include "src/uikit/readymade/vx_pull_to_refresh_view.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::TouchSynthesizer;
using State = VXPullToRefreshView::State;

class PullToRefreshTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    auto holder = std::make_shared<platform::ui::ViewController>();
    show(holder);
    scroll = std::make_shared<platform::ui::ScrollView>(Rect(0, 0, 375, 500));
    scroll->setContentSize({375, 1500});
    scroll->setAlwaysBounceVertical(true);
    holder->view()->addSubview(scroll);
    control = VXPullToRefreshView::attachToScrollView(scroll, [this] { ++fired; });
    ASSERT_TRUE(control);
    window->layoutIfNeeded();
  }
  // Drags down from y = 100 and then settles, so callers read the state after release, not the one
  // during the drag.
  void pull(double distance) {
    TouchSynthesizer(*window).drag({180, 100}, {180, 100 + distance}, 20, 0.5);
    settle(5);
  }

  std::shared_ptr<platform::ui::ScrollView> scroll;
  std::shared_ptr<VXPullToRefreshView> control;
  int fired = 0;
};

TEST_F(PullToRefreshTest, APullFiresOncePerRelease) {
  EXPECT_EQ(control->superview(), scroll.get());
  // The control sits at negative y, directly above the content's origin, so it takes no room from
  // the content at rest.
  EXPECT_EQ(control->frame(), Rect(0, -VXPullToRefreshView::kHeight, 375, 60));
  pull(40);  // not far enough
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(control->state(), State::Stopped);

  pull(400);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(control->state(), State::Loading);
  // While loading, the top inset grows by the control's height, and the content rests at minus
  // that height so the control stays in view.
  EXPECT_EQ(scroll->contentInset().top, VXPullToRefreshView::kHeight);
  EXPECT_EQ(scroll->contentOffset().y, -VXPullToRefreshView::kHeight);
  pull(400);  // while loading: nothing more
  EXPECT_EQ(fired, 1);

  // Stopping gives the inset back and arms the control again, which is why the next pull raises
  // the count to 2.
  control->stopAnimating();
  settle(5);
  EXPECT_EQ(control->state(), State::Stopped);
  EXPECT_EQ(scroll->contentInset().top, 0);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  pull(400);
  EXPECT_EQ(fired, 2);
}

TEST_F(PullToRefreshTest, TextsFollowThePull) {
  EXPECT_EQ(control->titleLabel()->text(), "Pull to refresh...");
  EXPECT_EQ(control->subtitleLabel()->text(), "");
  // The finger is moved by hand instead of through pull(), because the state has to be read while
  // it is still down.
  TouchSynthesizer touch(*window);
  auto finger = touch.down({180, 100});
  for (int y = 110; y <= 400; y += 10) {
    touch.move(finger, {180, static_cast<double>(y)});
    TouchSynthesizer::wait(0.02);
  }
  EXPECT_EQ(control->state(), State::Triggered);
  EXPECT_EQ(control->titleLabel()->text(), "Release to refresh...");
  // Thirty steps of 10 points undo the thirty steps down, so the finger lifts where it began.
  for (int y = 390; y >= 100; y -= 10) {
    touch.move(finger, {180, static_cast<double>(y)});
    TouchSynthesizer::wait(0.02);
  }
  EXPECT_EQ(control->state(), State::Stopped);  // pushed back: no refresh
  touch.up(finger);
  settle(5);
  EXPECT_EQ(fired, 0);

  auto formatter = std::make_shared<platform::DateFormatter>();
  formatter->setDateFormat("yyyy-MM-dd HH:mm");
  // A fixed zone keeps the expected text the same on every machine: 1700000000 is 22:13:20 GMT,
  // and the format drops the seconds.
  formatter->setTimeZone(platform::TimeZone::gmt());
  control->setDateFormatter(formatter);
  control->setLastUpdatedDate(platform::Date(1700000000));
  EXPECT_EQ(control->subtitleLabel()->text(), "Last Updated: 2023-11-14 22:13");
  control->startAnimating();
  EXPECT_EQ(control->titleLabel()->text(), "Loading...");
  EXPECT_EQ(fired, 0);  // started by code: no handler
}

TEST_F(PullToRefreshTest, DetachedControlsHearNothing) {
  control->startAnimating();
  // Detaching in the middle of loading must also take back the inset that loading added.
  control->detach();
  EXPECT_FALSE(control->superview());
  EXPECT_EQ(scroll->contentInset().top, 0);
  pull(400);
  EXPECT_EQ(fired, 0);

  // A handler that detaches its own control; a scroll view that goes first.
  auto again = VXPullToRefreshView::attachToScrollView(scroll, nullptr);
  // The handler captures this pointer by reference, so it sees the control assigned after
  // attaching, which does not exist yet when the lambda is written.
  std::weak_ptr<VXPullToRefreshView> weak = again;
  again = VXPullToRefreshView::attachToScrollView(scroll, [&] {
    ++fired;
    if (auto c = weak.lock())
      c->detach();
  });
  weak = again;
  pull(400);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(again->isAttached());
  auto last = VXPullToRefreshView::attachToScrollView(scroll, [&] { ++fired; });
  scroll->removeFromSuperview();
  // The hierarchy and the fixture both hold the scroll view, so both let go before `last` is used
  // without it.
  scroll.reset();
  last->stopAnimating();
  last->detach();
  EXPECT_FALSE(VXPullToRefreshView::attachToScrollView(nullptr, [] {}));
}

TEST_F(PullToRefreshTest, LooksRight) {
  auto other = std::make_shared<platform::ui::ScrollView>(Rect(0, 0, 320, 200));
  other->setBackgroundColor(Color::whiteColor());
  auto shown = VXPullToRefreshView::attachToScrollView(other, nullptr);
  shown->setBackgroundColor(Color::whiteColor());
  // At rest the control hides above the content; pulled into view it shows.
  EXPECT_TRUE(shown->isHidden());
  // Setting the offset by code is enough to reveal the control; no touch is involved.
  other->setContentOffset({0, -shown->bounds().height()}, false);
  EXPECT_FALSE(shown->isHidden());
  EXPECT_TRUE(looksLike(*shown, "uikit", "pull_to_refresh_idle.png", 6, 2));
  auto formatter = std::make_shared<platform::DateFormatter>();
  formatter->setDateFormat("yyyy-MM-dd HH:mm");
  formatter->setTimeZone(platform::TimeZone::gmt());
  shown->setDateFormatter(formatter);
  shown->setLastUpdatedDate(platform::Date(1700000000));
  shown->startAnimating();
  EXPECT_TRUE(looksLike(*shown, "uikit", "pull_to_refresh_loading.png", 6, 2));
}

}  // namespace
}  // namespace kv::test
