#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/ui/lists/collection_view.h"
#include "src/uikit/views/vx_small_views.h"

// The card behind one section: card colour with a line along its top and its
// bottom edge.
class VXCollectionViewSectionBackground : public platform::ui::CollectionReusableView {
 public:
  static constexpr const char* kKind = "VXCollectionViewSectionBackground";
  static std::string kind() { return kKind; }

  explicit VXCollectionViewSectionBackground(const platform::graphics::Rect& frame = {});
  std::string className() const override { return kKind; }

  std::optional<platform::graphics::Color> separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<platform::graphics::Color> color);
  const std::shared_ptr<VXHairlineView>& topSeparator() const { return topSeparator_; }
  const std::shared_ptr<VXHairlineView>& bottomSpeparator() const { return bottomSpeparator_; }

  void applyLayoutAttributes(const platform::ui::CollectionViewLayoutAttributes& a) override;

 private:
  std::optional<platform::graphics::Color> separatorColor_;
  std::shared_ptr<VXHairlineView> topSeparator_;
  std::shared_ptr<VXHairlineView> bottomSpeparator_;
};

// A flow layout that puts one card behind every section of a vertical list. The
// card spans the width inside the layout's own left and right insets and the rows
// the base layout placed the section's items in.
class VXBackgroundBoxCollectionViewFlowLayout : public platform::ui::CollectionViewFlowLayout {
 public:
  // Spacing 0, half the style sheet's minimum padding above and below each section.
  static std::shared_ptr<VXBackgroundBoxCollectionViewFlowLayout> init();
  // As a nib makes it: spacing 0, 50 above and 5 below each section.
  static std::shared_ptr<VXBackgroundBoxCollectionViewFlowLayout> initWithCoder();

  std::string className() const override { return "VXBackgroundBoxCollectionViewFlowLayout"; }

  const std::map<int, platform::graphics::Rect>& sectionRects() const { return sectionRects_; }

  void prepareLayout() override;
  std::vector<platform::ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const platform::graphics::Rect& rect) const override;
  std::optional<platform::ui::CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const platform::ui::IndexPath& p) const override;
  std::optional<platform::ui::CollectionViewLayoutAttributes>
  layoutAttributesForSupplementaryViewOfKindAtIndexPath(
      const std::string& kind,
      const platform::ui::IndexPath& p) const override;
  // The section's card, whatever kind is asked for; nullopt for a section without one.
  std::optional<platform::ui::CollectionViewLayoutAttributes>
  layoutAttributesForDecorationViewOfKindAtIndexPath(const std::string& kind,
                                                     const platform::ui::IndexPath& p) const;

 private:
  VXBackgroundBoxCollectionViewFlowLayout();
  std::map<int, platform::graphics::Rect> sectionRects_;
};

// The clear header of a page's first section: keeps the room the picture strip
// shows in.
class VXParallaxCollectionViewHeader : public platform::ui::CollectionReusableView {
 public:
  VXParallaxCollectionViewHeader();
  explicit VXParallaxCollectionViewHeader(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXParallaxCollectionViewHeader"; }

 private:
  void initializeUI();
};
