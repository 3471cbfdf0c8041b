/*
 * Declares the picker and its cell, which share no state: the picker pushes an entry's title, icon
 * and selected flag into a cell each time the grid asks for one. A usable picker comes from
 * loadFromNib, since the constructor leaves the subviews null. It then needs a catalogue to show
 * and a controller to act on taps.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/collection_view.h"
#include "platform/ui/view.h"
#include "src/screens/activity/vx_session_stat.h"

// Held here only through shared pointers, so the full types are needed just where their members
// are used.
class VXHairlineView;
class VXSessionStatsController;

// One catalogue entry in the picker: its icon over its short title.
class VXSessionStatsSettingsCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kIdentifier = "VXSessionStatsSettingsCollectionViewCell";
  VXSessionStatsSettingsCollectionViewCell();
  std::string className() const override { return "VXSessionStatsSettingsCollectionViewCell"; }
  void setSelected(bool selected) override;
  void layoutSubviews() override;

  // Created in the constructor and used without null checks by layout and styling, so they must
  // not be reset.
  std::shared_ptr<platform::ui::ImageView> iconImageView;
  std::shared_ptr<platform::ui::Label> titleLabel;
  std::shared_ptr<VXHairlineView> trailingHairlineView, bottomHairlineView;
};

// The picker of the value-selection mode: a headline over a horizontally scrolling grid of
// the catalogue; a tap puts the tapped entry at the edited position.
class VXAvailableSessionStatsView : public platform::ui::View,
                                    public platform::ui::CollectionViewDataSource,
                                    public platform::ui::CollectionViewDelegateFlowLayout {
 public:
  static constexpr const char* kNibName = "VXAvailableSessionStatsView";
  static std::shared_ptr<VXAvailableSessionStatsView> loadFromNib();
  static void registerNib();
  // Rows and columns of the grid for a picker of this size; each at least 1.
  struct GridSize {
    long rows;
    // Can be fractional: 3.5 means the fourth column is half visible.
    double columns;
    platform::graphics::Size itemSize;
  };
  // Depends on its arguments alone. The height is that of the grid, without the headline.
  static GridSize gridSizeFor(double width, double height, size_t entries, bool tallScreen);

  explicit VXAvailableSessionStatsView(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXAvailableSessionStatsView"; }
  // Requires the headline views and the grid below to be assigned first.
  void awakeFromNib();

  // The picker shares ownership, so the controller stays alive while it is set here.
  void setStatController(const std::shared_ptr<VXSessionStatsController>& c) {
    statController_ = c;
  }
  void setupWithAvailableSessionStats(const VXSessionStatMap& stats);
  void updateCollectionViewWithIndex(std::int64_t index);
  // Empty until an entry has been tapped or focused by a caller.
  const std::optional<platform::ui::IndexPath>& focusedIndex() const { return focusedIndex_; }
  void setItemSizes();
  void layoutSubviews() override;

  // Collection view.
  int collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& view,
      const platform::ui::IndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView& view,
                                              const platform::ui::IndexPath& path) override;

  // Filled in by the nib builder; layout and sizing rely on them being present.
  std::shared_ptr<platform::ui::View> headlineView;
  std::shared_ptr<platform::ui::Label> headlineLabel;
  std::shared_ptr<VXHairlineView> headlineHairlineView;
  std::shared_ptr<platform::ui::CollectionViewFlowLayout> collectionViewLayout;
  std::shared_ptr<platform::ui::CollectionView> availableSessionStatsCollectionView;

 private:
  std::shared_ptr<VXSessionStatsController> statController_;
  // Keyed by item number in the grid's single section.
  VXSessionStatMap availableSessionStats_;
  std::optional<platform::ui::IndexPath> focusedIndex_;
  // The size at the last sizing pass, compared in layoutSubviews to skip needless work.
  platform::graphics::Size lastLaidOutSize_;
};
