/*
 * Holds the data model of a chart: samples, ranges, annotations, animations and the series classes
 * that carry them along with their drawing settings. A series keeps its source, processed and
 * rendered samples as three separate lists, and setting one does not refresh the others. The
 * factory picks the subclass for a type number, and the subclasses mainly add stored settings.
 * Links to a delegate, a reference series or an annotation's view are weak, so something else must
 * keep those objects alive.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"

namespace platform::ui {
// Only named here, since a weak_ptr member works with an incomplete type. Code that uses the view
// itself needs its full definition.
class View;
}

// The series only stores shared pointers to filters, so this declaration is enough here; code that
// calls a filter must include its definition.
class VXChartFilter;

// One sample: a value (nullopt for none) at a position along the chart.
struct VXChartSeriesValue {
  // nullopt is not the same as 0: equality tells them apart and valueRangeOf skips nullopt,
  // although floatValue() turns both into 0.
  std::optional<double> value;
  double positionValue = 0;

  static VXChartSeriesValue seriesValue(std::optional<double> value, double position) {
    return VXChartSeriesValue{value, position};
  }
  // The value as the filters and the scale read it: none reads as 0.
  float floatValue() const { return value ? static_cast<float>(*value) : 0.f; }
  // "VXChartSeriesValue: value='1.23'\tposition='5.00'".
  std::string description() const;
  // Exact comparison with no tolerance: 1.0 and 1.0000001 differ, and a sample holding NaN is not
  // even equal to itself.
  bool operator==(const VXChartSeriesValue& o) const {
    return value == o.value && positionValue == o.positionValue;
  }
};

using VXChartValues = std::vector<VXChartSeriesValue>;
// Arrays a series hands out never change once made: tiles read them on worker
// threads while the main thread replaces them with new ones. nullptr is "none".
using VXChartValueList = std::shared_ptr<const VXChartValues>;

// Moves the vector into const storage, so nobody can edit it through the returned pointer. An
// empty vector gives a non-null pointer to an empty list, which is not the same as the nullptr
// that means none.
inline VXChartValueList makeValueList(VXChartValues values) {
  return std::make_shared<const VXChartValues>(std::move(values));
}

// Numbering starts at 1, so the type 0 of a default-constructed annotation matches none of these.
enum VXChartAnnotationType : unsigned {
  kVXChartAnnotationTouch = 1,
  kVXChartAnnotationValue = 2,
  kVXChartAnnotationStart = 3,
  kVXChartAnnotationEnd = 4,
};

// A marker on a series.
class VXChartAnnotation : public platform::Object {
 public:
  // Leaves the position unset; the overload below calls this one and then adds the position.
  static std::shared_ptr<VXChartAnnotation> annotationWithType(unsigned type,
                                                               std::optional<double> value);
  static std::shared_ptr<VXChartAnnotation> annotationWithType(unsigned type,
                                                               std::optional<double> value,
                                                               std::optional<double> position);

  unsigned type() const { return type_; }
  void setType(unsigned t) { type_ = t; }
  const std::optional<double>& value() const { return value_; }
  void setValue(std::optional<double> v) { value_ = v; }
  const std::optional<double>& position() const { return position_; }
  void setPosition(std::optional<double> p) { position_ = p; }
  float centerOffsetX() const { return centerOffsetX_; }
  void setCenterOffsetX(float x) { centerOffsetX_ = x; }
  float centerOffsetY() const { return centerOffsetY_; }
  void setCenterOffsetY(float y) { centerOffsetY_ = y; }
  std::shared_ptr<platform::ui::View> annotationView() const { return annotationView_.lock(); }
  // Only a weak link is kept, so the caller must hold the view elsewhere. annotationView() returns
  // null once the last owner lets go of it.
  void setAnnotationView(const std::shared_ptr<platform::ui::View>& v) { annotationView_ = v; }

 private:
  unsigned type_ = 0;
  std::optional<double> value_;
  std::optional<double> position_;
  float centerOffsetX_ = 0;
  float centerOffsetY_ = 0;
  std::weak_ptr<platform::ui::View> annotationView_;
};

using VXChartAnnotationPtr = std::shared_ptr<VXChartAnnotation>;

inline constexpr const char* kVXChartTimingLinear = "linear";

// Appearance animation of bar and phase views: 1 fades in, 2 grows.
class VXChartSeriesAnimation : public platform::Object {
 public:
  static std::shared_ptr<VXChartSeriesAnimation> animationOfType(unsigned type, double duration);
  static std::shared_ptr<VXChartSeriesAnimation> animationOfType(unsigned type,
                                                                 double duration,
                                                                 std::string timingFunction);
  // The delay goes before the timing function here, so adding a delay to a three-argument call
  // means inserting it in the middle, not appending it.
  static std::shared_ptr<VXChartSeriesAnimation> animationOfType(unsigned type,
                                                                 double duration,
                                                                 double delay,
                                                                 std::string timingFunction);

  unsigned animationType() const { return animationType_; }
  void setAnimationType(unsigned t) { animationType_ = t; }
  double duration() const { return duration_; }
  void setDuration(double d) { duration_ = d; }
  const std::string& timingFunction() const { return timingFunction_; }
  void setTimingFunction(std::string f) { timingFunction_ = std::move(f); }
  double delay() const { return delay_; }
  void setDelay(double d) { delay_ = d; }

 private:
  // 0 is neither the fade nor the growth, so an animation built without a factory needs its type
  // set to name one of them.
  unsigned animationType_ = 0;
  double duration_ = 0;
  std::string timingFunction_ = kVXChartTimingLinear;
  double delay_ = 0;
};

// Adds the timing of single bars to the common animation settings. The overloads declared here
// hide the inherited ones, so calling animationOfType with just a type and a duration does not
// compile on this class.
class VXChartBarSeriesAnimation : public VXChartSeriesAnimation {
 public:
  // Starts with a delay of 0. The delay between bars comes before the transition time, and since
  // both are doubles the compiler will not notice if they are swapped.
  static std::shared_ptr<VXChartBarSeriesAnimation> animationOfType(unsigned type,
                                                                    double duration,
                                                                    std::string timingFunction,
                                                                    double delayBetweenBars,
                                                                    double barTransitionDuration);
  static std::shared_ptr<VXChartBarSeriesAnimation> animationOfType(unsigned type,
                                                                    double duration,
                                                                    double delay,
                                                                    std::string timingFunction,
                                                                    double delayBetweenBars,
                                                                    double barTransitionDuration);
  double barTransitionDuration() const { return barTransitionDuration_; }
  void setBarTransitionDuration(double d) { barTransitionDuration_ = d; }
  double delayBetweenBars() const { return delayBetweenBars_; }
  void setDelayBetweenBars(double d) { delayBetweenBars_ = d; }

 private:
  double barTransitionDuration_ = 0;
  double delayBetweenBars_ = 0;
};

// Hides the inherited factories just as the bar animation does, so a phase delay must be given. A
// series stores its animation through a base pointer, and a reader has to cast down to reach
// phaseDelay().
class VXChartPhaseSeriesAnimation : public VXChartSeriesAnimation {
 public:
  static std::shared_ptr<VXChartPhaseSeriesAnimation> animationOfType(unsigned type,
                                                                      double duration,
                                                                      std::string timingFunction,
                                                                      double phaseDelay);
  // The shorter form forwards to this one with a delay of 0, so a change to how the object is
  // filled belongs here.
  static std::shared_ptr<VXChartPhaseSeriesAnimation> animationOfType(unsigned type,
                                                                      double duration,
                                                                      double delay,
                                                                      std::string timingFunction,
                                                                      double phaseDelay);
  double phaseDelay() const { return phaseDelay_; }
  void setPhaseDelay(double d) { phaseDelay_ = d; }

 private:
  double phaseDelay_ = 0;
};

using VXChartSeriesAnimationPtr = std::shared_ptr<VXChartSeriesAnimation>;

class VXChartSeries;

// Told of the values updateValues replaced (the bar view listens).
class VXChartSeriesDelegate {
 public:
  virtual ~VXChartSeriesDelegate() = default;
  // Runs inside updateValues, after the new list is in place and only if at least one sample
  // changed. The argument holds the new samples, not the old ones, in the order the caller passed
  // them. It lives only for the duration of the call, so copy whatever must be kept.
  virtual void seriesDidUpdateValues(const VXChartValues& changed) = 0;
};

// seriesOfType switches on these numbers. They convert to plain unsigned without a cast, so a
// number outside the list can reach the factory too, which then returns a line series.
enum VXChartSeriesType : unsigned {
  kVXChartSeriesLine = 0,
  kVXChartSeriesDashedLine = 1,
  kVXChartSeriesFilledLine = 2,
  kVXChartSeriesArea = 3,
  kVXChartSeriesBar = 4,
  kVXChartSeriesPhase = 5,
};

// Only pace and speed are converted between source and rendering units. A new type with its own
// display unit needs a branch in both renderingValueForValue and originValueForRenderingValue, or
// the two stop being inverses.
enum VXChartContentType : unsigned {
  kVXChartContentCustom = 0,
  kVXChartContentLabelGuide = 3,
  kVXChartContentElevation = 4,
  kVXChartContentHeartRate = 5,
  kVXChartContentPace = 6,
  kVXChartContentSpeed = 7,
  kVXChartContentWeight = 8,
};

// One sequence of samples and how to draw it. Values stay in source units; the
// chart fills processedValues (after the filters) and renderedValues (in
// rendering units) at every update.
class VXChartSeries : public platform::Object {
 public:
  // A series made directly gets a start annotation at every render
  // (delimitingAnnotations 0); the factory sets none (3).
  VXChartSeries() = default;
  // Keeps the class and the type number in step. The result is a base pointer, so callers cast
  // down to reach settings such as the line width or the bar spacing.
  static std::shared_ptr<VXChartSeries> seriesOfType(unsigned type, unsigned contentType);

  unsigned type() const { return type_; }
  // Changes the stored number only. The object keeps its class, so setting kVXChartSeriesBar on a
  // line series does not give it bar settings.
  void setType(unsigned t) { type_ = t; }
  unsigned contentType() const { return contentType_; }
  void setContentType(unsigned t) { contentType_ = t; }
  std::shared_ptr<VXChartSeriesDelegate> delegate() const { return delegate_.lock(); }
  // Held weakly, so a delegate that owns the series does not form an ownership cycle with it.
  void setDelegate(std::weak_ptr<VXChartSeriesDelegate> d) { delegate_ = std::move(d); }

  // Refers to the member itself, which the next setValues or updateValues replaces. Copy the
  // pointer to keep a snapshot, and do so before handing work to another thread: the list is
  // immutable, but the member pointer has no lock.
  const VXChartValueList& values() const { return values_; }
  // nullptr means no values, and updateValues then does nothing. The delegate is not told of a
  // change made here.
  void setValues(VXChartValueList v) { values_ = std::move(v); }
  void setValues(VXChartValues v) { values_ = makeValueList(std::move(v)); }

  // Through a reference series these read (and widen) the reference's range.
  std::optional<double> maxValue();
  // Writes this series' own field. maxValue() does not read it while another series is the
  // reference, but series that refer to this one do, and they may raise it: after setting 10, a
  // referring series with samples up to 12 makes it 12.
  void setMaxValue(std::optional<double> v) { maxValue_ = v; }
  std::optional<double> minValue();
  // The getters only move the minimum down and the maximum up, so a range widened by earlier
  // samples has to be set again to shrink.
  void setMinValue(std::optional<double> v) { minValue_ = v; }
  std::optional<double> paddingTop() const;
  // Has no visible effect while another series is the reference. Paddings are only read through
  // the reference, never written to it as the range is.
  void setPaddingTop(std::optional<double> p) { paddingTop_ = p; }
  std::optional<double> paddingBottom() const;
  void setPaddingBottom(std::optional<double> p) { paddingBottom_ = p; }
  // The paddings as the views read them: whole points, none as 0.
  int paddingTopPoints() const;
  int paddingBottomPoints() const;

  const VXChartValueList& processedValues() const { return processedValues_; }
  void setProcessedValues(VXChartValueList v) { processedValues_ = std::move(v); }
  // With a reference series, maxValue() and minValue() measure this list. While it is nullptr or
  // empty, they return the reference's range unchanged.
  const VXChartValueList& renderedValues() const { return renderedValues_; }
  void setRenderedValues(VXChartValueList v) { renderedValues_ = std::move(v); }

  // Refers to the member, whose storage is replaced when filters are set, added or removed. Copy
  // the vector before a loop that might change it.
  const std::vector<std::shared_ptr<VXChartFilter>>& filters() const { return filters_; }
  void setFilters(std::vector<std::shared_ptr<VXChartFilter>> f) { filters_ = std::move(f); }
  void addFilter(const std::shared_ptr<VXChartFilter>& filter);
  void removeFilter(const std::shared_ptr<VXChartFilter>& filter);

  const std::vector<VXChartAnnotationPtr>& annotations() const { return annotations_; }
  void setAnnotations(std::vector<VXChartAnnotationPtr> a) { annotations_ = std::move(a); }
  // Appends without checking for null or for an annotation that is already present;
  // removeAnnotation takes out every copy at once.
  void addAnnotation(const VXChartAnnotationPtr& annotation);
  void removeAnnotation(const VXChartAnnotationPtr& annotation);
  const std::vector<VXChartAnnotationPtr>& renderedAnnotations() const {
    return renderedAnnotations_;
  }
  void setRenderedAnnotations(std::vector<VXChartAnnotationPtr> a) {
    renderedAnnotations_ = std::move(a);
  }

  int level() const { return level_; }
  void setLevel(int l) { level_ = l; }
  bool selectable() const { return selectable_; }
  // Virtual because the bar series overrides it to ignore the request, so its flag stays at the
  // default false.
  virtual void setSelectable(bool s) { selectable_ = s; }
  bool ignoreChartMaxPosition() const { return ignoreChartMaxPosition_; }
  void setIgnoreChartMaxPosition(bool i) { ignoreChartMaxPosition_ = i; }
  bool ignoreChartMinPosition() const { return ignoreChartMinPosition_; }
  void setIgnoreChartMinPosition(bool i) { ignoreChartMinPosition_ = i; }
  unsigned delimitingAnnotations() const { return delimitingAnnotations_; }
  void setDelimitingAnnotations(unsigned d) { delimitingAnnotations_ = d; }
  const std::optional<platform::graphics::Color>& color() const { return color_; }
  void setColor(std::optional<platform::graphics::Color> c) { color_ = std::move(c); }
  // Null if no reference was set or if it has since been destroyed. In both cases the range and
  // the paddings fall back to this series' own fields.
  std::shared_ptr<VXChartSeries> referenceSeries() const { return referenceSeries_.lock(); }
  void setReferenceSeries(const std::shared_ptr<VXChartSeries>& s) { referenceSeries_ = s; }
  bool coloredInColorZones() const { return coloredInColorZones_; }
  void setColoredInColorZones(bool c) { coloredInColorZones_ = c; }
  const VXChartSeriesAnimationPtr& animation() const { return animation_; }
  void setAnimation(VXChartSeriesAnimationPtr a) { animation_ = std::move(a); }
  unsigned smoothingAlgorithm() const { return smoothingAlgorithm_; }
  void setSmoothingAlgorithm(unsigned a) { smoothingAlgorithm_ = a; }

  // The line width when the series has one (line series and their kinds).
  virtual std::optional<double> lineWidthIfAny() const { return std::nullopt; }

  // Replaces, by position, the values whose value differs; never adds or
  // removes samples. The delegate hears of the replaced ones.
  void updateValues(const VXChartValues& newValues);

 private:
  unsigned type_ = 0;
  unsigned contentType_ = 0;
  std::weak_ptr<VXChartSeriesDelegate> delegate_;
  VXChartValueList values_;
  std::optional<double> maxValue_;
  std::optional<double> minValue_;
  std::optional<double> paddingTop_;
  std::optional<double> paddingBottom_;
  VXChartValueList processedValues_;
  VXChartValueList renderedValues_;
  std::vector<std::shared_ptr<VXChartFilter>> filters_;
  std::vector<VXChartAnnotationPtr> annotations_;
  std::vector<VXChartAnnotationPtr> renderedAnnotations_;
  int level_ = 0;
  bool selectable_ = false;
  bool ignoreChartMaxPosition_ = false;
  bool ignoreChartMinPosition_ = false;
  unsigned delimitingAnnotations_ = 0;
  std::optional<platform::graphics::Color> color_;
  std::weak_ptr<VXChartSeries> referenceSeries_;
  bool coloredInColorZones_ = false;
  VXChartSeriesAnimationPtr animation_;
  unsigned smoothingAlgorithm_ = 0;
};

using VXChartSeriesPtr = std::shared_ptr<VXChartSeries>;

class VXChartLineSeries : public VXChartSeries {
 public:
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) { lineWidth_ = w; }
  bool tapIndicatorHeightCappedBySeries() const { return tapIndicatorCapped_; }
  void setTapIndicatorHeightCappedBySeries(bool c) { tapIndicatorCapped_ = c; }
  // Has a value even if no width was set: the default comes back as 0, not as nullopt. Callers can
  // therefore tell line series from the others by whether a value is present.
  std::optional<double> lineWidthIfAny() const override { return lineWidth_; }

 private:
  double lineWidth_ = 0;
  bool tapIndicatorCapped_ = false;
};

class VXChartDashedLineSeries : public VXChartLineSeries {
 public:
  // Stored only: the dashed view draws its own pattern.
  const std::vector<double>& lineDashPattern() const { return lineDashPattern_; }
  void setLineDashPattern(std::vector<double> p) { lineDashPattern_ = std::move(p); }

 private:
  std::vector<double> lineDashPattern_;
};

// Derives from the plain line series and not from the dashed one, so its dash pattern is a
// separate field and it cannot be cast to VXChartDashedLineSeries.
class VXChartFilledLineSeries : public VXChartLineSeries {
 public:
  unsigned lineType() const { return lineType_; }
  void setLineType(unsigned t) { lineType_ = t; }
  const std::optional<platform::graphics::Color>& colorFill() const { return colorFill_; }
  void setColorFill(std::optional<platform::graphics::Color> c) { colorFill_ = std::move(c); }
  const std::optional<double>& contentInsetBottom() const { return contentInsetBottom_; }
  void setContentInsetBottom(std::optional<double> i) { contentInsetBottom_ = i; }
  const std::vector<double>& lineDashPattern() const { return lineDashPattern_; }
  void setLineDashPattern(std::vector<double> p) { lineDashPattern_ = std::move(p); }

 private:
  unsigned lineType_ = 0;
  std::optional<platform::graphics::Color> colorFill_;
  std::optional<double> contentInsetBottom_;
  std::vector<double> lineDashPattern_;
};

class VXChartAreaSeries : public VXChartSeries {
 public:
  // Gives area series a stored minimum of 0, where the other kinds start with none. The factory
  // leaves it alone and setMinValue can replace it, but with a reference series the reference's
  // minimum is returned instead.
  VXChartAreaSeries() { setMinValue(0.0); }
  int baseLineWidth() const { return baseLineWidth_; }
  void setBaseLineWidth(int w) { baseLineWidth_ = w; }
  int separatorLineWidth() const { return separatorLineWidth_; }
  void setSeparatorLineWidth(int w) { separatorLineWidth_ = w; }
  const std::optional<platform::graphics::Color>& backgroundColor() const { return background_; }
  void setBackgroundColor(std::optional<platform::graphics::Color> c) { background_ = c; }
  const std::optional<platform::graphics::Color>& baseLineColor() const { return baseLine_; }
  void setBaseLineColor(std::optional<platform::graphics::Color> c) { baseLine_ = c; }
  const std::optional<platform::graphics::Color>& separatorLinesColor() const { return separator_; }
  void setSeparatorLinesColor(std::optional<platform::graphics::Color> c) { separator_ = c; }
  // One list of percentages per band stacked below the series line.
  const std::vector<std::vector<double>>& areaValues() const { return areaValues_; }
  void setAreaValues(std::vector<std::vector<double>> v) { areaValues_ = std::move(v); }
  // The base area's colour first, then one per band.
  const std::vector<platform::graphics::Color>& areaColorFillColors() const { return fills_; }
  // Expects one colour more than there are bands: two bands take three colours, with the first
  // band's at index 1. The count is not compared with areaValues, so set both together.
  void setAreaColorFillColors(std::vector<platform::graphics::Color> c) { fills_ = std::move(c); }

 private:
  int baseLineWidth_ = 0;
  int separatorLineWidth_ = 0;
  std::optional<platform::graphics::Color> background_;
  std::optional<platform::graphics::Color> baseLine_;
  std::optional<platform::graphics::Color> separator_;
  std::vector<std::vector<double>> areaValues_;
  std::vector<platform::graphics::Color> fills_;
};

class VXChartBarSeries : public VXChartSeries {
 public:
  double spacingBetweenBars() const { return spacingBetweenBars_; }
  void setSpacingBetweenBars(double s) { spacingBetweenBars_ = s; }
  double placeholderBarHeight() const { return placeholderBarHeight_; }
  void setPlaceholderBarHeight(double h) { placeholderBarHeight_ = h; }
  const std::optional<platform::graphics::Color>& placeholderBarColor() const {
    return placeholderBarColor_;
  }
  void setPlaceholderBarColor(std::optional<platform::graphics::Color> c) {
    placeholderBarColor_ = c;
  }
  const std::optional<platform::graphics::Color>& highlightedBarColor() const {
    return highlightedBarColor_;
  }
  void setHighlightedBarColor(std::optional<platform::graphics::Color> c) {
    highlightedBarColor_ = c;
  }
  bool useCustomBarColors() const { return useCustomBarColors_; }
  void setUseCustomBarColors(bool u) { useCustomBarColors_ = u; }
  double barCornerRadius() const { return barCornerRadius_; }
  void setBarCornerRadius(double r) { barCornerRadius_ = r; }
  // A bar series is never selectable by the chart's long press.
  void setSelectable(bool) override {}

 private:
  double spacingBetweenBars_ = 0;
  double placeholderBarHeight_ = 0;
  std::optional<platform::graphics::Color> placeholderBarColor_;
  std::optional<platform::graphics::Color> highlightedBarColor_;
  bool useCustomBarColors_ = false;
  double barCornerRadius_ = 0;
};

class VXChartPhaseSeries : public VXChartSeries {
 public:
  // Phase colours by value.
  const std::vector<std::pair<double, platform::graphics::Color>>& phaseColors() const {
    return phaseColors_;
  }
  // Stored in the order given, without sorting or dropping repeated values, so code that searches
  // the list must not rely on either.
  void setPhaseColors(std::vector<std::pair<double, platform::graphics::Color>> c) {
    phaseColors_ = std::move(c);
  }
  const std::optional<platform::graphics::Color>& defaultPhaseColor() const {
    return defaultPhaseColor_;
  }
  // Stays unset until given, so readers must handle nullopt.
  void setDefaultPhaseColor(std::optional<platform::graphics::Color> c) { defaultPhaseColor_ = c; }
  float initialMinPhaseHeight() const { return initialMinPhaseHeight_; }
  void setInitialMinPhaseHeight(float h) { initialMinPhaseHeight_ = h; }

 private:
  std::vector<std::pair<double, platform::graphics::Color>> phaseColors_;
  std::optional<platform::graphics::Color> defaultPhaseColor_;
  float initialMinPhaseHeight_ = 0;
};

// Source units to rendering units by content type: pace (s/m) to s/km, speed
// (m/s) to km/h, in single precision; other types unchanged. A missing pace or
// speed value renders as 0.
std::optional<double> renderingValueForValue(const std::optional<double>& value,
                                             unsigned contentType);
// Needs the same content type as the forward conversion: 36 with the speed type gives 10, while
// with the elevation type it stays 36.
std::optional<double> originValueForRenderingValue(const std::optional<double>& value,
                                                   unsigned contentType);

// Min and max over the values' float values (none reads as 0); {0, 0} for none.
struct VXChartValueRange {
  float min = 0;
  float max = 0;
  // Tells no samples apart from samples that are all 0, since both leave min and max at 0. Check
  // it before using them, as maxValue() and minValue() do.
  bool any = false;
};
// A nullptr list, an empty one and one with only missing or NaN values all leave any false. The
// ends are floats, so a double such as 16777217 comes back as 16777216.
VXChartValueRange valueRangeOf(const VXChartValueList& values);
