#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/collection_view.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/uikit/views/vx_text_view.h"

// A tile of the weather row: an icon, a value text, or both side by side.
class VXSessionDetailWeatherSectionCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "VXSessionDetailWeatherSectionCell";
  VXSessionDetailWeatherSectionCell() = default;
  std::string className() const override { return kNibName; }

  std::weak_ptr<VXHairlineView> separatorView;
  std::weak_ptr<platform::ui::ImageView> bigImage;
  std::weak_ptr<platform::ui::Label> bigLabel;
  std::weak_ptr<platform::ui::ImageView> smallImage;
  std::weak_ptr<platform::ui::Label> smallLabel;

  bool showSeparator() const { return showSeparator_; }
  void setShowSeparator(bool show);
  std::shared_ptr<const platform::graphics::Image> image() const { return image_; }
  void setImage(std::shared_ptr<const platform::graphics::Image> image);
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text);
  // Bounces the icon on show (1.4, 1, 1.1, 1) and then calls the completion.
  void animateImageWithCompletion(std::function<void()> completion);

  void awakeFromNib() override;
  void prepareForReuse() override;

 private:
  void styleUI();
  void updateContent();
  bool showSeparator_ = false;
  std::shared_ptr<const platform::graphics::Image> image_;
  std::optional<std::string> text_;
};

// The editable note of a session with its pencil icon, lines above and below.
class VXAdditionalInfoNoteCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "VXAdditionalInfoNoteCell";
  // The after-session screen's name for the same cell.
  static constexpr const char* kAfterSessionNibName = "VXAfterSessionNoteCell";
  VXAdditionalInfoNoteCell() = default;
  std::string className() const override { return kNibName; }

  std::weak_ptr<VXTextView> textView;
  std::weak_ptr<platform::ui::ImageView> noteImageView;
  std::weak_ptr<VXHairlineView> bottomSeparator;
  std::weak_ptr<VXHairlineView> separatorView;
  // The width pages measure the note's height with.
  double initialTextViewWidth = 0;

  std::optional<platform::graphics::Color> separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<platform::graphics::Color> color);

  void awakeFromNib() override;
  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  std::optional<platform::graphics::Color> separatorColor_;
};

// A social interaction score as a big number and a bar.
class VXSocialInteractionCell : public platform::ui::CollectionViewCell {
 public:
  VXSocialInteractionCell();
  std::string className() const override { return "VXSocialInteractionCell"; }

  std::shared_ptr<platform::ui::ProgressView> socialInteractionProgressView;
  std::shared_ptr<platform::ui::Label> bigScoreLabel;

  std::optional<double> socialInteractionScore() const { return score_; }
  void setSocialInteractionScore(std::optional<double> score);

 private:
  std::optional<double> score_;
};

// One line of the social interaction details with a one-pixel separator.
class VXSocialInteractionDetailCell : public platform::ui::CollectionViewCell {
 public:
  VXSocialInteractionDetailCell();
  std::string className() const override { return "VXSocialInteractionDetailCell"; }

  std::shared_ptr<platform::ui::Label> textLabel;
  std::shared_ptr<platform::ui::ImageView> imageView;
  std::shared_ptr<platform::ui::View> separatorView;

  void layoutSubviews() override;
};

void VXRegisterAnnotationCellNibs();
