#pragma once

#include <memory>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"

class VXRouteInformationView;

// What the route search shows when it found nothing: over the list a note (no routes, or no
// connection), over the map a banner sliding up from the bottom.
class VXRoutesSearchNoResults : public std::enable_shared_from_this<VXRoutesSearchNoResults> {
 public:
  static constexpr double kBannerHeight = 80;
  static constexpr double kBannerDuration = 0.3;

  // The banner for the screen's view (the screen places it among its views), slid away.
  void buildBanner(const std::shared_ptr<platform::ui::View>& screenView);
  // The notes, hidden, filling the list's view.
  void addNotesTo(const std::shared_ptr<platform::ui::View>& listView, unsigned autoresizing);
  void style();
  void localize();
  void layoutBanner();
  void show(bool overList, bool animated);
  void hide(bool animated);

  std::shared_ptr<platform::ui::View> noRouteViewMap;
  std::shared_ptr<platform::ui::ImageView> noRouteMapImageView;
  std::shared_ptr<platform::ui::Label> noRouteMapTitleLabel;
  std::shared_ptr<platform::ui::Label> noRouteMapDescriptionLabel;
  // 0: the banner in place; minus its height: slid away.
  double noRouteMapBottomConstraint = -kBannerHeight;
  std::shared_ptr<VXRouteInformationView> searchFoundNoRoutesView;
  std::shared_ptr<VXRouteInformationView> internetNotReachableView;

 private:
  // The callback runs with this while it exists, and does nothing after.
  template <typename F>
  auto weakly(F&& f) {
    std::weak_ptr<VXRoutesSearchNoResults> weak = weak_from_this();
    return [weak, f = std::forward<F>(f)](auto&&... args) {
      if (auto self = weak.lock())
        f(*self, std::forward<decltype(args)>(args)...);
    };
  }

  std::weak_ptr<platform::ui::View> screenView_;
};
