#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/value_controls.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/collection_view.h"
#include "platform/ui/lists/table_view_cell.h"

class VXHairlineView;
class VXSocialMediaTableViewCell;

// The share screen's side of a network row.
class VXSocialMediaTableViewCellDelegate {
 public:
  virtual ~VXSocialMediaTableViewCellDelegate() = default;
  virtual void tableViewCellRequestConnect(VXSocialMediaTableViewCell& cell, bool connected) = 0;
  virtual void tableViewCellChangedSharePermission(VXSocialMediaTableViewCell& cell,
                                                   bool enabled) = 0;
};

// A social network row: icon and name, "Connect" while no account is known, else the account
// name and a switch holding the user's last choice for the network (tag 0 Facebook, else
// Twitter).
class VXSocialMediaTableViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "VXSocialMediaTableViewCell";
  static constexpr const char* kReuseIdentifier = "kSocialMediaCellIdentifier";

  explicit VXSocialMediaTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXSocialMediaTableViewCell"; }

  bool connected() const { return connected_; }
  bool shareEnabled() const { return shareEnabled_; }
  std::shared_ptr<VXSocialMediaTableViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXSocialMediaTableViewCellDelegate> d) {
    delegate_ = std::move(d);
  }
  const std::optional<std::string>& socialMediaUsername() const { return socialMediaUsername_; }
  void setSocialMediaUsername(std::optional<std::string> username);
  std::shared_ptr<const platform::graphics::Image> socialMediaImage() const {
    return socialMediaImage_;
  }
  void setSocialMediaImage(std::shared_ptr<const platform::graphics::Image> image);
  std::optional<platform::graphics::Color> socialMediaImageBackgroundColor() const {
    return socialMediaImageBackgroundColor_;
  }
  void setSocialMediaImageBackgroundColor(std::optional<platform::graphics::Color> color) {
    socialMediaImageBackgroundColor_ = color;
  }

  // The Connect button's and the switch's actions.
  void connectToSocialMediaChannel();
  void shareEnabledSwitchValueChanged();

  // Outlets.
  std::shared_ptr<platform::ui::Button> connectButton;
  std::shared_ptr<platform::ui::Switch> shareEnabledSwitch;
  std::shared_ptr<platform::ui::Label> socialMediaTitleLabel;
  std::shared_ptr<platform::ui::Label> socialMediaUsernameLabel;
  std::shared_ptr<platform::ui::ImageView> socialMediaImageView;
  std::shared_ptr<platform::ui::LayoutConstraint> socialMediaTitleYConstraint;

  void awakeFromNib() override;

 private:
  void styleUI();
  void localizeUI();
  void updateConnectionStateWithUsername(const std::optional<std::string>& username);

  bool connected_ = false;
  bool shareEnabled_ = false;
  std::weak_ptr<VXSocialMediaTableViewCellDelegate> delegate_;
  std::optional<std::string> socialMediaUsername_;
  std::shared_ptr<const platform::graphics::Image> socialMediaImage_;
  std::optional<platform::graphics::Color> socialMediaImageBackgroundColor_;
};

// The feeling row's second item: "Feeling" and the chosen feeling's name. The screen fills it.
class VXFeelingCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "VXFeelingCollectionViewCell";
  VXFeelingCollectionViewCell();
  std::string className() const override { return "VXFeelingCollectionViewCell"; }
  void layoutSubviews() override;

  std::shared_ptr<platform::ui::Label> titleLabel;
  std::shared_ptr<platform::ui::Label> valueLabel;
};

// One external channel of the strip: its icon, or a spinner while its share is under way.
class VXSocialMediaExternalCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "VXSocialMediaExternalCollectionViewCell";
  VXSocialMediaExternalCollectionViewCell();
  std::string className() const override { return "VXSocialMediaExternalCollectionViewCell"; }

  void setIconImage(std::shared_ptr<const platform::graphics::Image> image);
  void setLoadingIndicatorVisible(bool visible);
  bool loadingIndicatorVisible() const { return loading_; }
  void layoutSubviews() override;
  void awakeFromNib() override;

  std::shared_ptr<platform::ui::ImageView> iconImageView;
  std::shared_ptr<VXHairlineView> separatorHairlineView;
  std::shared_ptr<platform::ui::ActivityIndicatorView> loadIndicator;

 private:
  bool loading_ = false;
};

// A cell with a one-device-pixel separator at its side.
class VXFriendTaggingCell : public platform::ui::CollectionViewCell {
 public:
  explicit VXFriendTaggingCell(const platform::graphics::Rect& frame = {0, 0, 50, 50});
  std::string className() const override { return "VXFriendTaggingCell"; }
  void layoutSubviews() override;

  std::shared_ptr<platform::ui::View> separatorView;

 private:
  double designedWidth_ = 1;
};

// Registers the nibs of the cells above (once).
void VXRegisterShareCellNibs();
