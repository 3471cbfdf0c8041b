/*
 * Fills a collection view with one equally wide item per external channel and starts a share when
 * an item is tapped. attach must come first, as it connects the view and works out the item width.
 * A tap records the channel's index and the running share, and the cells read both on reload to
 * place the spinner; endShare clears them again. The view and the controller are held weakly, so
 * either may go first.
 */
#include "src/sharing/screens/vx_share_external_strip.h"

#include <utility>

#include "src/sharing/core/vx_external_social_media_channel.h"
#include "src/sharing/core/vx_share_controller_base.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/screens/vx_share_cells.h"

using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;

VXShareExternalStrip::VXShareExternalStrip(
    std::weak_ptr<VXShareControllerBase> controller,
    std::vector<std::shared_ptr<VXExternalSocialMediaChannel>> channels)
    : controller_(std::move(controller)), channels_(std::move(channels)) {}

// Hands out shared pointers to this object, so it must already be owned by one and this can't run
// in a constructor. A null strip just detaches.
void VXShareExternalStrip::attach(const std::shared_ptr<CollectionView>& strip, double width) {
  strip_ = strip;
  if (strip) {
    auto self = sharedAs<VXShareExternalStrip>();
    strip->setDataSource(std::static_pointer_cast<platform::ui::CollectionViewDataSource>(self));
    strip->setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(
        std::static_pointer_cast<platform::ui::CollectionViewDelegateFlowLayout>(self)));
  }
  // For example, 375 points and three channels give items of 125. Without channels the division is
  // skipped.
  if (!channels_.empty())
    cellWidth_ = width / static_cast<double>(channels_.size());
  currentIndex_ = -1;
  isSharing_ = false;
}

// Returns whether a share was running, so a second call gives false and reloads nothing. The state
// is cleared before the reload because the cells read it.
bool VXShareExternalStrip::endShare() {
  if (!isSharing_)
    return false;
  currentIndex_ = -1;
  isSharing_ = false;
  if (auto strip = strip_.lock())
    strip->reloadData();
  return true;
}

int VXShareExternalStrip::collectionViewNumberOfItemsInSection(CollectionView&, int) {
  return static_cast<int>(channels_.size());
}

std::shared_ptr<platform::ui::CollectionViewCell>
VXShareExternalStrip::collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                           const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXSocialMediaExternalCollectionViewCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          "VXSocialMediaExternalCollectionViewCell", path));
  if (!cell)
    return nullptr;
  // A negative index becomes a huge unsigned number and fails the range test too.
  const size_t item = static_cast<size_t>(path.item());
  if (item < channels_.size()) {
    cell->setIconImage(channels_[item]->icon());
    // The cell shows only the channel's picture.
    cell->setAccessibilityLabel(channels_[item]->title());
  }
  // Separators stand between channels, not at the screen's edge.
  cell->separatorHairlineView->setHidden(item + 1 >= channels_.size());
  // Set for every item, since a reused cell may still show the spinner of another channel.
  cell->setLoadingIndicatorVisible(isSharing_ && currentIndex_ == path.item());
  cell->contentView()->setFrame(Rect(0, 0, cellWidth_, cell->bounds().height()));
  return cell;
}

std::optional<Size> VXShareExternalStrip::collectionViewLayoutSizeForItemAtIndexPath(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    const IndexPath&) {
  // The height follows the strip's frame at the time of the layout.
  return Size{cellWidth_, view.frame().height()};
}

void VXShareExternalStrip::collectionViewDidSelectItemAtIndexPath(CollectionView& view,
                                                                  const IndexPath& path) {
  const size_t item = static_cast<size_t>(path.item());
  if (item >= channels_.size())
    return;
  // Recorded before the reload so the spinner appears, and before the handler is called so an
  // endShare during that call finds the share running.
  currentIndex_ = path.item();
  isSharing_ = true;
  view.reloadData();
  auto controller = controller_.lock();
  // With the controller gone or no message typed, the share goes out with an empty text.
  if (auto handler = VXShareHandler::sharedInstance())
    handler->shareToExternalChannel(
        channels_[item],
        controller ? controller->shareParameter()->userMessage.value_or("") : std::string());
}
