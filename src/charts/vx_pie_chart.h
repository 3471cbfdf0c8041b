/*
 * Declares a pie or ring chart view, the layer that stands for one slice, and the interfaces
 * through which the chart asks for data and reports selections. The owner sets a data source and
 * calls reloadData, which fills the pie with slice layers; later selections, by call or by touch,
 * turn the pie through the same reload. Most setters only store a value that the next reload,
 * label update or frame picks up. Data source and delegate are held weakly, so their owner has to
 * keep them alive.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/font.h"
#include "platform/ui/animation.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace platform {
class Timer;
}

class VXPieChart;

// Supplies the slices during a reload: first the count, then all the values, then colour and text
// slice by slice. The count should hold for the whole reload, as indexes run up to it.
class VXPieChartDataSource {
 public:
  virtual ~VXPieChartDataSource() = default;
  virtual std::uint64_t numberOfSlicesInPieChart(VXPieChart& chart) = 0;
  // Any unit will do, since a slice's size is its value divided by the total. The number itself
  // appears only as a label, when neither a percentage nor a text is shown.
  virtual double pieChartValueForSliceAtIndex(VXPieChart& chart, std::uint64_t index) = 0;
  // nullopt: the generated colour.
  virtual std::optional<platform::graphics::Color> pieChartColorForSliceAtIndex(
      VXPieChart& chart,
      std::uint64_t index) {
    return std::nullopt;
  }
  // nullopt: not answered (the slice keeps its text).
  virtual std::optional<std::string> pieChartTextForSliceAtIndex(VXPieChart& chart,
                                                                 std::uint64_t index) {
    return std::nullopt;
  }
};

class VXPieChartDelegate {
 public:
  virtual ~VXPieChartDelegate() = default;
  // Called once the new index is set but before the pie starts to turn. Selecting the slice that
  // is already selected does not call it.
  virtual void pieChartDidSelectSliceAtIndex(VXPieChart& chart, std::uint64_t index) {}
};

// One slice: a shape layer whose angles (radians) and radius offset animate
// as layer properties; its path is rebuilt from their on-screen values.
class VXSliceLayer : public platform::ui::ShapeLayer {
 public:
  // These names serve both as the layer's property keys and as the key paths of the animations, so
  // the two have to stay the same.
  static constexpr const char* kStartAngle = "startAngle";
  static constexpr const char* kEndAngle = "endAngle";
  static constexpr const char* kRadiusOffset = "radiusOffset";

  const std::string& text() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }
  bool isSelected() const { return isSelected_; }
  // A mark only; it neither moves the slice nor changes the chart's selected index.
  void setIsSelected(bool s) { isSelected_ = s; }
  double value() const { return value_; }
  void setValue(double v) { value_ = v; }
  double percentage() const { return percentage_; }
  void setPercentage(double p) { percentage_ = p; }
  // The stored angle, which jumps to its final value as soon as an animation is added;
  // presentedNumber gives the one on screen.
  double startAngle() const { return number(kStartAngle); }
  void setStartAngle(double a) { setValueForKey(kStartAngle, a); }
  double endAngle() const { return number(kEndAngle); }
  void setEndAngle(double a) { setValueForKey(kEndAngle, a); }
  double radiusOffset() const { return number(kRadiusOffset); }
  void setRadiusOffset(double r) { setValueForKey(kRadiusOffset, r); }
  // The value on screen now (the model value when nothing animates it).
  double presentedNumber(const char* key) const;
  bool hasPresentedNumber(const char* key) const;
  // Animates key from its on-screen value (else `from`) to `to`, then sets it.
  void createArcAnimationForKey(const char* key,
                                double from,
                                double to,
                                std::shared_ptr<platform::ui::AnimationDelegate> delegate,
                                double duration);
  const std::shared_ptr<platform::ui::TextLayer>& label() const { return label_; }
  // Only remembers the label; it must also be added as a sublayer to be seen.
  void setLabel(std::shared_ptr<platform::ui::TextLayer> l) { label_ = std::move(l); }

 private:
  double number(const char* key) const;
  std::string text_;
  bool isSelected_ = false;
  double value_ = 0;
  // A share from the total, so a quarter is 0.25 and not 25; labels multiply it by 100.
  double percentage_ = 0;
  std::shared_ptr<platform::ui::TextLayer> label_;
};

// What callers learn of one slice.
struct VXPieSlice {
  double value = 0;
  double percentage = 0;
  // In radians, and including the chart's start angle, so it need not lie between 0 and a full
  // turn.
  double startAngle = 0;
  double endAngle = 0;
};

// An animated, selectable pie or ring. Slices follow each other clockwise from
// startPieAngle; selecting one turns the pie the shorter way until its middle
// rests at selectedSliceAngle (degrees clockwise from the top) and pushes it out.
class VXPieChart : public platform::ui::View {
 public:
  using Color = platform::graphics::Color;
  using Point = platform::graphics::Point;

  static std::shared_ptr<VXPieChart> pieChartWithFrame(const platform::graphics::Rect& frame);
  // The chart hands out shared and weak pointers to itself once it animates, so it has to be owned
  // by a shared_ptr, as pieChartWithFrame arranges.
  explicit VXPieChart(const platform::graphics::Rect& frame);
  ~VXPieChart() override;

  void reloadData();
  // Before the first reload this stores a choice for later; the opening animation ends by
  // selecting it again, when the slices and their shares are known.
  void selectSliceAtIndex(std::int64_t index);
  void deselectAll();
  VXPieSlice sliceDataAtIndex(std::int64_t index) const;
  std::int64_t getCurrentSelectedOnTouch(Point point) const;
  void notifyDelegateOfSelectionChangeFrom(std::int64_t from, std::int64_t to);
  void setStartAngleForSelectedIndex(std::int64_t index);
  void prepareStartAngleForAnimationFromAngle(double from, double to);
  void animateSlice(bool selected, std::int64_t index);
  void updateTimerFired();
  void dropStoppedAnimations();
  std::shared_ptr<VXSliceLayer> createVXSliceLayer();
  void updateLabelForLayer(VXSliceLayer& layer, double value);
  void animationDidStart(platform::ui::Animation& animation);
  void animationDidStop(platform::ui::Animation& animation, bool finished);

  bool handlesTouches() const override { return true; }
  void touchesBegan(const platform::ui::TouchSet& touches,
                    const platform::ui::Event* event) override;
  void touchesEnded(const platform::ui::TouchSet& touches,
                    const platform::ui::Event* event) override;

  // Null once the source is gone, in which case a reload leaves the chart as it is.
  std::shared_ptr<VXPieChartDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<VXPieChartDataSource> d) { dataSource_ = std::move(d); }
  std::shared_ptr<VXPieChartDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXPieChartDelegate> d) { delegate_ = std::move(d); }
  double selectedSliceAngle() const { return selectedSliceAngle_; }
  void setSelectedSliceAngle(double a) { selectedSliceAngle_ = a; }
  double animationSpeed() const { return animationSpeed_; }
  // A duration despite its name: a larger number makes the pie turn more slowly.
  void setAnimationSpeed(double s) { animationSpeed_ = s; }
  bool enableAutoRefreshing() const { return enableAutoRefreshing_; }
  void setEnableAutoRefreshing(bool e) { enableAutoRefreshing_ = e; }
  Point pieCenter() const { return pieCenter_; }
  void setPieCenter(Point p);
  double pieRadius() const { return pieRadius_; }
  // Leaves the label radius as it was, so that has to be set as well if labels should follow the
  // new size.
  void setPieRadius(double r) { pieRadius_ = r; }
  double strokeWidth() const { return strokeWidth_; }
  // Thickness of the ring; 0 means a full pie without a mask.
  void setStrokeWidth(double w) { strokeWidth_ = w; }
  double selectedOffsetRadius() const { return selectedOffsetRadius_; }
  void setSelectedOffsetRadius(double r) { selectedOffsetRadius_ = r; }
  bool showLabel() const { return showLabel_; }
  // Existing labels follow at the next reload or the next setShowPercentage call.
  void setShowLabel(bool s) { showLabel_ = s; }
  bool showPercentage() const { return showPercentage_; }
  void setShowPercentage(bool s);
  const platform::graphics::Font& labelFont() const { return labelFont_; }
  // Text is measured with this font from now on, but a label takes its own font when its layer is
  // created, so set it before the first reload.
  void setLabelFont(const platform::graphics::Font& f) { labelFont_ = f; }
  const Color& labelColor() const { return labelColor_; }
  void setLabelColor(Color c) { labelColor_ = c; }
  const std::optional<Color>& labelShadowColor() const { return labelShadowColor_; }
  void setLabelShadowColor(std::optional<Color> c) { labelShadowColor_ = c; }
  double labelRadius() const { return labelRadius_; }
  void setLabelRadius(double r) { labelRadius_ = r; }
  bool initAnimationDone() const { return initAnimationDone_; }
  std::int64_t selectedSliceIndex() const { return selectedSliceIndex_; }
  const std::shared_ptr<platform::ui::View>& pieView() const { return pieView_; }
  double startPieAngle() const { return startPieAngle_; }
  void setStartPieAngle(double a);
  // The timer exists only from the first animation's start until the last one has stopped, so its
  // presence answers the question.
  bool isAnimating() const { return animationTimer_ != nullptr; }
  std::vector<std::shared_ptr<VXSliceLayer>> sliceLayers() const;

 private:
  std::shared_ptr<platform::ui::AnimationDelegate> animationDelegate();
  void updateMask();

  std::weak_ptr<VXPieChartDataSource> dataSource_;
  std::weak_ptr<VXPieChartDelegate> delegate_;
  // In degrees clockwise from the top, unlike startPieAngle_, which is in radians from the
  // positive x axis.
  double selectedSliceAngle_ = 0;
  double animationSpeed_ = 0.5;
  bool enableAutoRefreshing_ = true;
  Point pieCenter_;
  double pieRadius_ = 0;
  double strokeWidth_ = 0;
  double selectedOffsetRadius_ = 0;
  bool showLabel_ = false;
  bool showPercentage_ = false;
  platform::graphics::Font labelFont_ = platform::graphics::Font::boldSystemFontOfSize(5);
  Color labelColor_ = Color::whiteColor();
  std::optional<Color> labelShadowColor_;
  double labelRadius_ = 0;
  bool initAnimationDone_ = false;
  // -1 means none. It can name a slice that does not exist yet when chosen before the first
  // reload.
  std::int64_t selectedSliceIndex_ = -1;
  std::shared_ptr<platform::ui::View> pieView_;
  double startPieAngle_ = 0;
  std::shared_ptr<platform::Timer> animationTimer_;
  // Animations started and not stopped; a layer dropped with its animations
  // leaves expired entries, which count as stopped.
  std::vector<std::weak_ptr<platform::ui::Animation>> animations_;
  std::shared_ptr<platform::ui::AnimationDelegate> animationDelegate_;
};
