/*
 * Loads a full-screen ad, presents it on request and passes the ad client's callbacks on to a
 * delegate. loadWithinViewController must run before anything can be shown; showIfReady then
 * presents at once or does nothing, while showAsSoonAsPossible leaves a flag that
 * interstitialDidReceiveAd acts on.
 */
#include "src/rules/ads/vx_ad_interstitial.h"

#include "src/rules/ads/vx_ad_utils.h"

using namespace platform;

VXAdInterstitial::~VXAdInterstitial() {
  if (interstitial_)
    interstitial_->setDelegate({});
}

void VXAdInterstitial::loadWithinViewController(const std::shared_ptr<ui::ViewController>& controller,
                                                const std::string& adUnitId) {
  containerViewController_ = controller;
  // The replaced ad is detached first, so its late callbacks cannot reach this object. A pending
  // show request is not reset here and carries over to the new ad.
  if (interstitial_)
    interstitial_->setDelegate({});
  interstitial_ = std::make_shared<ads::AdInterstitial>(adUnitId);
  interstitial_->setDelegate(sharedAs<VXAdInterstitial>());
  auto request = VXAdUtils::adRequest();
  request.testDevices = {"Simulator"};
  interstitial_->loadRequest(request);
}

void VXAdInterstitial::showIfReady() {
  if (interstitial_ && interstitial_->isReady())
    interstitial_->presentFromRootViewController(containerViewController_.lock());
}

void VXAdInterstitial::showAsSoonAsPossible() {
  // Readiness is read before showIfReady, because presenting may change it and would then leave a
  // request pending for an ad already shown.
  bool ready = interstitial_ && interstitial_->isReady();
  showIfReady();
  if (!ready)
    shouldPresentInterstitial_ = true;
}

void VXAdInterstitial::interstitialDidReceiveAd(ads::AdInterstitial& ad) {
  // The ad is presented before the delegate hears of its arrival.
  if (shouldPresentInterstitial_ && !ad.hasBeenUsed()) {
    ad.presentFromRootViewController(containerViewController_.lock());
    shouldPresentInterstitial_ = false;
  }
  if (auto d = delegate.lock())
    d->interstitialDidReceiveAd(*this);
}

void VXAdInterstitial::interstitialDidFailToReceiveAdWithError(ads::AdInterstitial&,
                                                               const Error& error) {
  if (auto d = delegate.lock())
    d->interstitialDidFailToReceiveAdWithError(*this, error);
}

void VXAdInterstitial::interstitialWillPresentScreen(ads::AdInterstitial&) {
  if (auto d = delegate.lock())
    d->interstitialWillPresentScreen(*this);
}

void VXAdInterstitial::interstitialWillDismissScreen(ads::AdInterstitial&) {
  if (auto d = delegate.lock())
    d->interstitialWillDismissScreen(*this);
}

void VXAdInterstitial::interstitialDidDismissScreen(ads::AdInterstitial&) {
  if (auto d = delegate.lock())
    d->interstitialDidDismissScreen(*this);
}
