#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ad_server.h"
#include "platform/foundation/object.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace platform::ads {

class AdBannerView;
class AdInterstitial;

// The standard banner size in points.
inline constexpr double kAdSizeBannerWidth = 320;
inline constexpr double kAdSizeBannerHeight = 50;
// The full-width banner for portrait: the main screen's width, banner height.
ui::Size fullWidthPortraitBannerSize();

class AdBannerViewDelegate {
 public:
  virtual ~AdBannerViewDelegate() = default;
  virtual void adViewDidReceiveAd(AdBannerView& view) {}
  virtual void adViewDidFailToReceiveAdWithError(AdBannerView& view, const Error& error) {}
};

// A banner: each filled request shows a placeholder of our own in it.
class AdBannerView : public ui::View {
 public:
  AdBannerView();
  explicit AdBannerView(const ui::Size& size);
  const std::string& adUnitID() const { return adUnitID_; }
  void setAdUnitID(std::string id) { adUnitID_ = std::move(id); }
  std::weak_ptr<ui::ViewController> rootViewController() const { return rootViewController_; }
  void setRootViewController(std::weak_ptr<ui::ViewController> controller) {
    rootViewController_ = std::move(controller);
  }
  void setDelegate(std::weak_ptr<AdBannerViewDelegate> delegate) { delegate_ = std::move(delegate); }
  void loadRequest(const AdRequest& request);
  // Whether a placeholder ad is shown.
  bool hasAd() const { return hasAd_; }

 private:
  std::string adUnitID_;
  std::weak_ptr<ui::ViewController> rootViewController_;
  std::weak_ptr<AdBannerViewDelegate> delegate_;
  bool hasAd_ = false;
};

class AdInterstitialDelegate {
 public:
  virtual ~AdInterstitialDelegate() = default;
  virtual void interstitialDidReceiveAd(AdInterstitial& ad) {}
  virtual void interstitialDidFailToReceiveAdWithError(AdInterstitial& ad, const Error& error) {}
  virtual void interstitialWillPresentScreen(AdInterstitial& ad) {}
  virtual void interstitialWillDismissScreen(AdInterstitial& ad) {}
  virtual void interstitialDidDismissScreen(AdInterstitial& ad) {}
};

// A full-screen ad: loaded once, presented once, as a placeholder screen of
// our own that its close button (or close()) dismisses.
class AdInterstitial : public Object {
 public:
  explicit AdInterstitial(std::string adUnitID) : adUnitID_(std::move(adUnitID)) {}
  const std::string& adUnitID() const { return adUnitID_; }
  void setDelegate(std::weak_ptr<AdInterstitialDelegate> delegate) { delegate_ = std::move(delegate); }
  void loadRequest(const AdRequest& request);
  bool isReady() const { return ready_ && !used_; }
  bool hasBeenUsed() const { return used_; }
  void presentFromRootViewController(const std::shared_ptr<ui::ViewController>& root);
  // The close button of the placeholder.
  void close();
  std::shared_ptr<ui::ViewController> presentedScreen() const { return screen_; }

 private:
  std::string adUnitID_;
  std::weak_ptr<AdInterstitialDelegate> delegate_;
  bool loading_ = false;
  bool ready_ = false;
  bool used_ = false;
  std::shared_ptr<ui::ViewController> screen_;
};

}  // namespace platform::ads
