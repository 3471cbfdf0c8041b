/*
 * Shows a series as adjoining coloured phases, each reaching from its own position to the start of
 * the next one. positionValuesUpdated() sorts the values and creates low strips at the bottom
 * edge, and the first layout pass raises them to their value's height, animated or at once. Each
 * layer carries its series value, so touch handling goes from a point to a layer and reads the
 * value there. Taps report selection changes to the delegate, long presses just move the
 * annotation, and both share selected_ and addAnnotationForLayer().
 */
#include "src/charts/vx_chart_tiled_series_phase_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/animation.h"

using platform::graphics::Color;
using platform::ui::BasicAnimation;
using platform::ui::FillMode;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::Layer;
using platform::ui::TimingFunction;

std::shared_ptr<VXChartPhaseLayer> VXChartPhaseLayer::layerWithSeriesValue(
    const VXChartSeriesValue& value) {
  auto layer = std::make_shared<VXChartPhaseLayer>();
  layer->seriesValue_ = value;
  return layer;
}

VXChartTiledSeriesPhaseView::VXChartTiledSeriesPhaseView()
    : VXChartTiledSeriesView(Layer::layer()) {}

VXChartTiledSeriesPhaseView::~VXChartTiledSeriesPhaseView() {
  if (tap_)
    removeGestureRecognizer(tap_.get());
  if (longPress_)
    removeGestureRecognizer(longPress_.get());
  reset();
}

std::shared_ptr<VXChartTiledSeriesPhaseView> VXChartTiledSeriesPhaseView::viewForSeries(
    const VXChartSeriesPtr& series,
    Size size) {
  auto view = std::make_shared<VXChartTiledSeriesPhaseView>();
  series->setSelectable(false);
  // This is null for any other kind of series; phases then have a clear colour and an initial
  // height of 0.
  view->phaseSeries_ = std::dynamic_pointer_cast<VXChartPhaseSeries>(series);
  view->configure(series, size);
  // The view owns the recognizers, so a strong capture in their callbacks would keep it alive
  // forever.
  std::weak_ptr<VXChartTiledSeriesPhaseView> weak = view;
  view->tap_ = std::make_shared<platform::ui::TapGestureRecognizer>([weak](GestureRecognizer& r) {
    if (auto v = weak.lock())
      v->seriesTapped(r);
  });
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

void VXChartTiledSeriesPhaseView::reset() {
  phaseLayers_.removeAllObjects();
  if (currentAnnotationView_)
    currentAnnotationView_->removeFromSuperview();
  currentAnnotationView_.reset();
  // Iterates over a copy, because detaching a layer alters its parent's list.
  auto sublayers = layer()->sublayers();
  for (auto& l : sublayers) {
    l->removeAllAnimations();
    l->removeFromSuperlayer();
  }
}

Color VXChartTiledSeriesPhaseView::colorForPhaseValue(const std::optional<double>& value) const {
  if (phaseSeries_ && value)
    for (const auto& [key, color] : phaseSeries_->phaseColors())
      if (key == *value)
        return color;
  return phaseSeries_ ? phaseSeries_->defaultPhaseColor().value_or(Color::clearColor())
                      : Color::clearColor();
}

void VXChartTiledSeriesPhaseView::positionValuesUpdated() {
  reset();
  auto s = series();
  if (!s || !s->values())
    return;
  VXChartValues sorted = *s->values();
  // Widths depend on the following value, so order matters. The stable sort keeps values at the
  // same position in their given order, and the sorted list is written back so that the series
  // agrees with the layers.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.positionValue < b.positionValue; });
  s->setValues(sorted);
  sorted_ = s->values();
  const Size size = bounds().size;
  const double W = size.width, H = size.height;
  const double m = phaseSeries_ ? phaseSeries_->initialMinPhaseHeight() : 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const auto& v = sorted[i];
    auto phase = VXChartPhaseLayer::layerWithSeriesValue(v);
    phase->setBackgroundColor(colorForPhaseValue(v.value));
    // Both edges are rounded in the same way, so one phase ends exactly where the next begins.
    // Starts at 10.4 and 50.7 become 10 and 51, a width of 41. The last phase runs to the right
    // edge of the view.
    double x0 = std::round(xValueForPosition(v.positionValue, size));
    double x1 = i + 1 < sorted.size()
                    ? std::round(xValueForPosition(sorted[i + 1].positionValue, size))
                    : std::round(W);
    double w = x1 - x0;
    // A phase whose rounded width is 0 is still given a width of 1 so that it can be seen and
    // touched.
    Rect frame(x0, H - m, w == 0 ? 1 : w, m);
    // That widening can cover the next start. If two phases start at 51 and the second ends at 90,
    // the first takes 51 to 52 and the second is moved to 52 with width 38, so its right edge
    // stays at 90.
    if (i >= 1 && phaseLayers_.objectAtIndex(i - 1)->frame().maxX() > x0)
      frame = Rect(x0 + 1, H - m, std::max(1.0, w == 0 ? 0 : w - 1), m);
    phase->setFrame(frame);
    phaseLayers_.insertObject(phase, i, v.positionValue);
  }
}

void VXChartTiledSeriesPhaseView::layoutSublayersOfLayer(Layer& l) {
  View::layoutSublayersOfLayer(l);
  // Phases are raised and added to the view in a single pass; later layouts leave them alone.
  if (&l != layer().get() || animationInProgress_ || initialAnimationDone_)
    return;
  auto s = series();
  auto anim = s ? s->animation() : nullptr;
  const Size size = bounds().size;
  const double H = size.height;
  const double m = phaseSeries_ ? phaseSeries_->initialMinPhaseHeight() : 0;
  for (size_t i = 0; i < phaseLayers_.count(); ++i) {
    const auto& phase = phaseLayers_.objectAtIndex(i);
    // The layer holds the value in the series' units, so it is converted before its height is
    // computed.
    VXChartSeriesValue rendered{
        renderingValueForValue(phase->seriesValue().value, s ? s->contentType() : 0),
        phase->seriesValue().positionValue};
    double y = yValueForValue(rendered, size);
    Rect rect(phase->frame().minX(), y, phase->bounds().size.width, H - y);
    // The anchor in the top left corner makes position equal to the frame origin, which the move
    // to rect.origin needs. The rect is computed first because changing the anchor shifts the
    // frame.
    phase->setAnchorPoint({0, 0});
    if (anim && anim->animationType() == 2) {
      animationInProgress_ = true;
      // Growth begins from the same strip that positionValuesUpdated() laid out. Bounds and
      // position share duration and timing, so the foot of the phase stays on the bottom edge.
      Rect start(rect.minX(), H - m, rect.width(), m);
      auto grow = BasicAnimation::animationWithKeyPath("bounds");
      grow->setFromValue(start);
      grow->setToValue(rect);
      grow->setDuration(anim->duration());
      grow->setTimingFunction(TimingFunction::named(anim->timingFunction()));
      grow->setFillMode(FillMode::Both);
      std::weak_ptr<VXChartTiledSeriesPhaseView> weak =
          std::static_pointer_cast<VXChartTiledSeriesPhaseView>(sharedView());
      grow->setCompletion([weak](bool finished) {
        if (auto v = weak.lock())
          v->animationInProgress_ = !finished;
      });
      phase->addAnimation(grow, "bounds");
      // The layer itself takes the final size at once, and the animation only covers the way
      // there.
      phase->setBounds(rect);
      auto move = BasicAnimation::animationWithKeyPath("position");
      move->setFromValue(start.origin);
      move->setToValue(rect.origin);
      move->setDuration(anim->duration());
      move->setTimingFunction(TimingFunction::named(anim->timingFunction()));
      move->setFillMode(FillMode::Both);
      phase->addAnimation(move, "position");
      phase->setPosition(rect.origin);
    } else {
      // Without an animation it can run, the phase takes its height at once.
      phase->setFrame(rect);
    }
    layer()->addSublayer(phase);
  }
  initialAnimationDone_ = true;
}

bool VXChartTiledSeriesPhaseView::isSeriesValue(const VXChartSeriesValue* a,
                                                const VXChartSeriesValue* b) {
  // Both position and value must agree. Entries without a value never count as the same, even when
  // they come from one phase.
  return a && b && a->value && b->value && a->positionValue == b->positionValue &&
         *a->value == *b->value;
}

VXChartTiledSeriesPhaseView::PhaseLayerPtr VXChartTiledSeriesPhaseView::phaseLayerForRect(
    Rect rect,
    bool ignoreYPosition) const {
  // For long presses the rect is stretched over the full height, so the finger only has to be in
  // the phase's column.
  if (ignoreYPosition)
    rect = Rect(rect.minX(), 0, rect.width(), bounds().size.height);
  // Layers are searched in position order, so a touch across a shared edge finds the left phase.
  for (const auto& phase : phaseLayers_)
    if (phase->frame().intersects(rect))
      return phase;
  return nullptr;
}

void VXChartTiledSeriesPhaseView::select(const PhaseLayerPtr& phase) {
  // Used by the long press: the delegate is asked for an annotation view but gets no select or
  // deselect call. A null phase clears the selection.
  selected_ = phase;
  addAnnotationForLayer(selected_);
}

void VXChartTiledSeriesPhaseView::seriesTapped(GestureRecognizer& r) {
  Point p = r.locationInView(this);
  auto found = phaseLayerForRect(Rect(p.x, p.y, 1, 1), false);
  auto d = delegate();
  auto s = series();
  // The old selection is reported as ended before a new one is announced. With A selected, tapping
  // B sends deselect A, then select B; tapping A again, or a spot without a phase, sends only
  // deselect A.
  if (selected_ && d && s)
    d->chartSeriesDidDeselectValue(*s, selected_->seriesValue());
  if (!found || (selected_ && isSeriesValue(&selected_->seriesValue(), &found->seriesValue()))) {
    selected_.reset();
  } else {
    selected_ = found;
    if (d && s)
      d->chartSeriesDidSelectValue(*s, found->seriesValue());
  }
  addAnnotationForLayer(selected_);
}

void VXChartTiledSeriesPhaseView::seriesLongPressed(GestureRecognizer& r) {
  auto state = r.state();
  if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
    Point p = r.locationInView(this);
    auto found = phaseLayerForRect(Rect(p.x, p.y, 1, 1), true);
    // While the finger stays within one phase, its annotation is kept rather than rebuilt on each
    // move.
    if (selected_ && found && isSeriesValue(&selected_->seriesValue(), &found->seriesValue()))
      return;
    select(found);
    return;
  }
  select(nullptr);
}

bool VXChartTiledSeriesPhaseView::gestureRecognizerShouldRecognizeSimultaneously(
    GestureRecognizer& r,
    GestureRecognizer&) {
  return &r == longPress_.get();
}

void VXChartTiledSeriesPhaseView::addAnnotationForLayer(const PhaseLayerPtr& phase) {
  auto d = delegate();
  auto s = series();
  if (!d || !s)
    return;
  // The old view is detached first, so a null phase or a delegate that supplies no view leaves
  // none showing.
  if (currentAnnotationView_)
    currentAnnotationView_->removeFromSuperview();
  currentAnnotationView_.reset();
  if (!phase)
    return;
  auto annotation = VXChartAnnotation::annotationWithType(
      kVXChartAnnotationValue, phase->seriesValue().value, phase->seriesValue().positionValue);
  auto view = d->viewForAnnotation(*annotation, *s);
  currentAnnotationView_ = view;
  if (!view)
    return;
  Rect f = phase->frame();
  // The offsets place the view's top left corner, not its centre. For a phase from 10 to 51 the
  // middle is 30.5, so a view 40 wide needs an x offset of -20 to be centred.
  view->setFrame(Rect(f.midX() + annotation->centerOffsetX(),
                      f.minY() + annotation->centerOffsetY(), view->bounds().size.width,
                      view->bounds().size.height));
  addSubview(view);
}
