#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/collection_view.h"
#include "src/uikit/views/vx_small_views.h"

// The last row of the map and values page: a wide green button. The button takes no
// touches itself; touching the row selects it and shows the button pressed.
class VXChallengeARunCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "VXChallengeARunCell";
  VXChallengeARunCell() = default;
  std::string className() const override { return kNibName; }

  std::weak_ptr<platform::ui::Button> challengeARunButton;
  // The button's width: the cell's width when it was loaded minus the padding on each side.
  double buttonWidth = 0;

  void awakeFromNib() override;
  void setHighlighted(bool highlighted) override;
  void layoutSubviews() override;
};

// One count with its description and an icon (cheers, friends who cheered). Both labels
// stay empty until both the value and the text are set.
class VXSessionDetailCheersSectionCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "VXSessionDetailCheersSectionCell";
  VXSessionDetailCheersSectionCell() = default;
  std::string className() const override { return kNibName; }

  std::weak_ptr<platform::ui::Label> bigLabel;
  std::weak_ptr<platform::ui::Label> smallLabel;
  std::weak_ptr<platform::ui::ImageView> imageView;
  std::weak_ptr<VXHairlineView> separatorView;

  const std::optional<std::string>& value() const { return value_; }
  void setValue(std::optional<std::string> value);
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text);
  const std::shared_ptr<const platform::graphics::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const platform::graphics::Image> image);
  bool showSeparator() const { return showSeparator_; }
  void setShowSeparator(bool show);

  void awakeFromNib() override;
  void styleUI();
  void prepareForReuse() override;
  void updateContent();

 private:
  std::optional<std::string> value_;
  std::optional<std::string> text_;
  std::shared_ptr<const platform::graphics::Image> image_;
  bool showSeparator_ = false;
};

// Registers the nibs of the two cells (once).
void VXRegisterDetailCellNibs();
