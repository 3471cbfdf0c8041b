/*
 * Shows the take-photo hint when a rule in the shared engine fires, and clears that rule's group
 * when the hint object is destroyed. The rule's condition checks the session for photos, its
 * action calls show(), and the editor does the drawing. The session and strip are read only when
 * the rule runs, so they may be set or replaced after addRule().
 */
#include "src/screens/sessiondetail/vx_annotation_photo_hint.h"

#include <string>

#include "platform/ui/view.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/sessiondetail/vx_annotation_editor.h"

using platform::graphics::Rect;

VXAnnotationPhotoHint::VXAnnotationPhotoHint(std::shared_ptr<VXAnnotationEditor> editor)
    : editor_(std::move(editor)) {}

VXAnnotationPhotoHint::~VXAnnotationPhotoHint() {
  // Clears the whole group, so any other rule added under kRuleGroup goes with it.
  if (auto engine = VXRuleEngine::defaultEngine())
    engine->clearRuleGroup(kRuleGroup);
}

void VXAnnotationPhotoHint::addRule() {
  auto engine = VXRuleEngine::defaultEngine();
  if (!engine)
    return;
  // Weak, because a strong capture in the engine's rule would keep this object alive and its
  // destructor would never clear the rule.
  std::weak_ptr<VXAnnotationPhotoHint> weak = sharedAs<VXAnnotationPhotoHint>();
  auto rule = VXHitRule::hitRuleWithName(
      std::string(kRuleGroup) + ".takePhotoHintBubble",
      "Show take photo hint bubble on 1st time and every 10th time if not taken any photos yet.",
      kSessionDetailOpenedAdditionalInfosEvent, VXHitModel::hitModelWithHitCount(1, 10, 0),
      [weak](const std::shared_ptr<VXRuleEvent>&) {
        auto self = weak.lock();
        return self && VXAnnotationEditor::sessionHasNoPhotos(self->session.get());
      },
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto self = weak.lock())
          self->show();
      });
  engine->addRule(rule, kRuleGroup);
}

void VXAnnotationPhotoHint::show() {
  auto view = strip.lock();
  if (!view)
    return;
  // The 90-point square is centred across the strip and starts 26 below its middle: a strip
  // centred at (160, 50) gives Rect(115, 76, 90, 90).
  const Rect frame = view->frame();
  editor_->showPhotoHint(Rect(frame.midX() - 45, frame.midY() + 26, 90, 90), kTag);
}

void VXAnnotationPhotoHint::hide() {
  editor_->hidePhotoHint();
}
