#pragma once

#include <memory>
#include <string>

#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "src/rules/ads/vx_ad_banner_view.h"

// The ad banner of a session detail page: a container along the page's bottom edge that stays
// below the edge until the banner reports its first ad, then slides in; the banner refreshes
// only while the page is on screen.
class VXSessionDetailBannerSlot : public VXAdBannerViewDelegate,
                                  public std::enable_shared_from_this<VXSessionDetailBannerSlot> {
 public:
  // The banner of the ad unit in the container (which the page's root view holds).
  static std::shared_ptr<VXSessionDetailBannerSlot> install(
      std::shared_ptr<platform::ui::View> container,
      const std::string& adUnitId,
      const std::shared_ptr<platform::ui::ViewController>& page);

  const std::shared_ptr<platform::ui::View>& container() const { return container_; }
  const std::shared_ptr<VXAdBannerView>& banner() const { return banner_; }
  // 0 while shown, minus the banner's height while below the edge.
  double bottom() const { return bottom_; }

  // A list under the banner: its bottom inset follows the banner so its last rows can scroll
  // clear of a shown ad.
  void keepClear(const std::shared_ptr<platform::ui::ScrollView>& list) { list_ = list; }
  // Places the container at the bottom of the root's bounds (after each layout pass).
  void layoutInBounds(const platform::graphics::Rect& bounds);
  void pageWillAppear();
  // Below the edge again until the next ad.
  void pageDidDisappear(const platform::graphics::Rect& bounds);
  void adBannerViewReceivedFirstAd(VXAdBannerView& banner) override;

 private:
  std::shared_ptr<platform::ui::View> container_;
  std::shared_ptr<VXAdBannerView> banner_;
  std::weak_ptr<platform::ui::View> root_;
  std::weak_ptr<platform::ui::ScrollView> list_;
  double bottom_ = 0;
};
