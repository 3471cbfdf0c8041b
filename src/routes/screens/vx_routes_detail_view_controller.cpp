/*
 * Runs the detail page of one route: a map as parallax background, the values strip, a description
 * card, a card with elevation chart and tags, and a fixed bar to use the route. setRoute comes
 * first, loadView builds the views, viewDidLoad wires and fills them, and viewDidAppear requests
 * the GPS trace that uncovers map and chart. Frames come from layoutPage, which reads heights that
 * other methods store in members. Rating and flagging change the buttons at once, then ask the
 * route module and redraw from the route when the answer calls for it.
 */
#include "src/routes/screens/vx_routes_detail_view_controller.h"

#include "src/routes/screens/vx_route_detail_values_strip.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/routes/screens/vx_route_elevation_view.h"
#include "src/routes/screens/vx_route_location_session_adapter.h"
#include "src/routes/screens/vx_route_share.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/screens/vx_routes_util.h"
#include "src/routes/vx_route_conversions.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_route_notifications.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/parallax/vx_parallax_effect.h"
#include "src/uikit/readymade/vx_tag_list_view.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Button;
using platform::ui::Label;
using platform::ui::View;

namespace {

// The margin lies between cards and around them, the inset between a card's edge and its text. On
// a page 320 wide a card is 300 wide and its text 276.
constexpr double kCardMargin = 10;
constexpr double kCardInset = 12;
constexpr double kHeadlineHeight = 20;
// Serves both as the label's line limit, cast to int, and as the factor for the collapsed height,
// so the two cannot drift apart.
constexpr double kCollapsedDescriptionLines = 3;
// Room below a collapsed description for the button: a gap of 4, the button's 28 and 4 more down
// to the card's edge.
constexpr double kMoreButtonSpace = 36;
constexpr double kProfileHeight = 100;
// Names the delayed closing of the rate panel in the run loop.
constexpr const char* kHideRateViewKey = "hideRateView";

// The clear background lets the card's colour, set later in styleUI, show through the text.
std::shared_ptr<Label> detailLabel() {
  auto label = std::make_shared<Label>();
  label->setBackgroundColor(Color::clearColor());
  return label;
}

}  // namespace

VXRoutesDetailViewController::VXRoutesDetailViewController() = default;

VXRoutesDetailViewController::~VXRoutesDetailViewController() {
  // The delayed closing of the rate panel is registered under this object's address, so it is
  // dropped before that address can belong to something else.
  platform::RunLoop::main().cancelPerforms(this);
  // Every unflag on this page owes one route sync, made when the page goes.
  if (performSyncDueToUnflag)
    if (auto module = VXRouteModule::sharedModule())
      module->syncRoutesForCurrentUser();
  useRouteButtonBlurView.reset();
}

// Stores the route and the flag state the bookmark button toggles from. It redraws nothing, and
// viewDidLoad reads the route for title, texts and tags, so it has to be called before the view
// loads.
void VXRoutesDetailViewController::setRoute(std::shared_ptr<VXDatabaseRoute> route) {
  route_ = std::move(route);
  routeIsBookmarked = route_ && route_->isBookmarked();
}

// Creates the map controller at first use. Code that must not create one just to tidy up or
// enlarge it, such as viewWillDisappear, tests mapViewController_ directly instead.
const std::shared_ptr<VXMapViewController>& VXRoutesDetailViewController::mapViewController() {
  if (!mapViewController_)
    mapViewController_ = VXMapViewController::initForUsage(2);
  return mapViewController_;
}

// Builds the view tree only; most views start with an empty frame and get their real one in
// layoutPage. Texts, colours and actions follow in viewDidLoad.
void VXRoutesDetailViewController::loadView() {
  const Rect screen = platform::ui::Screen::mainScreen().bounds();
  auto root = std::make_shared<View>(screen);
  scrollView = std::make_shared<platform::ui::ScrollView>(root->bounds());
  scrollView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(scrollView);

  valuesStrip = std::make_shared<VXRouteDetailValuesStrip>();
  scrollView->addSubview(valuesStrip->mapBottomView);

  firstSegmentViewContainer = std::make_shared<View>();
  descriptionHeadlineLabel = detailLabel();
  descriptionLabel = detailLabel();
  // The line count also records the state of the description: 3 means collapsed, and 0, set by
  // showWholeDescription, means expanded. layoutPage picks the height by it.
  descriptionLabel->setNumberOfLines(static_cast<int>(kCollapsedDescriptionLines));
  showMoreDescriptionButton = std::make_shared<Button>(Rect(), platform::ui::ButtonType::Custom);
  showMoreDescriptionButton->setContentHorizontalAlignment(
      platform::ui::ContentHorizontalAlignment::Left);
  firstSegmentViewContainer->addSubview(descriptionHeadlineLabel);
  firstSegmentViewContainer->addSubview(descriptionLabel);
  firstSegmentViewContainer->addSubview(showMoreDescriptionButton);
  scrollView->addSubview(firstSegmentViewContainer);

  secondSegmentViewContainer = std::make_shared<View>();
  elevationChartHeadlineLabel = detailLabel();
  // The width of 330 is only a starting value; layoutPage stretches the chart to the card's width.
  elevationGraphView = std::make_shared<VXRouteElevationView>(Rect(0, 0, 330, kProfileHeight));
  tagsContainerView = std::make_shared<View>();
  // Clipping lets a container of height 0 hide its headline and list when the route has no tags.
  tagsContainerView->setClipsToBounds(true);
  tagsHeadlineLabel = detailLabel();
  tagsHeadlineLabel->setFrame(Rect(kCardInset, 0, 300, kHeadlineHeight));
  tagsContainerView->addSubview(tagsHeadlineLabel);
  secondSegmentViewContainer->addSubview(elevationChartHeadlineLabel);
  secondSegmentViewContainer->addSubview(elevationGraphView);
  secondSegmentViewContainer->addSubview(tagsContainerView);
  scrollView->addSubview(secondSegmentViewContainer);

  useRouteViewContainer = std::make_shared<View>();
  useRouteButtonBlurView = std::make_shared<VXBlurView>();
  useRouteButtonBlurView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                              platform::ui::kAutoresizingFlexibleHeight);
  useRouteButton = std::make_shared<Button>(Rect(), platform::ui::ButtonType::Custom);
  // The blur goes in before the button and so lies behind it.
  useRouteViewContainer->addSubview(useRouteButtonBlurView);
  useRouteViewContainer->addSubview(useRouteButton);
  // The bar belongs to the root and not to the scroll view, so it stays in place while the page
  // scrolls beneath it.
  root->addSubview(useRouteViewContainer);
  setView(root);
}

// Needs the views from loadView and a route already set. The map is attached first, then the
// loading overlay goes on top of it, then the buttons are wired, and the route's values are filled
// in last.
void VXRoutesDetailViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  showShareButton();
  setScreenName(std::string("routes_detail"));
  setLocalyticsScreenName(std::string("Routes - Route Details"));
  setTitle(route_ ? route_->name() : "");
  showsMaximizedMap = false;

  // The fixed bar covers the bottom of the scroll view. An inset of the same height lets the last
  // card scroll clear of it.
  auto inset = scrollView->contentInset();
  inset.bottom = kUseRouteBarHeight;
  scrollView->setContentInset(inset);
  scrollView->setAlwaysBounceVertical(true);

  const double width = platform::ui::Screen::mainScreen().bounds().width();
  mapViewContainer = std::make_shared<View>(Rect(0, 0, width, kMapContainerHeight));
  auto& map = mapViewController();
  // Containment has a fixed order: add the child controller, add its view, then tell the child
  // that the move is complete.
  addChildViewController(map);
  auto mapView = map->view();
  // Centres the map vertically in its container. A map taller than the container sticks out
  // equally above and below: heights of 300 and 200 would give a top of -50.
  mapView->setFrame(Rect(0, (kMapContainerHeight - kMapHeight) / 2, width, kMapHeight));
  mapView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                               platform::ui::kAutoresizingFlexibleRightMargin |
                               platform::ui::kAutoresizingFlexibleTopMargin |
                               platform::ui::kAutoresizingFlexibleBottomMargin);
  mapViewContainer->addSubview(mapView);
  map->didMoveToParentViewController(this);

  // The callbacks below are stored by views the page owns. A strong reference in them would form a
  // cycle and the page would never be destroyed.
  std::weak_ptr<VXRoutesDetailViewController> weak = sharedAs<VXRoutesDetailViewController>();
  auto effect = VXParallaxEffect::addParallaxBackgroundView(
      *scrollView, mapViewContainer, kMapContainerHeight, kMapHeight,
      VXParallaxAdjustmentModeStretchCentered);
  if (effect) {
    effect->setParallaxActionOnTap([weak] {
      if (auto self = weak.lock())
        self->enlargeMap();
    });
    // Pulling the page down far enough opens the large map just as a tap does. The check of
    // showsMaximizedMap keeps a further report of the height from moving a map that is already
    // enlarged.
    effect->setParallaxActionOnHeightReached(kMapHeight, [weak] {
      auto self = weak.lock();
      if (self && !self->showsMaximizedMap)
        self->enlargeMap();
    });
  }

  valuesStrip->setUpStars(weak);
  useRouteButton->setEnabled(true);

  map->setDelegate(weak);
  map->setVerticalPaddingMultiplier(static_cast<float>(kMapPaddingMultiplier));
  map->setActiveTraceColor(
      vxRoutesColorOr(vxRoutesSheet()->routesActiveTraceColor(), Color::fromRgbHex(0x007cd3)));

  // A dark layer with a spinner covers the map until the trace is there. The spinner is its child,
  // so both fade together when traceLoaded sets the layer's alpha to 0.
  mapOverlayView = std::make_shared<View>(mapViewContainer->bounds());
  mapOverlayView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                      platform::ui::kAutoresizingFlexibleHeight);
  mapOverlayView->setBackgroundColor(Color::blackColor());
  mapOverlayView->setAlpha(0.7);
  activityIndicator = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::White);
  activityIndicator->setFrame(Rect(0, 0, 20, 20));
  activityIndicator->setCenter(
      {mapOverlayView->bounds().width() / 2, mapOverlayView->bounds().height() / 2});
  activityIndicator->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                                         platform::ui::kAutoresizingFlexibleRightMargin |
                                         platform::ui::kAutoresizingFlexibleTopMargin |
                                         platform::ui::kAutoresizingFlexibleBottomMargin);
  activityIndicator->setHidesWhenStopped(true);
  mapOverlayView->addSubview(activityIndicator);
  mapViewContainer->addSubview(mapOverlayView);
  activityIndicator->startAnimating();
  // The chart has nothing to draw yet; traceLoaded fades it in once it has the trace.
  elevationGraphView->setAlpha(0);

  // Turns a member function without arguments into a control action, dropping the control and the
  // event. The weak reference is locked at each tap, so a tap after the page is gone does nothing.
  auto bind = [weak](void (VXRoutesDetailViewController::*action)()) {
    return [weak, action](platform::ui::Control&, const platform::ui::Event*) {
      if (auto self = weak.lock())
        (self.get()->*action)();
    };
  };
  valuesStrip->rateRouteButton->addTarget(bind(&VXRoutesDetailViewController::rateRoute),
                                          platform::ui::kControlEventTouchUpInside);
  valuesStrip->bookmarkButton->addTarget(bind(&VXRoutesDetailViewController::bookmarkThisRoute),
                                         platform::ui::kControlEventTouchUpInside);
  useRouteButton->addTarget(bind(&VXRoutesDetailViewController::useThisRoute),
                            platform::ui::kControlEventTouchUpInside);
  showMoreDescriptionButton->addTarget(bind(&VXRoutesDetailViewController::showWholeDescription),
                                       platform::ui::kControlEventTouchUpInside);

  // The order matters: measuring the description in initializeViewWithRouteValues uses the font
  // that styleUI sets. Measured earlier, the text could wrongly seem to fit or not to fit.
  localizeUI();
  styleUI();
  initializeViewWithRouteValues();
  registerNotifications();
}

// The page's navigation item holds the button and the button holds the closure, so the closure
// refers to the page weakly.
void VXRoutesDetailViewController::showShareButton() {
  std::weak_ptr<VXRoutesDetailViewController> weak = sharedAs<VXRoutesDetailViewController>();
  auto item = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain, [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->onShareButton();
      });
  item->image = platform::graphics::Image::imageNamed("ic_share");
  item->accessibilityLabel = VXAccessibilityText("Share");
  item->tag = 9;  // the system "action" item
  navigationItem()->setRightBarButtonItem(item);
}

void VXRoutesDetailViewController::onShareButton() {
  // The handler is looked up at each tap, so one registered while the page is open works without
  // rebuilding the button.
  auto handler = VXRouteShareHandler::sharedHandler();
  if (!handler) {
    platform::logWarning("Routes: sharing a route is not available");
    return;
  }
  handler->showShareViewControllerForRoute(route_);
}

void VXRoutesDetailViewController::localizeUI() {
  descriptionHeadlineLabel->setText(vxRoutesLocalized("Description"));
  showMoreDescriptionButton->setTitle(vxRoutesLocalized("More"), platform::ui::kControlStateNormal);
  elevationChartHeadlineLabel->setText(vxRoutesLocalized("Elevation Chart"));
  tagsHeadlineLabel->setText(vxRoutesLocalized("Tags"));
  useRouteButton->setTitle(vxRoutesLocalized("Use Route"), platform::ui::kControlStateNormal);
}

void VXRoutesDetailViewController::styleUI() {
  auto sheet = vxRoutesSheet();
  const Color tint = vxRoutesColorOr(sheet->tintColor());
  // Without a main background in the style sheet the view keeps the colour it has, whereas the
  // cards fall back to white.
  if (auto bg = sheet->bgColorMain())
    view()->setBackgroundColor(*bg);
  for (const auto& card : {firstSegmentViewContainer, secondSegmentViewContainer})
    card->setBackgroundColor(sheet->cardBgColor().value_or(Color::whiteColor()));
  valuesStrip->style();
  const auto buttonFont = sheet->fontWithSize(2, 2, tint);
  for (const auto& headline :
       {descriptionHeadlineLabel, elevationChartHeadlineLabel, tagsHeadlineLabel})
    setStyleSheetFont(*headline, sheet->cardHeaderFont());
  setStyleSheetFont(*descriptionLabel, sheet->cardContentFont());
  setStyleSheetFont(*showMoreDescriptionButton, buttonFont);
  showMoreDescriptionButton->setTitleColor(tint, platform::ui::kControlStateNormal);
  useRouteButton->setBackgroundColor(VXStyleColorGreenDark());
  setStyleSheetFont(
      *useRouteButton,
      sheet->fontWithSize(6, 2, vxRoutesColorOr(sheet->colorWhite(), Color::whiteColor())));
}

// Fills the page from the route in two layout passes. The first gives label and tag container
// their widths, which the measurements below depend on; the second applies the heights found.
// Without a route the texts and tags are empty.
void VXRoutesDetailViewController::initializeViewWithRouteValues() {
  updateDistanceAndElevationLabels();
  updateRatingUI();
  descriptionLabel->setText(route_ ? route_->notes() : "");
  updateBookmarkButton();

  // Does the whole description fit the collapsed label?
  layoutPage();
  // A separate label with the same font, text and width but no line limit measures the full
  // height, so the visible label stays collapsed. The height is kept for showWholeDescription, and
  // an empty text counts as 0.
  const double width = descriptionLabel->bounds().width();
  auto measure = std::make_shared<Label>();
  measure->setFont(descriptionLabel->font());
  measure->setNumberOfLines(0);
  measure->setText(descriptionLabel->text());
  descriptionFullHeight_ =
      descriptionLabel->text().empty() ? 0 : measure->sizeThatFits({width, 1e6}).height;
  // The half point absorbs rounding. With a line height of 17 the collapsed label is 51 high: a
  // text of 51 needs no button, one of 68 keeps it and gets the larger space below.
  if (descriptionFullHeight_ <= descriptionLabel->bounds().height() + 0.5) {
    showMoreDescriptionButton->setHidden(true);
    descriptionLabelBottomConstraint = kDescriptionBottomSpace;
  } else {
    descriptionLabelBottomConstraint = kMoreButtonSpace;
  }

  const double tagsTop = tagsHeadlineLabel->frame().maxY() + kTagListTopSpace;
  tagList = std::make_shared<VXTagListView>(
      Rect(0, tagsTop, tagsContainerView->bounds().width(), kTagListStartHeight));
  tagList->setTags(route_ ? localizedTagStrings(*route_) : std::vector<std::string>{});
  tagsContainerView->addSubview(tagList);
  // The list starts with a provisional height, is asked what size its tags need, and keeps its
  // origin while taking that size.
  const Size fitted = tagList->sizeThatFits(tagList->bounds().size);
  tagList->setFrame(Rect(tagList->frame().origin, fitted));
  tagList->setLabelBackgroundColor(
      vxRoutesColorOr(vxRoutesSheet()->colorGrey(), Color::grayColor()));
  // With tags, the container reaches from its top past the headline and the list to a closing
  // space. Without tags it is hidden at height 0, and the card ends shortly below the chart.
  if (!tagList->tags().empty()) {
    tagsContainerHeightConstraint =
        tagList->frame().height() + tagsHeadlineLabel->frame().maxY() + kTagSectionBottomSpace;
  } else {
    tagsContainerHeightConstraint = 0;
    tagsContainerView->setHidden(true);
  }
  layoutPage();
}

void VXRoutesDetailViewController::updateDistanceAndElevationLabels() {
  if (route_)
    valuesStrip->showValues(route_);
}

// The observer refers to the page weakly, so a notification that arrives after the page is gone
// does nothing. Its token is kept in tokens_ with the page.
void VXRoutesDetailViewController::registerNotifications() {
  std::weak_ptr<VXRoutesDetailViewController> weak = sharedAs<VXRoutesDetailViewController>();
  tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyRoutesDataChanged, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->onRoutesDataChanged();
      }));
}

void VXRoutesDetailViewController::onSettingsMetricChanged(bool metric) {
  valuesStrip->setMetric(metric);
}

// Only the rating is redrawn; description, tags and the flag button keep what they show.
void VXRoutesDetailViewController::onRoutesDataChanged() {
  updateRatingUI();
}

// Places everything from top to bottom, with y as the running top edge of the next block. It can
// be repeated at any time, and calling it inside an animation block makes the blocks slide to
// their new places. Changes of the rate panel, the description or the tags take effect through it.
void VXRoutesDetailViewController::layoutPage() {
  if (!isViewLoaded())
    return;
  const double W = view()->bounds().width();
  const double H = view()->bounds().height();
  // The first strip of the content is left to the map, which lies there as parallax background.
  // The values strip reports its own height, so an opened rate panel pushes the cards down.
  double y = kMapContainerHeight;
  y += valuesStrip->layout(y, W) + kCardMargin;

  const double cardWidth = W - 2 * kCardMargin;
  const double textWidth = cardWidth - 2 * kCardInset;
  descriptionHeadlineLabel->setFrame(Rect(kCardInset, kCardInset, textWidth, kHeadlineHeight));
  const double lineHeight = std::ceil(descriptionLabel->font().lineHeight());
  const double collapsed = kCollapsedDescriptionLines * lineHeight;
  // An expanded description gets its measured height but never less than the collapsed one, so the
  // card cannot shrink on expanding. With a full height of 120 and a collapsed one of 51 it grows
  // to 120.
  const double descriptionHeight = descriptionLabel->numberOfLines() == 0
                                       ? std::max(descriptionFullHeight_, collapsed)
                                       : collapsed;
  descriptionLabel->setFrame(Rect(kCardInset, 40, textWidth, descriptionHeight));
  showMoreDescriptionButton->setFrame(
      Rect(kCardInset, 40 + descriptionHeight + 4, textWidth, kMoreButtonSpace - 8));
  // The text starts 40 below the card's top, under the headline. A collapsed text of 51 with the
  // button's space of 36 makes a card of 127.
  const double firstHeight = 40 + descriptionHeight + descriptionLabelBottomConstraint;
  firstSegmentViewContainer->setFrame(Rect(kCardMargin, y, cardWidth, firstHeight));
  y += firstHeight + kCardMargin;

  elevationChartHeadlineLabel->setFrame(Rect(kCardInset, kCardInset, textWidth, kHeadlineHeight));
  elevationGraphView->setFrame(Rect(0, 44, cardWidth, kProfileHeight));
  // The chart starts at 44 and is 100 high; after a gap of 16 the tags begin at 160. With no tags
  // the card is 164 high.
  const double tagsTop = 44 + kProfileHeight + 16;
  tagsContainerView->setFrame(Rect(0, tagsTop, cardWidth, tagsContainerHeightConstraint));
  tagsHeadlineLabel->setFrame(Rect(kCardInset, 0, textWidth, kHeadlineHeight));
  const double secondHeight = tagsTop + tagsContainerHeightConstraint + 4;
  secondSegmentViewContainer->setFrame(Rect(kCardMargin, y, cardWidth, secondHeight));
  y += secondHeight + kCardMargin;
  scrollView->setContentSize({W, y});

  // Measured from the bottom of the page's view, not from y, because the bar does not scroll with
  // the content.
  useRouteViewContainer->setFrame(Rect(0, H - kUseRouteBarHeight, W, kUseRouteBarHeight));
  useRouteButtonBlurView->setFrame(useRouteViewContainer->bounds());
  useRouteButton->setFrame(Rect(kCardMargin, 5, W - 2 * kCardMargin, kUseRouteBarHeight - 10));
}

void VXRoutesDetailViewController::viewDidLayoutSubviews() {
  VXViewController::viewDidLayoutSubviews();
  // The page is laid out before the parallax frames are updated, so the effect works with the
  // current content size.
  layoutPage();
  if (auto effect = VXParallaxEffect::parallaxEffect(*scrollView))
    effect->updateParallaxBackgroundFrames();
}

platform::ui::StatusBarStyle VXRoutesDetailViewController::preferredStatusBarStyle() const {
  return platform::ui::StatusBarStyle::LightContent;
}

platform::ui::ViewController* VXRoutesDetailViewController::childViewControllerForStatusBarStyle()
    const {
  // While the map fills the page, its controller decides the status bar style; otherwise nullptr
  // leaves it to this page's light style.
  return showsMaximizedMap ? mapViewController_.get() : nullptr;
}

// Runs at each appearance, so the trace is requested again when the user comes back, after
// viewWillDisappear has reset the map.
void VXRoutesDetailViewController::viewDidAppear(bool animated) {
  VXViewController::viewDidAppear(animated);
  if (!route_)
    return;
  notifications::postNotificationName(kNotifyRouteDetailOpenedForRoute, platform::Value(route_));
  // Both ends of the region are the start location, which gives the map a sensible place to show
  // until the trace arrives.
  if (auto mapView = mapViewController()->mapView())
    mapView->zoomToRegion(VXUMapRegion{route_->startLocation(), route_->startLocation()});
  auto module = VXRouteModule::sharedModule();
  if (!module)
    return;
  // The page stays alive until the trace answer ran.
  auto self = sharedAs<VXRoutesDetailViewController>();
  // On failure only the spinner stops: the dark layer stays over the map and the chart stays
  // invisible.
  module->loadGPSTraceForRoute(
      route_,
      [self](const std::shared_ptr<VXDatabaseRouteLocationTrace>& trace) {
        self->traceLoaded(trace);
      },
      [self](const platform::Error&) { self->activityIndicator->stopAnimating(); });
}

// Hands the trace to the chart and the map before the fade starts, so that both have their content
// when they become visible.
void VXRoutesDetailViewController::traceLoaded(
    const std::shared_ptr<VXDatabaseRouteLocationTrace>& trace) {
  auto points = trace ? trace->routeLocations() : nullptr;
  if (!points || points->empty()) {
    // Nothing to draw: as a failed load.
    activityIndicator->stopAnimating();
    return;
  }
  elevationGraphView->setGpsTrace(trace);
  // The map expects session locations, so each route point is wrapped in an adapter first.
  mapViewController()->showTraceLocations(vxMapLocationsForRoutePoints(*points));
  activityIndicator->stopAnimating();
  auto self = sharedAs<VXRoutesDetailViewController>();
  View::animateWithDuration(
      kRevealDuration,
      [self] {
        self->mapOverlayView->setAlpha(0);
        self->mapViewContainer->setAlpha(1);
        self->elevationGraphView->setAlpha(1);
      },
      [self](bool) { self->useRouteButton->setEnabled(true); });
}

void VXRoutesDetailViewController::viewWillDisappear(bool animated) {
  VXViewController::viewWillDisappear(animated);
  if (mapViewController_)
    mapViewController_->resetMap();
}

// Moves the one map view out of the parallax container and over the whole page; no second map is
// made. The way back is mapViewControllerDismissedFullScreen, which undoes each step.
void VXRoutesDetailViewController::enlargeMap() {
  if (!mapViewController_)
    return;
  // Set before anything moves, so the pull-down callback sees the large map and does not start
  // this again.
  showsMaximizedMap = true;
  platform::NotificationCenter::defaultCenter().post(kNotifyRoutesDetailViewControllerEnlargeMap,
                                                     sharedAs<VXRoutesDetailViewController>());
  if (auto navigation = navigationController())
    navigation->setNavigationBarHidden(true, true);
  auto mapView = mapViewController_->view();
  mapView->removeFromSuperview();
  // The frame is now in the coordinates of the page's view, and the flexible width and height keep
  // the map filling it when the page changes size.
  mapView->setFrame(view()->bounds());
  mapView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
  view()->addSubview(mapView);
  auto self = sharedAs<VXRoutesDetailViewController>();
  View::animateWithDuration(
      kMapAnimationDuration,
      [self] {
        self->view()->layoutIfNeeded();
        self->valuesStrip->mapBottomView->setHidden(true);
        self->useRouteViewContainer->setHidden(true);
        // The extra vertical padding suits the cropped map in the header. It goes before the zoom
        // in the completion, so the route is fitted to the full area.
        self->mapViewController_->setVerticalPaddingMultiplier(0.0f);
      },
      [self](bool) {
        if (auto mapView = self->mapViewController_->mapView())
          mapView->zoomToFitAnimated(true);
      });
  mapViewController_->setFullscreen(true);
}

// Called by the map controller, whose delegate this page is, when the large map is closed. It puts
// the map view back into the parallax container and restores bars, padding and zoom.
void VXRoutesDetailViewController::mapViewControllerDismissedFullScreen(VXMapViewController&) {
  if (!mapViewController_)
    return;
  auto mapView = mapViewController_->view();
  mapView->removeFromSuperview();
  const double width = platform::ui::Screen::mainScreen().bounds().width();
  mapView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                               platform::ui::kAutoresizingFlexibleRightMargin |
                               platform::ui::kAutoresizingFlexibleTopMargin |
                               platform::ui::kAutoresizingFlexibleBottomMargin);
  // Centred as in viewDidLoad, but by the container's present height instead of the constant.
  mapView->setFrame(
      Rect(0, (mapViewContainer->bounds().height() - kMapHeight) / 2, width, kMapHeight));
  // Behind the loading overlay.
  mapViewContainer->insertSubviewAtIndex(mapView, 0);
  showsMaximizedMap = false;
  if (auto navigation = navigationController())
    navigation->setNavigationBarHidden(false, true);
  auto self = sharedAs<VXRoutesDetailViewController>();
  View::animateWithDuration(
      kMapAnimationDuration,
      [self] {
        self->view()->layoutIfNeeded();
        self->valuesStrip->mapBottomView->setHidden(false);
        self->useRouteViewContainer->setHidden(false);
        self->mapViewController_->setVerticalPaddingMultiplier(
            static_cast<float>(kMapPaddingMultiplier));
      },
      [self](bool finished) {
        if (!finished)
          return;
        // The map leaves its fullscreen state only once the shrinking has finished, and the route
        // is then fitted to the small area.
        self->mapViewController_->setFullscreen(false);
        if (auto mapView = self->mapViewController_->mapView())
          mapView->zoomToFitAnimated(true);
      });
  // Makes the system ask for the status bar style again. showsMaximizedMap is already false here,
  // so the answer comes from this page and not from the map.
  setNeedsStatusBarAppearanceUpdate();
}

// Expands for good: nothing on the page collapses the text again. The height was measured in
// initializeViewWithRouteValues, so a new layout pass is enough.
void VXRoutesDetailViewController::showWholeDescription() {
  descriptionLabel->setNumberOfLines(0);
  showMoreDescriptionButton->setHidden(true);
  descriptionLabelBottomConstraint = kDescriptionBottomSpace;
  layoutPage();
}

// Rating, flagging and use ------------------------------------------------------------------

void VXRoutesDetailViewController::updateRatingUI() {
  if (route_)
    valuesStrip->showRating(*route_);
}

// Sets the button from the caller's word, not from the route, so it can show a rating before the
// server has confirmed it.
void VXRoutesDetailViewController::updateRatingButtonUI(bool rated) {
  valuesStrip->showRated(rated);
}

// Shows the given state, which may be ahead of the route while a request is running; the overload
// without an argument shows what the route itself holds.
void VXRoutesDetailViewController::updateBookmarkButton(bool flagged) {
  valuesStrip->showFlagged(flagged);
}

void VXRoutesDetailViewController::updateBookmarkButton() {
  updateBookmarkButton(route_ && route_->isBookmarked());
}

void VXRoutesDetailViewController::restoreBookmarkState() {
  // The request failed: the stored state holds, and the next tap asks for its opposite.
  routeIsBookmarked = route_ && route_->isBookmarked();
  updateBookmarkButton(routeIsBookmarked);
}

// Opens the rate panel, or closes it when the button is already selected. Changes are ignored
// while the stars are preset to the user's own rating, or 0 without one; otherwise the preset
// could be taken for a new rating and sent.
void VXRoutesDetailViewController::rateRoute() {
  ignoreRateChanges = true;
  valuesStrip->rateStarViewBig->setRate(
      static_cast<float>(route_ ? route_->ownRating().value_or(0) : 0));
  if (valuesStrip->rateRouteButton->isSelected()) {
    hideRateView();
    return;
  }
  // The panel is part of the strip near the top, so the page scrolls up to bring it into view.
  scrollView->setContentOffset({0, 0}, true);
  valuesStrip->setRatePanelOpen(true);
  auto self = sharedAs<VXRoutesDetailViewController>();
  View::animateWithDuration(kRatePanelDuration, [self] { self->layoutPage(); });
  ignoreRateChanges = false;
  notifications::postNotificationName(kNotifyRouteDetailRateButtonClicked);
}

// Closes the panel and lets the cards slide back up. Star changes are accepted again only after
// the animation, so a late touch on the closing panel sends nothing.
void VXRoutesDetailViewController::hideRateView() {
  valuesStrip->setRatePanelOpen(false);
  auto self = sharedAs<VXRoutesDetailViewController>();
  View::animateWithDuration(
      kRatePanelDuration, [self] { self->layoutPage(); },
      [self](bool) { self->ignoreRateChanges = false; });
}

void VXRoutesDetailViewController::starRatingViewDidChangeRate(VXStarRatingView& view, float) {
  // Only the big stars of the rate panel count as input. The flag then blocks further changes
  // until the panel has closed, so each opening sends at most one rating.
  if (&view != valuesStrip->rateStarViewBig.get() || ignoreRateChanges)
    return;
  ignoreRateChanges = true;
  // The cast drops any fraction: 4.5 stars would be sent as 4.
  rateRouteWithRating(static_cast<std::int32_t>(valuesStrip->rateStarViewBig->rate()));
  std::weak_ptr<VXRoutesDetailViewController> weak = sharedAs<VXRoutesDetailViewController>();
  // The short delay leaves the chosen stars visible before the panel closes. The destructor
  // cancels the call if the page goes first.
  platform::RunLoop::main().performAfterDelay(this, kHideRateViewKey, kRatePanelCloseDelay, [weak] {
    if (auto self = weak.lock())
      self->hideRateView();
  });
}

// Shows the route as rated at once and announces the rating even when there is no module to send
// it. Success and failure both redraw from the route, so a refused rating does not stay on screen.
void VXRoutesDetailViewController::rateRouteWithRating(std::int32_t rating) {
  updateRatingButtonUI(true);
  platform::Dictionary info;
  info["route"] = platform::Value(route_);
  info["rating"] = platform::Value(rating);
  notifications::postNotificationName(kNotifyRouteDetailRatedRoute, platform::Value(info));
  auto module = VXRouteModule::sharedModule();
  if (!module)
    return;
  auto self = sharedAs<VXRoutesDetailViewController>();
  module->rateRoute(
      route_, rating, [self](const std::shared_ptr<VXDatabaseRoute>&) { self->updateRatingUI(); },
      [self](const platform::Error&) { self->updateRatingUI(); });
}

// Toggles the page's own flag state and shows it before the request is made. From unflagged, a tap
// shows flagged and calls flagRoute; if that fails, restoreBookmarkState returns to what the route
// holds.
void VXRoutesDetailViewController::bookmarkThisRoute() {
  routeIsBookmarked = !routeIsBookmarked;
  updateBookmarkButton(routeIsBookmarked);
  platform::Dictionary info;
  info["route"] = platform::Value(route_);
  info["flagged"] = platform::Value(routeIsBookmarked);
  notifications::postNotificationName(kNotifyRouteDetailFlaggedRoute, platform::Value(info));
  auto module = VXRouteModule::sharedModule();
  if (!module)
    return;
  auto self = sharedAs<VXRoutesDetailViewController>();
  if (routeIsBookmarked) {
    // The flag's own success syncs: no sync is owed any more.
    performSyncDueToUnflag = false;
    module->flagRoute(
        route_, [](const std::shared_ptr<VXDatabaseRoute>&) {},
        [self](const platform::Error&) { self->restoreBookmarkState(); });
    return;
  }
  if (route_->globalRouteId().empty())
    updateBookmarkButton();
  // The sync is not made here but left to the destructor, and flagging the route again cancels it.
  // Several unflags on one page therefore cost a single sync. The callbacks hold the page, so it
  // cannot be destroyed while they wait for the answer.
  module->unflagRoute(
      route_,
      [self](const std::shared_ptr<VXDatabaseRoute>&) { self->performSyncDueToUnflag = true; },
      [self](const platform::Error&) { self->restoreBookmarkState(); });
}

// The page only announces the choice, with itself as sender and the route as value; acting on it
// is up to the observers.
void VXRoutesDetailViewController::useThisRoute() {
  notifications::postNotificationName(kNotifySessionStartParameterRouteSelected,
                                      sharedAs<VXRoutesDetailViewController>(),
                                      platform::Value(route_));
}
