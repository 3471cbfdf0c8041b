#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/lists/collection_view.h"
#include "src/uikit/views/vx_expand_collection_view_cell.h"

class VXShareControllerBase;

// The share screen's feeling row: "Feeling" with the chosen feeling's name, which opens into the
// feelings' pictures on a tap and closes again on the chosen one, writing it to the share
// parameter.
class VXShareFeelingRow : public platform::Object,
                          public platform::ui::CollectionViewDataSource,
                          public platform::ui::CollectionViewDelegateFlowLayout,
                          public VXExpandCollectionViewCellDelegate {
 public:
  // The feeling table: display index to value (0 outside 0-4), value to display index (-1
  // outside 1-5), and a value's localized name ("" for 0, none outside 0-5).
  static std::int32_t feelingForIndex(long index);
  static long indexForFeeling(std::int32_t feeling);
  static std::optional<std::string> feelingNameForIndex(std::int32_t feeling);

  explicit VXShareFeelingRow(std::weak_ptr<VXShareControllerBase> controller);
  ~VXShareFeelingRow() override;

  // Serves `row`, closed, on the parameter's feeling.
  void attach(const std::shared_ptr<platform::ui::CollectionView>& row);
  // Gives the application its animations back when a closing was cut short.
  void restoreAnimations();

  bool expanded() const { return expanded_; }
  // 2 closed, 1 open.
  size_t itemCount() const { return items_.size(); }

  int collectionViewNumberOfItemsInSection(platform::ui::CollectionView& view,
                                           int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& view,
      const platform::ui::IndexPath& path) override;
  std::optional<platform::graphics::Size> collectionViewLayoutSizeForItemAtIndexPath(
      platform::ui::CollectionView& view,
      platform::ui::CollectionViewLayout&,
      const platform::ui::IndexPath& path) override;
  std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
      platform::ui::CollectionView&,
      platform::ui::CollectionViewLayout&,
      int) override {
    return 0.0;
  }
  void collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView& view,
                                              const platform::ui::IndexPath& path) override;
  void collectionViewCellDidSelectPosition(VXExpandCollectionViewCell& cell,
                                           long position) override;

 private:
  struct Item {
    bool images = false;  // the option cell, else the name
    std::string name;
  };

  void expand();

  std::weak_ptr<VXShareControllerBase> controller_;
  std::weak_ptr<platform::ui::CollectionView> row_;
  bool expanded_ = false;
  std::vector<VXExpandCollectionViewCell::ImagePair> images_;
  std::vector<Item> items_;
  std::map<long, Item> hiddenItems_;
  // Whether this row switched the application's animations off (while it closes).
  bool animationsSwitchedOff_ = false;
};
