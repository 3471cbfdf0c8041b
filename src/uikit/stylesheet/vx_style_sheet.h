#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "src/uikit/stylesheet/vx_style_sheet_common.h"
#include "src/uikit/stylesheet/vx_style_sheet_cross_promo.h"
#include "src/uikit/stylesheet/vx_style_sheet_facebook_invite.h"
#include "src/uikit/stylesheet/vx_style_sheet_feature_presentation.h"
#include "src/uikit/stylesheet/vx_style_sheet_hint.h"
#include "src/uikit/stylesheet/vx_style_sheet_login.h"
#include "src/uikit/stylesheet/vx_style_sheet_partner.h"
#include "src/uikit/stylesheet/vx_style_sheet_ui_routes.h"

// The process-wide theme. Every value is declared here, group by group, and
// answered by a concrete sheet; a plain VXStyleSheet answers none of them.
// Readers ask the global sheet at the moment they need a value. Main thread.
class VXStyleSheet : public platform::Object,
                     public VXStyleSheetCommon,
                     public VXStyleSheetLogin,
                     public VXStyleSheetCrossPromo,
                     public VXStyleSheetFacebookInvite,
                     public VXStyleSheetFeaturePresentation,
                     public VXStyleSheetHint,
                     public VXStyleSheetPartner,
                     public VXStyleSheetUIRoutes {
 public:
  std::string className() const override { return "VXStyleSheet"; }

  // The installed sheet; without one, a plain sheet made once and kept as the global.
  static std::shared_ptr<VXStyleSheet> globalStyleSheet();
  // Installs the sheet (nullptr clears it, and the next read makes a fresh plain
  // sheet); answers the self-check of the argument.
  static bool setGlobalStyleSheet(std::shared_ptr<VXStyleSheet> sheet);
  // True when the sheet answers every value of the vocabulary; otherwise logs the
  // names it misses and answers false. A null sheet misses them all.
  static bool validateStyleSheet(const VXStyleSheet* sheet);
  // The value names the sheet does not answer, in declaration order.
  static std::vector<std::string> missingValueNames(const VXStyleSheet* sheet);
  // Every value name of the vocabulary, in declaration order.
  static std::vector<std::string> vocabulary();

  // Sets up the platform's appearance proxies; nothing in a plain sheet.
  virtual void styleUIAppearances() {}
};
