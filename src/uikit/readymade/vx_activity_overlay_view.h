#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/view.h"

// A small dark box centred over a view: a spinner with a text while something
// loads, or an error text (no spinner) that goes away by itself after a moment.
// It lets touches through to the screen below.
class VXActivityOverlayView : public platform::ui::View {
 public:
  enum class State { Hidden, Loading, Error };
  static constexpr double kErrorDisplaySeconds = 2.0;

  VXActivityOverlayView();
  ~VXActivityOverlayView() override;
  std::string className() const override { return "VXActivityOverlayView"; }

  // Shows (or moves) the box over the view with the spinner and the text.
  void showLoadingInView(platform::ui::View& view, const std::string& text);
  // The text without spinner, where the box is (nothing without a view).
  void showErrorWithText(const std::string& text);
  void hide();
  State state() const { return state_; }
  const std::shared_ptr<platform::ui::Label>& textLabel() const { return textLabel_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& spinner() const { return spinner_; }

  void layoutSubviews() override;

 private:
  void cancelHide();

  State state_ = State::Hidden;
  std::shared_ptr<platform::ui::ActivityIndicatorView> spinner_;
  std::shared_ptr<platform::ui::Label> textLabel_;
  std::uint64_t hideToken_ = 0;
};
