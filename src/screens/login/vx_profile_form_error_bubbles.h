#pragma once

#include <memory>

#include "platform/foundation/object.h"
#include "platform/ui/controls/button.h"
#include "src/uikit/readymade/vx_pop_tip_view.h"

// The profile form's error marks: a button beside each field that fails its check, whose tap
// shows the field's message in a bubble. One bubble at a time.
class VXProfileFormErrorBubbles : public platform::Object, public VXPopTipViewDelegate {
 public:
  // The bubbles point into the container, placed by where their button sits in the screen.
  VXProfileFormErrorBubbles(std::weak_ptr<platform::ui::View> container,
                            std::weak_ptr<platform::ui::View> screen);

  std::shared_ptr<platform::ui::Button> buttonForError(int item);
  // Shows the button's message a moment later, unless a bubble came first or the button went.
  void showSoon(const std::shared_ptr<platform::ui::Button>& button);
  void onButtonTapped(platform::ui::Button& button);
  void dismiss();
  const std::shared_ptr<VXPopTipView>& displayed() const { return displayed_; }
  void popTipViewWasDismissedByUser(VXPopTipView& view) override;

 private:
  std::weak_ptr<platform::ui::View> container_, screen_;
  std::shared_ptr<VXPopTipView> displayed_;
};
