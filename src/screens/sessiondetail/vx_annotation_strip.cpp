/*
 * Builds the photo strip and the placeholder shown while it is empty. VXMakeAnnotationStrip wires
 * both to the same add action, makes the photos object the strip's delegate and has each change of
 * the photos reload the strip. The placeholder keeps its icon centred itself, with an optional
 * vertical shift. The caller has to hold on to the returned pair.
 */
#include "src/screens/sessiondetail/vx_annotation_strip.h"

#include <algorithm>

#include "platform/ui/gesture_recognizer.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;

namespace {

// Gives nullptr when the image is not found, so callers pass on an absent icon instead of
// dereferencing one.
std::shared_ptr<Image> annotationStripIcon(const std::string& name, Size size) {
  auto icon = Image::imageNamed(name);
  return icon ? resizedImageWithSize(*icon, size) : nullptr;
}

}  // namespace

// Placeholder.

VXAddPictureView::VXAddPictureView(const Rect& frame)
    : View(frame),
      backgroundImageView_(std::make_shared<platform::ui::ImageView>(
          Rect(0, 0, frame.size.width, frame.size.height))),
      imageView_(std::make_shared<platform::ui::ImageView>()) {
  backgroundImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  backgroundImageView_->setClipsToBounds(true);
  backgroundImageView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                            platform::ui::kAutoresizingFlexibleHeight);
  addSubview(backgroundImageView_);
  imageView_->setContentMode(platform::ui::ContentMode::Center);
  addSubview(imageView_);
  // The placeholder shows only a camera; a tap on it adds a photo.
  setAccessibilityLabel(VXAccessibilityText("Add Photo"));
}

void VXAddPictureView::setImageViewCenterYAdjustment(double adjustment) {
  if (centerYAdjustment_ == adjustment)
    return;
  centerYAdjustment_ = adjustment;
  setNeedsLayout();
}

// A later call replaces the action. The recogniser is added only while the view has none, so
// calling twice does not make one tap run two actions.
void VXAddPictureView::addTarget(std::function<void()> action) {
  action_ = std::move(action);
  if (gestureRecognizers().empty()) {
    // Reads action_ at the time of the tap, so this one recogniser also serves an action set
    // later.
    addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
        [this](platform::ui::GestureRecognizer&) {
          if (action_)
            action_();
        }));
  }
}

// Centres the icon at its own size and then shifts it: in a 360 by 200 view, a 68-point icon with
// an adjustment of 10 lands at x = 146, y = 76. Negative intrinsic sizes count as zero, so the
// frame never gets a negative width or height.
void VXAddPictureView::layoutSubviews() {
  View::layoutSubviews();
  const Size s = bounds().size;
  const Size icon = imageView_->intrinsicContentSize();
  const Rect frame((s.width - std::max(0.0, icon.width)) / 2,
                   (s.height - std::max(0.0, icon.height)) / 2 + centerYAdjustment_,
                   std::max(0.0, icon.width), std::max(0.0, icon.height));
  // Setting the frame only on a change keeps a settled layout from causing further work.
  if (imageView_->frame() != frame)
    imageView_->setFrame(frame);
}

// Strip.

VXAnnotationStrip VXMakeAnnotationStrip(const Rect& frame,
                                        const std::shared_ptr<VXAnnotationPhotos>& photos,
                                        std::function<void()> addPhoto,
                                        double placeholderShift) {
  auto strip = VXPicturesView::make(frame);
  strip->loadingImage = Image::imageNamed("img_valley_blurred");
  const Color white = VXStyleSheet::globalStyleSheet()->colorWhite().value_or(Color::whiteColor());
  if (auto close = Image::imageNamed("ic_close_x"))
    strip->closeIcon = colorWith(*close, white);
  // `addPhoto` must hold a function, since the add button calls it without a check.
  strip->addTargetToAddButton([addPhoto](auto&, auto) { addPhoto(); },
                              annotationStripIcon("ic_add_photo_multi", Size{40, 40}));
  auto placeholder = std::make_shared<VXAddPictureView>(strip->bounds());
  placeholder->backgroundImageView()->setImage(Image::imageNamed("img_valley_blurred"));
  placeholder->imageView()->setImage(annotationStripIcon("ic_add_photo_multi", Size{68, 68}));
  placeholder->setImageViewCenterYAdjustment(placeholderShift);
  placeholder->addTarget(addPhoto);
  placeholder->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                   platform::ui::kAutoresizingFlexibleHeight);
  strip->placeHolderView = placeholder;
  strip->delegate = std::static_pointer_cast<VXPicturesViewDelegate>(photos);
  // Weak, because `photos` stores this callback and a strong capture would keep the strip alive as
  // long as the photos. There is one onChange slot, so a second strip made from the same photos
  // takes the updates over from the first.
  std::weak_ptr<VXPicturesView> weak = strip;
  photos->onChange = [weak] {
    if (auto shown = weak.lock())
      shown->reloadData();
  };
  // The first load comes last, when the delegate that supplies the photos and the placeholder for
  // an empty strip are both in place.
  strip->reloadData();
  return {strip, placeholder};
}
