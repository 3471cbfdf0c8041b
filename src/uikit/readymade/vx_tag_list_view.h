#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/view.h"

// Texts laid out as separate rounded tag labels, wrapped to the view's width.
class VXTagListView : public platform::ui::View {
 public:
  explicit VXTagListView(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXTagListView"; }

  const std::vector<std::string>& tags() const { return tags_; }
  // Empty texts are left out.
  void setTags(std::vector<std::string> tags);
  platform::graphics::Color labelBackgroundColor() const { return labelBackgroundColor_; }
  void setLabelBackgroundColor(const platform::graphics::Color& c);
  platform::graphics::Color textColor() const { return textColor_; }
  void setTextColor(const platform::graphics::Color& c);
  const platform::graphics::Font& font() const { return font_; }
  void setFont(const platform::graphics::Font& f);
  const std::vector<std::shared_ptr<platform::ui::Label>>& tagLabels() const { return labels_; }
  // The size the tags need at the view's width (zero without tags).
  platform::graphics::Size fittedSize() const { return fittedSize_; }

  platform::graphics::Size sizeThatFits(platform::graphics::Size size) const override;
  void setFrame(const platform::graphics::Rect& r);
  void layoutSubviews() override;

  static constexpr double kHorizontalPadding = 8;
  static constexpr double kVerticalPadding = 4;
  static constexpr double kSpacing = 6;

 private:
  void rebuild();
  // Places the labels for the width; returns the size they cover.
  platform::graphics::Size arrange(double width, bool apply) const;

  std::vector<std::string> tags_;
  std::vector<std::shared_ptr<platform::ui::Label>> labels_;
  platform::graphics::Color labelBackgroundColor_;
  platform::graphics::Color textColor_;
  platform::graphics::Font font_;
  platform::graphics::Size fittedSize_;
};
