/*
 * Holds the settings for the slots and value bands of a chart and declares the layers that show
 * them. The settings objects store what they are given without checks, and their setters notify
 * nobody. A static factory builds each layer from its settings object, and the layer then shares
 * ownership of that object. Showing a changed setting therefore takes a new layer or a direct
 * change to the existing one.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text.h"
#include "platform/ui/layer.h"

// One slot along the chart (a split, say): background, left separator, icon, label.
class VXChartSegment : public platform::Object {
 public:
  using Color = platform::graphics::Color;
  // Use these factories instead of make_shared: they supply the font, size 10, white text and a
  // centred position, where the members start at zero or empty.
  static std::shared_ptr<VXChartSegment> segmentWithBackgroundColor(std::optional<Color> bg);
  static std::shared_ptr<VXChartSegment> segmentWithBackgroundColor(std::optional<Color> bg,
                                                                    std::optional<Color> sep);
  static std::shared_ptr<VXChartSegment> segmentWithBackgroundColor(std::optional<Color> bg,
                                                                    std::optional<Color> sep,
                                                                    std::optional<Color> label);
  static std::shared_ptr<VXChartSegment> segmentWithBackgroundColor(std::optional<Color> bg,
                                                                    std::optional<Color> sep,
                                                                    std::optional<Color> label,
                                                                    int separatorLineWidth);

  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> c) { backgroundColor_ = c; }
  const std::optional<Color>& highlightedBackgroundColor() const { return highlighted_; }
  // No factory sets this color, and layerForSegment does not read it.
  void setHighlightedBackgroundColor(std::optional<Color> c) { highlighted_ = c; }
  const std::optional<Color>& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<Color> c) { separatorColor_ = c; }
  const std::optional<Color>& labelColor() const { return labelColor_; }
  void setLabelColor(std::optional<Color> c) { labelColor_ = c; }
  const std::string& labelFontName() const { return labelFontName_; }
  void setLabelFontName(std::string n) { labelFontName_ = std::move(n); }
  int labelFontSize() const { return labelFontSize_; }
  void setLabelFontSize(int s) { labelFontSize_ = s; }
  unsigned labelHorizontalPosition() const { return labelHorizontalPosition_; }
  // 0 is left, 1 centre, 2 right, 3 natural and 4 justified; other values are centred.
  void setLabelHorizontalPosition(unsigned p) { labelHorizontalPosition_ = p; }
  unsigned labelVerticalPosition() const { return labelVerticalPosition_; }
  // 0 is the top; any other value is the bottom.
  void setLabelVerticalPosition(unsigned p) { labelVerticalPosition_ = p; }
  int separatorLineWidth() const { return separatorLineWidth_; }
  void setSeparatorLineWidth(int w) { separatorLineWidth_ = w; }
  const std::string& labelText() const { return labelText_; }
  // Without text the segment gets no label layer.
  void setLabelText(std::string t) { labelText_ = std::move(t); }
  const std::shared_ptr<const platform::graphics::Image>& iconImage() const { return icon_; }
  // Null leaves the icon out.
  void setIconImage(std::shared_ptr<const platform::graphics::Image> i) { icon_ = std::move(i); }

 private:
  std::optional<Color> backgroundColor_;
  std::optional<Color> highlighted_;
  std::optional<Color> separatorColor_;
  std::optional<Color> labelColor_;
  std::string labelFontName_;
  // Also places a bottom label: a larger size raises its frame by the same amount.
  int labelFontSize_ = 0;
  unsigned labelHorizontalPosition_ = 0;
  unsigned labelVerticalPosition_ = 0;
  int separatorLineWidth_ = 0;
  std::string labelText_;
  std::shared_ptr<const platform::graphics::Image> icon_;
};

// Background, separator, icon and label of one segment as a layer tree, put together once by
// layerForSegment.
class VXChartSegmentLayer : public platform::ui::Layer {
 public:
  // xPosition is the layer's left edge, and a value of 0 also leaves out the separator.
  static std::shared_ptr<VXChartSegmentLayer> layerForSegment(
      const std::shared_ptr<VXChartSegment>& segment,
      platform::graphics::Size size,
      float xPosition);
  static platform::graphics::TextAlignment alignmentModeStringForHorizontalLabelPosition(
      unsigned code);
  // The size is that of the whole segment, not of the text.
  static platform::graphics::Rect labelFrameWithContainerSize(platform::graphics::Size size,
                                                              unsigned verticalPosition,
                                                              int fontSize);
  const std::shared_ptr<VXChartSegment>& segment() const { return segment_; }
  // Swaps the pointer only; the frame, colors and sublayers stay those of the earlier segment.
  void setSegment(std::shared_ptr<VXChartSegment> s) { segment_ = std::move(s); }

 private:
  std::shared_ptr<VXChartSegment> segment_;
};

// A band of the value scale (a heart-rate zone, say).
class VXChartColorZone : public platform::Object {
 public:
  using Color = platform::graphics::Color;
  // nullptr when either bound is missing.
  static std::shared_ptr<VXChartColorZone> colorZoneWithMinValue(std::optional<double> min,
                                                                 std::optional<double> max,
                                                                 std::optional<Color> color);
  // Like the one-color form, but the inactive state gets its own color.
  static std::shared_ptr<VXChartColorZone> colorZoneWithMinValue(std::optional<double> min,
                                                                 std::optional<double> max,
                                                                 std::optional<Color> active,
                                                                 std::optional<Color> inactive);
  // The shorter forms leave the zone inactive; this one sets the flag.
  static std::shared_ptr<VXChartColorZone> colorZoneWithMinValue(std::optional<double> min,
                                                                 std::optional<double> max,
                                                                 std::optional<Color> active,
                                                                 std::optional<Color> inactive,
                                                                 bool isActive);
  // "VXChartColorZone with threshold (120, 140), active=YES".
  std::string description() const;

  double minValue() const { return minValue_; }
  // Neither the order of the bounds nor the stored y positions are adjusted, so the positions must
  // be written again after a change.
  void setMinValue(double v) { minValue_ = v; }
  double maxValue() const { return maxValue_; }
  void setMaxValue(double v) { maxValue_ = v; }
  const std::optional<Color>& colorHighlight() const { return colorHighlight_; }
  // Stays empty until set here, as no factory fills it.
  void setColorHighlight(std::optional<Color> c) { colorHighlight_ = c; }
  const std::optional<Color>& colorActive() const { return colorActive_; }
  void setColorActive(std::optional<Color> c) { colorActive_ = c; }
  const std::optional<Color>& colorInactive() const { return colorInactive_; }
  void setColorInactive(std::optional<Color> c) { colorInactive_ = c; }
  bool active() const { return active_; }
  // Changes the flag alone: whoever draws the zone must choose between the active and inactive
  // colors.
  void setActive(bool a) { active_ = a; }
  // Edges in the chart's content coordinates, written by the rendering engine.
  const std::optional<int>& minYPosition() const { return minYPosition_; }
  // The band's bottom edge, so the larger y of the two, since y grows downwards.
  void setMinYPosition(std::optional<int> y) { minYPosition_ = y; }
  const std::optional<int>& maxYPosition() const { return maxYPosition_; }
  void setMaxYPosition(std::optional<int> y) { maxYPosition_ = y; }

 private:
  double minValue_ = 0;
  double maxValue_ = 0;
  std::optional<Color> colorHighlight_;
  std::optional<Color> colorActive_;
  std::optional<Color> colorInactive_;
  bool active_ = false;
  // Empty means not yet placed; layerWithColorZone then takes 0 and draws no guide line.
  std::optional<int> minYPosition_;
  std::optional<int> maxYPosition_;
};

using VXChartColorZonePtr = std::shared_ptr<VXChartColorZone>;

// A clear layer covering one zone, with a guide line at its lower bound. The frame comes from the
// zone's y positions at creation, so moving the zone later calls for a new frame.
class VXChartColorZoneLayer : public platform::ui::Layer {
 public:
  // A null zone gives a layer of height 0 without a guide line.
  static std::shared_ptr<VXChartColorZoneLayer> layerWithColorZone(
      const VXChartColorZonePtr& zone,
      float width,
      std::optional<platform::graphics::Color> highlightColor,
      std::optional<platform::graphics::Color> separatorColor);

  const VXChartColorZonePtr& colorZone() const { return colorZone_; }
  const std::optional<platform::graphics::Color>& separatorColor() const { return separator_; }
  bool highlighted() const { return highlighted_; }
  // Sets the flag alone; the background does not turn to highlightColor here, so the caller must
  // see to that.
  void setHighlighted(bool h) { highlighted_ = h; }
  const std::optional<platform::graphics::Color>& highlightColor() const { return highlight_; }

 private:
  // Shared, not copied: changes made to the zone through another pointer are seen here too.
  VXChartColorZonePtr colorZone_;
  std::optional<platform::graphics::Color> separator_;
  std::optional<platform::graphics::Color> highlight_;
  bool highlighted_ = false;
};
