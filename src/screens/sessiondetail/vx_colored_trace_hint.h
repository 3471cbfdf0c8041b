#pragma once

#include <functional>
#include <memory>
#include <string>

#include "src/maps/controller/vx_map_view_controller.h"
#include "src/rules/hints/vx_hint_bubble.h"

// The bubble that points at the full-screen map's coloured-trace option; a tap on the option's
// spot presses the option.
class VXColoredTraceHint : public platform::Object, public VXHintBubbleDelegate {
 public:
  // Adds the rule that shows the bubble the first time the detailed map is opened, to the
  // engine's rules of `group`; `fullScreenMap` answers the map while it is full screen.
  void addRule(const std::string& group,
               std::function<std::shared_ptr<VXMapViewController>()> fullScreenMap);
  // Shows the bubble over the full-screen map, if there is one.
  void showOverFullScreenMap();
  // Shows the bubble over the map's first option; nothing when the map shows no options.
  void showOverMap(const std::shared_ptr<VXMapViewController>& map);
  const std::shared_ptr<VXHintBubble>& bubble() const { return bubble_; }

  void hintBubbleDismissedOnTap(VXHintBubble& bubble, bool onHighlight) override;

 private:
  std::function<std::shared_ptr<VXMapViewController>()> fullScreenMap_;
  std::weak_ptr<VXMapViewController> map_;
  std::shared_ptr<VXHintBubble> bubble_;
};
