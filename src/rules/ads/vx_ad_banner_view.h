#pragma once

#include <memory>
#include <string>

#include "platform/ads/ad_views.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

class VXAdBannerView;

class VXAdBannerViewDelegate {
 public:
  virtual ~VXAdBannerViewDelegate() = default;
  // The first ad after a set-up has arrived; the banner shows right after.
  virtual void adBannerViewReceivedFirstAd(VXAdBannerView& banner) = 0;
};

// Owns the ad client's banner: hidden until its first ad, torn down while its
// screen is away and set up again when it comes back.
class VXAdBannerView : public platform::ui::View, public platform::ads::AdBannerViewDelegate {
 public:
  static platform::ui::Size bannerSize();
  static std::shared_ptr<VXAdBannerView> initWithAdUnitId(
      std::string adUnitId,
      const std::shared_ptr<platform::ui::ViewController>& viewController);
  ~VXAdBannerView() override;

  void disableAutoRefresh(bool disable);
  void cleanup();
  void setupBannerView();

  std::weak_ptr<VXAdBannerViewDelegate> delegate;
  std::shared_ptr<platform::ads::AdBannerView> bannerView() const { return bannerView_; }
  const std::string& adUnitId() const { return adUnitId_; }

  void adViewDidReceiveAd(platform::ads::AdBannerView& view) override;

 private:
  VXAdBannerView() = default;
  std::shared_ptr<platform::ads::AdBannerView> bannerView_;
  std::string adUnitId_;
  std::weak_ptr<platform::ui::ViewController> containerViewController_;
};
