#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/view.h"
#include "src/screens/sessiondetail/vx_annotation_editor.h"
#include "src/screens/sessiondetail/vx_pictures_view.h"

// The placeholder of an empty photo strip: a background picture with an icon
// over it; a tap anywhere runs the action.
class VXAddPictureView : public platform::ui::View {
 public:
  explicit VXAddPictureView(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXAddPictureView"; }
  const std::shared_ptr<platform::ui::ImageView>& backgroundImageView() const {
    return backgroundImageView_;
  }
  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  void setImageViewCenterYAdjustment(double adjustment);
  void addTarget(std::function<void()> action);
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ui::ImageView> backgroundImageView_;
  std::shared_ptr<platform::ui::ImageView> imageView_;
  double centerYAdjustment_ = 0;
  std::function<void()> action_;
};

// The photo strip both annotation editors show: the session's photos from `photos`, the add
// button and, while there is none, the placeholder (its icon moved down by `placeholderShift`);
// both run `addPhoto`. The strip holds its placeholder weakly: its owner keeps it.
struct VXAnnotationStrip {
  std::shared_ptr<VXPicturesView> view;
  std::shared_ptr<VXAddPictureView> placeholder;
};
VXAnnotationStrip VXMakeAnnotationStrip(const platform::graphics::Rect& frame,
                                        const std::shared_ptr<VXAnnotationPhotos>& photos,
                                        std::function<void()> addPhoto,
                                        double placeholderShift);
