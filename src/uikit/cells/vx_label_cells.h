#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/controls/value_controls.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/lists/table_view_cell.h"
#include "src/uikit/cells/vx_settings_cell.h"

// The family of settings-style table cells: a title, an optional icon (plain,
// tinted, or in a filled circle) and a disclosure arrow or a custom accessory,
// plus one control in each derived cell. Each is built from the nib named after
// its class and dequeued under that name.
class VXLabelCell : public platform::ui::TableViewCell {
 public:
  explicit VXLabelCell(std::string reuseIdentifier = "VXLabelCell");
  std::string className() const override { return "VXLabelCell"; }

  // Registers the nibs of the whole family (once; again after the registry was cleared).
  static void registerNibs();
  // Registers every cell of the family with the table under its class name.
  static void registerCells(platform::ui::TableView& table);
  // A cell made from the nib of that name, set up as the table would.
  static std::shared_ptr<VXLabelCell> cellFromNib(const std::string& nibName);

  // Outlets.
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::ImageView> disclosureIconImageView;
  std::weak_ptr<platform::ui::LayoutConstraint> cellLeftPaddingConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> titleLabelLeftPaddingConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> titleLabelRightPaddingConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> cellRightPaddingConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> disclosureIconWidthConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> disclosureIconHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> iconWidthConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> iconHeightConstraint;
  std::shared_ptr<platform::ui::Label> titleLabel() const { return titleLabel_.lock(); }
  void setTitleLabel(std::weak_ptr<platform::ui::Label> l) { titleLabel_ = std::move(l); }

  void awakeFromNib() override;
  virtual void initVXLabelCell();
  void styleCell();
  virtual void updateWithModel(const VXSettingsCell& model);

  double iconSize() const { return iconSize_; }
  void setIconSize(double size);
  bool showDisclosureIcon() const { return showDisclosureIcon_; }
  void setShowDisclosureIcon(bool show);
  bool drawCircleAroundIcon() const { return drawCircleAroundIcon_; }
  void setDrawCircleAroundIcon(bool draw) { drawCircleAroundIcon_ = draw; }

  // How often a circle icon was drawn rather than taken from a cache (tests).
  static size_t circleIconDrawCount();

  void layoutSubviews() override;

 private:
  std::weak_ptr<platform::ui::Label> titleLabel_;
  double iconSize_ = 0;
  bool showDisclosureIcon_ = false;
  bool drawCircleAroundIcon_ = false;
};

class VXLabelSwitchCell : public VXLabelCell {
 public:
  using VXLabelCell::VXLabelCell;
  std::string className() const override { return "VXLabelSwitchCell"; }
  std::weak_ptr<platform::ui::Switch> enabledSwitch;
  std::weak_ptr<platform::ui::ActivityIndicatorView> loadingIndicator;
  void awakeFromNib() override;
  void initVXLabelSwitchCell();
  void updateWithModel(const VXSettingsCell& model) override;
  // The switch is busy: it hides behind a spinning indicator.
  void startLoadingIndicatorAnimation();
  void stopLoadingIndicatorAnimation();
  void prepareForReuse() override;
};

class VXLabelSublineCell : public VXLabelCell {
 public:
  using VXLabelCell::VXLabelCell;
  std::string className() const override { return "VXLabelSublineCell"; }
  std::weak_ptr<platform::ui::Label> sublineLabel;
  std::weak_ptr<platform::ui::LayoutConstraint> titleLabelYAlignment;
  std::weak_ptr<platform::ui::LayoutConstraint> sublineYAlignment;
  void awakeFromNib() override;
  void initVXLabelSublineCell();
  void updateWithModel(const VXSettingsCell& model) override;
};

class VXLabelSegmentCell : public VXLabelCell {
 public:
  using VXLabelCell::VXLabelCell;
  std::string className() const override { return "VXLabelSegmentCell"; }
  std::weak_ptr<platform::ui::SegmentedControl> segmentedControl;
  void awakeFromNib() override;
  void initVXLabelSegmentCell();
  // Shows exactly the model's titles, at least the nib's two segments.
  void updateWithModel(const VXSettingsCell& model) override;
};

class VXLabelButtonCell : public VXLabelCell {
 public:
  using VXLabelCell::VXLabelCell;
  std::string className() const override { return "VXLabelButtonCell"; }
  std::weak_ptr<platform::ui::Button> button;
  void awakeFromNib() override;
  void initVXLabelButtonCell();
  void updateWithModel(const VXSettingsCell& model) override;
};

class VXLabelSliderCell : public VXLabelCell {
 public:
  using VXLabelCell::VXLabelCell;
  std::string className() const override { return "VXLabelSliderCell"; }
  std::weak_ptr<platform::ui::Slider> slider;
  void awakeFromNib() override;
  void initVXLabelSliderCell() {}
  void updateWithModel(const VXSettingsCell& model) override;
};

class VXLabelValueCell : public VXLabelCell {
 public:
  using VXLabelCell::VXLabelCell;
  std::string className() const override { return "VXLabelValueCell"; }
  std::weak_ptr<platform::ui::Label> valueLabel;
  void awakeFromNib() override;
  void initVXLabelValueCell();
  void updateWithModel(const VXSettingsCell& model) override;
};

// The key under which a circle icon is cached: the image's identity, the
// circle's and the icon's colours and the sizes.
std::string VXCircleIconCacheKey(const platform::graphics::Image& image,
                                 const platform::graphics::Color& circleColor,
                                 const platform::graphics::Color& iconColor,
                                 double circleWidth,
                                 platform::graphics::Size iconSize);
