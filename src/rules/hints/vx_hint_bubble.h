/*
 * Declares two views that work as a pair: a highlight that pulses a circle over a control, and a
 * text bubble that points at that highlight. Both are made by static factories returning shared
 * pointers, from a window rectangle or from an existing view. The bubble shares ownership of its
 * highlight but holds its delegate weakly, so whoever wants the dismissal call must be kept alive
 * elsewhere.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"

// A pulsing circle over a control's rectangle (window coordinates).
class VXHintHighlightView : public platform::ui::View {
 public:
  static std::shared_ptr<VXHintHighlightView> initWithRectInWindow(const platform::ui::Rect& rect);
  // The view's frame converted to the window; the view itself is not kept.
  static std::shared_ptr<VXHintHighlightView> initWithReferenceView(platform::ui::View& view);

  void startPulseAnimation();
  void stopPulseAnimation();

  std::shared_ptr<platform::ui::View> referenceView;
  // May hold no colour, so check it before reading the value.
  std::optional<platform::ui::Color> circleColor;
  std::shared_ptr<platform::ui::ImageView> circleImageView;
  std::shared_ptr<platform::ui::ImageView> referenceImageView;

 private:
  void setupUI();
};

// Declared ahead because the delegate's method takes a bubble by reference before the class itself
// is defined.
class VXHintBubble;

class VXHintBubbleDelegate {
 public:
  // Virtual, so an implementer may be deleted through a pointer to this interface.
  virtual ~VXHintBubbleDelegate() = default;
  // After the hide animation, with bubble and highlight out of the window; YES
  // when a tap on the highlight dismissed it.
  virtual void hintBubbleDismissedOnTap(VXHintBubble& bubble, bool onHighlight) = 0;
};

// A speech bubble with a title and a text whose arrow points at a highlighted
// control; a tap on either dismisses both.
class VXHintBubble : public platform::ui::View {
 public:
  std::string className() const override { return "VXHintBubble"; }
  static std::shared_ptr<VXHintBubble> initWithRectInWindow(const platform::ui::Rect& rect,
                                                            std::string titleText,
                                                            std::string normalText,
                                                            bool dismissOnTap = true,
                                                            bool bubbleVisible = true);
  static std::shared_ptr<VXHintBubble> initWithReferenceView(platform::ui::View& view,
                                                             std::string titleText,
                                                             std::string normalText,
                                                             bool dismissOnTap = true,
                                                             bool bubbleVisible = true);
  // Takes a ready-made highlight as a shared pointer. Unlike the other two factories it has no
  // default arguments, so both flags must be passed.
  static std::shared_ptr<VXHintBubble> initWithHighlight(std::shared_ptr<VXHintHighlightView> highlight,
                                                         std::string titleText,
                                                         std::string normalText,
                                                         bool dismissOnTap,
                                                         bool bubbleVisible);

  void showHintBubble();
  void hideHintBubble();
  void hideHintBubbleWithCompletion(std::function<void(bool)> completion);
  void didTapToDismiss(platform::ui::GestureRecognizer& recognizer);
  void calcWindowSize();
  platform::ui::Size headlineSize() const;
  platform::ui::Size subTextSize() const;
  void drawRect(const platform::ui::Rect& rect) override;

  // Weak, so a bubble and the object that shows it don't keep each other alive; lock it before use
  // and expect null once the receiver is gone.
  std::weak_ptr<VXHintBubbleDelegate> delegate;
  // Returns a reference into the bubble; copy the string if it has to outlive the bubble.
  const std::string& titleText() const { return titleText_; }
  const std::string& normalText() const { return normalText_; }
  bool dismissOnTap() const { return dismissOnTap_; }
  bool bubbleVisible() const { return bubbleVisible_; }
  double bubbleTextBoxAlpha() const { return bubbleTextBoxAlpha_; }
  std::shared_ptr<VXHintHighlightView> referenceView() const { return referenceView_; }
  bool indicatorTop() const { return indicatorTop_; }
  platform::ui::Point indicatorPoint() const { return indicatorPoint_; }
  double frameOffset() const { return frameOffset_; }
  std::shared_ptr<platform::ui::TapGestureRecognizer> textTapGesture() const { return textTapGesture_; }
  std::shared_ptr<platform::ui::TapGestureRecognizer> bubbleTapGesture() const { return bubbleTapGesture_; }

 private:
  void dismiss(bool onHighlight);

  std::string titleText_;
  std::string normalText_;
  // Starts with the same value as the default argument of the two factories above, as does
  // bubbleVisible_; change both places together.
  bool dismissOnTap_ = true;
  bool bubbleVisible_ = true;
  // Widening the float 0.9f gives about 0.89999998, not the double 0.9, so an exact comparison
  // with 0.9 fails.
  double bubbleTextBoxAlpha_ = static_cast<double>(0.9f);
  std::shared_ptr<VXHintHighlightView> referenceView_;
  bool indicatorTop_ = true;
  platform::ui::Point indicatorPoint_;
  double frameOffset_ = 0;
  std::shared_ptr<platform::ui::TapGestureRecognizer> textTapGesture_;
  std::shared_ptr<platform::ui::TapGestureRecognizer> bubbleTapGesture_;
};
