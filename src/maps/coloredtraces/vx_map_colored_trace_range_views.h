#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui
class VXBlurView;

// The five colours of the legend bar, green to red.
std::vector<platform::graphics::Color> VXMapColoredTraceLegendColors();

// The legend's colour bar: the colours evenly spread from left to right.
class VXMapColoredTraceGradientView : public platform::ui::View {
 public:
  using platform::ui::View::View;
  // The five legend colours until set.
  const std::vector<platform::graphics::Color>& colors();
  void setColors(std::vector<platform::graphics::Color> colors) { colors_ = std::move(colors); }
  void drawRect(const platform::graphics::Rect& rect) override;

 private:
  std::vector<platform::graphics::Color> colors_;
};

// The legend over the map while a colored trace shows: a colour bar with the
// lower bound at its left end, the upper bound at its right and the measure
// in the middle, on a blur.
class VXMapColoredTraceRangeIndicatorView : public platform::ui::View {
 public:
  explicit VXMapColoredTraceRangeIndicatorView(const platform::graphics::Rect& frame = {});

  const std::shared_ptr<VXBlurView>& blurView() const { return blurView_; }
  const std::shared_ptr<platform::ui::Label>& leftLabel() const { return leftLabel_; }
  const std::shared_ptr<platform::ui::Label>& rightLabel() const { return rightLabel_; }
  const std::shared_ptr<platform::ui::Label>& coloredTraceTypeLabel() const {
    return coloredTraceTypeLabel_;
  }
  const std::shared_ptr<VXMapColoredTraceGradientView>& gradientView() const {
    return gradientView_;
  }
  void layoutSubviews() override;

 private:
  std::shared_ptr<VXBlurView> blurView_;
  std::shared_ptr<VXMapColoredTraceGradientView> gradientView_;
  std::shared_ptr<platform::ui::Label> leftLabel_;
  std::shared_ptr<platform::ui::Label> rightLabel_;
  std::shared_ptr<platform::ui::Label> coloredTraceTypeLabel_;
};

// A self-contained legend 30 points high: a colour strip, three texts and an
// optional icon beside the middle one.
class VXUValueRangeView : public platform::ui::View {
 public:
  static constexpr double kHeight = 30;
  explicit VXUValueRangeView(const platform::graphics::Rect& frame = {});

  const std::shared_ptr<platform::ui::Label>& leftTextLabel() const { return leftTextLabel_; }
  const std::shared_ptr<platform::ui::Label>& rightTextLabel() const { return rightTextLabel_; }
  const std::shared_ptr<platform::ui::Label>& centeredTextLabel() const {
    return centeredTextLabel_;
  }
  const std::shared_ptr<platform::ui::ImageView>& iconImageView() const { return iconImageView_; }
  void setLeftText(const std::string& text);
  void setRightText(const std::string& text);
  void setCenterText(const std::string& text);
  void setIconImage(std::shared_ptr<const platform::graphics::Image> image);
  bool alignColorRangeWithTop() const { return alignColorRangeWithTop_; }
  void setAlignColorRangeWithTop(bool align);

  void layoutSubviews() override;
  void drawRect(const platform::graphics::Rect& rect) override;

 private:
  std::shared_ptr<platform::ui::Label> leftTextLabel_;
  std::shared_ptr<platform::ui::Label> rightTextLabel_;
  std::shared_ptr<platform::ui::Label> centeredTextLabel_;
  std::shared_ptr<platform::ui::ImageView> iconImageView_;
  bool alignColorRangeWithTop_ = false;
};
