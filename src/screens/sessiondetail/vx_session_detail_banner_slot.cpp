/*
 * Slides an ad container over a page's bottom edge by means of one offset, bottom_. Page and
 * banner events change the offset, and layoutInBounds turns it into the container's frame and the
 * list's bottom inset.
 */
#include "src/screens/sessiondetail/vx_session_detail_banner_slot.h"

#include <algorithm>
#include <utility>

std::shared_ptr<VXSessionDetailBannerSlot> VXSessionDetailBannerSlot::install(
    std::shared_ptr<platform::ui::View> container,
    const std::string& adUnitId,
    const std::shared_ptr<platform::ui::ViewController>& page) {
  auto slot = std::make_shared<VXSessionDetailBannerSlot>();
  slot->container_ = std::move(container);
  slot->bottom_ = -VXAdBannerView::bannerSize().height;
  if (page)
    slot->root_ = page->view();
  slot->banner_ = VXAdBannerView::initWithAdUnitId(adUnitId, page);
  if (slot->banner_ && slot->container_) {
    slot->banner_->delegate = std::static_pointer_cast<VXAdBannerViewDelegate>(slot);
    slot->container_->addSubview(slot->banner_);
  }
  return slot;
}

void VXSessionDetailBannerSlot::layoutInBounds(const platform::graphics::Rect& bounds) {
  if (!container_)
    return;
  const auto size = VXAdBannerView::bannerSize();
  // With a banner height of 50 and bounds 667 high, the hidden offset of -50 gives y 667 and the
  // shown offset of 0 gives y 617.
  const platform::graphics::Rect frame(0, bounds.height() - size.height - bottom_, bounds.width(),
                                       size.height);
  // Pages call this after layout, so an unchanged frame is left alone to avoid starting another
  // pass.
  if (container_->frame() != frame)
    container_->setFrame(frame);
  if (auto list = list_.lock()) {
    auto inset = list->contentInset();
    // Hidden, height and offset cancel out to 0; shown, the inset is the full banner height.
    inset.bottom = std::max(0.0, size.height + bottom_);
    if (inset != list->contentInset())
      list->setContentInset(inset);
  }
}

void VXSessionDetailBannerSlot::pageWillAppear() {
  if (banner_)
    banner_->disableAutoRefresh(false);
}

void VXSessionDetailBannerSlot::pageDidDisappear(const platform::graphics::Rect& bounds) {
  bottom_ = -VXAdBannerView::bannerSize().height;
  layoutInBounds(bounds);
  if (banner_)
    banner_->disableAutoRefresh(true);
}

void VXSessionDetailBannerSlot::adBannerViewReceivedFirstAd(VXAdBannerView&) {
  bottom_ = 0;
  // Weak, so the animation block does not keep the slot alive.
  std::weak_ptr<VXSessionDetailBannerSlot> weak = weak_from_this();
  platform::ui::View::animateWithDuration(0.5, [weak] {
    auto self = weak.lock();
    auto root = self ? self->root_.lock() : nullptr;
    if (root)
      self->layoutInBounds(root->bounds());
  });
}
