/*
 * Shows a series as bars, one layer per rendered value, and handles selecting them by touch.
 * positionValuesUpdated() creates zero-height layers keyed by position, the first layout pass
 * gives them their height and adds them to the view, and seriesDidUpdateValues() later moves
 * single bars. Touches travel from x to slot to position, and that position finds both the layer
 * and the series' own value. A tap is handled in two steps: the failure query selects the bar, and
 * seriesTapped() reports it. selectedPositionValue_ and currentAnnotationView_ are shared by the
 * tap and long press paths.
 */
#include "src/charts/vx_chart_tiled_series_bar_view.h"

#include <cmath>

#include "platform/ui/animation.h"

using platform::graphics::Color;
using platform::ui::AnimValue;
using platform::ui::BasicAnimation;
using platform::ui::FillMode;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::Layer;
using platform::ui::TimingFunction;

namespace {

// Builds one animation without attaching it. Callers that pass removed as true also set the
// layer's own property to the end value, or the bar would fall back once the animation is gone.
std::shared_ptr<BasicAnimation> makeAnimation(const char* key,
                                              AnimValue from,
                                              AnimValue to,
                                              double duration,
                                              const std::string& timing,
                                              FillMode fill,
                                              bool removed) {
  auto a = BasicAnimation::animationWithKeyPath(key);
  a->setFromValue(std::move(from));
  a->setToValue(std::move(to));
  a->setDuration(duration);
  a->setTimingFunction(TimingFunction::named(timing));
  a->setFillMode(fill);
  a->setRemovedOnCompletion(removed);
  return a;
}

}  // namespace

VXChartTiledSeriesBarView::VXChartTiledSeriesBarView() : VXChartTiledSeriesView(Layer::layer()) {}

VXChartTiledSeriesBarView::~VXChartTiledSeriesBarView() {
  reset();
  if (tap_)
    removeGestureRecognizer(tap_.get());
  if (longPress_)
    removeGestureRecognizer(longPress_.get());
}

std::shared_ptr<VXChartTiledSeriesBarView> VXChartTiledSeriesBarView::viewForSeries(
    const VXChartSeriesPtr& series,
    Size size) {
  auto view = std::make_shared<VXChartTiledSeriesBarView>();
  series->setSelectable(false);
  // Being the series' delegate is how the view receives seriesDidUpdateValues().
  series->setDelegate(view);
  view->configure(series, size);
  // The settings are copied once here; of these, only raw_ is refreshed when values change.
  view->raw_ = series->values();
  view->contentType_ = series->contentType();
  view->level_ = series->level();
  if (auto bar = std::dynamic_pointer_cast<VXChartBarSeries>(series)) {
    view->spacing_ = bar->spacingBetweenBars();
    view->placeholderHeight_ = bar->placeholderBarHeight();
    view->placeholderColor_ = bar->placeholderBarColor();
    view->highlightedColor_ = bar->highlightedBarColor();
    view->useCustomColors_ = bar->useCustomBarColors();
    view->cornerRadius_ = bar->barCornerRadius();
  }
  // The view owns its recognizers, so their callbacks hold it weakly; a strong reference would
  // form a cycle and keep the view alive.
  std::weak_ptr<VXChartTiledSeriesBarView> weak = view;
  view->tap_ = std::make_shared<platform::ui::TapGestureRecognizer>([weak](GestureRecognizer& r) {
    if (auto v = weak.lock())
      v->seriesTapped(r);
  });
  view->tap_->setDelegate(view);
  view->addGestureRecognizer(view->tap_);
  view->longPress_ =
      std::make_shared<platform::ui::LongPressGestureRecognizer>([weak](GestureRecognizer& r) {
        if (auto v = weak.lock())
          v->seriesLongPressed(r);
      });
  view->longPress_->setMinimumPressDuration(0.3);
  view->longPress_->setDelegate(view);
  view->addGestureRecognizer(view->longPress_);
  return view;
}

bool VXChartTiledSeriesBarView::shouldDrawPlaceholderValues() const {
  return placeholderHeight_ != 0 && placeholderColor_.has_value();
}

void VXChartTiledSeriesBarView::reset() {
  barWidth_ = 0;
  animationInProgress_ = false;
  barLayers_.removeAllObjects();
  if (currentAnnotationView_)
    currentAnnotationView_->removeFromSuperview();
  currentAnnotationView_.reset();
  // A copy of the list is walked, since removing a layer from its parent changes the parent's own
  // list.
  auto sublayers = layer()->sublayers();
  for (auto& l : sublayers) {
    l->removeAllAnimations();
    l->removeFromSuperlayer();
  }
}

void VXChartTiledSeriesBarView::positionValuesUpdated() {
  reset();
  if (!rendered_ || rendered_->empty())
    return;
  const double n = static_cast<double>(rendered_->size());
  const Size size = bounds().size;
  // Every value gets an equal slot made of a bar and one spacing. A width of 320 with 8 values and
  // a spacing of 4 gives (320 - 32) / 8 = 36 per bar, so slots are 40 wide.
  barWidth_ = (size.width - spacing_ * n) / n;
  auto s = series();
  bool animated = s && s->animation();
  for (size_t i = 0; i < rendered_->size(); ++i) {
    const auto& v = (*rendered_)[i];
    auto bar = Layer::layer();
    bar->setCornerRadius(cornerRadius_);
    auto raw = valueForPositionValue(v.positionValue);
    bar->setBackgroundColor(shouldDrawPlaceholderValues() && animated && raw ? colorForValue(*raw)
                                                                             : color_);
    // Bars start at the bottom edge with no height; layoutSublayersOfLayer() works out the real
    // top and adds the layer to the view.
    bar->setFrame(Rect(xValueForPosition(v.positionValue, size), size.height, barWidth_, 0));
    barLayers_.insertObject(bar, i, v.positionValue);
  }
}

void VXChartTiledSeriesBarView::layoutSublayersOfLayer(Layer& l) {
  View::layoutSublayersOfLayer(l);
  // The initial placement happens once. It is also held back while an update animation runs or an
  // annotation is showing, so it cannot override either.
  if (&l != layer().get() || animationInProgress_ || currentAnnotationView_ ||
      initialAnimationDone_)
    return;
  auto s = series();
  const Size size = bounds().size;
  const double H = size.height;
  if (rendered_) {
    for (size_t i = 0; i < rendered_->size() && i < barLayers_.count(); ++i) {
      const auto& v = (*rendered_)[i];
      const auto& bar = barLayers_.objectAtIndex(i);
      double y = yValueForValue(v, size);
      bool placeholder = isPlaceholderValue(v) && shouldDrawPlaceholderValues();
      // With placeholders on, every bar is raised by the placeholder height, so that real values
      // stand above the strip that marks a zero. At height 200 and placeholder 6, a bar with y 80
      // gets top 74 and height 126, while a zero with y 200 gets top 194 and height 6.
      if (shouldDrawPlaceholderValues())
        y -= placeholderHeight_;
      double h = placeholder ? placeholderHeight_ : H - y;
      Rect frame = bar->frame();
      // With the anchor in the top left corner, a layer's position equals its frame origin, which
      // the animations rely on when they move to rect.origin. The old frame is read beforehand
      // because changing the anchor shifts it.
      bar->setAnchorPoint({0, 0});
      Rect rect(frame.minX(), y, frame.width(), h);
      // Colours are chosen from the series' own value, as the delegate expects source units; the
      // rendered value is the fallback.
      auto raw = valueForPositionValue(v.positionValue).value_or(v);
      // Zero bars go straight to their place and colour, even when the series is animated.
      if (v.floatValue() == 0) {
        bar->setFrame(rect);
        bar->setBackgroundColor(colorForValue(raw));
      } else if (s && s->animation()) {
        addFirstAppearanceAnimation(bar, rect, raw);
      } else {
        bar->setFrame(rect);
      }
      layer()->addSublayer(bar);
    }
  }
  initialAnimationDone_ = true;
}

void VXChartTiledSeriesBarView::addFirstAppearanceAnimation(const LayerPtr& bar,
                                                            const Rect& rect,
                                                            const VXChartSeriesValue& value) {
  auto anim = series() ? series()->animation() : nullptr;
  const double H = bounds().size.height;
  Color target = colorForValue(value);
  Color current = bar->backgroundColor().value_or(Color::clearColor());
  // Type 1 fades the bar in at its final place, type 2 grows it from a strip at the bottom edge. A
  // missing animation counts as 0 and takes the default branch.
  switch (anim ? anim->animationType() : 0) {
    case 1:
      // The layer's own opacity stays 0, and the bar is visible through the end value that the
      // fade keeps holding. That is why the fade is not removed on completion.
      bar->setOpacity(0);
      bar->setFrame(rect);
      bar->addAnimation(makeAnimation("opacity", 0.0, 1.0, anim->duration(), anim->timingFunction(),
                                      FillMode::Forwards, false),
                        "opacity");
      bar->addAnimation(makeAnimation("backgroundColor", current, target, anim->duration(),
                                      anim->timingFunction(), FillMode::Forwards, true),
                        "backgroundColor");
      bar->setBackgroundColor(target);
      break;
    case 2: {
      // The strip is as tall as a placeholder. Bounds carry the size and position carries the
      // place, so both have to run with the same duration and timing to keep the foot of the bar
      // at the bottom.
      Rect start(rect.minX(), H - placeholderHeight_, rect.width(), placeholderHeight_);
      bar->setFrame(start);
      bar->addAnimation(makeAnimation("bounds", start, rect, anim->duration(),
                                      anim->timingFunction(), FillMode::Both, true),
                        "bounds");
      bar->setBounds(rect);
      bar->addAnimation(makeAnimation("position", start.origin, rect.origin, anim->duration(),
                                      anim->timingFunction(), FillMode::Both, true),
                        "position");
      bar->setPosition(rect.origin);
      bar->addAnimation(makeAnimation("backgroundColor", current, target, anim->duration(),
                                      anim->timingFunction(), FillMode::Both, true),
                        "backgroundColor");
      bar->setBackgroundColor(target);
      break;
    }
    default:
      // A kind this view cannot animate: the bar takes its place at once.
      bar->setFrame(rect);
      bar->setBackgroundColor(target);
      break;
  }
}

void VXChartTiledSeriesBarView::addUpdateAnimation(const LayerPtr& bar,
                                                   const Rect& rect,
                                                   const VXChartSeriesValue& value) {
  auto anim = series() ? series()->animation() : nullptr;
  unsigned type = anim ? anim->animationType() : 0;
  // Other types, and a series without an animation, get the new frame at once and leave
  // animationInProgress_ untouched.
  if (type != 1 && type != 2) {
    bar->setFrame(rect);
    return;
  }
  animationInProgress_ = true;
  std::weak_ptr<VXChartTiledSeriesBarView> weak =
      std::static_pointer_cast<VXChartTiledSeriesBarView>(sharedView());
  // The completion may run after the view is gone, hence the weak reference. It clears the flag
  // whatever result it is given.
  auto done = [weak](bool) {
    if (auto v = weak.lock())
      v->animationInProgress_ = false;
  };
  Color target = colorForValue(value);
  Color current = bar->backgroundColor().value_or(Color::clearColor());
  if (type == 1) {
    bar->setOpacity(0);
    bar->setFrame(rect);
    auto fade = makeAnimation("opacity", 0.0, 1.0, anim->duration(), anim->timingFunction(),
                              FillMode::Forwards, false);
    fade->setCompletion(done);
    bar->addAnimation(fade, "opacity");
    bar->addAnimation(makeAnimation("backgroundColor", current, target, anim->duration(),
                                    anim->timingFunction(), FillMode::Forwards, true),
                      "backgroundColor");
    bar->setBackgroundColor(target);
    return;
  }
  // A plain series animation has no transition length of its own: it uses its duration.
  auto barAnim = std::dynamic_pointer_cast<VXChartBarSeriesAnimation>(anim);
  double duration = barAnim ? barAnim->barTransitionDuration() : anim->duration();
  // The target bounds have a zero origin because position alone places the bar. The current bounds
  // and position must be read as start values before the setters below replace them.
  Rect toBounds(0, 0, rect.width(), rect.height());
  auto grow = makeAnimation("bounds", bar->bounds(), toBounds, duration, anim->timingFunction(),
                            FillMode::Both, false);
  grow->setCompletion(done);
  bar->addAnimation(grow, "bounds");
  bar->setBounds(toBounds);
  bar->addAnimation(makeAnimation("position", bar->position(), rect.origin, duration,
                                  anim->timingFunction(), FillMode::Both, false),
                    "position");
  bar->setPosition(rect.origin);
  bar->addAnimation(makeAnimation("backgroundColor", current, target, duration,
                                  anim->timingFunction(), FillMode::Both, true),
                    "backgroundColor");
  bar->setBackgroundColor(target);
}

void VXChartTiledSeriesBarView::seriesDidUpdateValues(const VXChartValues& changed) {
  if (barLayers_.empty())
    return;
  // Selection and deselection look values up in raw_, so it is refreshed before any bar is
  // touched.
  if (auto s = series())
    raw_ = s->values();
  const Size size = bounds().size;
  for (const auto& v : changed) {
    // Bars are matched by position only. A changed value at a position without a bar is skipped,
    // and no bar is added here.
    auto bar = barLayers_.objectForKey(v.positionValue);
    if (!bar)
      continue;
    // Changed values arrive in the series' units and must be converted before a height can be
    // computed; the colour and the animation still take the original value.
    VXChartSeriesValue renderedValue{renderingValueForValue(v.value, contentType_),
                                     v.positionValue};
    double x = xValueForPosition(v.positionValue, size);
    double y = yValueForValue(renderedValue, size);
    double p = isPlaceholderValue(v) ? placeholderHeight_ : 0;
    Rect rect(x, y - p, barWidth_, size.height - (y - p));
    (*bar)->setBackgroundColor(colorForValue(v));
    // Without an animation of type 1 or 2 this call only sets the frame, so the colour has to be
    // assigned before it.
    addUpdateAnimation(*bar, rect, v);
  }
}

Color VXChartTiledSeriesBarView::colorForValue(const VXChartSeriesValue& value) {
  // The delegate's colour comes first, even for zero values. If it gives none, a zero takes the
  // placeholder colour and anything else the series colour.
  if (useCustomColors_) {
    auto d = delegate();
    auto s = series();
    if (d && s)
      if (auto c = d->colorForValue(value, *s))
        return *c;
  }
  if (isPlaceholderValue(value))
    return placeholderColor_.value_or(Color::clearColor());
  return color_;
}

int VXChartTiledSeriesBarView::indexForPositionValue(double position) const {
  if (!minPosition_ || !maxPosition_ || barLayers_.empty())
    return -1;
  // Positions are taken as evenly spaced, with the maximum one step after the last bar. For 8 bars
  // between 0 and 80 the step is 10, so position 30 gives index 3, and position 80 gives 8, which
  // valueForPositionValue() rejects when there are 8 values.
  float step = (static_cast<float>(*maxPosition_) - static_cast<float>(*minPosition_)) /
               static_cast<float>(barLayers_.count());
  // Equal bounds give a zero step, which must not be divided by.
  if (!(step != 0) || !std::isfinite(step))
    return -1;
  float index = (static_cast<float>(position) - static_cast<float>(*minPosition_)) / step;
  // Negative results are refused before the cast, which would otherwise round -0.5 up to slot 0.
  // The upper limit keeps the cast within the range of int.
  if (!std::isfinite(index) || index < 0 || index > 1e9f)
    return -1;
  return static_cast<int>(index);
}

std::optional<VXChartSeriesValue> VXChartTiledSeriesBarView::valueForPositionValue(
    std::optional<double> position) const {
  if (!position || !raw_)
    return std::nullopt;
  int index = indexForPositionValue(*position);
  if (index < 0 || static_cast<size_t>(index) >= raw_->size())
    return std::nullopt;
  // The lookup goes by index rather than by key, so raw_ must hold its values in the same order as
  // the slots.
  return (*raw_)[static_cast<size_t>(index)];
}

long VXChartTiledSeriesBarView::slotForX(double x) const {
  // With slots 40 wide, x 95 gives 2.375 and so slot 2. Before bars exist the division can yield
  // infinity or NaN, which becomes -1. There is no upper limit here, so callers compare the slot
  // with the bar count.
  double slot = x / (barWidth_ + spacing_);
  if (!std::isfinite(slot) || slot < 0)
    return -1;
  return static_cast<long>(slot);
}

std::optional<double> VXChartTiledSeriesBarView::positionForSlot(long slot) const {
  // Without both bounds, or outside the bars, there is no bar to hit.
  if (!minPosition_ || !maxPosition_ || slot < 0 || static_cast<size_t>(slot) >= barLayers_.count())
    return std::nullopt;
  float minP = static_cast<float>(*minPosition_);
  float maxP = static_cast<float>(*maxPosition_);
  // Reverses indexForPositionValue(): slot 3 of 8 between 0 and 80 gives 30. The result is used as
  // a key into barLayers_, so it has to equal the position the bar was stored under.
  float position =
      minP + static_cast<float>(slot) * (maxP - minP) / static_cast<float>(barLayers_.count());
  return static_cast<double>(position);
}

void VXChartTiledSeriesBarView::deselectAndReport() {
  if (!selectedPositionValue_)
    return;
  auto d = delegate();
  auto s = series();
  // The value is looked up and reported before the selection is cleared, because the position is
  // the only link to it.
  auto value = valueForPositionValue(selectedPositionValue_);
  if (d && s && value)
    d->chartSeriesDidDeselectValue(*s, *value);
  deselectBarAtPositionValue(selectedPositionValue_);
  selectedPositionValue_.reset();
}

bool VXChartTiledSeriesBarView::gestureRecognizerShouldRequireFailureOf(GestureRecognizer& r,
                                                                        GestureRecognizer&) {
  // The query can come once for each competing recognizer. Once a bar was hit, the flag makes
  // further queries return early, so one touch cannot select a bar and then toggle it off again.
  if (gestureRecognizerShouldFail_ || &r != tap_.get())
    return false;
  Point p = r.locationInView(this);
  auto position = positionForSlot(slotForX(p.x));
  auto bar = position ? barLayers_.objectForKey(*position) : std::nullopt;
  auto value = valueForPositionValue(position);
  // No value belongs to this slot, so the bar's tap is made to wait until the other recognizer
  // fails.
  if (position && !value) {
    deselectBarAtPositionValue(selectedPositionValue_);
    return true;
  }
  if (value && isPlaceholderValue(*value)) {
    deselectAndReport();
    return false;
  }
  // The touch must meet the bar itself, not just its slot, so a point above a short bar counts as
  // a miss.
  if (bar && Rect(p.x, p.y, 1, 1).intersects((*bar)->frame())) {
    gestureRecognizerShouldFail_ = true;
    // A second tap on the selected bar turns it off. seriesTapped() then finds no selection,
    // reports nothing and only resets the flag.
    if (selectedPositionValue_ && *selectedPositionValue_ == *position) {
      deselectAndReport();
      return false;
    }
    if (selectedPositionValue_)
      deselectBarAtPositionValue(selectedPositionValue_);
    selectedPositionValue_ = position;
    selectBarAtPositionValue(position, kVXChartAnnotationTouch);
    // The bar's tap goes ahead without waiting for the chart's own, so it is
    // recognized and reports the selection (a waiting tap would fail once the
    // chart's tap is recognized).
    return false;
  }
  // A miss: above a short bar, between bars or outside them.
  deselectAndReport();
  return false;
}

void VXChartTiledSeriesBarView::seriesTapped(GestureRecognizer&) {
  // The flag shows that the failure query hit a bar during this touch; without it, an older
  // selection would be reported again. It is cleared afterwards so that the next touch is examined
  // afresh.
  if (selectedPositionValue_ && gestureRecognizerShouldFail_) {
    auto d = delegate();
    auto s = series();
    auto value = valueForPositionValue(selectedPositionValue_);
    if (d && s && value)
      d->chartSeriesDidSelectValue(*s, *value);
  }
  gestureRecognizerShouldFail_ = false;
}

void VXChartTiledSeriesBarView::seriesLongPressed(GestureRecognizer& r) {
  auto state = r.state();
  if (state != GestureRecognizerState::Began && state != GestureRecognizerState::Changed) {
    deselectBarAtPositionValue(selectedPositionValue_);
    return;
  }
  Point p = r.locationInView(this);
  long slot = slotForX(p.x);
  // Sliding beyond the bars keeps the current selection as it is.
  if (slot < 0 || static_cast<size_t>(slot) >= barLayers_.count())
    return;
  auto position = positionForSlot(slot);
  auto bar = position ? barLayers_.objectForKey(*position) : std::nullopt;
  auto value = valueForPositionValue(position);
  if (!value) {
    deselectBarAtPositionValue(selectedPositionValue_);
    return;
  }
  const double H = bounds().size.height;
  // Only the horizontal place matters here: the test uses a strip 1 high at the bottom edge, where
  // bars stand, so a finger far above a short bar still picks it.
  if (isPlaceholderValue(*value) || !bar || !Rect(p.x, H - 1, 2, 1).intersects((*bar)->frame())) {
    deselectBarAtPositionValue(selectedPositionValue_);
    selectedPositionValue_.reset();
    return;
  }
  // Changed arrives repeatedly while the finger moves; staying on one bar must not rebuild its
  // annotation.
  if (selectedPositionValue_ && *selectedPositionValue_ == *position)
    return;
  deselectBarAtPositionValue(selectedPositionValue_);
  selectedPositionValue_ = position;
  selectBarAtPositionValue(position, kVXChartAnnotationValue);
}

bool VXChartTiledSeriesBarView::gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& r,
                                                                               GestureRecognizer&) {
  return &r == longPress_.get();
}

void VXChartTiledSeriesBarView::selectBarAtPositionValue(std::optional<double> position,
                                                         unsigned annotationType) {
  // The previous annotation has to be removed before this call, since currentAnnotationView_ is
  // overwritten without detaching the old view. Zero values are never selected.
  if (!position)
    return;
  auto bar = barLayers_.objectForKey(*position);
  auto value = valueForPositionValue(position);
  if (!bar || !value || isPlaceholderValue(*value))
    return;
  if (highlightedColor_)
    (*bar)->setBackgroundColor(highlightedColor_);
  auto d = delegate();
  auto s = series();
  if (!d || !s)
    return;
  auto annotation = VXChartAnnotation::annotationWithType(annotationType, value->value);
  auto view = d->viewForAnnotation(*annotation, *s);
  currentAnnotationView_ = view;
  if (!view)
    return;
  Rect barFrame = (*bar)->frame();
  Size vs = view->frame().size;
  // The view is centred on the bar's top edge, then shifted by the offsets. With a bar top of 74,
  // a view height of 20 and an offset of -15, y is 49 and the centre 59. The frame must be set
  // first, because setCenter() reuses its vertical centre.
  view->setFrame(
      Rect(0, barFrame.minY() - vs.height / 2 + annotation->centerOffsetY(), vs.width, vs.height));
  view->layer()->setZPosition(level_);
  view->setCenter({barFrame.midX() + annotation->centerOffsetX(), view->center().y});
  addSubview(view);
}

void VXChartTiledSeriesBarView::deselectBarAtPositionValue(std::optional<double> position) {
  // Restores the normal colour in place of the highlight. Even without a position the annotation
  // is hidden. Neither selectedPositionValue_ nor the delegate is touched; that is left to the
  // callers.
  if (position) {
    auto bar = barLayers_.objectForKey(*position);
    auto value = valueForPositionValue(position);
    if (bar && value)
      (*bar)->setBackgroundColor(colorForValue(*value));
  }
  if (currentAnnotationView_)
    currentAnnotationView_->removeFromSuperview();
  currentAnnotationView_.reset();
}
