/*
 * Tests the small drawing views of the UI kit: hairlines, circle icons, dashed lines, blur views
 * and a text view with a placeholder. Geometry and settings are checked as numbers on views that
 * are not in a window, and looks are compared with stored pictures. The dynamic blur tests share
 * one scheduler, which lists the views, refreshes them in turn and remembers its position, so they
 * depend on that list being empty when they start. A refresh crosses threads: the snapshot is
 * blurred on a worker and the result is applied on the main run loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/foundation/dispatch_queue.h"
#include "platform/graphics/box_blur.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/uikit/views/vx_text_view.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/app_appearance.h"
#include "tests/support/text_check.h"

namespace kv::test {
namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;

using SmallViewsTest = UikitTest;

// At two pixels per point the line is half a point thick. In a one-point frame it sits in the far
// half, at 0.5, unless the adjustment is disabled, which puts it at 0.
TEST_F(SmallViewsTest, HairlineIsOneDevicePixel) {
  struct Case {
    Rect frame;
    bool noOffset;
    Rect line;
  } cases[] = {{Rect(0, 0, 1, 40), false, Rect(0.5, 0, 0.5, 40)},
               {Rect(0, 0, 1, 40), true, Rect(0, 0, 0.5, 40)},
               {Rect(0, 0, 40, 1), false, Rect(0, 0.5, 40, 0.5)}};
  for (auto& c : cases) {
    VXHairlineView view(c.frame);
    // The setting changes after the view has its frame, so the setter has to move the line itself.
    view.setDisableOriginAdjustment(c.noOffset);
    EXPECT_EQ(view.hairline()->frame(), c.line);
  }
  // Neither side of this frame is thin, so there is no line to place and the inner view fills it.
  VXHairlineView square(Rect(0, 0, 40, 40));
  EXPECT_EQ(square.hairline()->frame(), Rect(0, 0, 40, 40));
  square.setBackgroundColor(Color::redColor());
  // A background colour given to the view goes to the line, and the view's own background stays
  // clear; otherwise the whole one-point frame would be painted.
  EXPECT_EQ(square.hairline()->backgroundColor(), Color::redColor());
  EXPECT_EQ(square.backgroundColor(), Color::clearColor());
}

TEST_F(SmallViewsTest, CircleIconPlacement) {
  // A zero icon size means that the icon fills the disc less a margin of 4 on each side: 30 - 8 =
  // 22. Insets of 2 come on top, giving 6 and 18. A given size is centred: (30 - 10) / 2 = 10 and
  // (30 - 12) / 2 = 9.
  struct Case {
    Size disc;
    EdgeInsets insets;
    Size icon;
    Rect expected;
  } cases[] = {{{30, 30}, {}, {0, 0}, Rect(4, 4, 22, 22)},
               {{30, 30}, {2, 2, 2, 2}, {0, 0}, Rect(6, 6, 18, 18)},
               {{30, 30}, {}, {10, 12}, Rect(10, 9, 10, 12)}};
  for (auto& c : cases)
    EXPECT_EQ(VXCircleIcon::iconRect(c.disc, c.insets, c.icon), c.expected);
}

TEST_F(SmallViewsTest, SmallViewsLookAsBefore) {
  auto icon = Image::imageNamed("ic_settings");
  ASSERT_TRUE(icon);
  auto tinted = imageNamed("ic_settings", Color::whiteColor());
  auto plain = VXCircleIcon::circleIconWithIcon(*tinted, Color::rgba(0, 0.38, 0.7), {30, 30}, {},
                                                {0, 0}, false);
  auto cut = VXCircleIcon::circleIconWithIcon(*icon, Color::rgba(0.3, 0.7, 0.2), {30, 30}, {},
                                              {17, 17}, true);
  ASSERT_TRUE(plain && cut);
  EXPECT_EQ(cut->bitmap().pixel(2, 2), 0u);  // outside the disc
  // The transparent form lets the background through where the icon paints.
  auto mask = VXCircleIcon::imageMaskFromAlphaIcon(*icon);
  // The mask carries the icon's alpha in its pixel values, so the mask itself has no transparent
  // pixels.
  EXPECT_TRUE(mask->bitmap().isOpaque());

  auto holder = std::make_shared<platform::ui::ViewController>();
  show(holder);
  auto root = holder->view();
  // A coloured background makes the cut-out icon visible in the picture, since this colour has to
  // show through it.
  root->setBackgroundColor(Color::rgba(1, 0.9, 0.7));
  auto iconView =
      std::make_shared<VXImageIconView>(*tinted, Color::rgba(0, 0.38, 0.7), Size{40, 40});
  iconView->setFrame(Rect(10, 10, 40, 40));
  auto transparent = std::make_shared<VXImageIconView>(
      *icon, Color::rgba(0.3, 0.7, 0.2), Size{40, 40}, EdgeInsets{}, Size{22, 22}, true);
  transparent->setFrame(Rect(60, 10, 40, 40));
  auto dashed = std::make_shared<VXDashedLine>(Rect(10, 60, 100, 2));
  dashed->setLineColor(Color::rgba(0.5, 0.5, 0.5));
  dashed->setDashPattern({4, 3});
  auto threeNumbers = std::make_shared<VXDashedLine>(Rect(10, 70, 100, 2));
  threeNumbers->setLineColor(Color::blackColor());
  // An odd number of lengths, unlike the pair above; the picture fixes how the pattern is drawn.
  threeNumbers->setDashPattern({4, 3, 2});
  auto filled = VXFilledImageView::withImageName("ic_values_heartrate", Color::redColor(),
                                                 Rect(110, 10, 40, 40));
  ASSERT_TRUE(filled);
  // An unknown image name gives null and no empty view, so callers have to check the result.
  EXPECT_EQ(VXFilledImageView::withImageName("no_such_image", Color::redColor()), nullptr);
  auto rule = std::make_shared<VXHairlineView>(Rect(10, 80, 140, 1));
  rule->setBackgroundColor(Color::blackColor());
  for (auto v : std::vector<std::shared_ptr<platform::ui::View>>{iconView, transparent, dashed,
                                                                 threeNumbers, filled, rule})
    root->addSubview(v);
  window->layoutIfNeeded();
  auto b = platform::ui::snapshotLayer(*root->layer(), 2)->bitmap();
  // 320 by 180 pixels are 160 by 90 points at scale 2, which covers all six views: the lowest ends
  // at y = 81 and the rightmost at x = 150.
  Bitmap crop(320, 180);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x)
      crop.setPixel(x, y, b.pixel(x, y));
  EXPECT_TRUE(matchesUikitReference(crop, "small_views.png"));
}

TEST_F(SmallViewsTest, BlurViewHoldsAVisualEffectView) {
  VXBlurView blur(Rect(0, 0, 100, 44));
  ASSERT_TRUE(blur.visualEffectView());
  // The old effect view is kept alive here so that its missing superview can be checked after the
  // style change. A new style makes a new effect view, and the subview count shows that the old
  // one is not left underneath.
  auto first = blur.visualEffectView();
  blur.setBlurEffectStyle(platform::ui::BlurEffectStyle::Dark);
  EXPECT_NE(blur.visualEffectView(), first);
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(blur.subviews().size(), 1u);
  blur.setFrame(Rect(0, 0, 200, 50));
  // The effect view takes the new size in the layout pass.
  blur.layoutIfNeeded();
  EXPECT_EQ(blur.visualEffectView()->frame(), Rect(0, 0, 200, 50));
}

// Dynamic blur.

TEST_F(SmallViewsTest, SnapshotScales) {
  // With three iterations the listed scales are 4 / radius, at most a half: 4 / 40 = 0.1, 4 / 12 =
  // 1/3, and a radius of 2 stops at 0.5. Fewer iterations need a finer snapshot, so a radius of 40
  // gives 1/3 with one. With none the scale is 0.5.
  struct Case {
    double radius;
    unsigned iterations;
    double scale;
  } cases[] = {{40, 3, 0.1}, {20, 3, 0.2}, {12, 3, 1.0 / 3}, {8, 3, 0.5},
               {2, 3, 0.5},  {40, 0, 0.5}, {40, 1, 1.0 / 3}};
  for (auto c : cases)
    EXPECT_DOUBLE_EQ(VXDynamicBlurView::snapshotScale(c.radius, c.iterations), c.scale)
        << c.radius << " " << c.iterations;
}

TEST_F(SmallViewsTest, BoxBlurOfASnapshot) {
  Bitmap b(20, 10, 0xff000000);
  for (int y = 0; y < 10; ++y)
    b.setPixel(10, y, 0xffffffff);
  // The radius is in points: 40 at scale 0.1 is 4 pixels, for which a box of 5 is used.
  std::shared_ptr<const Image> image = Image::withBitmap(b, 0.1);
  auto blurred = blurredImageWithRadius(image, 40, 1, std::nullopt);  // box 5
  EXPECT_EQ(blurred->bitmap(), platform::graphics::boxBlur(b, 5, 1));
  auto onlyTinted = blurredImageWithRadius(image, 40, 0, Color::rgba(1, 0, 0));
  // Zero iterations skip the blur but not the tint. This pixel was opaque black before and ends up
  // as the full tint colour.
  EXPECT_EQ(onlyTinted->bitmap().pixel(0, 0), 0xffff0000u);
  auto clearTint = blurredImageWithRadius(image, 40, 0, Color::rgba(1, 0, 0, 0));
  // A tint with zero alpha must leave the pixels exactly as they were.
  EXPECT_EQ(clearTint->bitmap(), b);
  std::shared_ptr<const Image> empty = Image::withBitmap(Bitmap(0, 3), 1);
  // An image without width has nothing to blur, and the very same image comes back.
  EXPECT_EQ(blurredImageWithRadius(empty, 40, 3, std::nullopt), empty);
}

TEST_F(SmallViewsTest, BlurViewSettings) {
  VXDynamicBlurView view(Rect(0, 0, 10, 10));
  view.setUpdateInterval(0);
  // Zero and negative intervals are raised to one sixtieth of a second.
  EXPECT_DOUBLE_EQ(view.updateInterval(), 1.0 / 60);
  view.setUpdateInterval(-3);
  EXPECT_DOUBLE_EQ(view.updateInterval(), 1.0 / 60);
  EXPECT_FALSE(view.shouldUpdate());  // nothing to blur
  bool done = false;
  view.updateAsynchronously(true, [&] { done = true; });
  // With nothing to blur the completion still runs, and before the call returns, since it is
  // checked without waiting.
  EXPECT_TRUE(done);
}

// Scheduler: a removal at or before the position moves it back by one (never
// below the first); the next cycle takes the position modulo the count.
TEST_F(SmallViewsTest, SchedulerPositionAfterRemoval) {
  // The scheduler outlives each test, so it is reset before every row and again at the end.
  auto& scheduler = VXDynamicBlurScheduler::sharedInstance();
  std::vector<std::shared_ptr<VXDynamicBlurView>> views;
  for (int i = 0; i < 4; ++i)
    views.push_back(std::make_shared<VXDynamicBlurView>(Rect(0, 0, 10, 10)));
  // Position 3 with view 0 removed becomes 2, so it still points at the same view. Removing view 3
  // from behind position 2 changes nothing, and position 0 stays at 0 when its own view goes.
  struct Case {
    size_t position;
    size_t remove;
    size_t after;
  } cases[] = {{2, 1, 1}, {2, 2, 1}, {2, 3, 2}, {0, 0, 0}, {3, 0, 2}};
  for (auto c : cases) {
    scheduler.reset();
    scheduler.setUpdatesDisabled();  // only the list is looked at
    for (auto& v : views)
      scheduler.addView(v);
    scheduler.addView(views[0]);  // listed once
    ASSERT_EQ(scheduler.views().size(), 4u);
    scheduler.setViewIndexForTesting(c.position);
    scheduler.removeView(views[c.remove].get());
    EXPECT_EQ(scheduler.viewIndex(), c.after) << c.position << " " << c.remove;
    EXPECT_EQ(scheduler.views().size(), 3u);
  }
  // Views outside a window are never due: the cycle waits at the start.
  scheduler.setViewIndexForTesting(7);
  scheduler.setUpdatesEnabled();
  EXPECT_EQ(scheduler.viewIndex(), 0u);
  EXPECT_FALSE(scheduler.isUpdating());
  scheduler.reset();
}

// A dynamic view in a window refreshes; its blur runs on a worker while the main
// thread waits on another worker, and the result is applied afterwards.
TEST_F(SmallViewsTest, RefreshWhileMainWaitsOnAWorker) {
  auto holder = std::make_shared<platform::ui::ViewController>();
  show(holder);
  holder->view()->setBackgroundColor(Color::rgba(0.2, 0.4, 0.8));
  auto stripe = std::make_shared<platform::ui::View>(Rect(0, 100, 375, 40));
  stripe->setBackgroundColor(Color::whiteColor());
  holder->view()->addSubview(stripe);
  auto blur = std::make_shared<VXDynamicBlurView>(Rect(0, 60, 375, 120));
  holder->view()->addSubview(blur);
  auto& scheduler = VXDynamicBlurScheduler::sharedInstance();
  // Adding the view to a window is what registers it. A count of one also shows that earlier tests
  // left no views behind.
  ASSERT_EQ(scheduler.views().size(), 1u);
  // The first cycle ran when the view joined: a refresh is in flight.
  EXPECT_TRUE(scheduler.isUpdating());
  // Main waits on a worker that finishes on its own.
  std::mutex m;
  std::condition_variable cv;
  bool workerDone = false;
  platform::DispatchQueue::global()->async([&] {
    // The flag is set under the lock, so the waiting thread cannot miss the change between its
    // check and its sleep.
    std::lock_guard lock(m);
    workerDone = true;
    cv.notify_all();
  });
  {
    std::unique_lock lock(m);
    // The main thread blocks here without turning its run loop, so no result can be applied
    // meanwhile. The time limit turns a deadlock into a failure.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return workerDone; }));
  }
  // Until the result has been applied on the main run loop, the scheduler keeps
  // its refresh in flight.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !scheduler.isUpdating(); }, 30));
  auto contents = blur->layer()->contents();
  ASSERT_TRUE(contents);
  // The scale matches the row for radius 40 and three iterations above. 375 points by 0.1 is 37.5,
  // cut to 37 pixels, and 120 gives 12.
  EXPECT_DOUBLE_EQ(contents->scale(), 0.1);
  EXPECT_EQ(contents->pixelWidth(), 37);
  EXPECT_EQ(contents->pixelHeight(), 12);
  EXPECT_FALSE(stripe->isHidden());  // shown again after the snapshot
  // The next cycle found nothing due and starts from the first view again.
  EXPECT_EQ(scheduler.viewIndex(), 0u);
  EXPECT_TRUE(blur->lastUpdate());
  blur->removeFromSuperview();
  // Leaving the superview also takes the view off the scheduler's list.
  EXPECT_TRUE(scheduler.views().empty());
  EXPECT_EQ(scheduler.viewIndex(), 0u);
}

TEST_F(SmallViewsTest, StaticBlurShowsTheScreenBeneath) {
  auto holder = std::make_shared<platform::ui::ViewController>();
  show(holder);
  auto root = holder->view();
  root->setBackgroundColor(Color::rgba(0.95, 0.95, 0.95));
  // The bars run from y = 40 to 240 and the blur covers 100 to 200, so the picture shows each bar
  // sharp above and below its blurred part.
  for (int i = 0; i < 6; ++i) {
    auto bar = std::make_shared<platform::ui::View>(Rect(20 + i * 55, 40, 30, 200));
    bar->setBackgroundColor(Color::hsba(i / 6.0, 0.8, 0.9));
    root->addSubview(bar);
  }
  auto blur = std::make_shared<VXDynamicBlurView>(Rect(0, 100, 375, 100));
  // Mode, radius and tint are set before the view joins the window, so its first refresh already
  // uses them.
  blur->setDynamic(false);
  blur->setBlurRadius(12);
  blur->setBlurTintColor(Color::white(1, 0.2));
  root->addSubview(blur);
  settle();
  Bitmap b = picture();
  // 750 by 520 pixels are 375 by 260 points, enough to hold the bars down to their lower ends.
  Bitmap crop(750, 520);
  for (int y = 0; y < 520; ++y)
    for (int x = 0; x < 750; ++x)
      crop.setPixel(x, y, b.pixel(x, y));
  EXPECT_TRUE(matchesUikitReference(crop, "static_blur.png"));
}

TEST_F(SmallViewsTest, TextViewPlaceholderShowsWhileEmpty) {
  auto holder = std::make_shared<platform::ui::ViewController>();
  show(holder);
  auto text = std::make_shared<VXTextView>(Rect(10, 10, 300, 80));
  holder->view()->addSubview(text);
  text->setPlaceholderText("How did it go?");
  // Text alone is not enough: the placeholder is drawn once it also has a colour and the view is
  // empty.
  EXPECT_FALSE(text->shouldDrawPlaceholder());  // no colour yet
  text->setPlaceholderText("How did it go?", Color::rgba(0.5, 0.5, 0.5),
                           platform::graphics::Font::systemFontOfSize(15));
  EXPECT_TRUE(text->shouldDrawPlaceholder());
  window->layoutIfNeeded();
  auto withPlaceholder = platform::ui::snapshotLayer(*text->layer(), 2)->bitmap();
  EXPECT_TRUE(matchesUikitReference(withPlaceholder, "text_view_placeholder.png"));
  ASSERT_TRUE(text->becomeFirstResponder());
  text->insertText("G");
  EXPECT_FALSE(text->shouldDrawPlaceholder());
  // Deleting the last character brings the placeholder back, so it follows the current text and
  // not whether the user has typed.
  text->deleteBackward();
  EXPECT_TRUE(text->shouldDrawPlaceholder());
  text->resignFirstResponder();
  // Text set by code hides the placeholder just as typing does.
  text->setText("Great");
  EXPECT_FALSE(text->shouldDrawPlaceholder());
}

// The placeholder a text view draws itself is read by the pictures' check: it must read
// and fit as any text.
TEST_F(SmallViewsTest, TextViewPlaceholderIsCheckedLikeText) {
  // Called before any findings are collected, so that text a view draws itself is read along with
  // the labels.
  kv::test::readAppDrawnTexts();
  struct Case {
    const char* name;
    const char* text;
    Color color;
    double height;
    std::vector<std::string> expected;
  };
  // The second row differs from the first just in its lighter grey, which is reported as contrast.
  // The third has a good colour but too many lines for 36 points of height, which is reported as
  // cut.
  const Case cases[] = {
      {"readable", "Add a note...", Color::white(0.4), 80, {}},
      {"too light", "Add a note...", Color::white(0.75), 80, {"contrast Add a note..."}},
      {"more lines than it has room for",
       "Füge eine Notiz hinzu, wie es lief und wie du dich gefühlt hast",
       Color::white(0.4),
       36,
       {"cut Füge eine Notiz hinzu, wie es lief und wie du dich gefühlt hast"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 120));
    root->setBackgroundColor(Color::whiteColor());
    auto text = std::make_shared<VXTextView>(Rect(10, 10, 200, c.height));
    text->setBackgroundColor(Color::whiteColor());
    text->setPlaceholderText(c.text, c.color, platform::graphics::Font::systemFontOfSize(15));
    root->addSubview(text);
    root->layoutIfNeeded();
    std::vector<std::string> found;
    // The check gets both the view tree and its rendered pixels; layout comes first so that the
    // two agree.
    for (const auto& f : kv::test::textFindings(*root, root->snapshotImage(2)->bitmap()))
      found.push_back(f.kind + " " + f.text);
    EXPECT_EQ(found, c.expected);
  }
}

TEST_F(SmallViewsTest, BlurredBackgroundImageView) {
  // Left half black, right half white: the hard edge gives the blur something to change. At scale
  // 2 the image measures 20 by 20 points.
  Bitmap b(40, 40, 0xff000000);
  for (int y = 0; y < 40; ++y)
    for (int x = 20; x < 40; ++x)
      b.setPixel(x, y, 0xffffffff);
  auto image = Image::withBitmap(b, 2);
  VXBlurredBackgroundImageView view(image);
  EXPECT_EQ(view.baseImage(), image);
  EXPECT_EQ(view.blurRadius(), 38);
  ASSERT_TRUE(view.image());
  EXPECT_NE(view.image(), image);
  // Blurring must keep the size in points, or the background would be laid out differently from
  // its base image.
  EXPECT_EQ(view.image()->size(), image->size());
  view.setBaseImage(nullptr);
  // Clearing the base image clears the blurred one too, so no stale picture remains.
  EXPECT_FALSE(view.image());
}

}  // namespace
}  // namespace kv::test
