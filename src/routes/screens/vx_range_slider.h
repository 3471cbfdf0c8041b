#pragma once

#include <memory>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/controls/image_view.h"

// The two-thumb slider of the route search's distance and elevation filters. Values are
// continuous; the owner maps them to its steps. While a thumb is dragged every movement sends
// the value-changed event (none at the end of the drag). The owner keeps maximumValue above
// minimumValue.
class VXRangeSlider : public platform::ui::Control {
 public:
  explicit VXRangeSlider(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXRangeSlider"; }

  float minimumValue = 0;
  float maximumValue = 0;
  // Least distance in points between the thumbs' centres.
  float minimumRange = 0;
  float selectedMinimumValue = 0;
  float selectedMaximumValue = 0;
  double padding = 30;
  double distanceFromCenter = 0;
  bool minThumbOn = false;
  bool maxThumbOn = false;

  const std::shared_ptr<platform::ui::ImageView>& trackBackground() const {
    return trackBackground_;
  }
  const std::shared_ptr<platform::ui::ImageView>& trackHighlight() const { return trackHighlight_; }
  const std::shared_ptr<platform::ui::ImageView>& minThumb() const { return minThumb_; }
  const std::shared_ptr<platform::ui::ImageView>& maxThumb() const { return maxThumb_; }

  double xForValue(float value) const;
  float valueForX(double x) const;

  void layoutSubviews() override;
  void updateTrackHighlight();

  bool beginTrackingWithTouch(const platform::ui::Touch& touch,
                              const platform::ui::Event* event) override;
  bool continueTrackingWithTouch(const platform::ui::Touch& touch,
                                 const platform::ui::Event* event) override;
  void endTrackingWithTouch(const platform::ui::Touch* touch,
                            const platform::ui::Event* event) override;
  void cancelTrackingWithEvent(const platform::ui::Event* event) override;

 private:
  double scaleWidth() const;
  void releaseThumbs();

  std::shared_ptr<platform::ui::ImageView> trackBackground_;
  std::shared_ptr<platform::ui::ImageView> trackHighlight_;
  std::shared_ptr<platform::ui::ImageView> minThumb_;
  std::shared_ptr<platform::ui::ImageView> maxThumb_;
};
