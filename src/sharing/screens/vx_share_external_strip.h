#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/lists/collection_view.h"

class VXExternalSocialMediaChannel;
class VXShareControllerBase;

// The share screen's strip of external channels: a channel's picture per cell, a tap hands the
// user's message to that channel, and its cell shows a spinner until the share ends.
class VXShareExternalStrip : public platform::Object,
                             public platform::ui::CollectionViewDataSource,
                             public platform::ui::CollectionViewDelegateFlowLayout {
 public:
  VXShareExternalStrip(std::weak_ptr<VXShareControllerBase> controller,
                       std::vector<std::shared_ptr<VXExternalSocialMediaChannel>> channels);

  // Serves `strip`, its cells sharing `width` between the channels.
  void attach(const std::shared_ptr<platform::ui::CollectionView>& strip, double width);
  // Ends the share in progress; false when there was none.
  bool endShare();

  const std::vector<std::shared_ptr<VXExternalSocialMediaChannel>>& channels() const {
    return channels_;
  }
  bool isSharing() const { return isSharing_; }
  long currentIndex() const { return currentIndex_; }
  double cellWidth() const { return cellWidth_; }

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

 private:
  std::weak_ptr<VXShareControllerBase> controller_;
  std::vector<std::shared_ptr<VXExternalSocialMediaChannel>> channels_;
  std::weak_ptr<platform::ui::CollectionView> strip_;
  bool isSharing_ = false;
  long currentIndex_ = -1;
  double cellWidth_ = 0;
};
