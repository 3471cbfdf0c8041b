/*
 * Serves the strip of external channels and starts a share when one is tapped. A tap records the
 * channel's index and a flag, the reload draws that cell with its loading indicator, and the
 * channel goes to the share handler with the user's message. Each method looks at the view's tag
 * first, since collection views share these callbacks; a view without the strip's tag gets no
 * items.
 */
#include "src/sharing/screens/vx_share_view_controller.h"

// The share screen's strip of external channels.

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

// --- Collections -------------------------------------------------------------------------

int VXShareViewController::collectionViewNumberOfItemsInSection(CollectionView& view, int) {
  if (view.tag() == kShareExternalStripTag)
    return static_cast<int>(externalChannels_.size());
  return 0;
}

std::shared_ptr<platform::ui::CollectionViewCell>
VXShareViewController::collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                            const IndexPath& path) {
  if (view.tag() == kShareExternalStripTag) {
    auto cell = std::dynamic_pointer_cast<VXSocialMediaExternalCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(
            "VXSocialMediaExternalCollectionViewCell", path));
    if (!cell)
      return nullptr;
    // A negative item would turn into a huge number here, so the one comparison below covers both
    // ends.
    const size_t item = static_cast<size_t>(path.item());
    if (item < externalChannels_.size()) {
      cell->setIconImage(externalChannels_[item]->icon());
      // The cell shows only the channel's picture.
      cell->setAccessibilityLabel(externalChannels_[item]->title());
    }
    // Separators stand between channels, not at the screen's edge.
    cell->separatorHairlineView->setHidden(item + 1 >= externalChannels_.size());
    // Set both ways on each pass, so a reused cell does not keep spinning for another channel.
    cell->setLoadingIndicatorVisible(isSharingToExternalChannel_ &&
                                     currentExternalShareIndex_ == path.item());
    // The content gets the strip's computed cell width, while its height follows the cell as laid
    // out.
    cell->contentView()->setFrame(Rect(0, 0, externalCellWidth_, cell->bounds().height()));
    return cell;
  }
  return nullptr;
}

std::optional<Size> VXShareViewController::collectionViewLayoutSizeForItemAtIndexPath(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    const IndexPath& path) {
  if (view.tag() == kShareExternalStripTag)
    return Size{externalCellWidth_, view.frame().height()};
  return Size{0, 0};
}

void VXShareViewController::collectionViewDidSelectItemAtIndexPath(CollectionView& view,
                                                                   const IndexPath& path) {
  if (view.tag() != kShareExternalStripTag)
    return;
  const size_t item = static_cast<size_t>(path.item());
  if (item >= externalChannels_.size())
    return;
  // Index and flag must be set before the reload, which reads them to choose the cell that shows
  // the indicator. One index is kept, so a tap on another channel moves the indicator there.
  currentExternalShareIndex_ = path.item();
  isSharingToExternalChannel_ = true;
  view.reloadData();
  auto controller = shareController();
  // The message goes along as text, empty when there is no controller or nothing was written.
  if (auto handler = VXShareHandler::sharedInstance())
    handler->shareToExternalChannel(
        externalChannels_[item],
        controller ? controller->shareParameter()->userMessage.value_or("") : std::string());
}
