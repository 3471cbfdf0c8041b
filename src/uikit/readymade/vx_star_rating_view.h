#pragma once

#include <memory>

#include "platform/graphics/image.h"
#include "platform/ui/view.h"

class VXStarRatingView;

class VXStarRatingViewDelegate {
 public:
  virtual ~VXStarRatingViewDelegate() = default;
  // A new rate: after the finger lifted, or set by code.
  virtual void starRatingViewDidChangeRate(VXStarRatingView& view, float rate) = 0;
};

// Five stars showing a rate from 0 to 5, partial stars drawn in part. In the
// editable mode a touch sets the whole star under the finger; the rate is
// reported when the finger lifts.
class VXStarRatingView : public platform::ui::View {
 public:
  enum class Alignment { Left, Center, Right };
  static constexpr int kStarCount = 5;

  explicit VXStarRatingView(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXStarRatingView"; }

  float rate() const { return rate_; }
  // Clamped to 0…5 (NaN is 0); a change is reported to the delegate.
  void setRate(float rate);
  std::shared_ptr<const platform::graphics::Image> fullImage() const { return fullImage_; }
  void setFullImage(std::shared_ptr<const platform::graphics::Image> image);
  std::shared_ptr<const platform::graphics::Image> emptyImage() const { return emptyImage_; }
  void setEmptyImage(std::shared_ptr<const platform::graphics::Image> image);
  // Space between neighbouring stars, in points.
  double padding() const { return padding_; }
  void setPadding(double padding);
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment a);
  bool editable() const { return editable_; }
  void setEditable(bool e) { editable_ = e; }
  std::shared_ptr<VXStarRatingViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXStarRatingViewDelegate> d) { delegate_ = std::move(d); }

  // Where star i (0-based) is drawn.
  platform::graphics::Rect starRect(int index) const;

  void drawRect(const platform::graphics::Rect& rect) override;
  bool handlesTouches() const override { return true; }
  void touchesBegan(const platform::ui::TouchSet& touches, const platform::ui::Event* e) override;
  void touchesMoved(const platform::ui::TouchSet& touches, const platform::ui::Event* e) override;
  void touchesEnded(const platform::ui::TouchSet& touches, const platform::ui::Event* e) override;
  void touchesCancelled(const platform::ui::TouchSet& touches,
                        const platform::ui::Event* e) override;

 private:
  platform::graphics::Size starSize() const;
  void rateAtTouch(const platform::ui::TouchSet& touches);
  void report();

  float rate_ = 0;
  float rateBeforeTouch_ = 0;
  bool touching_ = false;
  std::shared_ptr<const platform::graphics::Image> fullImage_;
  std::shared_ptr<const platform::graphics::Image> emptyImage_;
  double padding_ = 0;
  Alignment alignment_ = Alignment::Left;
  bool editable_ = false;
  std::weak_ptr<VXStarRatingViewDelegate> delegate_;
};
