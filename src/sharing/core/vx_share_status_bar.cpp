// The status-bar window of a background share.
#include "src/sharing/core/vx_share_status_bar.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/render.h"
#include "platform/ui/screen.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/social/vxs_text.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

namespace {

namespace gfx = platform::graphics;
namespace ui = platform::ui;

constexpr double kIconSize = 15;
constexpr double kIconAdvance = 19;
constexpr double kBadgeSize = 10;

std::shared_ptr<ui::Window> appWindow() {
  return ui::Application::shared().delegateWindow();
}

double appWidth() {
  auto window = appWindow();
  return window ? window->bounds().size.width : ui::Screen::mainScreen().bounds().size.width;
}

// A white icon in a disc of the colour, as the image view draws it.
std::shared_ptr<const gfx::Image> discImage(const gfx::Image& icon,
                                            const gfx::Color& disc,
                                            double size) {
  auto white = colorWith(icon, gfx::Color::whiteColor());
  VXImageIconView view(white ? *white : icon, disc, gfx::Size{size, size},
                       gfx::EdgeInsets{2, 2, 2, 2});
  return view.image();
}

std::shared_ptr<const gfx::Image> badgeImage(const char* name, const gfx::Color& disc) {
  auto icon = gfx::Image::imageNamed(name);
  if (!icon)
    return nullptr;
  return discImage(*icon, disc, kBadgeSize);
}

std::shared_ptr<const gfx::Image> checkmarkBadgeImage() {
  return badgeImage("ic_checkmark", gfx::Color::rgba(0.518, 0.787, 0.221));
}

std::shared_ptr<const gfx::Image> errorBadgeImage() {
  return badgeImage("ic_fail", gfx::Color::rgba(0.787, 0.206, 0.252));
}

}  // namespace

VXShareStatusBarSocialMediaChannel::VXShareStatusBarSocialMediaChannel(
    std::string name,
    std::shared_ptr<const gfx::Image> image,
    std::optional<gfx::Color> backgroundColor)
    : socialMediaName(std::move(name)),
      socialMediaImage(std::move(image)),
      socialMediaImageBackgroundColor(backgroundColor.value_or(gfx::Color::clearColor())) {}

// The ceiling lies 0.1 short of the share that the next success completes. With two channels it is
// 0.4 at the start and 0.9 after one success; after both it is 1.4, beyond a full bar, so
// animateProgress can run to 1.
double VXShareStatusBar::ceilingFor(std::size_t channels, std::size_t succeeded) {
  // Without a channel nothing raises the ceiling: the bar creeps to full and closes.
  if (channels == 0)
    return 1.0;
  float share = (1.0f / static_cast<float>(channels)) * static_cast<float>(succeeded + 1);
  return static_cast<double>(share) - static_cast<double>(0.1f);
}

// Alpha plays no part. setupStatusBar takes a result below 0.5 as dark: pure red gives 0.2126 and
// counts as dark, pure green gives 0.7152 and counts as light.
double VXShareStatusBar::luminance(const gfx::Color& color) {
  auto c = color.rgbaComponents();
  return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

gfx::Color VXShareStatusBar::sampleScreenColor(ui::View& screen) {
  auto frame = screen.frame();
  auto ctx = gfx::Context::createImageContext(gfx::Size{5, 5}, 1.0, false);
  // An empty frame would divide by zero in the scale, so nothing is drawn and the pixel is read
  // from the untouched context.
  if (frame.size.width > 0 && frame.size.height > 0) {
    ctx->scaleCTM(5.0 / frame.size.width, 5.0 / frame.size.height);
    ui::renderLayer(*ctx, *screen.layer(), false);
  }
  std::uint32_t p = ctx->bitmap().pixel(0, 0);
  auto component = [&](int shift) { return static_cast<double>((p >> shift) & 0xff) / 255.0; };
  return gfx::Color::rgba(component(16), component(8), component(0), component(24));
}

std::shared_ptr<VXShareStatusBar> VXShareStatusBar::initWithSocialMediaOptions(
    ChannelList channels,
    const TitleList& titles) {
  // count and setupOptions dereference the channels without a check, so a null one must be turned
  // away before the bar is built.
  for (const auto& [key, channel] : channels)
    if (!channel)
      return nullptr;
  auto bar = std::make_shared<VXShareStatusBar>(std::move(channels), titles);
  // The order matters: setupUI makes the views, styleUI sets the font with which setupOptions
  // measures the title, and setupStatusBar colours the label and the progress bar.
  bar->setupUI();
  bar->styleUI();
  bar->setupOptions();
  bar->setupStatusBar();
  return bar;
}

VXShareStatusBar::VXShareStatusBar(ChannelList channels, const TitleList& titles)
    : ui::Window(gfx::Rect(0, 0, appWidth(), kHeight)), channels_(std::move(channels)) {
  const std::pair<const char*, const char*> defaults[] = {
      {VXShareStatusBarKeyTitleProgress, "Sharing ..."},
      {VXShareStatusBarKeyTitleSuccess, "Sharing completed!"},
      {VXShareStatusBarKeyTitleFail, "Sharing failed!"}};
  // titles_ ends up with all three keys. When the caller lists a key twice the last text wins, and
  // a missing or empty text falls back to the localized default.
  for (const auto& [key, fallback] : defaults) {
    std::string text;
    for (const auto& [k, v] : titles)
      if (k == key)
        text = v;
    titles_.emplace_back(key, text.empty() ? vxsLocalized(fallback) : text);
  }
  maxWaitProgress_ = ceilingFor(channels_.size(), 0);
}

// The timer's callback holds the bar weakly, so the bar can be destroyed while the timer is still
// scheduled; it has to be stopped here.
VXShareStatusBar::~VXShareStatusBar() {
  if (progressTimer_)
    progressTimer_->invalidate();
}

std::string VXShareStatusBar::title(const char* key) const {
  for (const auto& [k, v] : titles_)
    if (k == key)
      return v;
  return {};
}

void VXShareStatusBar::setupUI() {
  gfx::Rect frame = bounds();
  shareView_ = std::make_shared<ui::View>(frame);
  stateLabel_ = std::make_shared<ui::Label>(gfx::Rect(0, 0, frame.size.width, kHeight));
  stateLabel_->setText(title(VXShareStatusBarKeyTitleProgress));
  shareView_->addSubview(stateLabel_);
  progressView_ = std::make_shared<ui::ProgressView>(ui::ProgressViewStyle::Bar);
  // The progress bar takes the bottom two of the 22 points, from y = 20, and is added after the
  // label so that it draws over it.
  progressView_->setFrame(gfx::Rect(0, frame.size.height - 2, frame.size.width, 2));
  progressView_->setOpaque(true);
  progressView_->setProgress(0);
  shareView_->addSubview(progressView_);
  // Out of sight above the window until it slides in.
  shareView_->setFrame(gfx::Rect(0, -frame.size.height, frame.size.width, frame.size.height));
  addSubview(shareView_);
  setWindowLevel(ui::kWindowLevelStatusBar + 1);
  setHidden(true);
}

void VXShareStatusBar::styleUI() {
  setOpaque(true);
  // The share view waits at y = -22, outside the bounds, and the frozen status bar slides out the
  // same way; clipping keeps both from showing there.
  setClipsToBounds(true);
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    setStyleSheetFont(*stateLabel_, sheet->fontSubline());
}

// Icons, gap and title are centred as one row. For a 320-point window, two channels and an
// 80-point title, x starts at 160 - (80 + 6 + 8 + 44) / 2 = 91; the icons stand at 91 and 110, and
// the label begins at 135.
void VXShareStatusBar::setupOptions() {
  const double width = bounds().size.width;
  const double titleWidth =
      gfx::sizeWithFont(title(VXShareStatusBarKeyTitleProgress), stateLabel_->font()).width;
  const double n = static_cast<double>(channels_.size());
  // The centring counts the height per icon, though an icon advances less.
  double x = width / 2 - (titleWidth + 6 + 4 * n + kHeight * n) / 2;
  auto checkmark = checkmarkBadgeImage();
  for (const auto& [key, channel] : channels_) {
    std::shared_ptr<const gfx::Image> icon;
    if (channel->socialMediaImage)
      icon = discImage(*channel->socialMediaImage, channel->socialMediaImageBackgroundColor,
                       kIconSize);
    auto iconView = std::make_shared<ui::ImageView>(icon);
    iconView->setFrame(gfx::Rect(x, (kHeight - kIconSize) / 2, kIconSize, kIconSize));
    iconView->setContentMode(ui::ContentMode::Center);
    auto badge = std::make_shared<ui::ImageView>(checkmark);
    double center = x + kIconSize / 2;
    // The badge's top left corner sits on the icon's centre, so it covers the lower right quarter
    // and reaches 2.5 points past the icon's edges.
    badge->setFrame(gfx::Rect(center, kHeight / 2, kBadgeSize, kBadgeSize));
    badge->setContentMode(ui::ContentMode::Center);
    badge->setAlpha(0);
    shareView_->addSubview(iconView);
    shareView_->addSubview(badge);
    shareOptions_.push_back({key, {iconView, badge}});
    x += kIconAdvance;
  }
  stateLabel_->setFrame(gfx::Rect(x + 6, 0, width - (x + 6), kHeight));
}

void VXShareStatusBar::setupStatusBar() {
  gfx::Rect statusFrame = ui::Application::shared().statusBarFrame();
  if (statusFrame.size.height <= 0)
    statusFrame = gfx::Rect(0, 0, bounds().size.width, kHeight);
  statusBarView_ = std::make_shared<ui::View>(statusFrame);
  // The snapshot below is of the whole window; clipping leaves just a strip of the status bar's
  // size.
  statusBarView_->setClipsToBounds(true);
  auto window = appWindow();
  // A frozen copy of what the status bar showed, to slide away and back.
  if (window) {
    if (auto frozen = ui::snapshotLayer(*window->layer(), gfx::mainScreenScale()))
      statusBarView_->addSubview(std::make_shared<ui::ImageView>(frozen));
  }
  addSubview(statusBarView_);

  gfx::Color sample = gfx::Color::whiteColor();
  if (window) {
    auto root = window->rootViewController();
    ui::View& screen = root ? *root->view() : *window;
    sample = sampleScreenColor(screen);
  }
  backgroundView_ = std::make_shared<ui::View>(statusFrame);
  backgroundView_->setOpaque(true);
  backgroundView_->setBackgroundColor(sample);
  // The background stays put while the frozen copy above it slides away, so the sampled colour
  // shows in its place.
  insertSubviewBelowSubview(backgroundView_, statusBarView_.get());
  statusBarView_->setBackgroundColor(sample);
  // The window is opaque: below a shorter status bar its last points show the same colour.
  setBackgroundColor(sample);

  auto sheet = VXStyleSheet::globalStyleSheet();
  bool dark = luminance(sample) < 0.5;
  std::optional<gfx::Color> text =
      sheet ? (dark ? sheet->fontColorWhite() : sheet->fontColorGreyDark()) : std::nullopt;
  std::optional<gfx::Color> tint =
      sheet ? (dark ? sheet->fontColorWhite() : sheet->tintColor()) : std::nullopt;
  stateLabel_->setTextColor(
      text.value_or(dark ? gfx::Color::whiteColor() : gfx::Color::darkGrayColor()));
  progressView_->setProgressTintColor(tint);
  progressView_->setTrackTintColor(sample);
}

// Runs in steps of half a second: the frozen status bar slides up and fades, then the share view
// comes down from y = -22 to 0, and then the progress bar appears and the timer can start. The
// captured self keeps the window alive until the last step.
void VXShareStatusBar::showStatusBar() {
  setHidden(false);
  progressView_->setAlpha(0);
  // setupStatusBar added its views after the share view, so the background would cover it if it
  // stayed where it was.
  bringSubviewToFront(shareView_.get());
  auto self = sharedAs<VXShareStatusBar>();
  ui::View::animateWithDuration(
      0.5,
      [self] {
        auto f = self->statusBarView_->frame();
        f.origin.y -= f.size.height;
        self->statusBarView_->setFrame(f);
        self->statusBarView_->setAlpha(0);
      },
      [self](bool) {
        ui::View::animateWithDuration(
            0.5,
            [self] {
              auto f = self->shareView_->frame();
              f.origin.y += f.size.height;
              self->shareView_->setFrame(f);
            },
            [self](bool) {
              self->progressView_->setAlpha(1);
              self->slideInDone_ = true;
              // Posts can end and a retry can begin during the second that the slide takes. After
              // a failure the bar must stand still, and after a retry the timer is already
              // running, so it is started here just when neither applies.
              if (self->count(VXShareStatusBarChannelStateFailed) == 0 && !self->progressTimer_ &&
                  !self->sharingFailed_)
                self->startTimer();
            });
      });
}

void VXShareStatusBar::startTimer() {
  // Stopping first keeps two timers from ticking at once, which would double the speed.
  stopTimer();
  // The bar owns the timer, so a strong capture in the repeating callback would keep the bar alive
  // for as long as the timer runs.
  std::weak_ptr<VXShareStatusBar> weak = sharedAs<VXShareStatusBar>();
  progressTimer_ =
      platform::RunLoop::main().scheduleTimer(kTickInterval, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
          self->animateProgress();
      });
}

void VXShareStatusBar::stopTimer() {
  if (progressTimer_)
    progressTimer_->invalidate();
  progressTimer_.reset();
}

double VXShareStatusBar::progress() const {
  return progressView_->progress();
}

std::string VXShareStatusBar::stateText() const {
  return stateLabel_->text();
}

std::size_t VXShareStatusBar::count(std::uint64_t state) const {
  return static_cast<std::size_t>(
      std::count_if(channels_.begin(), channels_.end(),
                    [&](const auto& c) { return c.second->socialMediaState == state; }));
}

void VXShareStatusBar::recomputeCeiling() {
  maxWaitProgress_ = ceilingFor(channels_.size(), count(VXShareStatusBarChannelStateSucceeded));
}

// The ceiling is tested before the step, so the bar can come to rest up to one step past it. The
// timer goes on ticking there, and a ceiling raised by a success takes effect at the next tick.
void VXShareStatusBar::animateProgress() {
  double progress = progressView_->progress();
  // With the finishing step a bar at 0.4 goes to 0.8 and then, clamped from 1.2, to 1.
  if (!(progress > maxWaitProgress_))
    progressView_->setProgress(std::clamp(
        static_cast<double>(static_cast<float>(progress) + progressIncrement_), 0.0, 1.0));
  // The timer still ticks while the success title shows, so the flag keeps the closing from being
  // started again at each tick.
  if (progressView_->progress() >= 1 && !cancelInProgress_) {
    cancelInProgress_ = true;
    auto self = sharedAs<VXShareStatusBar>();
    ui::View::animateWithDuration(
        0.5, 0.2, ui::kAnimationOptionAllowUserInteraction,
        [self] {
          self->stateLabel_->setText(self->title(VXShareStatusBarKeyTitleSuccess));
          self->progressView_->setAlpha(0);
        },
        [self](bool) {
          platform::RunLoop::main().postAfter(2.0, [self] { self->cancelStatusBar(); });
        });
  }
}

std::shared_ptr<VXShareStatusBarSocialMediaChannel> VXShareStatusBar::channel(
    const std::string& key) const {
  for (const auto& [k, c] : channels_)
    if (k == key)
      return c;
  return nullptr;
}

std::shared_ptr<ui::ImageView> VXShareStatusBar::iconView(const std::string& key) const {
  for (const auto& [k, views] : shareOptions_)
    if (k == key)
      return views.first;
  return nullptr;
}

std::shared_ptr<ui::ImageView> VXShareStatusBar::badgeView(const std::string& key) const {
  for (const auto& [k, views] : shareOptions_)
    if (k == key)
      return views.second;
  return nullptr;
}

// With two channels, the first success lifts the ceiling from 0.4 to 0.9; the second lifts it to
// 1.4 and switches to the 0.4 step, which fills the bar in at most three ticks. After a failure
// later successes still raise the ceiling and show their badges, but the bar stands still until
// retryAllFailedChannels starts the timer again.
void VXShareStatusBar::setSocialMediaOptionToState(std::uint64_t state, const std::string& key) {
  auto c = channel(key);
  if (!c)
    return;
  c->socialMediaState = state;
  animateFinishBadge(key, state);
  if (state == VXShareStatusBarChannelStateSucceeded) {
    recomputeCeiling();
  } else if (state == VXShareStatusBarChannelStateFailed) {
    stopTimer();
    stateLabel_->setText(title(VXShareStatusBarKeyTitleFail));
  }
  if (count(VXShareStatusBarChannelStateSucceeded) == channels_.size())
    progressIncrement_ = kFinishIncrement;
}

std::uint64_t VXShareStatusBar::sharingStateForSocialMediaOptionKey(const std::string& key) const {
  auto c = channel(key);
  return c ? c->socialMediaState : VXShareStatusBarChannelStatePending;
}

std::vector<std::shared_ptr<VXShareStatusBarSocialMediaChannel>>
VXShareStatusBar::failedSocialMediaChannels() const {
  // The pointers are to the bar's own channels, in list order, so a later retry changes the state
  // seen through them as well.
  std::vector<std::shared_ptr<VXShareStatusBarSocialMediaChannel>> failed;
  for (const auto& [key, c] : channels_)
    if (c->socialMediaState == VXShareStatusBarChannelStateFailed)
      failed.push_back(c);
  return failed;
}

void VXShareStatusBar::animateFinishBadge(const std::string& key, std::uint64_t state) {
  auto badge = badgeView(key);
  // A badge already in view keeps its first result; retryAllFailedChannels sets the alpha back to
  // 0 so that it can appear again.
  if (!badge || badge->alpha() == 1)
    return;
  if (state == VXShareStatusBarChannelStateFailed)
    badge->setImage(errorBadgeImage());
  ui::View::animateWithDuration(
      static_cast<double>(0.2f),
      [badge] {
        badge->setAlpha(1);
        badge->setTransform(gfx::AffineTransform::makeScale(1.15, 1.15));
      },
      [badge](bool) {
        ui::View::animateWithDuration(
            0.4, [badge] { badge->setTransform(gfx::AffineTransform::identity()); });
      });
}

// Resets the display; no post is started here. Succeeded channels keep their state and badge, so
// with one of two done the progress restarts at 0 under a ceiling of 0.9.
void VXShareStatusBar::retryAllFailedChannels() {
  auto checkmark = checkmarkBadgeImage();
  for (const auto& [key, c] : channels_)
    if (c->socialMediaState == VXShareStatusBarChannelStateFailed) {
      c->socialMediaState = VXShareStatusBarChannelStatePending;
      if (auto badge = badgeView(key)) {
        badge->setAlpha(0);
        // The checkmark has to go back in, because animateFinishBadge changes the picture just for
        // a failure.
        badge->setImage(checkmark);
      }
    }
  sharingFailed_ = false;
  stateLabel_->setText(title(VXShareStatusBarKeyTitleProgress));
  progressView_->setProgress(0);
  recomputeCeiling();
  startTimer();
}

// No channel is marked as failed here, so the flag is what keeps the end of the slide-in from
// starting the timer.
void VXShareStatusBar::showSharingFailed() {
  sharingFailed_ = true;
  stopTimer();
  stateLabel_->setText(title(VXShareStatusBarKeyTitleFail));
}

// Plays showStatusBar backwards: the share view leaves upwards by 27 points, the frozen status bar
// comes back down, and then the window is hidden and removed.
void VXShareStatusBar::cancelStatusBar() {
  stopTimer();
  auto self = sharedAs<VXShareStatusBar>();
  ui::View::animateWithDuration(
      0.5,
      [self] {
        auto f = self->shareView_->frame();
        f.origin.y -= f.size.height + 5;
        self->shareView_->setFrame(f);
      },
      [self](bool) {
        ui::View::animateWithDuration(
            0.5,
            [self] {
              self->statusBarView_->setAlpha(1);
              auto f = self->statusBarView_->frame();
              f.origin.y += f.size.height;
              self->statusBarView_->setFrame(f);
            },
            [self](bool) {
              self->setHidden(true);
              self->removeFromSuperview();
              // The captured self keeps the bar alive for the line that follows, even if the reset
              // drops the last other reference.
              VXShareHandler::sharedInstance()->resetHandler();
              self->cancelInProgress_ = false;
            });
      });
}
