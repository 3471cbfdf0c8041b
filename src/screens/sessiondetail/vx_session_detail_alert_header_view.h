#pragma once

#include <memory>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/view.h"

class VXDynamicBlurView;

// The rate dialog's header: a picture with a blurred band across its middle that
// carries a title and a subtitle. 288 points wide; 350 high on tall screens, else 300.
class VXSessionDetailAlertHeaderView : public platform::ui::View {
 public:
  static std::shared_ptr<VXSessionDetailAlertHeaderView> initWithHeaderImage(
      std::shared_ptr<const platform::graphics::Image> image,
      const std::string& title,
      const std::string& subtitle);
  std::string className() const override { return "VXSessionDetailAlertHeaderView"; }

  const std::shared_ptr<const platform::graphics::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const platform::graphics::Image> image);
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  const std::string& subtitle() const { return subtitle_; }
  void setSubtitle(const std::string& subtitle);

  std::shared_ptr<platform::ui::ImageView> imageView;
  std::shared_ptr<VXDynamicBlurView> blurView;
  std::shared_ptr<platform::ui::Label> titleLabel;
  std::shared_ptr<platform::ui::Label> subtitleLabel;

 private:
  using View::View;
  std::shared_ptr<const platform::graphics::Image> image_;
  std::string title_, subtitle_;
};
