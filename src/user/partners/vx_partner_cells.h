/*
 * Declares the table rows that present a partner account: two title rows that differ in their
 * control, a button or a switch, and a detail row. Both title rows implement one shared interface,
 * so table code can set logo, title, colour and action without knowing which control it has. What
 * belongs to one control, such as the button's text or the switch's position, needs the concrete
 * class. The subviews are reached through weak pointers that the constructors leave empty.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/control.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/value_controls.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/lists/table_view_cell.h"

// The title row of a partner account: logo, brand title and one control.
class VXPartnerTitleCellProtocol {
 public:
  // Virtual, so a cell owned through this interface is destroyed as its full type.
  virtual ~VXPartnerTitleCellProtocol() = default;
  // To the cell's control.
  virtual int addTarget(platform::ui::Control::Action action, unsigned events) = 0;
  virtual void setLogoImage(const std::shared_ptr<platform::graphics::Image>& image) = 0;
  virtual void setTitle(const std::optional<std::string>& title) = 0;
  virtual void setTitleColor(const platform::graphics::Color& color) = 0;
};

// Title row whose control is a button. It has outlets for the logo's size constraints, which the
// switch row does not declare.
class VXPartnerTitleCellButton : public platform::ui::TableViewCell,
                                 public VXPartnerTitleCellProtocol {
 public:
  // One string serves as cell identifier, class name and nib registration key, so a change here
  // reaches all three.
  static constexpr const char* kIdentifier = "VXPartnerTitleCellButton";
  VXPartnerTitleCellButton()
      : TableViewCell(platform::ui::TableViewCellStyle::Default, kIdentifier) {}
  std::string className() const override { return kIdentifier; }

  // These pointers do not keep the subviews alive; lock each one and test the result before use.
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::ImageView> logoImageView;
  std::weak_ptr<platform::ui::Button> connectButton;
  // Width and height are separate constraints, so a logo scaled to the height limit below needs
  // its width changed by the same factor: 120 by 60 becomes 60 by 30.
  std::weak_ptr<platform::ui::LayoutConstraint> logoImageWidthConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> logoImageHeightConstraint;

  void awakeFromNib() override;
  int addTarget(platform::ui::Control::Action action, unsigned events) override;
  void setLogoImage(const std::shared_ptr<platform::graphics::Image>& image) override;
  void setTitle(const std::optional<std::string>& title) override;
  void setTitleColor(const platform::graphics::Color& color) override;
  void setConnectButtonTitle(const std::string& title, unsigned state);
  // The tallest logo the row takes; a larger one is scaled down with its aspect kept.
  static constexpr double kMaximumLogoHeight = 30;
  void hideButton(bool hide);
};

// Title row whose control is a switch.
class VXPartnerTitleCellSwitch : public platform::ui::TableViewCell,
                                 public VXPartnerTitleCellProtocol {
 public:
  static constexpr const char* kIdentifier = "VXPartnerTitleCellSwitch";
  VXPartnerTitleCellSwitch()
      : TableViewCell(platform::ui::TableViewCellStyle::Default, kIdentifier) {}
  std::string className() const override { return kIdentifier; }

  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::ImageView> logoImageView;
  std::weak_ptr<platform::ui::Switch> connectSwitch;

  void awakeFromNib() override;
  int addTarget(platform::ui::Control::Action action, unsigned events) override;
  void setLogoImage(const std::shared_ptr<platform::graphics::Image>& image) override;
  void setTitle(const std::optional<std::string>& title) override;
  void setTitleColor(const platform::graphics::Color& color) override;
  void hideSwitch(bool hide);
  void setOn(bool on);
};

// The detail row: a state-dependent title, a description and an optional support link.
class VXPartnerDetailCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "VXPartnerDetailCell";
  VXPartnerDetailCell() : TableViewCell(platform::ui::TableViewCellStyle::Default, kIdentifier) {}
  std::string className() const override { return kIdentifier; }

  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::Label> detailLabel;
  std::weak_ptr<platform::ui::Label> supportLabel;
  std::weak_ptr<platform::ui::LayoutConstraint> supportLabelBottomConstraint;
  std::weak_ptr<platform::ui::Button> supportButton;

  void awakeFromNib() override;
  void layoutSubviews() override;
  void setTitleLabelText(const std::string& text);
  void setDetailLabelText(const std::string& text);
  void setSupportLabelText(const std::string& text);
  // Takes no event mask, unlike addTarget in the title rows.
  void setSupportButtonTarget(platform::ui::Control::Action action);
};

// Registers the three cell nibs (under their identifiers) once.
void VXRegisterPartnerCellNibs();
