/*
 * Converts chart values between source and rendering units, measures their range, builds
 * annotations, animations and series, and holds the series logic that goes beyond getters and
 * setters. A series with a reference series takes its minimum, maximum and paddings from that one.
 * Reading the minimum or maximum may also widen the reference's stored range, so the rendered
 * values must be set before those reads. Sample lists are replaced whole: updateValues edits a
 * copy, puts it in place and then tells the delegate.
 */
#include "src/charts/vx_chart_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string VXChartSeriesValue::description() const {
  char buf[96];
  // snprintf cuts the text at 95 characters and still terminates it, so very large numbers shorten
  // the line and cannot overrun buf.
  std::snprintf(buf, sizeof buf, "VXChartSeriesValue: value='%.2f'\tposition='%.2f'",
                static_cast<double>(floatValue()),
                static_cast<double>(static_cast<float>(positionValue)));
  return buf;
}

std::optional<double> renderingValueForValue(const std::optional<double>& value,
                                             unsigned contentType) {
  // A speed of 2.5 becomes 9 and a pace of 0.3 becomes 300.
  float f = value ? static_cast<float>(*value) : 0.f;
  if (contentType == kVXChartContentPace)
    return static_cast<double>(f * 1000.f);
  if (contentType == kVXChartContentSpeed)
    return static_cast<double>(f * 3.6f);
  // The input itself goes back, so a missing value stays missing and the double keeps its full
  // precision.
  return value;
}

// Inverse of renderingValueForValue, except that a missing pace or speed comes back as 0 and not
// as missing.
std::optional<double> originValueForRenderingValue(const std::optional<double>& value,
                                                   unsigned contentType) {
  float f = value ? static_cast<float>(*value) : 0.f;
  if (contentType == kVXChartContentPace)
    return static_cast<double>(f / 1000.f);
  if (contentType == kVXChartContentSpeed)
    return static_cast<double>(f / 3.6f);
  return value;
}

VXChartValueRange valueRangeOf(const VXChartValueList& values) {
  VXChartValueRange range;
  if (!values)
    return range;
  for (const auto& v : *values) {
    // Missing and NaN samples are left out: {none, 5, 8} gives 5 to 8. A leading NaN would
    // otherwise stay as both ends, because comparisons with it are false.
    if (!v.value || std::isnan(*v.value))
      continue;
    float f = static_cast<float>(*v.value);
    // The first usable sample sets both ends. Starting from the default 0 would turn {-5, -2} into
    // -5 to 0.
    if (!range.any) {
      range.min = range.max = f;
      range.any = true;
    } else {
      range.min = std::min(range.min, f);
      range.max = std::max(range.max, f);
    }
  }
  return range;
}

// --- annotations and animations ---

std::shared_ptr<VXChartAnnotation> VXChartAnnotation::annotationWithType(
    unsigned type,
    std::optional<double> value) {
  auto a = std::make_shared<VXChartAnnotation>();
  a->type_ = type;
  a->value_ = value;
  return a;
}

std::shared_ptr<VXChartAnnotation> VXChartAnnotation::annotationWithType(
    unsigned type,
    std::optional<double> value,
    std::optional<double> position) {
  auto a = annotationWithType(type, value);
  a->position_ = position;
  return a;
}

std::shared_ptr<VXChartSeriesAnimation> VXChartSeriesAnimation::animationOfType(unsigned type,
                                                                                double duration) {
  // Timing stays linear and the delay 0 unless one of the longer overloads, which build on this
  // one, sets them.
  auto a = std::make_shared<VXChartSeriesAnimation>();
  a->animationType_ = type;
  a->duration_ = duration;
  return a;
}

std::shared_ptr<VXChartSeriesAnimation> VXChartSeriesAnimation::animationOfType(
    unsigned type,
    double duration,
    std::string timingFunction) {
  auto a = animationOfType(type, duration);
  a->timingFunction_ = std::move(timingFunction);
  return a;
}

std::shared_ptr<VXChartSeriesAnimation> VXChartSeriesAnimation::animationOfType(
    unsigned type,
    double duration,
    double delay,
    std::string timingFunction) {
  auto a = animationOfType(type, duration, std::move(timingFunction));
  a->delay_ = delay;
  return a;
}

std::shared_ptr<VXChartBarSeriesAnimation> VXChartBarSeriesAnimation::animationOfType(
    unsigned type,
    double duration,
    std::string timingFunction,
    double delayBetweenBars,
    double barTransitionDuration) {
  return animationOfType(type, duration, 0, std::move(timingFunction), delayBetweenBars,
                         barTransitionDuration);
}

std::shared_ptr<VXChartBarSeriesAnimation> VXChartBarSeriesAnimation::animationOfType(
    unsigned type,
    double duration,
    double delay,
    std::string timingFunction,
    double delayBetweenBars,
    double barTransitionDuration) {
  auto a = std::make_shared<VXChartBarSeriesAnimation>();
  // The base fields are private to VXChartSeriesAnimation, so its setters fill them; the base
  // factories would create an object of the base class.
  a->setAnimationType(type);
  a->setDuration(duration);
  a->setDelay(delay);
  a->setTimingFunction(std::move(timingFunction));
  a->delayBetweenBars_ = delayBetweenBars;
  a->barTransitionDuration_ = barTransitionDuration;
  return a;
}

std::shared_ptr<VXChartPhaseSeriesAnimation> VXChartPhaseSeriesAnimation::animationOfType(
    unsigned type,
    double duration,
    std::string timingFunction,
    double phaseDelay) {
  return animationOfType(type, duration, 0, std::move(timingFunction), phaseDelay);
}

std::shared_ptr<VXChartPhaseSeriesAnimation> VXChartPhaseSeriesAnimation::animationOfType(
    unsigned type,
    double duration,
    double delay,
    std::string timingFunction,
    double phaseDelay) {
  auto a = std::make_shared<VXChartPhaseSeriesAnimation>();
  a->setAnimationType(type);
  a->setDuration(duration);
  a->setDelay(delay);
  a->setTimingFunction(std::move(timingFunction));
  a->phaseDelay_ = phaseDelay;
  return a;
}

// --- series ---

std::shared_ptr<VXChartSeries> VXChartSeries::seriesOfType(unsigned type, unsigned contentType) {
  std::shared_ptr<VXChartSeries> s;
  switch (type) {
    case kVXChartSeriesDashedLine:
      s = std::make_shared<VXChartDashedLineSeries>();
      break;
    case kVXChartSeriesFilledLine:
      s = std::make_shared<VXChartFilledLineSeries>();
      break;
    case kVXChartSeriesArea:
      s = std::make_shared<VXChartAreaSeries>();
      break;
    case kVXChartSeriesBar:
      s = std::make_shared<VXChartBarSeries>();
      break;
    case kVXChartSeriesPhase:
      s = std::make_shared<VXChartPhaseSeries>();
      break;
    // kVXChartSeriesLine lands here, as does any unknown number; type_ still records the number as
    // given.
    default:
      s = std::make_shared<VXChartLineSeries>();
      break;
  }
  s->type_ = type;
  s->contentType_ = contentType;
  s->delimitingAnnotations_ = 3;
  return s;
}

std::optional<double> VXChartSeries::maxValue() {
  auto ref = referenceSeries();
  // A series that refers to itself counts as having no reference, or this getter would call itself
  // forever. Longer loops are not caught, so two series must not refer to each other.
  if (!ref || ref.get() == this)
    return maxValue_;
  auto own = valueRangeOf(renderedValues_);
  if (own.any) {
    auto refMax = ref->maxValue();
    // With the reference at 10 and own samples up to 12, the reference is raised to 12 and both
    // series return 12. Own samples up to 8 change nothing.
    if (own.max > static_cast<float>(refMax.value_or(0)))
      ref->setMaxValue(own.max);
  }
  return ref->maxValue();
}

std::optional<double> VXChartSeries::minValue() {
  auto ref = referenceSeries();
  if (!ref || ref.get() == this)
    return minValue_;
  auto own = valueRangeOf(renderedValues_);
  if (own.any) {
    auto refMin = ref->minValue();
    // Reads only widen the range: a reference minimum of 2 drops to -1 for own samples from -1,
    // and stays 2 for samples from 4.
    if (own.min < static_cast<float>(refMin.value_or(0)))
      ref->setMinValue(own.min);
  }
  return ref->minValue();
}

std::optional<double> VXChartSeries::paddingTop() const {
  auto ref = referenceSeries();
  return ref && ref.get() != this ? ref->paddingTop() : paddingTop_;
}

std::optional<double> VXChartSeries::paddingBottom() const {
  auto ref = referenceSeries();
  return ref && ref.get() != this ? ref->paddingBottom() : paddingBottom_;
}

static int wholePoints(const std::optional<double>& v) {
  // Converting NaN or infinity to int is undefined in C++, so they are caught first. Finite values
  // lose their fraction toward zero: 12.9 gives 12, -3.7 gives -3.
  if (!v || !std::isfinite(*v))
    return 0;
  return static_cast<int>(*v);
}

int VXChartSeries::paddingTopPoints() const {
  return wholePoints(paddingTop());
}

int VXChartSeries::paddingBottomPoints() const {
  return wholePoints(paddingBottom());
}

// Lists are replaced, never changed in place, so a list handed out stays as it was.
void VXChartSeries::addFilter(const std::shared_ptr<VXChartFilter>& filter) {
  auto next = filters_;
  next.push_back(filter);
  filters_ = std::move(next);
}

void VXChartSeries::removeFilter(const std::shared_ptr<VXChartFilter>& filter) {
  auto next = filters_;
  // Compares pointers and drops every match, so a filter added twice is gone after one call.
  std::erase(next, filter);
  filters_ = std::move(next);
}

void VXChartSeries::addAnnotation(const VXChartAnnotationPtr& annotation) {
  auto next = annotations_;
  next.push_back(annotation);
  annotations_ = std::move(next);
}

void VXChartSeries::removeAnnotation(const VXChartAnnotationPtr& annotation) {
  auto next = annotations_;
  std::erase(next, annotation);
  annotations_ = std::move(next);
}

void VXChartSeries::updateValues(const VXChartValues& newValues) {
  if (!values_)
    return;
  VXChartValues working = *values_;
  VXChartValues changed;
  for (const auto& n : newValues) {
    for (size_t i = 0; i < working.size(); ++i) {
      if ((*values_)[i].positionValue != n.positionValue)
        continue;
      // An equal value does not end the search, so among samples sharing a position the first one
      // that differs is replaced. The test reads the old list: if two new samples for one position
      // both differ from it, both are reported and the later one is kept.
      if ((*values_)[i].value != n.value) {
        working[i] = n;
        changed.push_back(n);
        break;
      }
    }
  }
  if (changed.empty())
    return;
  // Set before the delegate is called, so a delegate that reads values() finds the new samples.
  values_ = makeValueList(std::move(working));
  if (auto d = delegate())
    d->seriesDidUpdateValues(changed);
}
