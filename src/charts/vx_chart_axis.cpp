/*
 * Builds the x axis' labels and annotations and works out how much height the axis takes. The
 * factories fill plain value holders that can be changed afterwards through their setters, while
 * the height is computed afresh from the current labels on each call.
 */
#include "src/charts/vx_chart_axis.h"

#include <algorithm>
#include <cstdint>

#include "platform/graphics/text.h"

std::shared_ptr<VXChartAxisLabel> VXChartAxisLabel::axisLabelWithFont(
    const platform::graphics::Font& font,
    platform::graphics::Color color,
    double position) {
  // Without an alignment the label is centred on its position.
  return axisLabelWithFont(font, color, kVXChartAxisLabelCenter, position);
}

std::shared_ptr<VXChartAxisLabel> VXChartAxisLabel::axisLabelWithFont(
    const platform::graphics::Font& font,
    platform::graphics::Color color,
    unsigned alignment,
    double position) {
  auto label = std::make_shared<VXChartAxisLabel>();
  label->font_ = font;
  label->color_ = color;
  label->alignment_ = alignment;
  label->position_ = position;
  return label;
}

double VXChartAxisLabel::fontHeight() const {
  return platform::graphics::sizeWithFont("", font_).height;
}

std::shared_ptr<VXChartAxisAnnotation> VXChartAxisAnnotation::axisAnnotationWithPosition(
    double position,
    std::optional<double> value) {
  auto a = std::make_shared<VXChartAxisAnnotation>();
  a->position_ = position;
  a->value_ = value;
  return a;
}

std::shared_ptr<VXChartAxisAnnotation> VXChartAxisAnnotation::axisAnnotationWithStartPosition(
    double start,
    double end,
    std::optional<double> value) {
  auto a = axisAnnotationWithPosition(start, value);
  // Compares whole parts, cut toward zero, so a stretch inside one unit becomes a single position.
  // From 3.2 to 3.9 both give 3 and the end stays unset; from 3.9 to 4.1 gives 3 and 4, and the
  // end is kept as 4.1.
  if (static_cast<std::int64_t>(end) > static_cast<std::int64_t>(start))
    a->endPosition_ = end;
  return a;
}

std::shared_ptr<VXChartAxis> VXChartAxis::axisWithLineWidth(double lineWidth,
                                                            platform::graphics::Color lineColor,
                                                            double labelToLineSpacing) {
  auto axis = std::make_shared<VXChartAxis>();
  axis->lineWidth_ = lineWidth;
  axis->lineColor_ = lineColor;
  axis->labelToLineSpacing_ = labelToLineSpacing;
  return axis;
}

// Labels 14 and 17 high with spacing 5 and a line of 1 give 17 + 5 + 1 = 23; a minimum of 30
// raises that to 30. Null labels are skipped, and without labels the spacing and line still count.
double VXChartAxis::axisHeight() const {
  double tallest = 0;
  for (const auto& l : labels_)
    if (l)
      tallest = std::max(tallest, l->fontHeight());
  double h = tallest + labelToLineSpacing_ + lineWidth_;
  if (minAxisHeight_ && h < static_cast<float>(*minAxisHeight_))
    return *minAxisHeight_;
  return h;
}
