#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/ui/view.h"

namespace platform::ui {

// Shows an image laid out by the content mode, or cycles through animation images
// on the run loop's clock.
class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(const Rect& frame);
  explicit ImageView(std::shared_ptr<const Image> image);
  ~ImageView() override;

  std::shared_ptr<const Image> image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image);
  std::shared_ptr<const Image> highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::shared_ptr<const Image> image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h);

  const std::vector<std::shared_ptr<const Image>>& animationImages() const { return frames_; }
  void setAnimationImages(std::vector<std::shared_ptr<const Image>> images);
  // Seconds per cycle (0: a thirtieth of a second per image).
  double animationDuration() const { return duration_; }
  void setAnimationDuration(double d) { duration_ = d; }
  // 0: for ever.
  int animationRepeatCount() const { return repeatCount_; }
  void setAnimationRepeatCount(int n) { repeatCount_ = n; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return timer_ != nullptr; }
  // The image on screen now (an animation frame while animating).
  std::shared_ptr<const Image> displayedImage() const;

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;

 private:
  void show();
  std::shared_ptr<const Image> image_;
  std::shared_ptr<const Image> highlightedImage_;
  bool highlighted_ = false;
  std::vector<std::shared_ptr<const Image>> frames_;
  double duration_ = 0;
  int repeatCount_ = 0;
  std::shared_ptr<Timer> timer_;
  size_t frame_ = 0;
  int cycles_ = 0;
};

using ImageViewPtr = std::shared_ptr<ImageView>;

}  // namespace platform::ui
