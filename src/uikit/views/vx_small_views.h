#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/view.h"

// A one-device-pixel rule along the long side of the view, in the colour given
// as its background colour (the view itself stays clear). Screens subclass it.
class VXHairlineView : public platform::ui::View {
 public:
  explicit VXHairlineView(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXHairlineView"; }
  const std::shared_ptr<platform::ui::View>& hairline() const { return hairline_; }
  std::optional<platform::graphics::Color> hairlineColor() const { return hairlineColor_; }
  // Takes effect at the next update.
  void setHairlineColor(std::optional<platform::graphics::Color> c) { hairlineColor_ = c; }
  bool disableOriginAdjustment() const { return disableOriginAdjustment_; }
  void setDisableOriginAdjustment(bool d);
  void setBackgroundColor(std::optional<platform::graphics::Color> c);
  void setFrame(const platform::graphics::Rect& r);
  void layoutSubviews() override;

 private:
  void updateHairlineViewFrame();
  std::shared_ptr<platform::ui::View> hairline_;
  std::optional<platform::graphics::Color> hairlineColor_;
  bool disableOriginAdjustment_ = false;
};

// Icons in a coloured disc.
class VXCircleIcon {
 public:
  // A disc of `size` in the colour with the icon in it: fitted into the square
  // inscribed in the disc (moved by the leading insets, shrunk by twice the
  // trailing ones) when imageSize is zero, else centred at that size. The
  // transparent form cuts the icon's shape out of the disc.
  static std::shared_ptr<platform::graphics::Image> circleIconWithIcon(
      const platform::graphics::Image& icon,
      const platform::graphics::Color& color,
      platform::graphics::Size size,
      platform::graphics::EdgeInsets insets,
      platform::graphics::Size imageSize,
      bool transparent);
  // Opaque, the icon's size: white where the icon paints, black elsewhere.
  static std::shared_ptr<platform::graphics::Image> imageMaskFromAlphaIcon(
      const platform::graphics::Image& icon);
  // Where the icon goes in a disc of that size.
  static platform::graphics::Rect iconRect(platform::graphics::Size size,
                                           platform::graphics::EdgeInsets insets,
                                           platform::graphics::Size imageSize);
};

// An image view showing a circle icon, made once at creation.
class VXImageIconView : public platform::ui::ImageView {
 public:
  VXImageIconView(const platform::graphics::Image& icon,
                  const platform::graphics::Color& color,
                  std::optional<platform::graphics::Size> size = std::nullopt,
                  platform::graphics::EdgeInsets insets = {},
                  platform::graphics::Size imageSize = {0, 0},
                  bool transparent = false);
  std::string className() const override { return "VXImageIconView"; }
};

// A dashed rule along the top (horizontal) or left edge; draws only with a
// pattern of exactly two lengths.
class VXDashedLine : public platform::ui::View {
 public:
  explicit VXDashedLine(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXDashedLine"; }
  bool horizontal() const { return horizontal_; }
  void setHorizontal(bool h) { horizontal_ = h; }
  std::optional<platform::graphics::Color> lineColor() const { return lineColor_; }
  void setLineColor(std::optional<platform::graphics::Color> c) { lineColor_ = c; }
  const std::vector<double>& dashPattern() const { return dashPattern_; }
  void setDashPattern(std::vector<double> p) { dashPattern_ = std::move(p); }
  void drawRect(const platform::graphics::Rect& rect) override;

 private:
  bool horizontal_ = true;
  std::optional<platform::graphics::Color> lineColor_;
  std::vector<double> dashPattern_;
};

// An image's shape filled with one colour when drawn.
class VXFilledImageView : public platform::ui::View {
 public:
  // nullptr without an image (or for a name the catalogue lacks).
  static std::shared_ptr<VXFilledImageView> withImage(
      std::shared_ptr<const platform::graphics::Image> image,
      std::optional<platform::graphics::Color> fillColor);
  static std::shared_ptr<VXFilledImageView> withImageName(
      const std::string& name,
      std::optional<platform::graphics::Color> fillColor,
      std::optional<platform::graphics::Rect> frame = std::nullopt);
  std::string className() const override { return "VXFilledImageView"; }
  std::shared_ptr<const platform::graphics::Image> image() const { return image_; }
  void setImage(std::shared_ptr<const platform::graphics::Image> image);
  std::optional<platform::graphics::Color> fillColor() const { return fillColor_; }
  void setFillColor(std::optional<platform::graphics::Color> c) { fillColor_ = c; }
  void drawRect(const platform::graphics::Rect& rect) override;
  std::shared_ptr<platform::graphics::Image> imageOfView();

 private:
  std::shared_ptr<const platform::graphics::Image> image_;
  std::optional<platform::graphics::Color> fillColor_;
};

// A blur backdrop: a visual-effect view of the stored style filling the view.
class VXBlurView : public platform::ui::View {
 public:
  explicit VXBlurView(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXBlurView"; }
  platform::ui::BlurEffectStyle blurEffectStyle() const { return style_; }
  void setBlurEffectStyle(platform::ui::BlurEffectStyle style);
  // Has no effect on this generation of the platform; the colour is not kept.
  void setBlurTintColor(const std::optional<platform::graphics::Color>&) {}
  const std::shared_ptr<platform::ui::VisualEffectView>& visualEffectView() const {
    return effectView_;
  }
  void layoutSubviews() override;

 private:
  platform::ui::BlurEffectStyle style_ = platform::ui::BlurEffectStyle::ExtraLight;
  std::shared_ptr<platform::ui::VisualEffectView> effectView_;
};
