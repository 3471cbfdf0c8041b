#pragma once

#include <memory>

#include "platform/foundation/object.h"

namespace platform::ui {
class View;
}
class VXAnnotationEditor;
class VXDatabaseSession;

// The take-photo hint over the pictures tab's photo strip: its rule shows it on the first
// opening of the tab and again every tenth, while the session has no photos. The editor draws
// it; the rule goes when the hint does.
class VXAnnotationPhotoHint : public platform::Object {
 public:
  static constexpr const char* kRuleGroup = "history_detail.additional_info";
  static constexpr int kTag = 1;

  explicit VXAnnotationPhotoHint(std::shared_ptr<VXAnnotationEditor> editor);
  ~VXAnnotationPhotoHint() override;

  std::shared_ptr<VXDatabaseSession> session;
  // The strip the hint points into.
  std::weak_ptr<platform::ui::View> strip;

  // Adds the rule to the engine, reported by each opening of the tab.
  void addRule();
  void show();
  void hide();

 private:
  std::shared_ptr<VXAnnotationEditor> editor_;
};
