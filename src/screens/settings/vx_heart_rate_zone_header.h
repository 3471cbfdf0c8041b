#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/color.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/view.h"

class VXHairlineView;

// The band above the zones: resting and maximum heart rate side by side, or, while a zone is
// chosen, the zone's name and what training in it does; a hairline below either.
class VXHeartRateZoneHeader {
 public:
  static constexpr double kHeight = 120;
  static constexpr double kInlineHeight = 60;

  VXHeartRateZoneHeader();

  // Adds the band's views to the screen's root (below whatever the screen adds later).
  void addTo(platform::ui::View& root);
  // Colours, icons and texts; a tap on the rates calls onTap.
  void style(std::function<void()> onTap);
  void layout(double width);

  void setRates(std::int32_t rest, std::int32_t max);
  // Fades from the rates to the zone's text, or back.
  void showZone(const std::string& name, const std::string& description);
  void showRates();
  // How far the open rest/max picker moves up over the band: half of what lies beside the rates.
  static double restMaxOffset();
  // The grey of the band's texts, which the zones' badges share.
  static platform::graphics::Color textColor();

  std::shared_ptr<platform::ui::View> heartRatesView;
  std::shared_ptr<platform::ui::View> heartRatesInlineView;
  std::shared_ptr<platform::ui::View> heartRateZoneInfoView;
  std::shared_ptr<platform::ui::Label> heartRateZoneLabel;
  std::shared_ptr<platform::ui::Label> heartRateZoneDescriptionLabel;
  std::shared_ptr<platform::ui::ImageView> restImageView;
  std::shared_ptr<platform::ui::ImageView> maxImageView;
  std::shared_ptr<platform::ui::Label> restLabel;
  std::shared_ptr<platform::ui::Label> maxLabel;
  std::shared_ptr<platform::ui::Label> restValueLabel;
  std::shared_ptr<platform::ui::Label> maxValueLabel;
  std::shared_ptr<platform::ui::Label> restHeartRateUnitLabel;
  std::shared_ptr<platform::ui::Label> maxHeartRateUnitLabel;
  std::shared_ptr<VXHairlineView> hairlineView;

 private:
  void fade(double ratesAlpha);
};
