/*
 * Shows two views in the same band, the heart rates and a zone's text, and fades between them. The
 * constructor creates the views, addTo hands them to a root, style gives them colours, icons and
 * fixed texts, and layout places them. setRates and showZone change texts only; since layout
 * measures the rate labels, it has to run after setRates for the units to sit right behind the new
 * numbers.
 */
#include "src/screens/settings/vx_heart_rate_zone_header.h"

#include <cmath>

#include "platform/graphics/image.h"
#include "platform/ui/gesture_recognizer.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Label;
using platform::ui::View;

namespace {

std::shared_ptr<VXStyleSheet> zoneHeaderSheet() {
  return VXStyleSheet::globalStyleSheet();
}

// Without a font in the style sheet the label keeps its default one.
std::shared_ptr<Label> zoneHeaderLabel(const std::optional<VXStyleSheetFont>& font) {
  auto label = std::make_shared<Label>();
  if (font)
    label->setFont(font->font());
  label->setTextColor(VXHeartRateZoneHeader::textColor());
  return label;
}

// Changes only a first letter from a to z, so "max" becomes "Max"; a text that starts with any
// other byte, such as an accented letter in UTF-8, stays as it is.
std::string zoneHeaderCapitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

VXHeartRateZoneHeader::VXHeartRateZoneHeader() {
  heartRatesView = std::make_shared<View>();
  heartRatesInlineView = std::make_shared<View>();
  heartRatesView->addSubview(heartRatesInlineView);
  restImageView = std::make_shared<platform::ui::ImageView>();
  maxImageView = std::make_shared<platform::ui::ImageView>();
  auto body = zoneHeaderSheet()->fontBodyText();
  restLabel = zoneHeaderLabel(body);
  maxLabel = zoneHeaderLabel(body);
  restValueLabel = zoneHeaderLabel(body);
  maxValueLabel = zoneHeaderLabel(body);
  restHeartRateUnitLabel = zoneHeaderLabel(body);
  maxHeartRateUnitLabel = zoneHeaderLabel(body);
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{
           restImageView, maxImageView, restLabel, maxLabel, restValueLabel, maxValueLabel,
           restHeartRateUnitLabel, maxHeartRateUnitLabel})
    heartRatesInlineView->addSubview(v);
  heartRateZoneInfoView = std::make_shared<View>();
  heartRateZoneLabel = zoneHeaderLabel(zoneHeaderSheet()->fontH2());
  heartRateZoneDescriptionLabel = zoneHeaderLabel(body);
  // Zero lifts the line limit, so a long description can wrap.
  heartRateZoneDescriptionLabel->setNumberOfLines(0);
  heartRateZoneInfoView->addSubview(heartRateZoneLabel);
  heartRateZoneInfoView->addSubview(heartRateZoneDescriptionLabel);
  hairlineView = std::make_shared<VXHairlineView>();
}

// The order matters because the views overlap: the zone text lies over the rates, and the hairline
// comes last to stay visible above both backgrounds.
void VXHeartRateZoneHeader::addTo(View& root) {
  root.addSubview(heartRatesView);
  root.addSubview(heartRateZoneInfoView);
  root.addSubview(hairlineView);
}

// Meant to be called once per header, as each call adds another tap recognizer to the rates.
void VXHeartRateZoneHeader::style(std::function<void()> onTap) {
  const Color tint = VXHeartRateZoneHeader::textColor();
  // The tinting needs an actual image, so an icon that can't be loaded leaves its view unchanged.
  if (auto image = platform::graphics::Image::imageNamed("ic_values_heartrate_min"))
    restImageView->setImage(colorWith(*image, tint));
  if (auto image = platform::graphics::Image::imageNamed("ic_values_heartrate_max"))
    maxImageView->setImage(colorWith(*image, tint));
  heartRatesView->setBackgroundColor(zoneHeaderSheet()->bgColorMain());
  hairlineView->setBackgroundColor(zoneHeaderSheet()->tableCellSeparatorColor());
  heartRateZoneInfoView->setBackgroundColor(zoneHeaderSheet()->bgColorMain());
  const std::string bpm = VXSettingsLocalized("bpm", "unit bpm (beats per minute)");
  restHeartRateUnitLabel->setText(bpm);
  maxHeartRateUnitLabel->setText(bpm);
  maxLabel->setText(zoneHeaderCapitalized(VXSettingsLocalized("max")));
  restLabel->setText(zoneHeaderCapitalized(VXSettingsLocalized("rest")));
  heartRatesView->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
      [onTap = std::move(onTap)](platform::ui::GestureRecognizer&) {
        if (onTap)
          onTap();
      }));
}

void VXHeartRateZoneHeader::layout(double w) {
  heartRatesView->setFrame(Rect(0, 0, w, kHeight));
  heartRateZoneInfoView->setFrame(Rect(0, 0, w, kHeight));
  hairlineView->setFrame(Rect(0, kHeight - 1, w, 1));
  // Centres the inline view: (120 - 60) / 2 = 30.
  const double top = (kHeight - kInlineHeight) / 2;
  heartRatesInlineView->setFrame(Rect(0, top, w, kInlineHeight));
  // Two halves: icon, title, then the value with its unit below.
  const double icon =
      zoneHeaderSheet()->tableIconSize().value_or(platform::graphics::Size(22, 22)).width;
  // Places one half from its left edge x0. With a width of 320 and an icon of 22, the title starts
  // at x0 + 42 and is 160 - 35 - 22 = 103 wide, ending 15 before the half does. A value 30 wide
  // puts its unit at x0 + 50 with a width of 95, which ends at the same place.
  auto half = [&](double x0, auto& image, auto& title, auto& value, auto& unit) {
    image->setFrame(Rect(x0 + 15, 6, icon, icon));
    title->setFrame(Rect(x0 + 20 + icon, 6, w / 2 - 35 - icon, icon));
    // Only the measured width is used; the height is fixed at 22 below so that value and unit line
    // up.
    value->sizeToFit();
    const double vw = value->frame().size.width;
    value->setFrame(Rect(x0 + 15, 32, vw, 22));
    unit->setFrame(Rect(x0 + 20 + vw, 32, w / 2 - 35 - vw, 22));
  };
  half(0, restImageView, restLabel, restValueLabel, restHeartRateUnitLabel);
  half(w / 2, maxImageView, maxLabel, maxValueLabel, maxHeartRateUnitLabel);
  heartRateZoneLabel->setFrame(Rect(15, 8, w - 30, 28));
  // Runs from 36 to 116, just above the hairline at 119.
  heartRateZoneDescriptionLabel->setFrame(Rect(15, 36, w - 30, kHeight - 40));
}

void VXHeartRateZoneHeader::setRates(std::int32_t rest, std::int32_t max) {
  maxValueLabel->setText(std::to_string(max));
  restValueLabel->setText(std::to_string(rest));
}

// The texts are set before the fade, so the view appears with the new zone. When a zone is already
// showing, only its texts change.
void VXHeartRateZoneHeader::showZone(const std::string& name, const std::string& description) {
  heartRateZoneLabel->setText(name);
  heartRateZoneDescriptionLabel->setText(description);
  fade(0);
}

void VXHeartRateZoneHeader::showRates() {
  fade(1);
}

// The two alphas add up to 1: 0 shows the zone text, 1 the rates. The animation block holds the
// two views and not this header, so it does not depend on how long the header lives.
void VXHeartRateZoneHeader::fade(double ratesAlpha) {
  auto overview = heartRatesView;
  auto info = heartRateZoneInfoView;
  View::animateWithDuration(0.3, [overview, info, ratesAlpha] {
    overview->setAlpha(ratesAlpha);
    info->setAlpha(1 - ratesAlpha);
  });
}

Color VXHeartRateZoneHeader::textColor() {
  return zoneHeaderSheet()->colorGreyDark().value_or(Color::rgba(0.3, 0.3, 0.3));
}

// Gives 30 with the present heights, the same as the inline view's top in layout.
double VXHeartRateZoneHeader::restMaxOffset() {
  return std::floor(static_cast<float>((kHeight - kInlineHeight) * 0.5f));
}
