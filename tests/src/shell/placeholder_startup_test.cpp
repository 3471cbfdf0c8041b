/*
 * Tests the screen shown while the app starts: a launch picture that fills the screen, with a
 * spinner in its centre. It is built through the shell's factory function and put into the
 * fixture's window. The tests cover its look on three screen sizes, that only the spinner's area
 * is redrawn while it turns, and that the spinner stops once the screen is replaced. Time moves
 * only as the tests advance the fixture's clock.
 */
#include <gtest/gtest.h>

#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/window.h"
#include "src/framework/helpers/tools.h"
#include "src/shell/vx_shell_pages.h"
#include "src/shell/vx_startup_view_controller.h"
#include "tests/src/shell/shell_pages_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::graphics::Rect;
using platform::graphics::Size;

class PlaceholderTest : public ShellPagesTest {};

TEST_F(PlaceholderTest, ShowsTheLaunchImageOfTheScreenWithASpinnerInTheCentre) {
  struct Case {
    Size screen;
    const char* picture;
  };
  const Case cases[] = {{{320, 480}, "placeholder_320x480.png"},
                        {{375, 667}, "placeholder_375x667.png"},
                        {{414, 736}, "placeholder_414x736.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    // The size is set before the placeholder is built, because the choice of picture depends on
    // it.
    platform::ui::Screen::mainScreen().setSize(c.screen);
    auto placeholder =
        std::dynamic_pointer_cast<VXStartupViewController>(VXMakeStartupViewController());
    ASSERT_TRUE(placeholder);
    showOnScreen(placeholder);
    EXPECT_TRUE(placeholder->prefersStatusBarHidden());
    auto image = placeholder->launchImageView();
    ASSERT_TRUE(image->image());
    // The picture has the size of the screen in points, so it fills the frame without being
    // scaled.
    EXPECT_EQ(image->image()->size(), c.screen);
    EXPECT_EQ(image->frame(), Rect(0, 0, c.screen.width, c.screen.height));
    auto spinner = placeholder->activityIndicator();
    EXPECT_EQ(spinner->style(), platform::ui::ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_TRUE(spinner->hidesWhenStopped());
    EXPECT_EQ(spinner->center(),
              (platform::graphics::Point{c.screen.width / 2, c.screen.height / 2}));
    EXPECT_TRUE(matchesReference(picture(), "shell", c.picture, 6));
    // Takes the placeholder off the window before the next case changes the screen size.
    window->setRootViewController(nullptr);
  }
}

TEST_F(PlaceholderTest, SettlesWhileOnlyTheSpinnerTurns) {
  auto placeholder =
      std::dynamic_pointer_cast<VXStartupViewController>(VXMakeStartupViewController());
  showOnScreen(placeholder);
  // Layout has to come to rest within three passes although the spinner keeps turning; on failure
  // the message names what was still busy.
  auto idle = passesUntilIdle(clock, *window);
  ASSERT_TRUE(idle) << idle.busy;
  EXPECT_LE(idle.passes, 3);
  auto spinner = placeholder->activityIndicator();
  // Converting to a null view gives window coordinates, the same ones the dirty areas of the
  // window's layer are compared in below.
  const Rect spinnerArea = spinner->convertRectToView(spinner->bounds(), nullptr);
  platform::ui::Renderer renderer(window->bounds().size, 2);
  renderer.render(*window->layer());
  // The first rendering and this call use up what building the screen had marked, so the loop sees
  // only what changes from here on.
  window->layer()->takeDirtyRect();
  // Sixty steps of 1/12 second make five seconds of turning.
  for (int frame = 0; frame < 60; ++frame) {
    clock.advance(1.0 / 12);
    platform::RunLoop::main().runUntilIdle();
    platform::ui::Window::layoutAllWindows();
    EXPECT_EQ(viewsAskingForWork(*window->layer()), "");
    Rect dirty = window->layer()->takeDirtyRect();
    // A null area means that nothing changed in this step; anything else must lie inside the
    // spinner, or the picture behind it would be redrawn for each turn.
    EXPECT_TRUE(dirty.isNull() || spinnerArea.contains(dirty)) << frame;
  }
}

TEST_F(PlaceholderTest, TheSpinnerStopsWhenItsScreenGoes) {
  auto placeholder =
      std::dynamic_pointer_cast<VXStartupViewController>(VXMakeStartupViewController());
  showOnScreen(placeholder);
  auto spinner = placeholder->activityIndicator();
  ASSERT_TRUE(spinner->isAnimating());
  // Replacing the root controller makes the placeholder disappear; the test still holds the
  // spinner, so it can be examined afterwards.
  window->setRootViewController(std::make_shared<platform::ui::ViewController>());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(spinner->isAnimating());
  // A stopped spinner must also stand still: its phase is the same after another second on the
  // clock.
  const int phase = spinner->phase();
  clock.advance(1);
  EXPECT_EQ(spinner->phase(), phase);
  window->setRootViewController(nullptr);
}

}  // namespace
}  // namespace kv::test
