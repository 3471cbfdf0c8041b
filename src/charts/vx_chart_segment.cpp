/*
 * Builds the layers for a chart's segments and value bands, along with the settings objects behind
 * them. Each longer factory overload calls the next shorter one and then overwrites one more
 * setting, so a default is set in a single place. A segment needs its text, icon and positions
 * before layerForSegment reads it, because its setters do not touch a finished layer. A zone
 * likewise needs its y positions before layerWithColorZone takes the frame from them.
 */
#include "src/charts/vx_chart_segment.h"

#include <cstdio>

#include "platform/graphics/font.h"
#include "platform/ui/screen.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::graphics::TextAlignment;

// The members start at zero or empty, so a segment made without this has font size 0. Position 1
// means centred across and placed at the bottom.
std::shared_ptr<VXChartSegment> VXChartSegment::segmentWithBackgroundColor(
    std::optional<Color> bg) {
  auto s = std::make_shared<VXChartSegment>();
  s->backgroundColor_ = bg;
  s->separatorColor_ = Color::clearColor();
  s->labelColor_ = Color::whiteColor();
  s->labelFontName_ = "HelveticaNeue";
  s->labelFontSize_ = 10;
  s->labelHorizontalPosition_ = 1;
  s->labelVerticalPosition_ = 1;
  s->separatorLineWidth_ = 1;
  return s;
}

// An empty color replaces the clear default; it does not fall back to it.
std::shared_ptr<VXChartSegment> VXChartSegment::segmentWithBackgroundColor(
    std::optional<Color> bg,
    std::optional<Color> sep) {
  auto s = segmentWithBackgroundColor(bg);
  s->separatorColor_ = sep;
  return s;
}

std::shared_ptr<VXChartSegment> VXChartSegment::segmentWithBackgroundColor(
    std::optional<Color> bg,
    std::optional<Color> sep,
    std::optional<Color> label) {
  auto s = segmentWithBackgroundColor(bg, sep);
  s->labelColor_ = label;
  return s;
}

std::shared_ptr<VXChartSegment> VXChartSegment::segmentWithBackgroundColor(
    std::optional<Color> bg,
    std::optional<Color> sep,
    std::optional<Color> label,
    int separatorLineWidth) {
  auto s = segmentWithBackgroundColor(bg, sep, label);
  s->separatorLineWidth_ = separatorLineWidth;
  return s;
}

TextAlignment VXChartSegmentLayer::alignmentModeStringForHorizontalLabelPosition(unsigned code) {
  switch (code) {
    case 0:
      return TextAlignment::Left;
    case 2:
      return TextAlignment::Right;
    case 3:
      return TextAlignment::Natural;
    case 4:
      return TextAlignment::Justified;
    default:
      return TextAlignment::Center;
  }
}

// The margin is 5% of the height: at height 200 and font size 10, y is 10 for the top and 180 for
// the bottom. The frame keeps the full height, so it reaches past the container's lower edge.
Rect VXChartSegmentLayer::labelFrameWithContainerSize(Size size,
                                                      unsigned verticalPosition,
                                                      int fontSize) {
  double margin = size.height * static_cast<double>(0.05f);
  double y = verticalPosition == 0 ? margin : size.height - (margin + fontSize);
  return Rect(2, y, size.width - 4, size.height);
}

// A null segment gives an empty layer that still has its place and size.
std::shared_ptr<VXChartSegmentLayer> VXChartSegmentLayer::layerForSegment(
    const std::shared_ptr<VXChartSegment>& segment,
    Size size,
    float xPosition) {
  auto layer = std::make_shared<VXChartSegmentLayer>();
  layer->setFrame(Rect(xPosition, 0, size.width, size.height));
  layer->segment_ = segment;
  if (!segment)
    return layer;
  layer->setBackgroundColor(segment->backgroundColor());
  // The separator belongs to the left edge, so a segment at the chart's start, x 0, has none.
  if (xPosition != 0) {
    auto separator = platform::ui::Layer::layer();
    separator->setFrame(Rect(0, 0, segment->separatorLineWidth(), size.height));
    separator->setBackgroundColor(segment->separatorColor());
    layer->addSublayer(separator);
  }
  if (auto icon = segment->iconImage()) {
    auto iconLayer = platform::ui::Layer::layer();
    Size is = icon->size();
    // Centred across and not scaled: a 20-wide icon in an 80-wide segment starts at 30.
    iconLayer->setFrame(Rect((size.width - is.width) * 0.5, 10, is.width, is.height));
    iconLayer->setContents(icon);
    layer->addSublayer(iconLayer);
  }
  if (!segment->labelText().empty()) {
    auto label = platform::ui::TextLayer::layer();
    label->setFrame(labelFrameWithContainerSize(size, segment->labelVerticalPosition(),
                                                segment->labelFontSize()));
    label->setContentsScale(platform::ui::Screen::mainScreen().scale());
    auto font =
        platform::graphics::Font::fontWithName(segment->labelFontName(), segment->labelFontSize());
    // When no font is found under the name, the system font of the same size steps in.
    label->setFont(font ? *font
                        : platform::graphics::Font::systemFontOfSize(segment->labelFontSize()));
    label->setFontSize(segment->labelFontSize());
    label->setString(segment->labelText());
    label->setAlignmentMode(
        alignmentModeStringForHorizontalLabelPosition(segment->labelHorizontalPosition()));
    label->setForegroundColor(segment->labelColor().value_or(Color::whiteColor()));
    layer->addSublayer(label);
  }
  return layer;
}

// Gives both states the same color and leaves the zone inactive.
std::shared_ptr<VXChartColorZone> VXChartColorZone::colorZoneWithMinValue(
    std::optional<double> min,
    std::optional<double> max,
    std::optional<Color> color) {
  if (!min || !max)
    return nullptr;
  auto z = std::make_shared<VXChartColorZone>();
  z->minValue_ = *min;
  z->maxValue_ = *max;
  z->colorActive_ = color;
  z->colorInactive_ = color;
  return z;
}

std::shared_ptr<VXChartColorZone> VXChartColorZone::colorZoneWithMinValue(
    std::optional<double> min,
    std::optional<double> max,
    std::optional<Color> active,
    std::optional<Color> inactive) {
  auto z = colorZoneWithMinValue(min, max, active);
  // A missing bound has already made this nullptr, which is passed on to the caller.
  if (z)
    z->colorInactive_ = inactive;
  return z;
}

std::shared_ptr<VXChartColorZone> VXChartColorZone::colorZoneWithMinValue(
    std::optional<double> min,
    std::optional<double> max,
    std::optional<Color> active,
    std::optional<Color> inactive,
    bool isActive) {
  auto z = colorZoneWithMinValue(min, max, active, inactive);
  if (z)
    z->active_ = isActive;
  return z;
}

// The bounds lose their fractions: 120.9 is printed as 120.
std::string VXChartColorZone::description() const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "VXChartColorZone with threshold (%d, %d), active=%s",
                static_cast<int>(minValue_), static_cast<int>(maxValue_), active_ ? "YES" : "NO");
  return buf;
}

// y grows downwards, so the upper bound has the smaller y: maxYPosition 40 and minYPosition 90
// make a frame at 40 with height 50. An unset position counts as 0. The highlight color is only
// stored, and the background starts clear.
std::shared_ptr<VXChartColorZoneLayer> VXChartColorZoneLayer::layerWithColorZone(
    const VXChartColorZonePtr& zone,
    float width,
    std::optional<Color> highlightColor,
    std::optional<Color> separatorColor) {
  auto layer = std::make_shared<VXChartColorZoneLayer>();
  int top = zone ? zone->maxYPosition().value_or(0) : 0;
  int bottom = zone ? zone->minYPosition().value_or(0) : 0;
  int height = bottom - top;
  layer->setFrame(Rect(0, top, width, height));
  layer->colorZone_ = zone;
  layer->highlight_ = highlightColor;
  layer->separator_ = separatorColor;
  layer->setBackgroundColor(Color::clearColor());
  // The guide line lies directly below the frame's bottom edge, at the zone's lower bound, and
  // needs both positions to be known.
  if (zone && zone->minYPosition() && zone->maxYPosition()) {
    double t = platform::ui::Screen::mainScreen().scale() == 2 ? 0.5 : 1;
    auto guide = platform::ui::Layer::layer();
    guide->setFrame(Rect(0, height, width, t));
    guide->setBackgroundColor(separatorColor);
    layer->addSublayer(guide);
  }
  return layer;
}
