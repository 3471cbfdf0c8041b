/*
 * Runs the map screen: builds its views in code, sets the map up for the usage, and passes traces,
 * option choices and map callbacks between its helpers. loadView makes the views through buildNib
 * and viewDidLoad wires them; host calls that need the map load the view first. The choices live
 * in options_, the drawing in traces_ and the bar in optionBar_, and a changed choice is pushed
 * from here to the map, the legend and the colors. Frames are worked out in viewDidLayoutSubviews
 * from a few stored numbers, so moving something means changing a number and then calling
 * layoutNow.
 */
#include "src/maps/controller/vx_map_view_controller.h"

#include <algorithm>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/maps/coloredtraces/vx_colored_traces_helper.h"
#include "src/maps/coloredtraces/vx_map_colored_trace_range_views.h"
#include "src/maps/coloredtraces/vx_u_map_colored_trace_calculator.h"
#include "src/maps/controller/vx_map_live_location_feed.h"
#include "src/maps/controller/vx_map_option_art.h"
#include "src/maps/controller/vx_map_traces.h"
#include "src/maps/vx_map_view_settings.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_small_views.h"

namespace gfx = platform::graphics;
namespace ui = platform::ui;

// The controller has to live in a shared_ptr: its setup later hands out shared and weak pointers
// to itself through sharedAs.
std::shared_ptr<VXMapViewController> VXMapViewController::initForUsage(int usage) {
  return std::make_shared<VXMapViewController>(usage);
}

std::shared_ptr<VXMapViewController> VXMapViewController::initForUsage(
    int usage,
    const platform::Location& location) {
  auto controller = initForUsage(usage);
  // Only stored here. setupMapView gives it to the map when the view loads, so a location set
  // after that moment would not reach the map.
  controller->initialLocation_ = location;
  return controller;
}

std::shared_ptr<VXMapViewController> VXMapViewController::initForUsage(int usage,
                                                                       const VXUMapRegion& region) {
  auto controller = initForUsage(usage);
  // Waits for setupMapView just as the location does; there the region is applied after the
  // location.
  controller->initialRegion_ = region;
  return controller;
}

// Members are initialized in the order the header declares them, not in the order written here.
// options_ must stay declared before optionBar_, which is built from it.
VXMapViewController::VXMapViewController(int usage)
    : mapUsage_(usage),
      options_(std::make_shared<VXMapOptionsModel>(usage)),
      optionBar_(std::make_shared<VXMapOptionBar>(options_)),
      traces_(std::make_shared<VXMapTraces>(usage)) {
  // Starting colors only: a host can replace both through setActiveTraceColor and
  // setInactiveTraceColor, even before the view is loaded, because traces_ exists from
  // construction on.
  traces_->setActiveColor(VXMapOptionArt::blue());
  traces_->setInactiveColor(
      VXMapOptionArt::sheetColor(&VXStyleSheetCommon::colorGreyDark, gfx::Color::darkGrayColor()));
}

// Defined here, where VXMapLiveLocationFeed is a complete type; the header only forward-declares
// it, and the unique_ptr holding it needs the full type to delete it.
VXMapViewController::~VXMapViewController() = default;

void VXMapViewController::loadView() {
  // The screen's nib, built in code and registered under its name.
  auto& nibs = ui::NibRegistry::shared();
  // The registry is shared by all map controllers, so only the first one to load registers the
  // builder; later ones find it by name.
  if (!nibs.hasNib(kNibName))
    nibs.registerNib(kNibName, &VXMapViewController::buildNib);
  // The controller passes itself as the owner. buildNib casts it back and fills its view members
  // directly, so these are set once loadNib returns.
  auto nib = nibs.loadNib(kNibName, sharedAs<VXMapViewController>());
  // Without a nib a plain view of the screen's size stands in, so that the controller still has a
  // view.
  setView(nib ? nib->view : std::make_shared<ui::View>(ui::Screen::mainScreen().bounds()));
  // Starts without the legend; prepareMapOptionViews shows it in full screen if a colored trace is
  // shown.
  setRangeIndicatorHidden(true);
}

// Static, because the registry stores it as a plain function and hands the controller in as the
// owner. It returns the root view and also writes the parts into the controller's members, so one
// call serves one controller.
ui::NibContents VXMapViewController::buildNib(const std::shared_ptr<platform::Object>& owner) {
  auto self = std::dynamic_pointer_cast<VXMapViewController>(owner);
  gfx::Rect screen = ui::Screen::mainScreen().bounds();
  auto root = std::make_shared<ui::View>(screen);
  ui::NibContents nib;
  nib.view = root;
  // An owner of another type gets just the empty root view, with no outlets.
  if (!self)
    return nib;
  VXMapViewController& c = *self;
  root->setClipsToBounds(true);
  c.mapView_ = std::make_shared<VXUMapView>(screen);
  // Later subviews lie above earlier ones, so the map goes in first and the option bar last.
  // Another order would let the map cover the controls, or a host's bottom view cover the bar.
  root->addSubview(c.mapView_);

  c.rangeIndicator_ = std::make_shared<VXMapColoredTraceRangeIndicatorView>(gfx::Rect());
  root->addSubview(c.rangeIndicator_);
  c.statusBarBlurView_ = std::make_shared<VXBlurView>(gfx::Rect());
  root->addSubview(c.statusBarBlurView_);
  c.shrinkMapButton_ = std::make_shared<ui::Button>();
  root->addSubview(c.shrinkMapButton_);
  c.customBottomViewContainer_ = std::make_shared<ui::View>(gfx::Rect());
  // The container starts with a height of 0. Clipping keeps a host's view out of sight until
  // slideInCustomBottomView gives the container a height.
  c.customBottomViewContainer_->setClipsToBounds(true);
  root->addSubview(c.customBottomViewContainer_);
  c.optionBar_->addViews(*root);
  nib.outlets = {{"mapView", c.mapView_},
                 {"rangeIndicator", c.rangeIndicator_},
                 {"mapOptionsContainerView", c.optionBar_->barView()},
                 {"mapDetailOptionsContainerView", c.optionBar_->listView()},
                 {"shrinkMapButton", c.shrinkMapButton_},
                 {"statusBarBlurView", c.statusBarBlurView_},
                 {"customBottomViewContainer", c.customBottomViewContainer_}};
  return nib;
}

// Computes each frame afresh from the root's size and the stored numbers, so it may run any number
// of times. Code that wants something moved changes a stored number and asks for layout; a frame
// set from elsewhere would be overwritten on the next pass.
void VXMapViewController::viewDidLayoutSubviews() {
  auto root = view();
  gfx::Rect b = root->bounds();
  double w = b.size.width, h = b.size.height;
  mapView_->setFrame(b);
  rangeIndicator_->setFrame({0, 20, w, 44});
  statusBarBlurView_->setFrame({0, 0, w, 20});
  // Below the legend while it shows: at its own top the button covered the legend's right end.
  const double legendBottom = rangeIndicator_->frame().maxY();
  // The legend spans 20 to 64. While it is hidden the button's top is 20, or 55 with the compass
  // visible; while it shows, max(20, 64) and max(55, 64) both give 64, so the compass then makes
  // no difference.
  const double shrinkTop = rangeIndicator_->isHidden()
                               ? shrinkMapButtonTop_
                               : std::max(shrinkMapButtonTop_, legendBottom);
  shrinkMapButton_->setFrame({w - 44 - 5, shrinkTop, 44, 44});
  optionBar_->layout(w, h);
  // Measured up from the bottom edge: in a view 480 high, a height of 80 and a bottom distance of
  // 50 give a top of 480 - 50 - 80 = 350.
  customBottomViewContainer_->setFrame(
      {0, h - customBottomBottom_ - customBottomHeight_, w, customBottomHeight_});
  // In the container's own coordinates, hence the origin 0, 0. This also overwrites the height the
  // host gave the view with customBottomHeight_.
  if (customBottomView_)
    customBottomView_->setFrame({0, 0, w, customBottomHeight_});
}

// Light text goes with the dark blur of a colored trace. The style is asked for again when
// colorizeOptionsForColoredTraces calls setNeedsStatusBarAppearanceUpdate, so the shown flag has
// to be set before that call.
ui::StatusBarStyle VXMapViewController::preferredStatusBarStyle() const {
  return options_->coloredTraceShown() ? ui::StatusBarStyle::LightContent
                                       : ui::StatusBarStyle::Default;
}

// Carries out a layout pass at once, for callers that have just changed one of the stored numbers.
// Without animation the completion runs before this returns, with true; with animation it is
// handed to the animation.
void VXMapViewController::layoutNow(bool animated,
                                    double duration,
                                    std::function<void(bool)> completion) {
  auto root = view();
  if (animated) {
    // The layout is forced inside the animation block so that the frame changes belong to the
    // animation. Merely marking the view would leave them to a later pass, where they would jump.
    ui::View::animateWithDuration(
        duration,
        [root] {
          root->setNeedsLayout();
          root->layoutIfNeeded();
        },
        std::move(completion));
  } else {
    root->setNeedsLayout();
    root->layoutIfNeeded();
    if (completion)
      completion(true);
  }
}

// The order counts: the live feed is made last, from a map that already has its delegate, map type
// and zoom state. The status bar blur stays hidden until full screen.
void VXMapViewController::viewDidLoad() {
  statusBarBlurView_->setHidden(true);
  setupShrinkButton();
  setupMapView();
  liveFeed_ = std::make_unique<VXMapLiveLocationFeed>(mapUsage_, mapView_);
}

void VXMapViewController::setupShrinkButton() {
  shrinkMapButton_->setHidden(true);
  shrinkMapButton_->setAccessibilityLabel(VXAccessibilityText("Close"));
  // The controller owns the button and the button keeps this handler. A strong pointer in it would
  // make a cycle and keep the controller alive; with the weak one, a tap after its end does
  // nothing.
  std::weak_ptr<VXMapViewController> weak = sharedAs<VXMapViewController>();
  shrinkMapButton_->addTarget(
      [weak](ui::Control& sender, const ui::Event*) {
        if (auto self = weak.lock())
          self->shrinkMapButtonTapped(static_cast<ui::Button&>(sender));
      },
      ui::kControlEventTouchUpInside);
}

// Needs the views from buildNib and runs once, from viewDidLoad. The delegate is set before the
// first change of map type, so the map can already ask it questions, such as which sources are
// supported.
void VXMapViewController::setupMapView() {
  mapView_->setDelegate(
      std::static_pointer_cast<VXUMapViewDelegate>(sharedAs<VXMapViewController>()));
  mapView_->setClipsToBounds(true);
  traces_->setMapView(mapView_);
  if (initialLocation_)
    mapView_->setInitialLocation(initialLocation_);
  if (initialRegion_)
    mapView_->setInitialRegion(*initialRegion_);
  // If the map turns the chosen type down, type 0, the default map, is used. options_ is not told,
  // so its mapType stays the chosen one.
  if (!mapView_->changeMapSourceType(options_->mapType()))
    mapView_->changeMapSourceType(0);
  // The live map follows the user and lets its trace grow with new locations. The detail maps show
  // something finished, so they stay free to pan; of these the route map still shows where the
  // user is.
  switch (mapUsage_) {
    case kVXMapUsageLiveSession:
      mapView_->setMapZoomState(kVXUMapZoomStateFollow);
      mapView_->setUpdateTraceWithNewLocations(true);
      mapView_->setShowUserLocation(true);
      break;
    case kVXMapUsageSessionDetail:
      mapView_->setMapZoomState(kVXUMapZoomStateFree);
      mapView_->setUpdateTraceWithNewLocations(false);
      mapView_->setShowUserLocation(false);
      break;
    case kVXMapUsageRouteDetail:
      mapView_->setMapZoomState(kVXUMapZoomStateFree);
      mapView_->setUpdateTraceWithNewLocations(false);
      mapView_->setShowUserLocation(true);
      break;
    default:
      mapView_->setMapZoomState(kVXUMapZoomStateFree);
      mapView_->setShowUserLocation(false);
      break;
  }
  // Comes last, so the bar is handed a map that is already set up.
  optionBar_->setUp(
      std::static_pointer_cast<VXMapOptionBarDelegate>(sharedAs<VXMapViewController>()), mapView_);
}

// Without a calculator addTraceForLocations gets null splits and skips the steps that depend on
// them: deciding whether colors are allowed, and filling the legend.
void VXMapViewController::addTraceForSession(const std::shared_ptr<VXDatabaseSession>& session) {
  addTraceForSession(session, nullptr);
}

void VXMapViewController::addTraceForSession(
    const std::shared_ptr<VXDatabaseSession>& session,
    const std::shared_ptr<VXSplitCalculator>& splitCalculator) {
  // The session and calculator are kept before the trace is built. A null session gets no further
  // than this call, and no trace is added.
  traces_->keepSession(session, splitCalculator);
  if (session)
    addTraceForLocations(VXMapTraces::locationsOf(*session, mapUsage_ == kVXMapUsageLiveSession),
                         splitCalculator ? splitCalculator->model() : nullptr,
                         VXColoredTraceSessionValues::fromSession(*session),
                         VXMapTraces::hasHeartRates(*session));
}

// The steps depend on each other: the options first learn what the session offers, then the color
// type is read from them, then the trace is drawn, and only then can the legend be filled.
void VXMapViewController::addTraceForLocations(
    const VXUMapLocationArrayPtr& locations,
    const std::shared_ptr<VXSplitCalculatorModel>& splits,
    const VXColoredTraceSessionValues& session,
    bool heartRateAvailable) {
  // Hosts may add a trace before the screen has appeared; mapView_ is null until the view loads.
  loadViewIfNeeded();
  bool gps = locations && !locations->empty();
  options_->adoptSession(gps, heartRateAvailable);
  if (!gps)
    mapView_->setColoredTraceType(0);
  // On the session map, coloring needs at least one split, so an empty split list turns it off.
  // With null splits, or for the other usages, the flag stays as options_ has it.
  if (splits && mapUsage_ == kVXMapUsageSessionDetail)
    options_->setColoredTraceAllowed(!splits->splitItems.empty());
  const int coloredTraceType = options_->coloredTraceType();
  traces_->showSession(locations, splits, session, coloredTraceType,
                       options_->coloredTraceAllowed());
  updateLegalHintPosition();
  // Only prepares the legend: the flag is set and the texts are filled, while its visibility
  // changes in prepareMapOptionViews. The labels read splits and values back from traces_, so
  // showSession must have run.
  if (splits && coloredTraceType != 0) {
    options_->setColoredTraceShown(true);
    updateRangeIndicatorLabels();
  }
}

// The returned trace is the handle a host keeps to take the route off again with removeTrace.
VXUMapTraceModelPtr VXMapViewController::addRouteTraceWithLocations(
    const VXUMapLocationArray& locations,
    gfx::Color color) {
  loadViewIfNeeded();
  return traces_->addRoute(locations, color);
}

void VXMapViewController::removeTrace(const VXUMapTraceModelPtr& trace) {
  traces_->removeTrace(trace);
}

void VXMapViewController::showTraceLocations(const VXUMapLocationArrayPtr& locations) {
  loadViewIfNeeded();
  traces_->showLocations(locations);
}

// Does nothing before the view is loaded, and does not load it. zoomToLocation and
// setVerticalPaddingMultiplier act the same way: an early call is dropped, not kept for later.
void VXMapViewController::resetMap() {
  if (mapView_)
    mapView_->resetMap();
}

void VXMapViewController::zoomToLocation(const platform::Location& location) {
  if (mapView_)
    mapView_->zoomToLocation(location);
}

void VXMapViewController::setVerticalPaddingMultiplier(std::optional<float> multiplier) {
  if (mapView_)
    mapView_->setVerticalPaddingMultiplier(multiplier);
}

void VXMapViewController::setMapLocked(bool locked) {
  mapLocked_ = locked;
  if (mapView_)
    mapView_->setMapLocked(locked);
}

void VXMapViewController::setFullscreen(bool fullscreen) {
  loadViewIfNeeded();
  // Set before anything else, since updateLegalHintPosition at the end reads it.
  fullscreen_ = fullscreen;
  if (fullscreen) {
    statusBarBlurView_->setHidden(false);
    // The route map has distance markers only in full screen, and there only if the user's setting
    // is on. Leaving full screen turns them off on the map and leaves the setting alone.
    if (mapUsage_ == kVXMapUsageRouteDetail)
      mapView_->setShowDistanceMarkers(VXSettings::settings()->get(settings::mapMarkersEnabled));
    // The map is fitted again, without animation, on entering full screen; on leaving, this is
    // done for the route map only.
    mapView_->zoomToFitAnimated(false);
    // Colors, button pictures and the legend are brought up to date before the bar slides in, so
    // it does not appear in an earlier state.
    prepareMapOptionViews();
    optionBar_->show(true);
  } else {
    if (mapUsage_ == kVXMapUsageRouteDetail) {
      mapView_->setShowDistanceMarkers(false);
      mapView_->zoomToFitAnimated(false);
    }
    optionBar_->hideList(false);
    optionBar_->hide(false);
  }
  updateLegalHintPosition();
}

void VXMapViewController::prepareForShrinkMap() {
  optionBar_->hideList(false);
}

// Puts the full screen controls away and then tells the host. fullscreen_ keeps its value here,
// because only setFullscreen changes it. The delegate is held weakly, so with the host gone the
// call is left out.
void VXMapViewController::shrinkMapButtonTapped(ui::Button&) {
  shrinkMapButton_->setHidden(true);
  statusBarBlurView_->setHidden(true);
  optionBar_->hideList(false);
  optionBar_->hide(false);
  if (auto d = delegate())
    d->mapViewControllerDismissedFullScreen(*this);
}

// False means the escape was not handled here. That also goes for a full screen map whose host
// asked for no shrink button, since the test looks at the button and not at fullscreen_.
bool VXMapViewController::accessibilityPerformEscape() {
  if (!shrinkMapButton_ || shrinkMapButton_->isHidden())
    return false;
  shrinkMapButtonTapped(*shrinkMapButton_);
  return true;
}

// Swaps the host's view; null just takes the old one out. The container keeps its height and place
// until one of the slide methods runs.
void VXMapViewController::setCustomBottomView(std::shared_ptr<ui::View> view) {
  loadViewIfNeeded();
  if (customBottomView_)
    customBottomView_->removeFromSuperview();
  customBottomView_ = std::move(view);
  if (customBottomView_)
    customBottomViewContainer_->addSubview(customBottomView_);
}

// Takes the height from the view's own frame, so the host must have sized it, and rests it on top
// of the option bar. With no view the height is 0 and the container collapses.
void VXMapViewController::slideInCustomBottomView(bool animated) {
  customBottomHeight_ = customBottomView_ ? customBottomView_->frame().size.height : 0;
  customBottomBottom_ = optionBar_->barView()->bounds().size.height;
  layoutNow(animated, 0.5);
}

// Lowers the view by the bar's height to the bottom edge. It keeps its full height and remains in
// the container.
void VXMapViewController::slideOutCustomBottomView(bool animated) {
  customBottomHeight_ = customBottomView_ ? customBottomView_->frame().size.height : 0;
  customBottomBottom_ = 0;
  layoutNow(animated, 0.5);
}

// Depends on the usage and on fullscreen_, so it runs after a trace is added, after full screen
// changes and after each region change. In full screen the last distance is 22, against 60 on the
// route map and 100 on the session map; the live map keeps one place.
void VXMapViewController::updateLegalHintPosition() {
  if (!mapView_)
    return;
  switch (mapUsage_) {
    case kVXMapUsageLiveSession:
      mapView_->positionLegalHintAt(3, 5, 60);
      break;
    case kVXMapUsageRouteDetail:
      mapView_->positionLegalHintAt(1, 5, fullscreen_ ? 22 : 60);
      break;
    default:
      mapView_->positionLegalHintAt(1, 5, fullscreen_ ? 22 : 100);
      break;
  }
}

platform::maps::AnnotationViewPtr VXMapViewController::mapViewViewForAnnotation(
    VXUMapView& mapView,
    const std::shared_ptr<platform::maps::Annotation>& annotation) {
  return VXMapTraces::viewForAnnotation(mapView, annotation);
}

void VXMapViewController::mapViewRegionDidChange(VXUMapView&, const VXUMapRegion&) {
  updateLegalHintPosition();
}

void VXMapViewController::mapViewCompassVisibilityChanged(VXUMapView&, bool visible) {
  // Makes room for the compass. The number is stored even while the button is hidden, and the next
  // layout pass uses it; a pass is forced only if the button can be seen.
  shrinkMapButtonTop_ = visible ? 55 : 20;
  if (!shrinkMapButton_->isHidden())
    layoutNow(true, VXMapOptionBar::kAnimationDuration);
}

void VXMapViewController::setRangeIndicatorHidden(bool hidden) {
  // Returns when there is no legend yet or nothing changes, which saves a layout pass.
  if (!rangeIndicator_ || rangeIndicator_->isHidden() == hidden)
    return;
  rangeIndicator_->setHidden(hidden);
  // The shrink button moves with the legend.
  if (isViewLoaded())
    view()->setNeedsLayout();
}

// The legend's ends are the lowest and highest values of the splits for the chosen color type, so
// it needs a trace with splits and session values. Call it after the type in options_ has changed,
// as it reads the type from there.
void VXMapViewController::updateRangeIndicatorLabels() {
  if (!traces_->splits() || !traces_->sessionValues() || !rangeIndicator_)
    return;
  // Read on each call: a later switch between metric and imperial shows once the labels are filled
  // again.
  bool metric = VXSettings::settings()->get(settings::isMetric);
  const int type = options_->coloredTraceType();
  rangeIndicator_->leftLabel()->setText(
      VXColoredTracesHelper::stringForMinValueFromSplitCalculatorModel(
          *traces_->splits(), *traces_->sessionValues(), type, metric));
  rangeIndicator_->rightLabel()->setText(
      VXColoredTracesHelper::stringForMaxValueFromSplitCalculatorModel(
          *traces_->splits(), *traces_->sessionValues(), type, metric));
  // A type without a title gives an empty text, which also clears the title of the type before it.
  rangeIndicator_->coloredTraceTypeLabel()->setText(
      VXMapOptionArt::localizedTitleForColoredTraceType(type).value_or(std::string()));
  rangeIndicator_->setNeedsLayout();
}

// Needs the loaded views. It colors the legend, the status bar blur and the close button here and
// leaves the bar and its lists to optionBar_; the last line makes the system ask for the status
// bar style again.
void VXMapViewController::colorizeOptionsForColoredTraces(bool dark) {
  auto style = dark ? ui::BlurEffectStyle::Dark : ui::BlurEffectStyle::ExtraLight;
  rangeIndicator_->blurView()->setBlurEffectStyle(style);
  statusBarBlurView_->setBlurEffectStyle(style);
  optionBar_->colorize(dark);
  // On the dark blur the legend's grey texts turn light.
  auto sheet = VXStyleSheet::globalStyleSheet();
  const gfx::Color legend = dark ? gfx::Color::white(1, 0.85)
                                 : sheet->fontColorGrey().value_or(gfx::Color::darkGrayColor());
  for (const auto& label : {rangeIndicator_->leftLabel(), rangeIndicator_->rightLabel(),
                            rangeIndicator_->coloredTraceTypeLabel()})
    label->setTextColor(legend);
  const gfx::Color close =
      dark ? VXMapOptionArt::white() : VXMapOptionArt::black().withAlphaComponent(0.6);
  shrinkMapButton_->setImage(VXMapOptionArt::tinted("ic_close_x", close), ui::kControlStateNormal);
  setNeedsStatusBarAppearanceUpdate();
}

void VXMapViewController::prepareMapOptionViews() {
  // A host that set setHideShrinkMapButton gets full screen without the close button; the value is
  // read at this point only.
  shrinkMapButton_->setHidden(hideShrinkMapButton_);
  optionBar_->prepare();
  colorizeOptionsForColoredTraces(options_->coloredTraceShown());
  setRangeIndicatorHidden(!options_->coloredTraceShown());
}

// The bar's frames are set in this controller's layout pass, so the bar changes its numbers and
// asks here for the pass.
void VXMapViewController::optionBarNeedsLayout(bool animated,
                                               double duration,
                                               std::function<void(bool)> completion) {
  layoutNow(animated, duration, std::move(completion));
}

// Tags not listed here just fold the open list. The model returns the new value after toggling or
// advancing, so the map and the button show the same state as the model.
void VXMapViewController::optionBarButtonTapped(VXMapOptionBar& bar, ui::Button& button) {
  switch (button.tag()) {
    case kVXMapOptionDistanceMarkers: {
      bool show = VXMapOptionsModel::toggleDistanceMarkers();
      mapView_->setShowDistanceMarkers(show);
      button.setSelected(show);
      break;
    }
    case kVXMapOptionZoomState: {
      int next = VXMapOptionsModel::advanceZoomState();
      mapView_->setMapZoomState(next);
      button.setImage(VXMapOptionArt::imageForMapZoomState(next), ui::kControlStateNormal);
      break;
    }
    case kVXMapOptionCenterTrace:
      mapView_->zoomToFitAnimated(false);
      break;
    default:
      break;
  }
  bar.hideList(true);
}

// A row that changes nothing only closes the list: the map type is compared here, while
// chooseColoredTraceType reports through its result whether to go on.
void VXMapViewController::optionBarRowTapped(VXMapOptionBar& bar, int list, int type) {
  if (list == kVXMapOptionListMapTypes && type != options_->mapType()) {
    mapView_->changeMapSourceType(type);
    options_->chooseMapType(type);
    bar.selectRow(type);
  } else if (list == kVXMapOptionListColoredTraces && options_->chooseColoredTraceType(type)) {
    mapView_->setColoredTraceType(type);
    // chooseColoredTraceType ran in the condition above, so the labels already see the new type.
    updateRangeIndicatorLabels();
    bar.showColoredTraceType(type);
    // Only a step between no coloring and some coloring changes the look. From type 1 to 2 the
    // ground stays dark and the legend stays; from 0 to 1 both turn on, from 2 to 0 both turn off.
    if ((type != 0) != options_->coloredTraceShown()) {
      options_->setColoredTraceShown(type != 0);
      colorizeOptionsForColoredTraces(type != 0);
      setRangeIndicatorHidden(type == 0);
    }
    bar.selectRow(type);
  }
  bar.hideList(true);
}
