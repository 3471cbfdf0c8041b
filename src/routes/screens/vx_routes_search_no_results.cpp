/*
 * Shows that a search gave nothing, either as a note filling the list view or as a banner sliding
 * up from the bottom of the screen view. buildBanner has to run before style, localize, show or
 * hide, which use the banner's views unchecked, while the notes of addNotesTo may be absent. The
 * banner's place is held in noRouteMapBottomConstraint: show and hide set it, and layoutBanner
 * turns it into a frame, inside an animation block when the move is animated.
 */
#include "src/routes/screens/vx_routes_search_no_results.h"

#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/routes/screens/vx_route_information_view.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

// Builds the banner hidden and sized to the screen view, but leaves adding it to a superview to
// the caller. The screen view is held weakly and serves layoutBanner for its bounds.
void VXRoutesSearchNoResults::buildBanner(const std::shared_ptr<View>& screenView) {
  screenView_ = screenView;
  const double w = screenView->bounds().width();
  noRouteViewMap = std::make_shared<View>(Rect(0, 0, w, kBannerHeight));
  noRouteViewMap->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  noRouteViewMap->setBackgroundColor(Color::whiteColor());
  noRouteViewMap->setHidden(true);
  noRouteMapImageView = std::make_shared<platform::ui::ImageView>(Rect(16, 24, 32, 32));
  noRouteMapTitleLabel = std::make_shared<platform::ui::Label>(Rect(64, 16, w - 80, 24));
  noRouteMapDescriptionLabel = std::make_shared<platform::ui::Label>(Rect(64, 42, w - 80, 22));
  for (const auto& label : {noRouteMapTitleLabel, noRouteMapDescriptionLabel})
    label->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  noRouteViewMap->addSubview(noRouteMapImageView);
  noRouteViewMap->addSubview(noRouteMapTitleLabel);
  noRouteViewMap->addSubview(noRouteMapDescriptionLabel);
  // Starts one banner height below the bottom edge, so that the first show has a distance to
  // slide.
  noRouteMapBottomConstraint = -kBannerHeight;
  layoutBanner();
}

// Both notes cover the whole list view and start hidden; show later reveals one of them. A note
// that could not be created is skipped here and wherever it is used.
void VXRoutesSearchNoResults::addNotesTo(const std::shared_ptr<View>& listView,
                                         unsigned autoresizing) {
  searchFoundNoRoutesView = VXRouteInformationView::routeInformationViewWithType(
      VXRouteInformationViewTypeSearchNoResults);
  internetNotReachableView =
      VXRouteInformationView::routeInformationViewWithType(VXRouteInformationViewTypeNoInternet);
  for (const auto& info : {searchFoundNoRoutesView, internetNotReachableView}) {
    if (!info)
      continue;
    info->setAutoresizingMask(autoresizing);
    info->setFrame(listView->bounds());
    info->setHidden(true);
    listView->addSubview(info);
  }
}

void VXRoutesSearchNoResults::style() {
  auto sheet = vxRoutesSheet();
  if (searchFoundNoRoutesView)
    if (auto image = searchFoundNoRoutesView->routeInfoImageView.lock())
      image->setImage(platform::graphics::Image::imageNamed("img_error_search"));
  if (internetNotReachableView)
    if (auto image = internetNotReachableView->routeInfoImageView.lock())
      image->setImage(platform::graphics::Image::imageNamed("img_error_internet_connection"));
  if (auto font = sheet->fontH2())
    noRouteMapTitleLabel->setFont(font->font());
  noRouteMapTitleLabel->setTextColor(vxRoutesColorOr(sheet->fontColorBlue()));
  if (auto font = sheet->fontSubline())
    noRouteMapDescriptionLabel->setFont(font->font());
  noRouteMapImageView->setImage(
      vxRoutesImage("ic_search", vxRoutesColorOr(sheet->tintColor(), Color::blueColor())));
}

void VXRoutesSearchNoResults::localize() {
  noRouteMapTitleLabel->setText(vxRoutesLocalized("No routes found"));
  noRouteMapDescriptionLabel->setText(
      vxRoutesLocalized("Try another area or different parameters."));
}

// At 0 the banner's lower edge meets the bottom of the screen view. At -kBannerHeight the two
// heights cancel out, so in a view 600 high its top is at 600, just out of sight. The vertical
// place follows the bounds only when this runs, as the autoresizing mask covers the width alone.
void VXRoutesSearchNoResults::layoutBanner() {
  auto screenView = screenView_.lock();
  if (!noRouteViewMap || !screenView)
    return;
  const Rect bounds = screenView->bounds();
  noRouteViewMap->setFrame(Rect(0, bounds.height() - kBannerHeight - noRouteMapBottomConstraint,
                                bounds.width(), kBannerHeight));
}

void VXRoutesSearchNoResults::show(bool overList, bool animated) {
  if (overList) {
    auto reachability = VXInternetReachabilityModule::sharedModule();
    // With no reachability module the network counts as reachable, so the note about missing
    // routes is chosen.
    const bool reachable = !reachability || reachability->isInternetReachable();
    if (searchFoundNoRoutesView)
      searchFoundNoRoutesView->setHidden(!reachable);
    if (internetNotReachableView)
      internetNotReachableView->setHidden(reachable);
    return;
  }
  // A banner that is sliding away comes back.
  if (!noRouteViewMap->isHidden() && noRouteMapBottomConstraint == 0)
    return;
  // Unhidden before the slide, as a hidden view would move unseen.
  noRouteViewMap->setHidden(false);
  noRouteMapBottomConstraint = 0;
  if (!animated) {
    layoutBanner();
    return;
  }
  View::animateWithDuration(kBannerDuration,
                            weakly([](VXRoutesSearchNoResults& self) { self.layoutBanner(); }));
}

// Clears the notes and the banner alike, so the caller need not know which of them was shown.
void VXRoutesSearchNoResults::hide(bool animated) {
  if (searchFoundNoRoutesView)
    searchFoundNoRoutesView->setHidden(true);
  if (internetNotReachableView)
    internetNotReachableView->setHidden(true);
  if (noRouteViewMap->isHidden())
    return;
  // Set before the animation starts, so a show during the slide can put it back to 0, which the
  // completion then sees.
  noRouteMapBottomConstraint = -kBannerHeight;
  if (!animated) {
    layoutBanner();
    noRouteViewMap->setHidden(true);
    return;
  }
  // Starting from the current state lets the banner turn back from where it is if its slide up is
  // still running, instead of jumping to the end first.
  View::animateWithDuration(kBannerDuration, 0, platform::ui::kAnimationOptionBeginFromCurrentState,
                            weakly([](VXRoutesSearchNoResults& self) { self.layoutBanner(); }),
                            weakly([](VXRoutesSearchNoResults& self, bool) {
                              // A banner shown again meanwhile stays.
                              if (self.noRouteMapBottomConstraint < 0)
                                self.noRouteViewMap->setHidden(true);
                            }));
}
