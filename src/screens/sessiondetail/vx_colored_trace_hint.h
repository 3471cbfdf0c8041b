#pragma once

#include <memory>

#include "src/maps/controller/vx_map_view_controller.h"
#include "src/rules/hints/vx_hint_bubble.h"

// The bubble that points at the full-screen map's coloured-trace option; a tap on the option's
// spot presses the option.
class VXColoredTraceHint : public platform::Object, public VXHintBubbleDelegate {
 public:
  // Shows the bubble over the map's first option; nothing when the map shows no options.
  void showOverMap(const std::shared_ptr<VXMapViewController>& map);
  const std::shared_ptr<VXHintBubble>& bubble() const { return bubble_; }

  void hintBubbleDismissedOnTap(VXHintBubble& bubble, bool onHighlight) override;

 private:
  std::weak_ptr<VXMapViewController> map_;
  std::shared_ptr<VXHintBubble> bubble_;
};
