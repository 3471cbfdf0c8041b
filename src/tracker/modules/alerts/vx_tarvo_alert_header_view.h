#pragma once

#include <memory>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view.h"

// The header of the tracker alerts: a picture filling the view with a title laid over
// its lower part. Style 0 centres the title between margins of 12; any other style
// aligns it left with margins of 20 and 85. Main thread.
class VXTarvoAlertHeaderView : public platform::ui::View {
 public:
  static std::shared_ptr<VXTarvoAlertHeaderView> make(const platform::graphics::Rect& frame,
                                                      unsigned style = 0);
  std::string className() const override { return "VXTarvoAlertHeaderView"; }

  const std::shared_ptr<const platform::graphics::Image>& backgroundImage() const {
    return backgroundImage_;
  }
  void setBackgroundImage(std::shared_ptr<const platform::graphics::Image> image);
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  unsigned style() const { return style_; }
  void setStyle(unsigned style);

  std::shared_ptr<platform::ui::ImageView> backgroundImageView;
  std::shared_ptr<platform::ui::Label> titleLabel;
  std::shared_ptr<platform::ui::LayoutConstraint> titleLabelLeftConstraint;
  std::shared_ptr<platform::ui::LayoutConstraint> titleLabelRightConstraint;

  explicit VXTarvoAlertHeaderView(const platform::graphics::Rect& frame);

 private:
  void initializeUI();
  void applyStyle();

  std::shared_ptr<const platform::graphics::Image> backgroundImage_;
  std::string title_;
  unsigned style_ = 0;
};
