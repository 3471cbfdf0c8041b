/*
 * Runs the main page's navigation bar: the logo, the buttons on both sides and the pulse shown
 * while a session is paused. Which buttons appear depends on whether a session is active when the
 * setup methods run, so they have to run again when that changes. For a pause,
 * startPauseAnimationForTrigger fades in a label, after which schedulePauseColorStep and
 * changeNavigationBarColor keep calling each other through a one-shot timer. Once the session is
 * no longer paused, the next step calls stopPauseAnimation, which fades the logo back in.
 * pauseTimer_ doubles as the sign that the pulse is running.
 */
#include "src/screens/activity/vx_main_page_bar.h"

#include <cmath>

#include "platform/ui/navigation_controller.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/activity/vx_main_page_power_song.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/screens/common/vx_sport_type_chooser_cell.h"
#include "src/screens/common/vx_sport_type_chooser_view_controller.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_session_pause.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/views/vx_accessibility.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

namespace {

// The paused bar's pulse: a colour step this often, first this long after the pause label shows.
constexpr double kPausePulseSeconds = 1.2;
// Counted from the end of the label's fade-in, so the colour does not change while the titles are
// still crossing.
constexpr double kPausePulseFirstStepSeconds = 0.2;

}  // namespace

// The page is held weakly, so the bar does not keep it alive and has to look it up for each use.
VXMainPageBar::VXMainPageBar(std::weak_ptr<VXMainPageViewController> page)
    : page_(std::move(page)) {
  navigationBarTitleImageView = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 120, 24));
  navigationBarTitleImageView->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  // Our logo is a white letter on its own square: tinted wholly white it would be a blank tile.
  navigationBarTitleImageView->setImage(platform::graphics::Image::imageNamed("ic_kestravon"));
}

// Cancels a colour step that is still waiting.
VXMainPageBar::~VXMainPageBar() {
  if (pauseTimer_)
    pauseTimer_->invalidate();
}

// Puts the logo in place at once; the pause methods use crossFadeTitleView instead.
void VXMainPageBar::showTitle() {
  if (auto page = page_.lock())
    page->navigationItem()->titleView = navigationBarTitleImageView;
  refreshBar();
}

// Null when the page is gone or sits in no navigation controller. The pointer is borrowed, so
// callers fetch it again rather than store it.
platform::ui::NavigationBar* VXMainPageBar::navigationBar() const {
  auto page = page_.lock();
  auto* nav = page ? page->navigationController() : nullptr;
  return nav ? nav->navigationBar().get() : nullptr;
}

// Called after the title view or the right items were assigned directly, so that the bar lays out
// and draws the change.
void VXMainPageBar::refreshBar() {
  if (auto* bar = navigationBar()) {
    bar->setNeedsLayout();
    bar->setNeedsDisplay();
  }
}

// Gives the named icon in the bar's white, scaled to the style sheet's size or 21 by 21 without
// one. An image that cannot be loaded gives null.
std::shared_ptr<const platform::graphics::Image> VXMainPageBar::barIcon(const std::string& name) {
  auto sheet = activitySheet();
  auto image = imageNamed(name, activityColor(sheet->colorWhite()));
  const auto size = sheet->navBarIconSize().value_or(platform::graphics::Size(21, 21));
  return image ? resizedImageWithSize(*image, size) : nullptr;
}

// Same size and colour as barIcon, but the picture follows the sport type in the settings at the
// time of the call.
std::shared_ptr<const platform::graphics::Image> VXMainPageBar::sportTypeIcon() {
  auto sheet = activitySheet();
  auto image = activitySportTypeImage(VXSettings::settings()->get(settings::currentSportType),
                                      activityColor(sheet->colorWhite()));
  const auto size = sheet->navBarIconSize().value_or(platform::graphics::Size(21, 21));
  return image ? resizedImageWithSize(*image, size) : nullptr;
}

// Builds the left button anew and then the right side. Icon and accessibility label are chosen
// here once, from the session's state at this moment.
void VXMainPageBar::setupBarButtonItems() {
  auto page = page_.lock();
  if (!page)
    return;
  auto module = VXSessionModule::sharedModule();
  const bool active = module && module->sessionIsActive();
  std::weak_ptr<VXMainPageViewController> weak = page_;
  // The page's navigation item holds this button, so a strong reference to the page in the handler
  // would form a cycle.
  leftBarButtonItem_ = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain, [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->leftBarButtonItemTapped();
      });
  leftBarButtonItem_->image = barIcon(active ? "ic_camera" : "ic_drawer");
  leftBarButtonItem_->accessibilityLabel = VXAccessibilityText(active ? "Camera" : "Menu");
  page->navigationItem()->setLeftBarButtonItem(leftBarButtonItem_);
  setupRightBarButtonItems();
}

void VXMainPageBar::setupRightBarButtonItems() {
  auto page = page_.lock();
  if (!page)
    return;
  auto item = page->navigationItem();
  // Cleared first, so that an active session without a power song button ends up with an empty
  // right side.
  item->rightBarButtonItems.clear();
  auto module = VXSessionModule::sharedModule();
  std::weak_ptr<VXMainPageViewController> weak = page_;
  if (module && module->sessionIsActive()) {
    auto& song = page->powerSong();
    // The setup call comes before the item is read, and the item may still be null afterwards.
    song->setupPowersongBarButtonItem();
    if (song->powersongBarButtonItem)
      item->rightBarButtonItems = {song->powersongBarButtonItem};
    refreshBar();
    return;
  }
  // The arrow stands for the open session setup; when it is closed the button shows the current
  // sport type.
  auto image = page->sessionSetupVisible() ? barIcon("ic_arrow_up") : sportTypeIcon();
  // Made once and reused by later calls, so fadeSessionSetupButton works on the button that is on
  // screen. Its frame keeps the size of the first image.
  if (!sessionSetupButton_) {
    const auto size = image ? image->size() : platform::graphics::Size(21, 21);
    sessionSetupButton_ =
        std::make_shared<platform::ui::Button>(Rect(0, 0, size.width, size.height));
    sessionSetupBarButtonItem = platform::ui::BarButtonItem::withCustomView(sessionSetupButton_);
    sessionSetupButton_->setAccessibilityLabel(VXAccessibilityText("Session Setup"));
  }
  sessionSetupButton_->setImage(image, platform::ui::kControlStateNormal);
  // The button outlives this call, so without the removal each rebuild would add a handler and one
  // tap would run them all.
  sessionSetupButton_->removeAllTargets();
  sessionSetupButton_->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->sessionSetupBarButtonItemTapped();
      },
      platform::ui::kControlEventTouchUpInside);
  // Back to full strength on the rebuild at the end of a scroll.
  sessionSetupButton_->setAlpha(1);
  item->rightBarButtonItems = {sessionSetupBarButtonItem};
  refreshBar();
}

void VXMainPageBar::fadeSessionSetupButton(double p) {
  auto page = page_.lock();
  if (!sessionSetupButton_ || !page)
    return;
  const bool setupVisible = page->sessionSetupVisible();
  if (!setupVisible && p < 0)
    sessionSetupButton_->setImage(barIcon("ic_arrow_up"), platform::ui::kControlStateNormal);
  else if (setupVisible && p > 0)
    sessionSetupButton_->setImage(sportTypeIcon(), platform::ui::kControlStateNormal);
  sessionSetupButton_->setAlpha(std::fabs(static_cast<float>(p)));
}

// Shows the pause label in place of the title and starts the pulse once it is visible. A pause
// from the speed sensor or from auto pause reads "Auto Pause", any other trigger "Pause".
void VXMainPageBar::startPauseAnimationForTrigger(std::uint64_t trigger) {
  auto* bar = navigationBar();
  // 44 stands in for the height when there is no bar to measure.
  const double barHeight = bar ? bar->bounds().size.height : 44;
  pauseLabel_ = std::make_shared<platform::ui::Label>(Rect(0, 0, 70, barHeight));
  auto sheet = activitySheet();
  // Both the optional and the pointer inside it can be empty; then the label keeps its default
  // font.
  if (auto big = sheet->bigButton(); big && *big)
    pauseLabel_->setFont((*big)->titleLabel()->font());
  pauseLabel_->setTextColor(activityColor(sheet->fontColorWhite(), Color::whiteColor()));
  pauseLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
  pauseLabel_->setText(activityLocalized(trigger == VXSessionPauseTriggerSpeedSensor ||
                                                 trigger == VXSessionPauseTriggerAutoPause
                                             ? "Auto Pause"
                                             : "Pause"));
  // sharedAs needs this object to be owned by a shared pointer. The callbacks hold it weakly, so a
  // running animation does not keep it alive.
  std::weak_ptr<VXMainPageBar> weak = sharedAs<VXMainPageBar>();
  crossFadeTitleView(pauseLabel_, 0, [weak] {
    if (auto self = weak.lock())
      self->schedulePauseColorStep(kPausePulseFirstStepSeconds);
  });
}

// Queues a single colour step. A waiting one is cancelled first, so two chains of steps cannot run
// side by side.
void VXMainPageBar::schedulePauseColorStep(double delay) {
  if (pauseTimer_)
    pauseTimer_->invalidate();
  std::weak_ptr<VXMainPageBar> weak = sharedAs<VXMainPageBar>();
  pauseTimer_ = platform::RunLoop::main().scheduleTimer(delay, false, [weak](platform::Timer&) {
    if (auto self = weak.lock())
      self->changeNavigationBarColor();
  });
}

// Fades the present title out for 0.5 seconds, swaps the views while nothing is visible, then
// fades the new one in for another 0.5. The callback runs only after that, and not at all if the
// page or this object has gone before the swap.
void VXMainPageBar::crossFadeTitleView(std::shared_ptr<View> next,
                                       double delay,
                                       std::function<void()> shown) {
  std::weak_ptr<VXMainPageBar> weak = sharedAs<VXMainPageBar>();
  auto page = page_.lock();
  if (!page)
    return;
  auto title = page->navigationItem()->titleView;
  View::animateWithDuration(
      0.5, delay, platform::ui::kAnimationOptionAllowUserInteraction,
      [title] {
        if (title)
          title->setAlpha(0);
      },
      [weak, next, shown](bool) {
        auto self = weak.lock();
        if (!self)
          return;
        if (auto p = self->page_.lock())
          p->navigationItem()->titleView = next;
        // Made transparent before the bar is refreshed, so the new title does not flash up ahead
        // of its fade.
        next->setAlpha(0);
        self->refreshBar();
        View::animateWithDuration(
            0.5, [next] { next->setAlpha(1); },
            [weak, shown](bool) {
              if (weak.lock() && shown)
                shown();
            });
      });
}

// One step of the pulse: the bar takes the other blue at once and keeps it until the next step,
// a pulse later. Between steps nothing moves, so the paused page rests and draws one frame a
// step (an animated change would keep it drawing without a pause between the steps).
void VXMainPageBar::changeNavigationBarColor() {
  // stopPauseAnimation has cleared the timer, so a step that still arrives must not start the
  // pulse again.
  if (!pauseTimer_)
    return;
  auto module = VXSessionModule::sharedModule();
  // The pulse checks the session itself at each step, so it ends within one interval of a resume
  // even if nobody stops it.
  if (!module || !module->sessionIsPaused()) {
    stopPauseAnimation();
    return;
  }
  auto app = activityAppSheet();
  const Color light = activityColor(app ? app->pauseAnimationLightColor() : std::nullopt,
                                    Color::rgba(0, 82 / 255.0, 153 / 255.0));
  const Color dark = activityColor(app ? app->pauseAnimationDarkColor() : std::nullopt,
                                   Color::rgba(0, 110 / 255.0, 205 / 255.0));
  if (auto* bar = navigationBar())
    bar->setBarTintColor(navBarColorLight_ ? light : dark);
  // The flag names the colour of the next step, so light and dark alternate.
  navBarColorLight_ = !navBarColorLight_;
  schedulePauseColorStep(kPausePulseSeconds);
}

void VXMainPageBar::stopPauseAnimation() {
  if (pauseTimer_)
    pauseTimer_->invalidate();
  // Cleared as well as cancelled, because changeNavigationBarColor reads a null timer as stopped.
  pauseTimer_.reset();
  auto page = page_.lock();
  // With the logo already in place there is nothing to fade, so repeated calls have no further
  // effect.
  if (!page || page->navigationItem()->titleView == navigationBarTitleImageView)
    return;
  std::weak_ptr<VXMainPageBar> weak = sharedAs<VXMainPageBar>();
  // The bar returns to the normal tint only after the logo is fully shown, so whichever blue the
  // last step left stays until then.
  crossFadeTitleView(navigationBarTitleImageView, 0.2, [weak] {
    auto self = weak.lock();
    if (!self)
      return;
    auto* bar = self->navigationBar();
    const Color tint = activityColor(activitySheet()->tintColor());
    View::animateWithDuration(
        1.2,
        [bar, tint] {
          if (bar)
            bar->setBarTintColor(tint);
        },
        [weak](bool) {
          // Runs when the colour change is over and clears whatever animations are left on the
          // bar's layer.
          if (auto s = weak.lock())
            if (auto* b = s->navigationBar())
              b->layer()->removeAllAnimations();
        });
  });
}
