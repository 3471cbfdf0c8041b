/*
 * Builds, places and fills the block of route figures, rating stars and buttons below a map. The
 * constructor creates the views and formatters; the owner then calls setUpStars and style for the
 * look, layout for the frames and the show methods for the content. The route given to showValues
 * is kept, so a change of the unit setting can pass through setMetric and redraw the same figures.
 * Opening the rating panel only changes a stored offset, which the next layout turns into new
 * frames.
 */
#include "src/routes/screens/vx_route_detail_values_strip.h"

#include <string>
#include <vector>

#include "src/database/objects/vx_database_route.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/screens/vx_routes_util.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::Label;
using platform::ui::View;

VXRouteDetailValuesStrip::VXRouteDetailValuesStrip() {
  mapBottomView = std::make_shared<View>();
  // With the panel closed the big stars lie beyond the right edge, and with it open the values lie
  // beyond the left one; clipping is what hides them.
  mapBottomView->setClipsToBounds(true);
  mapBottomValuesView = std::make_shared<View>();
  distanceHeadlineLabel = std::make_shared<Label>();
  elevationHeadlineLabel = std::make_shared<Label>();
  ratingHeadlineLabel = std::make_shared<Label>();
  distanceLabel = std::make_shared<Label>();
  elevationLabel = std::make_shared<Label>();
  for (const auto& label : {distanceHeadlineLabel, elevationHeadlineLabel, ratingHeadlineLabel,
                            distanceLabel, elevationLabel}) {
    label->setBackgroundColor(Color::clearColor());
    label->setTextAlignment(platform::ui::TextAlignment::Center);
    mapBottomValuesView->addSubview(label);
  }
  // The height of 14 matters beyond this frame: setUpStars reads it to size the star images.
  rateStarView = std::make_shared<VXStarRatingView>(Rect(0, 0, 80, 14));
  mapBottomValuesView->addSubview(rateStarView);
  rateStarViewBig = std::make_shared<VXStarRatingView>(Rect(0, 0, 255, 35));
  mapBottomView->addSubview(mapBottomValuesView);
  mapBottomView->addSubview(rateStarViewBig);
  rateRouteButton = std::make_shared<Button>(Rect(), platform::ui::ButtonType::Custom);
  bookmarkButton = std::make_shared<Button>(Rect(), platform::ui::ButtonType::Custom);
  mapBottomView->addSubview(rateRouteButton);
  mapBottomView->addSubview(bookmarkButton);
  const bool metric = vxRoutesIsMetric();
  // Both formatters have to exist before the observer below is added, since its callback ends in
  // setMetric, which dereferences them.
  distanceFormatter = std::make_shared<VXDistanceFormatter>(1, metric, true);
  elevationFormatter = std::make_shared<VXElevationFormatter>(1, metric, true);
  // The token goes with the strip, so the observer never outlives it.
  if (auto settings = VXSettings::settings())
    metricToken_ = settings->addObserverForSetting(
        settings::isMetric, std::function<void()>([this] { setMetric(vxRoutesIsMetric()); }));
}

VXRouteDetailValuesStrip::~VXRouteDetailValuesStrip() = default;

void VXRouteDetailValuesStrip::setUpStars(std::weak_ptr<VXStarRatingViewDelegate> delegate) {
  // The community rating, and the user's own stars in the panel.
  const double h = rateStarView->bounds().height();
  rateStarView->setFullImage(VXRoutesUtil::yellowStarImageWithSize({h, h}));
  rateStarView->setEmptyImage(VXRoutesUtil::greyStarImageWithSize({h, h}));
  rateStarView->setPadding(1);
  rateStarView->setAlignment(VXStarRatingView::Alignment::Center);
  rateStarView->setEditable(false);
  rateStarViewBig->setFullImage(VXRoutesUtil::yellowStarImageWithSize({35, 35}));
  rateStarViewBig->setEmptyImage(VXRoutesUtil::greyStarImageWithSize({35, 35}));
  rateStarViewBig->setPadding(20);
  rateStarViewBig->setAlignment(VXStarRatingView::Alignment::Left);
  rateStarViewBig->setEditable(true);
  rateStarViewBig->setDelegate(std::move(delegate));
}

void VXRouteDetailValuesStrip::style() {
  auto sheet = vxRoutesSheet();
  const Color tint = vxRoutesColorOr(sheet->tintColor());
  mapBottomView->setBackgroundColor(sheet->cardBgColor().value_or(Color::whiteColor()));
  const auto valueFont = sheet->fontWithSize(6, 3, vxRoutesColorOr(sheet->fontColorGreyDark()));
  setStyleSheetFont(*distanceLabel, valueFont);
  setStyleSheetFont(*elevationLabel, valueFont);
  for (const auto& headline : {distanceHeadlineLabel, elevationHeadlineLabel, ratingHeadlineLabel})
    setStyleSheetFont(*headline, sheet->fontSubline());
  const auto buttonFont = sheet->fontWithSize(2, 2, tint);
  setStyleSheetFont(*rateRouteButton, buttonFont);
  setStyleSheetFont(*bookmarkButton, buttonFont);
  rateRouteButton->setImage(VXRoutesUtil::starImageWithColor(tint, {15, 15}),
                            platform::ui::kControlStateNormal);
  auto flag = vxRoutesImage("ic_flag", tint);
  bookmarkButton->setImage(flag ? resizedImageWithSize(*flag, {15, 15}) : nullptr,
                           platform::ui::kControlStateNormal);
}

// The frames derive from W. For W = 360 a column is 120 wide and the small stars start at 240 +
// (120 - 80) / 2 = 260. The big stars start at 0 + 360 + 20 = 380 while the panel is closed,
// outside the strip, and at -360 + 360 + 20 = 20 while it is open. The height is 50 + 40 = 90 in
// both states.
double VXRouteDetailValuesStrip::layout(double top, double W) {
  mapBottomView->setFrame(Rect(0, top, W, kValuesHeight + kButtonsHeight));
  mapBottomValuesView->setFrame(Rect(mapBottomValuesViewLeftConstraint, 0, W, kValuesHeight));
  const double column = W / 3;
  auto place = [&](Label& headline, Label& value, int i) {
    headline.setFrame(Rect(column * i, 6, column, 16));
    value.setFrame(Rect(column * i, 22, column, 24));
  };
  place(*distanceHeadlineLabel, *distanceLabel, 0);
  place(*elevationHeadlineLabel, *elevationLabel, 1);
  ratingHeadlineLabel->setFrame(Rect(column * 2, 6, column, 16));
  rateStarView->setFrame(Rect(column * 2 + (column - 80) / 2, 28, 80, 14));
  rateStarViewBig->setFrame(Rect(mapBottomValuesViewLeftConstraint + W + 20, 8, W - 40, 35));
  rateRouteButton->setFrame(Rect(0, kValuesHeight, W / 2, kButtonsHeight));
  bookmarkButton->setFrame(Rect(W / 2, kValuesHeight, W / 2, kButtonsHeight));
  return kValuesHeight + kButtonsHeight;
}

void VXRouteDetailValuesStrip::setMetric(bool metric) {
  for (const auto& formatter :
       std::vector<VXNumberFormatterBase*>{distanceFormatter.get(), elevationFormatter.get()})
    if (formatter->metric() != metric)
      formatter->setMetric(metric);
  // The argument is a copy, so showValues can move it back into shownRoute_ without losing the
  // route.
  if (shownRoute_)
    showValues(shownRoute_);
}

// The route must not be null, as it is read right away. The number goes into the value label and
// its unit into the headline, both asked for with the same raw value so that they match.
void VXRouteDetailValuesStrip::showValues(std::shared_ptr<VXDatabaseRoute> route) {
  shownRoute_ = std::move(route);
  const platform::Value distance(shownRoute_->distance());
  distanceLabel->setText(distanceFormatter->stringForObjectValue(distance).value_or(""));
  distanceHeadlineLabel->setText(vxRoutesLocalized("Distance") + " (" +
                                 distanceFormatter->unit(distance).value_or("") + ")");
  const platform::Value gain(shownRoute_->elevationGain());
  elevationLabel->setText(elevationFormatter->stringForObjectValue(gain).value_or(""));
  elevationHeadlineLabel->setText(vxRoutesLocalized("Elevation") + " (" +
                                  elevationFormatter->unit(gain).value_or("") + ")");
}

// A route without a community rating gets a rate of 0 and a plain headline. With one, the count
// follows in brackets, so 12 ratings give "Rating (12)" before translation, and a missing count
// reads 0.
void VXRouteDetailValuesStrip::showRating(const VXDatabaseRoute& route) {
  const auto community = route.communityRating();
  rateStarView->setRate(static_cast<float>(community.value_or(0)));
  if (community)
    ratingHeadlineLabel->setText(vxRoutesLocalized("Rating") + " (" +
                                 std::to_string(route.ratingsCount().value_or(0)) + ")");
  else
    ratingHeadlineLabel->setText(vxRoutesLocalized("Rating"));
  // The own rating is cut to whole stars first: 1 counts as rated, while 0.9, 0 or no rating does
  // not.
  showRated(static_cast<std::int32_t>(route.ownRating().value_or(0)) > 0);
}

void VXRouteDetailValuesStrip::showRated(bool rated) {
  rateRouteButton->setTitle(vxRoutesLocalized(rated ? "Rated" : "Rate Route"),
                            platform::ui::kControlStateNormal);
}

void VXRouteDetailValuesStrip::showFlagged(bool flagged) {
  bookmarkButton->setTitle(vxRoutesLocalized(flagged ? "Flagged" : "Flag Route"),
                           platform::ui::kControlStateNormal);
}

// The width is the one set by the last layout, so the strip must have been laid out before the
// panel opens. The caller has to run layout again afterwards, or the views stay where they are.
void VXRouteDetailValuesStrip::setRatePanelOpen(bool open) {
  rateRouteButton->setSelected(open);
  mapBottomValuesViewLeftConstraint = open ? -mapBottomValuesView->bounds().width() : 0;
}
