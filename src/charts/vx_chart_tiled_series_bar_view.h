#pragma once

#include <memory>
#include <optional>

#include "platform/ui/gesture_recognizer.h"
#include "src/charts/vx_chart_tiled_series_view.h"
#include "src/framework/common/vx_keyed_mutable_array.h"

// A bar series as one layer per value in n equal slots: bars appear with the
// series' animation, a tap or a long press selects one and shows its
// annotation view, changed values animate their own bars. Bars are laid out
// from the rendered values; the delegate hears of the series' own values.
class VXChartTiledSeriesBarView : public VXChartTiledSeriesView,
                                  public VXChartSeriesDelegate,
                                  public platform::ui::GestureRecognizerDelegate {
 public:
  using LayerPtr = std::shared_ptr<platform::ui::Layer>;

  static std::shared_ptr<VXChartTiledSeriesBarView> viewForSeries(const VXChartSeriesPtr& series,
                                                                  Size size);
  VXChartTiledSeriesBarView();
  ~VXChartTiledSeriesBarView() override;

  void reset();
  void positionValuesUpdated() override;
  void layoutSublayersOfLayer(platform::ui::Layer& layer) override;
  void seriesDidUpdateValues(const VXChartValues& changed) override;

  void seriesTapped(platform::ui::GestureRecognizer& recognizer);
  void seriesLongPressed(platform::ui::GestureRecognizer& recognizer);
  bool gestureRecognizerShouldRequireFailureOf(platform::ui::GestureRecognizer& recognizer,
                                               platform::ui::GestureRecognizer& other) override;
  bool gestureRecognizerShouldRecognizeSimultaneously(
      platform::ui::GestureRecognizer& recognizer,
      platform::ui::GestureRecognizer& other) override;

  platform::graphics::Color colorForValue(const VXChartSeriesValue& value);
  void selectBarAtPositionValue(std::optional<double> position, unsigned annotationType);
  void deselectBarAtPositionValue(std::optional<double> position);
  // The series' value (source units) at a bar position; nullopt when none.
  std::optional<VXChartSeriesValue> valueForPositionValue(std::optional<double> position) const;
  // -1 when the bounds are missing.
  int indexForPositionValue(double position) const;
  static bool isPlaceholderValue(const VXChartSeriesValue& value) {
    return value.floatValue() == 0;
  }
  bool shouldDrawPlaceholderValues() const;

  bool animationInProgress() const { return animationInProgress_; }
  bool initialAnimationDone() const { return initialAnimationDone_; }
  double barWidth() const { return barWidth_; }
  const VXKeyedMutableArray<LayerPtr, double>& barLayers() const { return barLayers_; }
  const std::optional<double>& selectedPositionValue() const { return selectedPositionValue_; }
  const std::shared_ptr<platform::ui::View>& currentAnnotationView() const {
    return currentAnnotationView_;
  }
  const std::shared_ptr<platform::ui::TapGestureRecognizer>& tapGestureRecognizer() const {
    return tap_;
  }
  const std::shared_ptr<platform::ui::LongPressGestureRecognizer>& longPressGestureRecognizer()
      const {
    return longPress_;
  }

 private:
  // The bar position of a slot, or nullopt when the slot or the bounds are missing.
  std::optional<double> positionForSlot(long slot) const;
  long slotForX(double x) const;
  void addFirstAppearanceAnimation(const LayerPtr& layer,
                                   const Rect& rect,
                                   const VXChartSeriesValue& value);
  void addUpdateAnimation(const LayerPtr& layer, const Rect& rect, const VXChartSeriesValue& value);
  void deselectAndReport();

  bool animationInProgress_ = false;
  bool initialAnimationDone_ = false;
  bool gestureRecognizerShouldFail_ = false;
  double barWidth_ = 0;
  VXKeyedMutableArray<LayerPtr, double> barLayers_;
  std::optional<double> selectedPositionValue_;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tap_;
  std::shared_ptr<platform::ui::LongPressGestureRecognizer> longPress_;
  std::shared_ptr<platform::ui::View> currentAnnotationView_;
  // Copies of the series' settings.
  VXChartValueList raw_;
  unsigned contentType_ = 0;
  int level_ = 0;
  double spacing_ = 0;
  double placeholderHeight_ = 0;
  std::optional<platform::graphics::Color> placeholderColor_;
  std::optional<platform::graphics::Color> highlightedColor_;
  bool useCustomColors_ = false;
  double cornerRadius_ = 0;
};
