/*
 * Holds the content and the subviews of the alert header side by side. The setters keep the value
 * as it was handed in and forward it to the matching subview, so a getter returns the original,
 * even an empty optional, where the label shows an empty text. The subviews exist from
 * construction on, so the setters can be called before the first layout.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/view.h"

// A forward declaration is enough for the shared pointer held here; code that calls methods on
// blurView() has to include the class's own header.
class VXDynamicBlurView;

// The header of the alert after a finished plan workout: the plan category's icon over a
// picture, and a statically blurred band of it behind the three lines of text. The message
// label grows to fit its text; the band grows with it.
class VXTrainingPlanAlertHeaderView : public platform::ui::View {
 public:
  // The widths of the labels and the band come from this frame, and layoutSubviews moves centres
  // without resizing, so pass the width the alert will really have.
  explicit VXTrainingPlanAlertHeaderView(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXTrainingPlanAlertHeaderView"; }

  std::shared_ptr<const platform::graphics::Image> backgroundImage() const {
    return backgroundImage_;
  }
  void setBackgroundImage(std::shared_ptr<const platform::graphics::Image> image);
  std::shared_ptr<const platform::graphics::Image> image() const { return image_; }
  void setImage(std::shared_ptr<const platform::graphics::Image> image);
  const std::optional<std::string>& trainingPlanName() const { return trainingPlanName_; }
  void setTrainingPlanName(std::optional<std::string> name);
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);
  // Tells a message that was not set from an empty one; on screen both are an empty text.
  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> message);

  const std::shared_ptr<platform::ui::ImageView>& backgroundImageView() const {
    return backgroundImageView_;
  }
  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<VXDynamicBlurView>& blurView() const { return blurView_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ui::Label>& messageLabel() const { return messageLabel_; }
  const std::shared_ptr<platform::ui::Label>& productLabel() const { return productLabel_; }

  // Places the icon and the blurred band relative to the current bounds. The three labels are
  // children of the band and move with it.
  void layoutSubviews() override;

 private:
  std::shared_ptr<const platform::graphics::Image> backgroundImage_;
  std::shared_ptr<const platform::graphics::Image> image_;
  std::optional<std::string> trainingPlanName_;
  std::optional<std::string> title_;
  std::optional<std::string> message_;
  std::shared_ptr<platform::ui::ImageView> backgroundImageView_;
  std::shared_ptr<platform::ui::ImageView> imageView_;
  std::shared_ptr<VXDynamicBlurView> blurView_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::Label> messageLabel_;
  std::shared_ptr<platform::ui::Label> productLabel_;
};
