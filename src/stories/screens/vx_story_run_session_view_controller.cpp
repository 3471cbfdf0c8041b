/*
 * Shows the story of a session as a picture with a player panel and turns presses into seeks on
 * the shared story module. The layout builder fills the page's outlets, viewDidLoad then shows the
 * story and subscribes to notifications, and from there the module's duration updates drive the
 * time label and the slider. Seeks go only to the module; the handlers here do not touch the
 * labels themselves. A held button runs one repeating timer, which ends with the hold, when the
 * page disappears or when it is destroyed.
 */
#include "src/stories/screens/vx_story_run_session_view_controller.h"

#include <algorithm>

#include "platform/ui/nib_registry.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/stories/vx_story_running_module.h"
#include "src/stories/vx_story_running_notifications.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

// Holding a seek button: ten steps of a second, then steps of 15 s.
constexpr std::int64_t kFineSeekTicks = 10;
constexpr double kFineSeek = 1;

// Style sheet colors are optional; this dark grey stands in for one that is not defined.
Color sessionColor(const std::optional<Color>& c) {
  return c.value_or(Color::fromRgbHex(0x4a4a4a));
}

platform::ui::NibContents buildStorySessionNib(const std::shared_ptr<platform::Object>& owner) {
  using platform::ui::View;
  // The numbers below are relative to this 375 by 480 design size. The panels start at 250 and are
  // 230 high, so they end exactly at 480, and the flexible top margin keeps them on that edge.
  auto root = std::make_shared<View>(Rect(0, 0, 375, 480));
  root->setBackgroundColor(Color::whiteColor());
  auto picture = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 375, 480));
  picture->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  picture->setClipsToBounds(true);
  picture->setBackgroundColor(Color::fromRgbHex(0x2b3440));
  picture->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
  auto blur = std::make_shared<VXDynamicBlurView>(Rect(0, 250, 375, 230));
  auto brightness = std::make_shared<View>(Rect(0, 250, 375, 230));
  brightness->setBackgroundColor(Color::white(1, 0.7));
  auto player = std::make_shared<View>(Rect(0, 250, 375, 230));
  auto title = std::make_shared<platform::ui::Label>(Rect(15, 14, 345, 24));
  title->setTextAlignment(platform::ui::TextAlignment::Center);
  auto slider = std::make_shared<VXStoryRunProgressSlider>(Rect(15, 44, 345, 36));
  auto duration = std::make_shared<platform::ui::Label>(Rect(90, 96, 195, 50));
  duration->setTextAlignment(platform::ui::TextAlignment::Center);
  // Lies over the time label at the same center, 165 + 45 / 2 = 187.5, half of 375. The two are
  // shown in turn: the finish notification swaps them and resetStoryRunUI swaps them back.
  auto finished = std::make_shared<platform::ui::ImageView>(Rect(165, 99, 45, 45));
  finished->setContentMode(platform::ui::ContentMode::Center);
  finished->setHidden(true);
  auto back = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  back->setFrame({30, 96, 50, 50});
  auto forward = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  forward->setFrame({295, 96, 50, 50});
  for (const auto& v :
       std::vector<std::shared_ptr<View>>{title, slider, duration, finished, back, forward})
    player->addSubview(v);
  root->addSubview(picture);
  // The player panel keeps to the bottom of whatever height the tab gives the page.
  for (const auto& panel : std::vector<std::shared_ptr<View>>{blur, brightness, player}) {
    panel->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleTopMargin);
    root->addSubview(panel);
  }

  // With an owner of another type the views are still built and returned, but no outlet is set and
  // no button is wired.
  if (auto page = std::dynamic_pointer_cast<VXStoryRunSessionViewController>(owner)) {
    page->storyRunImageView = picture;
    page->blurView = blur;
    page->brightnessView = brightness;
    page->playerView = player;
    page->titleLabel = title;
    page->durationSlider = slider;
    page->durationLabel = duration;
    page->storyRunFinishedImageView = finished;
    page->seekBackwardButton = back;
    page->seekForewardButton = forward;
    // The layout file's wiring: taps seek 15 s, the slider seeks as it moves.
    std::weak_ptr<VXStoryRunSessionViewController> weak = page;
    // The page owns the button and the button owns this closure, so a strong reference to the page
    // would keep both alive for good.
    back->addTarget(
        [weak](platform::ui::Control&, const platform::ui::Event*) {
          if (auto self = weak.lock())
            self->seekBackwardShortPress();
        },
        platform::ui::kControlEventTouchUpInside);
    forward->addTarget(
        [weak](platform::ui::Control&, const platform::ui::Event*) {
          if (auto self = weak.lock())
            self->seekForwardShortPress();
        },
        platform::ui::kControlEventTouchUpInside);
    // Not continuous: the value change arrives when the drag ends, so one drag makes one seek
    // rather than a stream of them.
    slider->setContinuous(false);
    slider->addTarget(
        [weak](platform::ui::Control&, const platform::ui::Event*) {
          if (auto self = weak.lock())
            self->durationSliderValueChanged();
        },
        platform::ui::kControlEventValueChanged);
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"storyRunImageView", picture}, {"blurView", blur},
                      {"brightnessView", brightness}, {"playerView", player},
                      {"titleLabel", title},          {"durationSlider", slider},
                      {"durationLabel", duration},    {"storyRunFinishedImageView", finished},
                      {"seekBackwardButton", back},   {"seekForewardButton", forward}};
  return contents;
}

}  // namespace

// Slider.

VXStoryRunProgressSlider::VXStoryRunProgressSlider() {
  initializeUI();
}

VXStoryRunProgressSlider::VXStoryRunProgressSlider(const Rect& frame)
    : platform::ui::Slider(frame) {
  initializeUI();
}

void VXStoryRunProgressSlider::initializeUI() {
  auto resizable = [](const char* name) -> std::shared_ptr<const platform::graphics::Image> {
    auto image = platform::graphics::Image::imageNamed(name);
    // Zero insets leave no fixed borders, so the whole picture stretches with the track. A missing
    // picture gives null here instead of a crash.
    return image ? image->resizableImageWithCapInsets({0, 0, 0, 0}) : nullptr;
  };
  setMaximumTrackImage(resizable("music_trackBg.png"), platform::ui::kControlStateNormal);
  // The played part is the indicator's blue; the indicator picture itself only makes a round
  // thumb, stretched it would not fill the track.
  setMinimumTrackTintColor(platform::graphics::Color::fromRgbHex(0x1e88e5));
  setThumbImage(platform::graphics::Image::imageNamed("ic_music_progress_indicator_blue.png"),
                platform::ui::kControlStateNormal);
}

// Takes the horizontal extent from the base slider and fixes the vertical one. In the layout's 36
// point slider the track is centered: 13 + 10 / 2 = 18, half the height.
Rect VXStoryRunProgressSlider::trackRectForBounds(const Rect& bounds) const {
  Rect track = platform::ui::Slider::trackRectForBounds(bounds);
  track.origin.y = 13;
  track.size.height = 10;
  return track;
}

// Page.

void VXStoryRunSessionViewController::registerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  // Each new page calls this, and the check makes the registration happen once.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildStorySessionNib);
}

VXStoryRunSessionViewController::VXStoryRunSessionViewController()
    : VXKestravonBaseViewController(kNibName) {
  registerNib();
}

VXStoryRunSessionViewController::~VXStoryRunSessionViewController() {
  // The observers capture a bare this, so they must be gone before the page is.
  notifications::removeObserver(this);
  // The timer holds the page only weakly; left alone it would go on firing with nothing to do.
  if (seekTimer_)
    seekTimer_->invalidate();
}

void VXStoryRunSessionViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  // Has to exist before showStory, which reaches updateDurationAndProgress and uses the formatter
  // without a check.
  durationFormatter_ = std::make_unique<VXDurationFormatter>(0, true);
  showStory();
  std::weak_ptr<VXStoryRunSessionViewController> weak = sharedAs<VXStoryRunSessionViewController>();
  // One recognizer per button; the direction is 1 for forward and -1 for backward, and seekTick
  // looks only at its sign.
  auto longPress = [weak](double direction) {
    return std::make_shared<platform::ui::LongPressGestureRecognizer>(
        [weak, direction](platform::ui::GestureRecognizer& r) {
          if (auto self = weak.lock())
            self->longPressed(r.state(), direction);
        });
  };
  seekForewardButton->addGestureRecognizer(longPress(1));
  seekBackwardButton->addGestureRecognizer(longPress(-1));
  // With dynamic blurring off, a change of picture needs a redraw request, which setStoryRun
  // makes.
  blurView->setDynamic(false);
  blurView->setBlurRadius(10);
  blurView->setBlurTintColor(Color::clearColor());
  blurView->setBlurredView(storyRunImageView);
  styleUI();
  registerNotifications();
}

void VXStoryRunSessionViewController::viewDidDisappear(bool animated) {
  VXKestravonBaseViewController::viewDidDisappear(animated);
  // A page that leaves the screen during a hold would otherwise go on seeking.
  cancelSeeking();
}

void VXStoryRunSessionViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color grey = sessionColor(sheet->colorGreyDark());
  setStyleSheetFont(*titleLabel,
                    sheet->fontWithSize(6, 2, sessionColor(sheet->fontColorGreyDark())));
  setStyleSheetFont(*durationLabel, sheet->fontWithCustomSize(36, 5, grey));
  seekBackwardButton->setImage(imageNamed("ic_music_rewind", grey),
                               platform::ui::kControlStateNormal);
  seekForewardButton->setImage(imageNamed("ic_music_forward", grey),
                               platform::ui::kControlStateNormal);
  storyRunFinishedImageView->setImage(imageNamed("ic_checkmark", grey));
}

void VXStoryRunSessionViewController::registerNotifications() {
  notifications::addObserver(this, kNotifyStoryRunAudioDurationDidUpdate,
                             [this](const platform::Notification& n) {
                               updateDurationAndProgress(notifications::userObject(n).floatValue());
                             });
  notifications::addObserver(this, kNotifyStoryRunDidFinish, [this](const platform::Notification&) {
    // The check mark takes the place of the remaining time and stays until resetStoryRunUI is
    // called.
    storyRunFinishedImageView->setHidden(false);
    durationLabel->setHidden(true);
  });
}

void VXStoryRunSessionViewController::setStoryRun(const std::shared_ptr<VXStoryRun>& story) {
  storyRun_ = story;
  // Before the view loads there are no labels to fill; the story is only kept, and viewDidLoad
  // shows it.
  if (!isViewLoaded())
    return;
  showStory();
  blurView->setNeedsDisplay();
}

void VXStoryRunSessionViewController::showStory() {
  // Without a story the views keep what they showed before.
  if (!storyRun_)
    return;
  titleLabel->setText(storyRun_->title());
  storyRunImageView->setImage(
      platform::graphics::Image::imageNamed(storyRun_->imageFileName() + ".jpg"));
  auto item = storyRun_->selectedLanguageItem();
  // Starts from the saved position of the selected language, so a half-heard story shows its
  // remaining time before the first update arrives. No language item counts as position 0.
  updateDurationAndProgress(item ? item->lastDuration : 0);
}

void VXStoryRunSessionViewController::resetStoryRunUI() {
  // A page never shown has nothing to reset; its view starts so.
  if (!storyRunFinishedImageView || !durationLabel)
    return;
  storyRunFinishedImageView->setHidden(true);
  durationLabel->setHidden(false);
}

// Shows the time left on the label and the part played on the slider. With a duration of 200 and
// 50 seconds played the label gets 150 and the slider 0.25. At 210 played both are held at their
// limits, 0 left and a slider value of 1.
void VXStoryRunSessionViewController::updateDurationAndProgress(float secondsPlayed) {
  // The label is null until the layout is built, so an early call returns here, before the
  // formatter is used.
  if (!storyRun_ || !durationLabel)
    return;
  const float d = static_cast<float>(storyRun_->duration);
  const float left = std::max(d - secondsPlayed, 0.f);
  durationLabel->setText(
      durationFormatter_->stringForObjectValue(platform::Value(static_cast<double>(left)))
          .value_or(std::string()));
  // A story without a length stands at its start.
  const double progress = d > 0 ? std::clamp(secondsPlayed / d, 0.f, 1.f) : 0.0;
  durationSlider->setValue(progress, true);
}

// Seeking.

void VXStoryRunSessionViewController::seekForwardShortPress() {
  if (auto module = VXStoryRunningModule::sharedModule())
    module->seekForward(kShortSeek);
}

void VXStoryRunSessionViewController::seekBackwardShortPress() {
  if (auto module = VXStoryRunningModule::sharedModule())
    module->seekBackward(kShortSeek);
}

void VXStoryRunSessionViewController::durationSliderValueChanged() {
  // The slider's value is a fraction of the story, the same scale updateDurationAndProgress sets,
  // not seconds.
  if (auto module = VXStoryRunningModule::sharedModule())
    module->seekToAudioProgress(static_cast<float>(durationSlider->value()));
}

void VXStoryRunSessionViewController::seekForwardLongPressed(
    platform::ui::GestureRecognizerState state) {
  longPressed(state, 1);
}

void VXStoryRunSessionViewController::seekBackwardLongPressed(
    platform::ui::GestureRecognizerState state) {
  longPressed(state, -1);
}

// Began starts the repeating seek; a state other than Began stops it, which does no harm when none
// is running.
void VXStoryRunSessionViewController::longPressed(platform::ui::GestureRecognizerState state,
                                                  double direction) {
  if (state != platform::ui::GestureRecognizerState::Began) {
    cancelSeeking();
    return;
  }
  // One timer at a time: holding the second button while the first still seeks changes neither
  // direction nor step.
  if (seekTimer_)
    return;
  // Each hold starts again with the fine steps.
  seekCounter_ = 0;
  std::weak_ptr<VXStoryRunSessionViewController> weak = sharedAs<VXStoryRunSessionViewController>();
  // The first step comes one interval after the press is recognized, not at once. The weak
  // reference lets the page be destroyed while the timer is still scheduled.
  seekTimer_ = platform::RunLoop::main().scheduleTimer(kSeekInterval, true,
                                                       [weak, direction](platform::Timer&) {
                                                         if (auto self = weak.lock())
                                                           self->seekTick(direction);
                                                       });
}

void VXStoryRunSessionViewController::seekTick(double direction) {
  // The counter is read before it is raised, so ticks 0 to 9 move one second each, ten seconds in
  // all, and the eleventh tick is the first long one.
  const double step = seekCounter_ < kFineSeekTicks ? kFineSeek : kShortSeek;
  if (auto module = VXStoryRunningModule::sharedModule()) {
    if (direction > 0)
      module->seekForward(step);
    else
      module->seekBackward(step);
  }
  // Counts ticks, not successful seeks, so it advances even when there is no module.
  ++seekCounter_;
}

void VXStoryRunSessionViewController::cancelSeeking() {
  if (seekTimer_)
    seekTimer_->invalidate();
  // The reset matters as much as the invalidation: longPressed takes a timer that is still set as
  // a running seek and would refuse the next hold.
  seekTimer_.reset();
}
