/*
 * Checks a volume view against reference images and against the audio session it follows. The
 * fixture resets the shared session before and after each test, since the output volume lives in
 * that one object and would carry over. The first test draws the view through render; the second
 * drives slider and session directly and checks that a change on either side reaches the other.
 */
#include "platform/media/volume_view.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_session.h"
#include "platform/graphics/image.h"
#include "platform/ui/render.h"
#include "tests/support/reference_image.h"

namespace platform {
namespace {

class VolumeViewTest : public testing::Test {
 protected:
  void SetUp() override { AudioSession::sharedInstance()->resetForTesting(); }
  void TearDown() override { AudioSession::sharedInstance()->resetForTesting(); }

  // The view on a white cell background, drawn at the app's scale.
  static graphics::Bitmap render(const std::shared_ptr<VolumeView>& view) {
    auto cell = std::make_shared<ui::View>(graphics::Rect{0, 0, 240, 44});
    cell->setBackgroundColor(graphics::Color::whiteColor());
    view->setFrame(graphics::Rect{12, 5, 216, 34});
    cell->addSubview(view);
    cell->layoutIfNeeded();
    return ui::snapshotLayer(*cell->layer(), 2)->bitmap();
  }
};

TEST_F(VolumeViewTest, DrawsTheSliderAtTheOutputVolumeWithAndWithoutTheRouteButton) {
  AudioSession::sharedInstance()->deviceChangedOutputVolume(0.6f);
  auto view = std::make_shared<VolumeView>();
  EXPECT_TRUE(kv::test::matchesReferenceImage(render(view), "media/volume_view.png"));

  auto hidden = std::make_shared<VolumeView>();
  hidden->setShowsRouteButton(false);
  EXPECT_TRUE(kv::test::matchesReferenceImage(render(hidden), "media/volume_view_no_route.png"));
  EXPECT_TRUE(hidden->routeButton()->isHidden());
  EXPECT_EQ(hidden->volumeSlider()->frame().size.width, 216);
  // With the button showing, the slider must be narrower than 216 - 26 = 190; without it, the
  // slider takes the full 216 given by render.
  EXPECT_LT(view->volumeSlider()->frame().size.width, 216 - 26);
}

TEST_F(VolumeViewTest, TheSliderAndTheDeviceVolumeFollowEachOther) {
  auto session = AudioSession::sharedInstance();
  auto view = std::make_shared<VolumeView>(graphics::Rect{0, 0, 200, 34});
  EXPECT_DOUBLE_EQ(view->volumeSlider()->value(), 1.0);
  session->deviceChangedOutputVolume(0.25f);
  EXPECT_DOUBLE_EQ(view->volumeSlider()->value(), 0.25);

  // Moving the slider sets the device volume; the screen stores nothing.
  view->volumeSlider()->setValue(0.75);
  // The value was set in code, so the test sends the event itself, as a drag by the user would.
  view->volumeSlider()->sendActionsForControlEvents(ui::kControlEventValueChanged);
  EXPECT_FLOAT_EQ(session->outputVolume(), 0.75f);
  EXPECT_FLOAT_EQ(AudioMixer::shared().masterGain(), 0.75f);

  // A view that is gone hears nothing more.
  view.reset();
  // The only reference held here is gone, so an observer left behind would now be called for a
  // destroyed view.
  session->deviceChangedOutputVolume(0.5f);
  EXPECT_FLOAT_EQ(session->outputVolume(), 0.5f);
}

}  // namespace
}  // namespace platform
