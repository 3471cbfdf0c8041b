#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"

inline constexpr const char* VXSessionSetupTableViewCellIdentifier = "VXSessionSetupTableViewCell";

// One row of the session setup page: a circle icon, the current choice and a value.
class VXSessionSetupTableViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr double kIconSide = 36;
  // A title that is only the prompt: lighter than a chosen one, still readable (4.5:1 on the
  // table).
  static constexpr float kPlaceholderAlpha = 0.75f;

  VXSessionSetupTableViewCell(platform::ui::TableViewCellStyle style,
                              const std::string& identifier);
  std::string className() const override { return "VXSessionSetupTableViewCell"; }
  void prepareForReuse() override;

  std::weak_ptr<platform::ui::Label> titleLabel, descriptionLabel, valueLabel;
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::ActivityIndicatorView> loadingIndicator;
  std::weak_ptr<platform::ui::LayoutConstraint> iconImageViewHeightConstraint,
      iconImageViewWidthConstraint;
};
