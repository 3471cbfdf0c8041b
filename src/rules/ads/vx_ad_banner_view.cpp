/*
 * Wraps an ad client's banner in a view that stays hidden until an ad arrives. initWithAdUnitId
 * sizes the view and calls setupBannerView, which creates the inner banner and requests an ad a
 * moment later; adViewDidReceiveAd then tells the delegate and unhides the view.
 * disableAutoRefresh(true) drops the inner banner and hides the view, and false builds a new one,
 * so the cycle starts over.
 */
#include "src/rules/ads/vx_ad_banner_view.h"

#include "platform/foundation/run_loop.h"
#include "src/rules/ads/vx_ad_utils.h"

using namespace platform;

ui::Size VXAdBannerView::bannerSize() {
  return ads::fullWidthPortraitBannerSize();
}

std::shared_ptr<VXAdBannerView> VXAdBannerView::initWithAdUnitId(
    std::string adUnitId,
    const std::shared_ptr<ui::ViewController>& viewController) {
  auto banner = std::shared_ptr<VXAdBannerView>(new VXAdBannerView());
  auto size = bannerSize();
  banner->setFrame(ui::Rect(0, 0, size.width, size.height));
  banner->adUnitId_ = std::move(adUnitId);
  banner->containerViewController_ = viewController;
  banner->setBackgroundColor(ui::Color::clearColor());
  banner->setHidden(true);
  banner->setupBannerView();
  return banner;
}

VXAdBannerView::~VXAdBannerView() {
  if (bannerView_)
    bannerView_->setDelegate({});
}

void VXAdBannerView::setupBannerView() {
  if (bannerView_ && bannerView_->superview())
    return;
  bannerView_ = std::make_shared<ads::AdBannerView>(bannerSize());
  bannerView_->setDelegate(sharedAs<VXAdBannerView>());
  bannerView_->setAdUnitID(adUnitId_);
  bannerView_->setRootViewController(containerViewController_);
  addSubview(bannerView_);
  std::weak_ptr<VXAdBannerView> weak = sharedAs<VXAdBannerView>();
  // Within the 0.2 seconds the view may be destroyed or cleanup may drop the banner, so the task
  // holds only a weak pointer and checks both.
  RunLoop::main().postAfter(0.2, [weak] {
    auto self = weak.lock();
    if (self && self->bannerView_)
      self->bannerView_->loadRequest(VXAdUtils::adRequest());
  });
}

void VXAdBannerView::cleanup() {
  if (!bannerView_)
    return;
  bannerView_->setDelegate({});
  bannerView_->removeFromSuperview();
  bannerView_.reset();
}

void VXAdBannerView::disableAutoRefresh(bool disable) {
  if (disable) {
    cleanup();
    setHidden(true);
  } else {
    setupBannerView();
  }
}

void VXAdBannerView::adViewDidReceiveAd(ads::AdBannerView&) {
  // Ads that arrive while the view is already visible are not reported to the delegate.
  if (!isHidden())
    return;
  if (auto d = delegate.lock())
    d->adBannerViewReceivedFirstAd(*this);
  setHidden(false);
}
