/*
 * Builds a slider tied to the audio session's output volume, with a self-drawn route button beside
 * it. Volume travels both ways: a value change on the slider is written to the session, and the
 * session's listener writes changes back to the slider. Both children exist from construction on,
 * and the show flags only hide them and ask for a new layout, which shares out the width.
 */
#include "platform/media/volume_view.h"

#include "platform/audio/audio_session.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"

namespace platform {

namespace {
constexpr double kRouteGap = 8;
}

VolumeRouteButton::VolumeRouteButton() : ui::Control(graphics::Rect{0, 0, 26, 26}) {
  setBackgroundColor(graphics::Color::clearColor());
}

void VolumeRouteButton::drawRect(const graphics::Rect&) {
  auto ctx = graphics::currentContext();
  // Without a current context there is nothing to draw into.
  if (!ctx)
    return;
  const graphics::Rect b = bounds();
  const double w = b.width(), h = b.height();
  const graphics::Color color = isEnabled() ? tintColor() : graphics::Color::white(0.6);
  // A screen outline with a gap at the bottom for the triangle.
  ctx->setStrokeColor(color);
  ctx->setLineWidth(1.5);
  ctx->beginPath();
  // Points are fractions of the bounds, so the icon scales with the button. At 26 wide the gap
  // runs from 8.32 to 17.68. The path stays open, since closing it would draw a line across the
  // gap.
  ctx->moveToPoint({w * 0.32, h * 0.70});
  ctx->addLineToPoint({w * 0.12, h * 0.70});
  ctx->addLineToPoint({w * 0.12, h * 0.18});
  ctx->addLineToPoint({w * 0.88, h * 0.18});
  ctx->addLineToPoint({w * 0.88, h * 0.70});
  ctx->addLineToPoint({w * 0.68, h * 0.70});
  ctx->strokePath();
  ctx->setFillColor(color);
  ctx->beginPath();
  // The tip at 0.56 of the height lies above the outline's lower edge at 0.70, so the triangle
  // reaches up into the screen.
  ctx->moveToPoint({w * 0.5, h * 0.56});
  ctx->addLineToPoint({w * 0.74, h * 0.86});
  ctx->addLineToPoint({w * 0.26, h * 0.86});
  ctx->closePath();
  ctx->fillPath();
}

VolumeView::VolumeView() : VolumeView(graphics::Rect{0, 0, 0, 0}) {}

VolumeView::VolumeView(const graphics::Rect& frame) : ui::View(frame) {
  setUp();
}

void VolumeView::setUp() {
  slider_ = std::make_shared<ui::Slider>();
  slider_->setMinimumValue(0);
  slider_->setMaximumValue(1);
  auto session = AudioSession::sharedInstance();
  slider_->setValue(session->outputVolume());
  slider_->addTarget(
      [](ui::Control& sender, const ui::Event*) {
        // The cast holds because this handler is added to slider_ alone.
        auto& slider = static_cast<ui::Slider&>(sender);
        AudioSession::sharedInstance()->setOutputVolume(static_cast<float>(slider.value()));
      },
      ui::kControlEventValueChanged);
  // The listener lives as long as the token this view keeps, so `this` is valid
  // whenever it runs.
  volumeListener_ = session->addOutputVolumeListener([this](float volume) {
    // While the user drags, reported volumes are ignored so they cannot pull the thumb away from
    // the finger.
    if (!slider_->isTracking())
      slider_->setValue(volume);
  });
  route_ = std::make_shared<VolumeRouteButton>();
  addSubview(slider_);
  addSubview(route_);
  setNeedsLayout();
}

void VolumeView::setShowsRouteButton(bool shows) {
  if (showsRouteButton_ == shows)
    return;
  showsRouteButton_ = shows;
  route_->setHidden(!shows);
  setNeedsLayout();
}

void VolumeView::setShowsVolumeSlider(bool shows) {
  if (showsVolumeSlider_ == shows)
    return;
  showsVolumeSlider_ = shows;
  slider_->setHidden(!shows);
  setNeedsLayout();
}

// Takes the offered width as it is and the taller child's height. A hidden child still counts, so
// hiding one does not change the height.
graphics::Size VolumeView::sizeThatFits(graphics::Size size) const {
  const graphics::Size slider = slider_->intrinsicContentSize();
  return graphics::Size{size.width, std::max(slider.height, route_->intrinsicContentSize().height)};
}

void VolumeView::layoutSubviews() {
  ui::View::layoutSubviews();
  const graphics::Rect b = bounds();
  const graphics::Size routeSize = route_->intrinsicContentSize();
  double sliderWidth = b.width();
  if (showsRouteButton_) {
    // At a width of 300 the slider gets 300 - (26 + 8) = 266 and the button starts at 274. With
    // the button hidden the slider keeps the full width.
    sliderWidth -= routeSize.width + kRouteGap;
    route_->setFrame(graphics::Rect{b.width() - routeSize.width,
                                    (b.height() - routeSize.height) / 2, routeSize.width,
                                    routeSize.height});
  }
  const double sliderHeight = slider_->intrinsicContentSize().height;
  // A view narrower than button and gap would give a negative width, such as 20 - 34 = -14, so it
  // stops at 0.
  slider_->setFrame(
      graphics::Rect{0, (b.height() - sliderHeight) / 2, std::max(sliderWidth, 0.0), sliderHeight});
}

}  // namespace platform
