#include "src/sharing/screens/vx_share_view_controller.h"

// The share screen's option rows: the feeling row that opens into its pictures, and the strip of
// external channels.

#include <algorithm>

#include "platform/graphics/text.h"
#include "src/sharing/core/vx_external_social_media_channel.h"
#include "src/sharing/screens/vx_share_screen_parts.h"
#include "src/sharing/social/vxs_text.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"

using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;
using platform::ui::View;

namespace {

constexpr double kFeelingOptionWidth = 60;

}  // namespace

// --- Feeling table -----------------------------------------------------------------------

std::int32_t VXShareViewController::feelingForIndex(long index) {
  if (index < 0 || index > 4)
    return 0;
  return kShareFeelings[index].value;
}

long VXShareViewController::indexForFeeling(std::int32_t feeling) {
  for (long i = 0; i < 5; ++i)
    if (kShareFeelings[i].value == feeling)
      return i;
  return -1;
}

std::optional<std::string> VXShareViewController::feelingNameForIndex(std::int32_t feeling) {
  if (feeling == 0)
    return std::string();
  const long index = indexForFeeling(feeling);
  if (index < 0)
    return std::nullopt;
  return vxsLocalized(kShareFeelings[index].name);
}

// --- Collections -------------------------------------------------------------------------

int VXShareViewController::collectionViewNumberOfItemsInSection(CollectionView& view, int) {
  if (view.tag() == kShareFeelingRowTag)
    return static_cast<int>(collectionViewCells_.size());
  if (view.tag() == kShareExternalStripTag)
    return static_cast<int>(externalChannels_.size());
  return 0;
}

std::shared_ptr<platform::ui::CollectionViewCell>
VXShareViewController::collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                            const IndexPath& path) {
  auto s = shareSheet();
  auto controller = shareController();
  const auto feeling = controller ? controller->shareParameter()->feeling : 0;
  if (view.tag() == kShareFeelingRowTag) {
    const size_t item = static_cast<size_t>(path.item());
    if (item < collectionViewCells_.size() && collectionViewCells_[item].images) {
      auto cell = std::dynamic_pointer_cast<VXExpandCollectionViewCell>(
          view.dequeueReusableCellWithReuseIdentifierForIndexPath("VXExpandCollectionViewCell",
                                                                  path));
      if (!cell)
        return nullptr;
      cell->setDelegate(std::static_pointer_cast<VXExpandCollectionViewCellDelegate>(strong()));
      cell->setSeperatorColor(std::nullopt);
      cell->setImages(feelingImages_, indexForFeeling(feeling));
      return cell;
    }
    auto cell = std::dynamic_pointer_cast<VXFeelingCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath("VXFeelingCollectionViewCell",
                                                                path));
    if (!cell)
      return nullptr;
    cell->titleLabel->setTextAlignment(platform::graphics::TextAlignment::Left);
    cell->titleLabel->setText(vxsLocalized("Feeling"));
    cell->valueLabel->setTextAlignment(platform::graphics::TextAlignment::Right);
    cell->valueLabel->setText(item < collectionViewCells_.size() ? collectionViewCells_[item].name
                                                                 : std::string());
    if (s) {
      setStyleSheetFont(*cell->titleLabel, s->fontH2());
      setStyleSheetFont(*cell->valueLabel, s->fontH2());
      if (auto grey = s->fontColorGrey())
        cell->valueLabel->setTextColor(*grey);
    }
    cell->contentView()->setFrame(cell->bounds());
    return cell;
  }
  if (view.tag() == kShareExternalStripTag) {
    auto cell = std::dynamic_pointer_cast<VXSocialMediaExternalCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(
            "VXSocialMediaExternalCollectionViewCell", path));
    if (!cell)
      return nullptr;
    const size_t item = static_cast<size_t>(path.item());
    if (item < externalChannels_.size()) {
      cell->setIconImage(externalChannels_[item]->icon());
      // The cell shows only the channel's picture.
      cell->setAccessibilityLabel(externalChannels_[item]->title());
    }
    // Separators stand between channels, not at the screen's edge.
    cell->separatorHairlineView->setHidden(item + 1 >= externalChannels_.size());
    cell->setLoadingIndicatorVisible(isSharingToExternalChannel_ &&
                                     currentExternalShareIndex_ == path.item());
    cell->contentView()->setFrame(Rect(0, 0, externalCellWidth_, cell->bounds().height()));
    return cell;
  }
  return nullptr;
}

std::optional<Size> VXShareViewController::collectionViewLayoutSizeForItemAtIndexPath(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    const IndexPath& path) {
  if (view.tag() == kShareFeelingRowTag) {
    const double width = view.bounds().width();
    if (visualOptionViewIsVisible_)
      return Size{width, kShareFeelingRowHeight};
    return path.item() == 0
               ? Size{kFeelingOptionWidth, kShareFeelingRowHeight}
               : Size{std::max(0.0, width - kFeelingOptionWidth), kShareFeelingRowHeight};
  }
  if (view.tag() == kShareExternalStripTag)
    return Size{externalCellWidth_, view.frame().height()};
  return Size{0, 0};
}

void VXShareViewController::collectionViewDidSelectItemAtIndexPath(CollectionView& view,
                                                                   const IndexPath& path) {
  if (view.tag() == kShareFeelingRowTag) {
    if (!visualOptionViewIsVisible_)
      expandFeelingRow();
    return;
  }
  if (view.tag() != kShareExternalStripTag)
    return;
  const size_t item = static_cast<size_t>(path.item());
  if (item >= externalChannels_.size())
    return;
  currentExternalShareIndex_ = path.item();
  isSharingToExternalChannel_ = true;
  view.reloadData();
  auto controller = shareController();
  if (auto handler = VXShareHandler::sharedInstance())
    handler->shareToExternalChannel(
        externalChannels_[item],
        controller ? controller->shareParameter()->userMessage.value_or("") : std::string());
}

void VXShareViewController::expandFeelingRow() {
  auto feelings = additionalOptionsCollectionView.lock();
  if (!feelings || collectionViewCells_.size() < 2)
    return;
  visualOptionViewIsVisible_ = true;
  (void)feelings->performBatchUpdates(
      [&] {
        hiddenCollectionViewCells_ = {{1, collectionViewCells_[1]}};
        collectionViewCells_.erase(collectionViewCells_.begin() + 1);
        (void)feelings->deleteItemsAtIndexPaths({IndexPath::forItem(1, 0)});
      },
      nullptr);
}

void VXShareViewController::collectionViewCellDidSelectPosition(VXExpandCollectionViewCell& cell,
                                                                long position) {
  auto controller = shareController();
  auto feelings = additionalOptionsCollectionView.lock();
  if (!visualOptionViewIsVisible_) {
    // The collapsed option cell forwards a tap on its one picture: the row opens.
    expandFeelingRow();
    return;
  }
  (void)cell;
  if (!controller || !feelings)
    return;
  controller->shareParameter()->feeling = feelingForIndex(position);
  View::setAnimationsEnabled(false);
  animationsSwitchedOff_ = true;
  feelings->setUserInteractionEnabled(false);
  visualOptionViewIsVisible_ = false;
  std::weak_ptr<VXShareViewController> weak = strong();
  const auto name = feelingNameForIndex(controller->shareParameter()->feeling).value_or("");
  (void)feelings->performBatchUpdates(
      [&] {
        std::vector<IndexPath> inserted;
        for (const auto& [index, item] : hiddenCollectionViewCells_) {
          const auto at = std::min<size_t>(static_cast<size_t>(index), collectionViewCells_.size());
          collectionViewCells_.insert(collectionViewCells_.begin() + static_cast<long>(at), item);
          inserted.push_back(IndexPath::forItem(static_cast<int>(at), 0));
        }
        if (collectionViewCells_.size() > 1)
          collectionViewCells_[1].name = name;
        (void)feelings->insertItemsAtIndexPaths(inserted);
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self)
          return;
        self->hiddenCollectionViewCells_.clear();
        if (self->animationsSwitchedOff_) {
          self->animationsSwitchedOff_ = false;
          View::setAnimationsEnabled(true);
        }
        if (auto row = self->additionalOptionsCollectionView.lock()) {
          row->setUserInteractionEnabled(true);
          // The name item shows the new feeling.
          row->reloadData();
        }
      });
}
