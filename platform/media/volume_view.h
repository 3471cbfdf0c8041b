#pragma once

#include <memory>

#include "platform/ui/control.h"
#include "platform/ui/controls/value_controls.h"
#include "platform/ui/view.h"

namespace platform {

// The output-route button beside the volume slider (a screen with a triangle).
class VolumeRouteButton : public ui::Control {
 public:
  VolumeRouteButton();
  graphics::Size intrinsicContentSize() const override { return graphics::Size{26, 26}; }
  void drawRect(const graphics::Rect& rect) override;
};

// The system volume slider: a slider on the audio session's output volume (moving
// it changes the device volume; a change elsewhere moves it) and the audio-route
// button, which can be hidden.
class VolumeView : public ui::View {
 public:
  VolumeView();
  explicit VolumeView(const graphics::Rect& frame);
  std::string className() const override { return "MPVolumeView"; }

  bool showsRouteButton() const { return showsRouteButton_; }
  void setShowsRouteButton(bool shows);
  bool showsVolumeSlider() const { return showsVolumeSlider_; }
  void setShowsVolumeSlider(bool shows);

  const std::shared_ptr<ui::Slider>& volumeSlider() const { return slider_; }
  const std::shared_ptr<VolumeRouteButton>& routeButton() const { return route_; }

  graphics::Size sizeThatFits(graphics::Size size) const override;
  void layoutSubviews() override;

 private:
  void setUp();
  std::shared_ptr<ui::Slider> slider_;
  std::shared_ptr<VolumeRouteButton> route_;
  std::shared_ptr<void> volumeListener_;  // owned here, so it dies with the view
  bool showsRouteButton_ = true;
  bool showsVolumeSlider_ = true;
};

}  // namespace platform
