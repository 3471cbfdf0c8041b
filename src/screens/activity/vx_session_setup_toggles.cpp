/*
 * Draws the four setup toggles from the settings and runs the info line that reports a switch.
 * updateButtonStates reads the settings and passes each button to setupButton, which gets its
 * normal and selected images from a cache filled by createImageWithIconName. Nothing here writes a
 * setting, so a caller changes the setting first and then asks for a redraw. The info line works
 * separately: showInfoTextForFeature fades a text in and starts a timer, and hideInfo fades it out
 * again. Buttons, label and constraint are held weakly and may be gone at any call.
 */
#include "src/screens/activity/vx_session_setup_toggles.h"

#include <cstdio>

#include "platform/graphics/image_context.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/session/vx_auto_pause_module.h"
#include "src/user/vx_user_module.h"
#include "src/voice/vx_voice_settings.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace {

// Counted from the start of the first fade. Fading out and in takes 2 * 0.35 = 0.7 seconds, so the
// text stands at full strength for about 2.3.
constexpr double kToggleInfoDuration = 3.0;
constexpr double kToggleInfoFade = 0.35;

// Fades the line out, sets its text and fades it back in.
void fadeToggleInfoTo(const std::weak_ptr<Label>& weakLabel, const std::string& text) {
  // Starting from the current state lets a new text interrupt a running fade without a jump in
  // alpha. The blocks hold the label weakly, so a pending fade doesn't keep it alive.
  View::animateWithDuration(
      kToggleInfoFade, 0, kAnimationOptionBeginFromCurrentState,
      [weakLabel] {
        if (auto label = weakLabel.lock())
          label->setAlpha(0);
      },
      [weakLabel, text](bool) {
        auto label = weakLabel.lock();
        if (!label)
          return;
        label->setText(text);
        View::animateWithDuration(kToggleInfoFade, 0, kAnimationOptionBeginFromCurrentState,
                                  [weakLabel] {
                                    if (auto l = weakLabel.lock())
                                      l->setAlpha(1.0);
                                  });
      });
}

}  // namespace

// The buttons must be ordered by tag, because button() uses the tag as the array index.
VXSessionSetupToggles::VXSessionSetupToggles(std::array<std::weak_ptr<Button>, kCount> buttons,
                                             std::weak_ptr<Label> infoLabel,
                                             std::weak_ptr<LayoutConstraint> sideConstraint)
    : buttons_(std::move(buttons)),
      infoLabel_(std::move(infoLabel)),
      sideConstraint_(std::move(sideConstraint)) {}

VXSessionSetupToggles::~VXSessionSetupToggles() {
  stopInfoTimer();
}

const char* VXSessionSetupToggles::featureName(std::int64_t tag) {
  switch (tag) {
    case kCountdown:
      return "Countdown";
    case kLiveTracking:
      return "LIVE Tracking";
    case kVoice:
      return "Voice Coach";
    case kAutoPause:
      return "Auto Pause";
    default:
      return nullptr;
  }
}

// Takes off a margin of 12 on either side and shares out the rest: a width of 375 gives 351 / 3 =
// 117 for three columns, or 351 / 4 = 87.75 with auto pause.
double VXSessionSetupToggles::toggleColumnWidth(double viewWidth, bool showAutoPause) {
  return static_cast<float>((viewWidth - 24) / (showAutoPause ? 4 : 3));
}

bool VXSessionSetupToggles::showAutoPauseSetting() {
  return VXSettings::settings()->get(settings::autoPauseAllowed) &&
         VXAutoPauseModule::isAutoPauseSupportedForCurrentDevice();
}

// Components are truncated, not rounded: 0.5 * 255 = 127.5 becomes 7f. Alpha is left out. The
// masks hold each component to two digits even when it lies outside 0 to 1, so six digits and the
// terminator fit the buffer.
std::optional<std::string> VXSessionSetupToggles::hexValuesFromUIColor(
    const std::optional<Color>& color) {
  if (!color)
    return std::nullopt;
  double r = 0, g = 0, b = 0, a = 0;
  if (!color->getRed(&r, &g, &b, &a))
    return std::nullopt;
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x",
                static_cast<unsigned>(static_cast<int>(r * 255)) & 0xff,
                static_cast<unsigned>(static_cast<int>(g * 255)) & 0xff,
                static_cast<unsigned>(static_cast<int>(b * 255)) & 0xff);
  return std::string(hex);
}

std::shared_ptr<const platform::graphics::Image> VXSessionSetupToggles::createImageWithIconName(
    const std::string& name,
    const Color& color) {
  const auto hex = hexValuesFromUIColor(color).value_or("");
  // For example "ic_countdown+7f7f7f".
  const std::string key = name + "+" + hex;
  if (auto it = buttonImagesCache_.find(key); it != buttonImagesCache_.end())
    return it->second;
  auto icon = platform::graphics::Image::imageNamed(name);
  // A missing icon is not cached, so the next call looks it up again.
  if (!icon)
    return nullptr;
  double s = kSide;
  // Uses the side the buttons have now, and kSide once the constraint is gone.
  if (auto side = sideConstraint_.lock())
    s = side->constant();
  platform::graphics::beginImageContextWithOptions(Size(s, s), false, 0);
  auto ctx = platform::graphics::currentContext();
  ctx->setBlendMode(platform::graphics::BlendMode::Color);
  ctx->setAlpha(1);
  ctx->setLineWidth(1);
  ctx->setStrokeColor(color);
  // Inset by 1 because the stroke straddles its path: half of the line width lies outside, and at
  // the image's edge it would be cut off.
  ctx->strokeEllipseInRect(Rect(1, 1, s - 2, s - 2));
  auto app = activityAppSheet();
  const Size iconSize = app ? app->iconSizeSetupToggles() : Size(25, 25);
  icon->drawInRect(Rect((s - iconSize.width) * 0.5, (s - iconSize.height) * 0.5, iconSize.width,
                        iconSize.height));
  // SourceIn keeps the fill only where something is already drawn, so the icon takes on the colour
  // in its own shape and the background stays transparent.
  ctx->setBlendMode(platform::graphics::BlendMode::SourceIn);
  ctx->setFillColor(color);
  ctx->fillRect(Rect(0, 0, s, s));
  std::shared_ptr<const platform::graphics::Image> image =
      platform::graphics::imageFromCurrentImageContext();
  platform::graphics::endImageContext();
  buttonImagesCache_[key] = image;
  return image;
}

// Sets both state images, so a later change of the selected flag alone switches the look. The
// enabled argument merely picks the lighter grey for the normal image and does not disable the
// button.
void VXSessionSetupToggles::setupButton(Button& button,
                                        const std::string& imageName,
                                        bool selected,
                                        bool enabled) {
  auto sheet = activitySheet();
  const Color normal = (enabled ? activityColor(sheet->colorGrey(), Color::grayColor())
                                : activityColor(sheet->colorGreyLight(), Color::lightGrayColor()))
                           .withAlphaComponent(0.6);
  button.setImage(createImageWithIconName(imageName, normal), kControlStateNormal);
  button.setImage(createImageWithIconName(imageName, activityColor(sheet->tintColor())),
                  kControlStateSelected);
  button.setSelected(selected);
}

void VXSessionSetupToggles::updateButtonStates() {
  auto settings = VXSettings::settings();
  // While auto pause isn't offered its button is left as it is; the narrower choice of columns
  // keeps it out of the row.
  if (showAutoPauseSetting())
    if (auto b = button(kAutoPause)) {
      // For a sport without auto pause the toggle is drawn off and light grey, whatever the stored
      // setting says. The setting itself is untouched and shows again with a supported sport.
      if (VXAutoPauseModule::isAutoPauseSupportedForSportType(
              settings->get(settings::currentSportType)))
        setupButton(*b, "ic_auto_pause", settings->get(settings::autoPauseEnabled), true);
      else
        setupButton(*b, "ic_auto_pause", false, false);
    }
  if (auto b = button(kLiveTracking)) {
    auto users = VXUserModule::sharedModule();
    // Drawn on only for a logged-in user, even if the setting is on.
    setupButton(
        *b, "ic_live_tracking",
        settings->get(settings::liveTrackingEnabled) && users && users->isCurrentUserLoggedIn());
  }
  if (auto b = button(kVoice))
    setupButton(*b, "ic_voice_feedback", settings->get(settings::vfbEnabled));
  if (auto b = button(kCountdown))
    setupButton(*b, "ic_countdown", settings->get(settings::countdownOnStartEnabled));
}

void VXSessionSetupToggles::stopInfoTimer() {
  if (infoTimer_) {
    infoTimer_->invalidate();
    infoTimer_.reset();
  }
}

void VXSessionSetupToggles::showInfoTextForFeature(std::int64_t tag, bool on) {
  // Stops the earlier timer, which would otherwise hide the new text too soon: with presses at 0
  // and 2 seconds, the line goes at 5, not at 3.
  stopInfoTimer();
  const char* name = featureName(tag);
  const std::string feature = name ? activityLocalized(name) : "";
  fadeToggleInfoTo(infoLabel_, " " + feature + ": " + activityLocalized(on ? "on" : "off") + " ");
  // The run loop keeps the toggles until the timer fires, as a target would be kept.
  auto self = sharedAs<VXSessionSetupToggles>();
  infoTimer_ = platform::RunLoop::main().scheduleTimer(
      kToggleInfoDuration, false, [self](platform::Timer&) { self->hideInfo(); });
}

void VXSessionSetupToggles::hideInfo() {
  // Allows hiding before the timer fires. Dropping the timer also breaks the cycle in which this
  // object holds the timer and the timer's block holds this object.
  stopInfoTimer();
  fadeToggleInfoTo(infoLabel_, "");
}
