/*
 * Declares a wrapper around a single full-screen ad and the delegate interface that follows its
 * life. The wrapper is itself the ad client's delegate: it receives each callback with the
 * client's ad object and repeats it with itself as the argument. It has to be owned by a
 * shared_ptr, since loading registers it through sharedAs.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ads/ad_views.h"
#include "platform/foundation/object.h"
#include "platform/ui/view_controller.h"

class VXAdInterstitial;

// Every call is optional.
class VXAdInterstitialDelegate {
 public:
  // The empty bodies below let a delegate override just the events it needs.
  virtual ~VXAdInterstitialDelegate() = default;
  virtual void interstitialDidReceiveAd(VXAdInterstitial& ad) {}
  virtual void interstitialDidFailToReceiveAdWithError(VXAdInterstitial& ad,
                                                       const platform::Error& error) {}
  virtual void interstitialWillPresentScreen(VXAdInterstitial& ad) {}
  virtual void interstitialWillDismissScreen(VXAdInterstitial& ad) {}
  virtual void interstitialDidDismissScreen(VXAdInterstitial& ad) {}
};

// One full-screen ad, presented at once or as soon as it has loaded.
class VXAdInterstitial : public platform::Object, public platform::ads::AdInterstitialDelegate {
 public:
  ~VXAdInterstitial() override;

  void loadWithinViewController(const std::shared_ptr<platform::ui::ViewController>& controller,
                                const std::string& adUnitId);
  void showIfReady();
  void showAsSoonAsPossible();

  // True between a showAsSoonAsPossible call that found no ready ad and the presentation of the ad
  // that arrives later.
  bool shouldPresentInterstitial() const { return shouldPresentInterstitial_; }
  std::shared_ptr<platform::ads::AdInterstitial> interstitial() const { return interstitial_; }
  std::weak_ptr<VXAdInterstitialDelegate> delegate;

  void interstitialDidReceiveAd(platform::ads::AdInterstitial& ad) override;
  void interstitialDidFailToReceiveAdWithError(platform::ads::AdInterstitial& ad,
                                               const platform::Error& error) override;
  void interstitialWillPresentScreen(platform::ads::AdInterstitial& ad) override;
  void interstitialWillDismissScreen(platform::ads::AdInterstitial& ad) override;
  void interstitialDidDismissScreen(platform::ads::AdInterstitial& ad) override;

 private:
  bool shouldPresentInterstitial_ = false;
  std::shared_ptr<platform::ads::AdInterstitial> interstitial_;
  // Weak, so a waiting ad does not keep its screen alive.
  std::weak_ptr<platform::ui::ViewController> containerViewController_;
};
