#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"

// A ring that fills clockwise from the top with the progress, in the tint colour.
// At 100 % it becomes a filled disc with a check mark (each can be switched off).
// An image may sit in its centre; it can spin (a quarter arc going round) while
// something starts; a tap runs the tap handler.
class VXCircularProgressView : public platform::ui::View {
 public:
  explicit VXCircularProgressView(const platform::graphics::Rect& frame = {});
  ~VXCircularProgressView() override;
  std::string className() const override { return "VXCircularProgressView"; }

  float progress() const { return progress_; }
  // Clamped to 0…1; NaN is 0.
  void setProgress(float progress);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w);
  bool fillOnComplete() const { return fillOnComplete_; }
  void setFillOnComplete(bool f);
  bool checkmarkOnComplete() const { return checkmarkOnComplete_; }
  void setCheckmarkOnComplete(bool c);
  std::shared_ptr<const platform::graphics::Image> centerImage() const { return centerImage_; }
  void setCenterImage(std::shared_ptr<const platform::graphics::Image> image);
  bool isSpinning() const { return spinTimer_ != nullptr; }
  void startSpinning();
  void stopSpinning();
  // Angle of the spinning arc's start, radians from the top.
  double spinAngle() const { return spinAngle_; }
  void setTapHandler(std::function<void()> handler) { tapHandler_ = std::move(handler); }
  bool isComplete() const { return progress_ >= 1; }

  void tintColorDidChange() override { setNeedsDisplay(); }
  void drawRect(const platform::graphics::Rect& rect) override;
  bool handlesTouches() const override { return true; }
  void touchesEnded(const platform::ui::TouchSet& touches, const platform::ui::Event* e) override;

 private:
  float progress_ = 0;
  double lineWidth_ = 2;
  bool fillOnComplete_ = true;
  bool checkmarkOnComplete_ = true;
  std::shared_ptr<const platform::graphics::Image> centerImage_;
  std::shared_ptr<platform::Timer> spinTimer_;
  double spinAngle_ = 0;
  std::function<void()> tapHandler_;
};
