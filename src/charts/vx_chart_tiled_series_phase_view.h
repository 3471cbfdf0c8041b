/*
 * Declares a chart view that shows a phase series as separate layers, each carrying its own series
 * value, instead of one line path. The layers sit in a keyed array, and one of them at most is
 * held as the selection, next to the annotation view currently kept. Tap and long press handlers
 * take the gesture recognizer that fired, and the position hook of the base class is overridden
 * here.
 */
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/gesture_recognizer.h"
#include "src/charts/vx_chart_tiled_series_view.h"
#include "src/framework/common/vx_keyed_mutable_array.h"

// One phase: the value whose stretch it draws.
class VXChartPhaseLayer : public platform::ui::Layer {
 public:
  static std::shared_ptr<VXChartPhaseLayer> layerWithSeriesValue(const VXChartSeriesValue& value);
  const VXChartSeriesValue& seriesValue() const { return seriesValue_; }

 private:
  // Held by value, so the layer does not depend on the series' list; the reference from
  // seriesValue() lasts only as long as the layer.
  VXChartSeriesValue seriesValue_;
};

// A phase series: each value starts a phase that lasts until the next one,
// coloured by its value and as high as its value; tap or long press selects one.
class VXChartTiledSeriesPhaseView : public VXChartTiledSeriesView,
                                    public platform::ui::GestureRecognizerDelegate {
 public:
  using PhaseLayerPtr = std::shared_ptr<VXChartPhaseLayer>;

  static std::shared_ptr<VXChartTiledSeriesPhaseView> viewForSeries(const VXChartSeriesPtr& series,
                                                                    Size size);
  VXChartTiledSeriesPhaseView();
  ~VXChartTiledSeriesPhaseView() override;

  void reset();
  void positionValuesUpdated() override;
  void layoutSublayersOfLayer(platform::ui::Layer& layer) override;
  void seriesTapped(platform::ui::GestureRecognizer& recognizer);
  void seriesLongPressed(platform::ui::GestureRecognizer& recognizer);
  bool gestureRecognizerShouldRecognizeSimultaneously(
      platform::ui::GestureRecognizer& recognizer,
      platform::ui::GestureRecognizer& other) override;

  void addAnnotationForLayer(const PhaseLayerPtr& layer);
  static bool isSeriesValue(const VXChartSeriesValue* a, const VXChartSeriesValue* b);
  platform::graphics::Color colorForPhaseValue(const std::optional<double>& value) const;
  PhaseLayerPtr phaseLayerForRect(Rect rect, bool ignoreYPosition) const;

  const VXKeyedMutableArray<PhaseLayerPtr, double>& phaseLayers() const { return phaseLayers_; }
  // Returns a reference to the member, so copy the pointer if it must outlive a change of
  // selection.
  const PhaseLayerPtr& selectedPhaseLayer() const { return selected_; }
  const std::shared_ptr<platform::ui::View>& currentAnnotationView() const {
    return currentAnnotationView_;
  }
  bool initialAnimationDone() const { return initialAnimationDone_; }
  bool animationInProgress() const { return animationInProgress_; }

 private:
  void select(const PhaseLayerPtr& layer);
  bool initialAnimationDone_ = false;
  bool animationInProgress_ = false;
  // A strong reference, unlike the weak series_ of the base class: while it is set, the series
  // stays alive with this view.
  std::shared_ptr<VXChartPhaseSeries> phaseSeries_;
  VXKeyedMutableArray<PhaseLayerPtr, double> phaseLayers_;
  std::shared_ptr<platform::ui::View> currentAnnotationView_;
  // Null when nothing is selected. It shares ownership, so a selected layer survives its removal
  // from phaseLayers_.
  PhaseLayerPtr selected_;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tap_;
  std::shared_ptr<platform::ui::LongPressGestureRecognizer> longPress_;
  VXChartValueList sorted_;
};
