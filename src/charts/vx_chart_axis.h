/*
 * Describes an x axis as data: labels, annotations and the measures of its line. The axis shares
 * ownership of its labels and annotations and does not sort or check them. Setters store what they
 * are given, so rules applied in a factory are not applied again when a field is set later. The
 * one computed result is the axis height, which depends on the label fonts, the spacing, the line
 * width and an optional minimum.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"

// Labels store this as a plain unsigned and accept any number, so code that reads an alignment
// should not assume one of these three.
enum VXChartAxisLabelAlignment : unsigned {
  kVXChartAxisLabelLeft = 0,
  kVXChartAxisLabelCenter = 1,
  kVXChartAxisLabelRight = 2,
};

// A text along the x axis at a chart position.
class VXChartAxisLabel : public platform::Object {
 public:
  static std::shared_ptr<VXChartAxisLabel> axisLabelWithFont(const platform::graphics::Font& font,
                                                             platform::graphics::Color color,
                                                             double position);
  // Same as the shorter overload, with the alignment chosen by the caller instead of centred.
  static std::shared_ptr<VXChartAxisLabel> axisLabelWithFont(const platform::graphics::Font& font,
                                                             platform::graphics::Color color,
                                                             unsigned alignment,
                                                             double position);

  double position() const { return position_; }
  // In the chart's position units, like the series' positions, not in pixels.
  void setPosition(double p) { position_ = p; }
  const platform::graphics::Font& font() const { return font_; }
  void setFont(const platform::graphics::Font& f) { font_ = f; }
  const platform::graphics::Color& color() const { return color_; }
  void setColor(platform::graphics::Color c) { color_ = c; }
  unsigned alignment() const { return alignment_; }
  void setAlignment(unsigned a) { alignment_ = a; }
  // One line of the label's font, measured by the font service.
  double fontHeight() const;

 private:
  double position_ = 0;
  // The defaults matter for a label made without the factories, which overwrite font, colour,
  // alignment and position.
  platform::graphics::Font font_ = platform::graphics::Font::systemFontOfSize(12);
  platform::graphics::Color color_;
  unsigned alignment_ = kVXChartAxisLabelCenter;
};

// A view along the x axis, from the data source; at one position or over a stretch.
class VXChartAxisAnnotation : public platform::Object {
 public:
  // Makes an annotation for a single position; its end stays unset.
  static std::shared_ptr<VXChartAxisAnnotation> axisAnnotationWithPosition(
      double position,
      std::optional<double> value);
  // The end is kept only when its whole part lies beyond the start's.
  static std::shared_ptr<VXChartAxisAnnotation>
  axisAnnotationWithStartPosition(double start, double end, std::optional<double> value);

  const std::optional<double>& value() const { return value_; }
  void setValue(std::optional<double> v) { value_ = v; }
  double position() const { return position_; }
  void setPosition(double p) { position_ = p; }
  // Unset means the annotation sits at one position; check it before treating the annotation as a
  // stretch.
  const std::optional<double>& endPosition() const { return endPosition_; }
  // Stores the end as given. The whole-part comparison happens only in
  // axisAnnotationWithStartPosition, so moving the start or end later can leave a stretch that
  // factory would have reduced to a point.
  void setEndPosition(std::optional<double> e) { endPosition_ = e; }

 private:
  // Optional, so an annotation without a value differs from one whose value is 0.
  std::optional<double> value_;
  double position_ = 0;
  std::optional<double> endPosition_;
};

// The x axis of a chart: line, labels and annotations. Labels affect the height it needs;
// annotations do not.
class VXChartAxis : public platform::Object {
 public:
  // Sets the line and the spacing; labels, annotations, background, edge spacing and minimum
  // height keep their defaults until set.
  static std::shared_ptr<VXChartAxis> axisWithLineWidth(double lineWidth,
                                                        platform::graphics::Color lineColor,
                                                        double labelToLineSpacing);

  const std::vector<std::shared_ptr<VXChartAxisLabel>>& axisLabels() const { return labels_; }
  // Replaces the whole list. Null entries are allowed as far as axisHeight is concerned, which
  // passes over them.
  void setAxisLabels(std::vector<std::shared_ptr<VXChartAxisLabel>> l) { labels_ = std::move(l); }
  const std::vector<std::shared_ptr<VXChartAxisAnnotation>>& axisAnnotations() const {
    return annotations_;
  }
  void setAxisAnnotations(std::vector<std::shared_ptr<VXChartAxisAnnotation>> a) {
    annotations_ = std::move(a);
  }
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) { lineWidth_ = w; }
  const platform::graphics::Color& lineColor() const { return lineColor_; }
  void setLineColor(platform::graphics::Color c) { lineColor_ = c; }
  double labelToLineSpacing() const { return labelToLineSpacing_; }
  void setLabelToLineSpacing(double s) { labelToLineSpacing_ = s; }
  const platform::graphics::Color& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(platform::graphics::Color c) { backgroundColor_ = c; }
  // Kept for whoever lays out the labels; axisHeight does not use it.
  double minHorizontalEdgeLabelSpacing() const { return minEdgeSpacing_; }
  void setMinHorizontalEdgeLabelSpacing(double s) { minEdgeSpacing_ = s; }
  const std::optional<double>& minAxisHeight() const { return minAxisHeight_; }
  // Passing no value removes the lower limit, and the height then follows from the content alone.
  void setMinAxisHeight(std::optional<double> h) { minAxisHeight_ = h; }

  // Tallest label line + spacing + line width, at least minAxisHeight.
  double axisHeight() const;

 private:
  std::vector<std::shared_ptr<VXChartAxisLabel>> labels_;
  std::vector<std::shared_ptr<VXChartAxisAnnotation>> annotations_;
  double lineWidth_ = 0;
  platform::graphics::Color lineColor_;
  // Applies only to an axis made without axisWithLineWidth, which always sets a spacing.
  double labelToLineSpacing_ = 5;
  // Clear, so whatever lies behind the axis shows through until a colour is set.
  platform::graphics::Color backgroundColor_ = platform::graphics::Color::clearColor();
  double minEdgeSpacing_ = 0;
  std::optional<double> minAxisHeight_;
};
