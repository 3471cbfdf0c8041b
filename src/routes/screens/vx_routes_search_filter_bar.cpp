/*
 * Keeps one search filter and lets three buttons and two sliding panels edit it. Tapping a button
 * merely reports to the screen, which answers through pressButton; that marks the button and swaps
 * the panels, sliding an open one out before the next comes in. Edits from the list or the slider
 * land in currentFilter, then refresh the button titles and post a notification, while searching
 * is left to the searchRequested callback. The button in currentlyPressedFilterButton decides
 * which kind of limit the shared range panel shows and edits. After construction the order is
 * build, then style and updateButtonLabels, since both of these use the views that build makes.
 */
#include "src/routes/screens/vx_routes_search_filter_bar.h"

#include "src/framework/common/vx_notification_helpers.h"
#include "src/routes/screens/vx_range_slider.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/screens/vx_routes_search_box.h"
#include "src/routes/vx_route_notifications.h"
#include "src/routes/vx_routes_tools.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::View;

namespace {

// Matches the 25 by 25 image view in the range panel and the overlay that the elevation icon is
// drawn from.
constexpr platform::graphics::Size kFilterIconSize{25, 25};

// Resizes first and tints the small copy. A missing image or a failed resize gives null, whereas a
// failed tint still gives the resized picture in its own colours.
std::shared_ptr<platform::graphics::Image> filterIcon(
    const std::shared_ptr<platform::graphics::Image>& image,
    const Color& tint) {
  if (!image)
    return nullptr;
  auto sized = resizedImageWithSize(*image, kFilterIconSize);
  auto tinted = sized ? colorWith(*sized, tint) : nullptr;
  return tinted ? tinted : sized;
}

}  // namespace

// The steps have to exist before the stored filter can be judged, so they are made first. A filter
// saved under the other unit system can fail here: 1609 m, stored for 1 mile, is no metric step.
// The fresh filter is saved at once, so that dropUnsearchedEdits, which reads the same store, does
// not bring the rejected one back.
VXRoutesSearchFilterBar::VXRoutesSearchFilterBar(bool metric)
    : currentFilter(VXRoutesSearchParameter::loadFromUserDefaults()) {
  filterSteps.emplace(metric);
  if (!filterSteps->acceptsStoredFilter(currentFilter)) {
    currentFilter = VXRoutesSearchParameter();
    currentFilter.saveToUserDefaults();
  }
}

// Must run once the bar is owned by a shared_ptr, so not from the constructor: weakly takes
// weak_from_this, which is empty until then, and the button callbacks would silently do nothing.
// The host and the view above are held weakly, so the bar does not keep its screen alive.
void VXRoutesSearchFilterBar::build(const std::shared_ptr<platform::ui::ViewController>& host,
                                    const std::shared_ptr<View>& panelsAbove) {
  host_ = host;
  panelsAbove_ = panelsAbove;
  const double w = host->view()->bounds().width();
  buildButtons(w);
  buildRangePanel(w);
}

// Splits the width one fifth for the sport and two fifths for each range button. With a width of
// 375 the sport button takes 0 to 75, distance 75 to 225 and elevation 225 to 375. The distance
// and elevation titles are still blank here; updateButtonLabels fills them in.
void VXRoutesSearchFilterBar::buildButtons(double w) {
  filterButtonsView = std::make_shared<View>(Rect(0, 0, w, kButtonsHeight));
  filterButtonsView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  filterButtonsView->setBackgroundColor(Color::whiteColor());
  auto makeButton = [&](const Rect& frame, unsigned mask) {
    auto button = std::make_shared<Button>(frame);
    button->setAutoresizingMask(mask);
    filterButtonsView->addSubview(button);
    return button;
  };
  sportTypeFilterButton =
      makeButton(Rect(0, 0, w / 5, kButtonsHeight), platform::ui::kAutoresizingFlexibleWidth);
  // It shows only the sport's picture.
  sportTypeFilterButton->setAccessibilityLabel(VXAccessibilityText("Sport Type"));
  // The flexible left margin lets these two move right as well as widen when the bar grows, since
  // their left edges are fractions of the width.
  const unsigned stretching =
      platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleLeftMargin;
  distanceFilterButton = makeButton(Rect(w / 5, 0, 2 * w / 5, kButtonsHeight), stretching);
  elevationFilterButton = makeButton(Rect(3 * w / 5, 0, 2 * w / 5, kButtonsHeight), stretching);
  for (const auto& button : {sportTypeFilterButton, distanceFilterButton, elevationFilterButton}) {
    // The callback is stored in the button itself, so a strong pointer to the button in it would
    // be a cycle that never frees the button.
    std::weak_ptr<Button> weakButton = button;
    button->addTarget(weakly([weakButton](VXRoutesSearchFilterBar& self, platform::ui::Control&,
                                          const platform::ui::Event*) {
                        auto b = weakButton.lock();
                        if (b && self.buttonTapped)
                          self.buttonTapped(b);
                      }),
                      platform::ui::kControlEventTouchUpInside);
  }
  // Added after the buttons so that it is drawn over them, half a point high and inside the bar's
  // bottom edge: it covers 49.5 to 50.
  auto hairline = std::make_shared<View>(Rect(0, kButtonsHeight - 0.5, w, 0.5));
  hairline->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  hairline->setBackgroundColor(Color::lightGrayColor());
  filterButtonsView->addSubview(hairline);
}

// One panel serves both distance and elevation; showDistanceOrElevationFilter fills in the icon,
// name and slider values when it opens. Three rows share the height of 150: captions from 14 to
// 39, the slider from 48 to 92 and the search button from 100 to 136. The slider itself is not
// made here but at the first opening.
void VXRoutesSearchFilterBar::buildRangePanel(double w) {
  rangeFilterView = std::make_shared<View>(Rect(0, 0, w, kRangePanelHeight));
  rangeFilterView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  rangeFilterView->setBackgroundColor(Color::whiteColor());
  rangeFilterTypeImageView = std::make_shared<platform::ui::ImageView>(Rect(16, 14, 25, 25));
  rangeFilterTypeLabel = std::make_shared<platform::ui::Label>(Rect(50, 14, w / 2 - 50, 25));
  // Starts at the middle and ends 16 short of the right edge, so with the type label ending at the
  // middle the two captions never overlap at the built width.
  rangeFilterValuesLabel = std::make_shared<platform::ui::Label>(Rect(w / 2, 14, w / 2 - 16, 25));
  rangeFilterValuesLabel->setTextAlignment(platform::graphics::TextAlignment::Right);
  rangeFilterValuesLabel->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin);
  rangeSliderViewContainer = std::make_shared<View>(Rect(16, 48, w - 32, 44));
  rangeSliderViewContainer->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  rangeFilterSearchButton = std::make_shared<Button>(Rect(16, 100, w - 32, 36));
  rangeFilterSearchButton->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  rangeFilterSearchButton->setTitle(vxRoutesLocalized("Search"), platform::ui::kControlStateNormal);
  // Passes the button as the sender, where the sport list passes its chooser, so the screen can
  // tell the two sources of a search apart.
  rangeFilterSearchButton->addTarget(
      weakly([](VXRoutesSearchFilterBar& self, platform::ui::Control&, const platform::ui::Event*) {
        if (self.searchRequested)
          self.searchRequested(self.rangeFilterSearchButton.get());
      }),
      platform::ui::kControlEventTouchUpInside);
  for (const std::shared_ptr<View>& part : std::initializer_list<std::shared_ptr<View>>{
           rangeFilterTypeImageView, rangeFilterTypeLabel, rangeFilterValuesLabel,
           rangeSliderViewContainer, rangeFilterSearchButton})
    rangeFilterView->addSubview(part);
}

// Needs the views from build, which it uses without checking. Each range button gets two pictures,
// grey for normal and tinted for selected, so pressButton changes the look just by setting the
// selected state. The sport button is left to updateButtonLabels, because its picture depends on
// the filter.
void VXRoutesSearchFilterBar::style() {
  auto sheet = vxRoutesSheet();
  const Color inactive =
      vxRoutesColorOr(sheet->routesSlidingTabInactiveColor(), Color::grayColor());
  const Color tint = vxRoutesColorOr(sheet->tintColor(), Color::blueColor());
  for (const auto& button : {distanceFilterButton, elevationFilterButton}) {
    button->setTitleColor(sheet->fontColorGrey(), platform::ui::kControlStateNormal);
    button->setTitleColor(sheet->fontColorBlue(), platform::ui::kControlStateSelected);
    if (auto font = sheet->fontSubline())
      if (auto label = button->titleLabel())
        label->setFont(font->font());
  }
  auto distance = platform::graphics::Image::imageNamed("ic_values_distance");
  distanceFilterButton->setImage(filterIcon(distance, inactive), platform::ui::kControlStateNormal);
  distanceFilterButton->setImage(filterIcon(distance, tint), platform::ui::kControlStateSelected);
  // The elevation icon is drawn through an overlay image view, as elsewhere in the app.
  // Owned like any shown view, so that the layout places the sign.
  auto overlay = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 25, 25));
  // The picture has to be set before imageOfView draws the view. It is drawn black because
  // filterIcon colours it afterwards, once for each state.
  setImageNamed(*overlay, "ic_values_elevation_asc", Color::blackColor());
  auto elevation = imageOfView(*overlay);
  elevationFilterButton->setImage(filterIcon(elevation, inactive),
                                  platform::ui::kControlStateNormal);
  elevationFilterButton->setImage(filterIcon(elevation, tint), platform::ui::kControlStateSelected);
  if (auto font = sheet->fontH2()) {
    rangeFilterTypeLabel->setFont(font->font());
    rangeFilterValuesLabel->setFont(font->font());
  }
  rangeFilterValuesLabel->setTextColor(vxRoutesColorOr(sheet->fontColorBlue()));
  sheet->styleSmallButton(*rangeFilterSearchButton, true);
}

// An empty rectangle once the host is gone, so the hiding animations can still run to their end
// and detach their views.
Rect VXRoutesSearchFilterBar::hostBounds() const {
  auto host = host_.lock();
  return host ? host->view()->bounds() : Rect();
}

// Buttons ----------------------------------------------------------------------------------

void VXRoutesSearchFilterBar::pressButton(const ButtonPtr& button) {
  // The new button is recorded before any panel moves, because the delayed callbacks below read
  // currentlyPressedFilterButton when they open the panel, not when they are made. Going from
  // distance to elevation, the panel slides out, is removed, and comes back filled for elevation.
  auto previous = currentlyPressedFilterButton;
  if (previous)
    previous->setSelected(false);
  currentlyPressedFilterButton = button;
  if (button)
    button->setSelected(true);
  // With nothing pressed before, there is no panel to wait for and the new one opens at once.
  if (!previous) {
    if (button == sportTypeFilterButton)
      showSportTypeFilter();
    else
      showDistanceOrElevationFilter();
  } else if (button == sportTypeFilterButton) {
    // Also taken when the sport button is tapped twice in a row: the range panel is then not on
    // screen, so its hide function calls the completion immediately.
    hideDistanceOrElevationFilterOnCompletion(
        weakly([](VXRoutesSearchFilterBar& self) { self.showSportTypeFilter(); }));
  } else if (previous == sportTypeFilterButton) {
    hideSportTypeFilterOnCompletion(
        weakly([](VXRoutesSearchFilterBar& self) { self.showDistanceOrElevationFilter(); }));
  } else {
    // Distance and elevation share a panel, so switching between them still hides and reopens it;
    // the contents change while it is out of sight.
    hideDistanceOrElevationFilterOnCompletion(
        weakly([](VXRoutesSearchFilterBar& self) { self.showDistanceOrElevationFilter(); }));
  }
}

// Passing no completion means neither hide opens another panel. Forgetting the pressed button
// makes the next press count as the first, which opens its panel without waiting.
void VXRoutesSearchFilterBar::hideAll() {
  hideSportTypeFilterOnCompletion(nullptr);
  hideDistanceOrElevationFilterOnCompletion(nullptr);
  if (currentlyPressedFilterButton)
    currentlyPressedFilterButton->setSelected(false);
  currentlyPressedFilterButton.reset();
}

// The sport-type list ----------------------------------------------------------------------

void VXRoutesSearchFilterBar::showSportTypeFilter() {
  auto host = host_.lock();
  if (!host)
    return;
  // Tells the screen before anything of the panel is placed, so it can put away what would be in
  // the way.
  if (panelWillOpen)
    panelWillOpen();
  hideDistanceOrElevationFilterOnCompletion(nullptr);
  // Made at the first opening and kept for later ones. The delegate must be set before the list is
  // shown, or a choice would not reach the filter.
  if (!sportTypeChooser) {
    sportTypeChooser = std::make_shared<VXSportTypeChooser>();
    sportTypeChooser->delegate =
        std::static_pointer_cast<SportTypeChooserDelegate>(shared_from_this());
    sportTypeChooser->selectedSportType = sportType();
  }
  const Rect bounds = host->view()->bounds();
  host->addChildViewController(sportTypeChooser);
  auto chooserView = sportTypeChooser->view();
  // Starts just below the visible area, at full height, so the animation has something to slide up
  // from.
  chooserView->setFrame(Rect(bounds.origin.x, bounds.height(), bounds.width(), bounds.height()));
  if (!chooserView->superview())
    host->view()->addSubview(chooserView);
  // The list stops under the filter buttons, which stay visible and tappable. With buttons ending
  // at 50 in a host 600 high, the list ends up 550 high.
  const double top = filterButtonsView->frame().maxY();
  View::animateWithDuration(kPanelDuration, [chooserView, bounds, top] {
    chooserView->setFrame(Rect(bounds.origin.x, top, bounds.width(), bounds.height() - top));
  });
}

void VXRoutesSearchFilterBar::hideSportTypeFilterOnCompletion(std::function<void()> completion) {
  // Asks isViewLoaded first, because calling view on a controller that was never shown would load
  // its view just to hide it.
  auto chooserView =
      sportTypeChooser && sportTypeChooser->isViewLoaded() ? sportTypeChooser->view() : nullptr;
  // Nothing on screen still runs the completion, since pressButton relies on it to open the next
  // panel.
  if (!chooserView || !chooserView->superview()) {
    if (completion)
      completion();
    return;
  }
  const Rect bounds = hostBounds();
  // The callbacks hold the chooser and its view, so both last until the animation ends even if the
  // bar goes away.
  auto chooser = sportTypeChooser;
  View::animateWithDuration(
      kPanelDuration,
      [chooserView, bounds] {
        chooserView->setFrame(
            Rect(bounds.origin.x, bounds.height(), bounds.width(), bounds.height()));
      },
      [chooser, chooserView, completion](bool) {
        // The usual order for taking out a child controller: announce it, remove the view, then
        // drop the child. The completion comes last, so the next panel opens with the list already
        // detached.
        chooser->willMoveToParentViewController(nullptr);
        chooserView->removeFromSuperview();
        chooser->removeFromParentViewController();
        if (completion)
          completion();
      });
}

void VXRoutesSearchFilterBar::sportTypeChooserSelectedSportTypeChangedTo(VXSportTypeChooser&,
                                                                         std::int64_t type) {
  // "All" is stored as no list rather than as a list holding a special number; any other choice
  // replaces the list with that single type.
  if (type == VXSportTypeChooser::kAllSportTypes) {
    currentFilter.sportTypes = std::nullopt;
  } else {
    currentFilter.sportTypes = std::vector<std::int64_t>{type};
  }
  // Labels and notification come before the search, so listeners know the new filter when it
  // starts. Unlike a slider change, a choice here searches at once and ends the editing.
  updateButtonLabels();
  postFilterChanged();
  if (searchRequested)
    searchRequested(sportTypeChooser.get());
  if (editingFinished)
    editingFinished();
}

// The range panel -------------------------------------------------------------------------

VXRoutesSearchFilterSteps::Kind VXRoutesSearchFilterBar::pressedKind() const {
  // Anything but the elevation button counts as distance, including no button, so callers check
  // first that a range button is pressed.
  return currentlyPressedFilterButton == elevationFilterButton
             ? VXRoutesSearchFilterSteps::Kind::ElevationGain
             : VXRoutesSearchFilterSteps::Kind::Distance;
}

void VXRoutesSearchFilterBar::showDistanceOrElevationFilter() {
  auto host = host_.lock();
  if (!host)
    return;
  if (panelWillOpen)
    panelWillOpen();
  hideSportTypeFilterOnCompletion(nullptr);
  // Copies the caption from the pressed button's title, so the panel opens with the right numbers
  // before the slider has been touched.
  updateRangeFilterViewValues();
  // Built at the first opening to fill its container, then reused for both kinds with a new range
  // each time.
  if (!rangeSlider) {
    rangeSlider = std::make_shared<VXRangeSlider>(rangeSliderViewContainer->bounds());
    rangeSlider->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                     platform::ui::kAutoresizingFlexibleHeight);
    rangeSlider->addTarget(weakly([](VXRoutesSearchFilterBar& self, platform::ui::Control&,
                                     const platform::ui::Event*) { self.rangeSliderChanged(); }),
                           platform::ui::kControlEventValueChanged);
    rangeSliderViewContainer->addSubview(rangeSlider);
  }
  auto sheet = vxRoutesSheet();
  const Color tint = vxRoutesColorOr(sheet->tintColor(), Color::blueColor());
  const bool distance = currentlyPressedFilterButton == distanceFilterButton;
  const bool elevation = currentlyPressedFilterButton == elevationFilterButton;
  if (distance || elevation) {
    const auto kind = pressedKind();
    rangeFilterTypeImageView->setImage(
        vxRoutesImage(distance ? "ic_values_distance" : "ic_values_elevation_asc", tint));
    rangeFilterTypeLabel->setText(vxRoutesLocalized(distance ? "Distance" : "Elevation Gain"));
    // The slider runs over step indexes, not metres, so unevenly spaced steps lie evenly under the
    // thumb. The metric distance table has 23 entries, giving 0 to 22; the metric elevation table
    // has 18, giving 0 to 17.
    rangeSlider->minimumValue = 0;
    rangeSlider->maximumValue = static_cast<float>(filterSteps->steps(kind).size() - 1);
    rangeSlider->selectedMinimumValue = filterSteps->sliderMinimumIndex(kind, currentFilter);
    rangeSlider->selectedMaximumValue = filterSteps->sliderMaximumIndex(kind, currentFilter);
    // The layout is forced now, so the thumbs stand at the new values before the panel slides in
    // rather than jumping during it.
    rangeSlider->setNeedsLayout();
    rangeSlider->layoutIfNeeded();
  }
  const Rect bounds = host->view()->bounds();
  // A panel still on screen keeps its place and is not sent back to the bottom; together with the
  // option to begin from the current state, an interrupted hide turns round from where it was.
  if (!rangeFilterView->superview()) {
    rangeFilterView->setFrame(Rect(0, bounds.height(), bounds.width(), kRangePanelHeight));
    host->view()->insertSubviewAboveSubview(rangeFilterView, panelsAbove_.lock().get());
  }
  auto panel = rangeFilterView;
  View::animateWithDuration(
      kPanelDuration, 0, platform::ui::kAnimationOptionBeginFromCurrentState, [panel, bounds] {
        panel->setFrame(
            Rect(0, bounds.height() - kRangePanelHeight, bounds.width(), kRangePanelHeight));
      });
}

void VXRoutesSearchFilterBar::hideDistanceOrElevationFilterOnCompletion(
    std::function<void()> completion) {
  // Also covers a bar whose panel was never built. The completion still runs, as in the sport
  // list's hide function.
  if (!rangeFilterView || !rangeFilterView->superview()) {
    if (completion)
      completion();
    return;
  }
  auto panel = rangeFilterView;
  const Rect bounds = hostBounds();
  View::animateWithDuration(
      kPanelDuration,
      [panel, bounds] {
        panel->setFrame(Rect(0, bounds.height(), bounds.width(), kRangePanelHeight));
      },
      [panel, completion](bool finished) {
        // Interrupted (opened again meanwhile): it stays.
        if (!finished)
          return;
        // Removing the view is what marks the panel as closed, because the superview is what the
        // show and hide functions test. An interrupted hide skips the completion as well.
        panel->removeFromSuperview();
        if (completion)
          completion();
      });
}

void VXRoutesSearchFilterBar::rangeSliderChanged() {
  // A late change event after hideAll, or while the sport list is in use, has no range to edit and
  // is ignored.
  if (!rangeSlider || !currentlyPressedFilterButton ||
      currentlyPressedFilterButton == sportTypeFilterButton)
    return;
  // Edits the filter in memory and announces it, but neither searches nor saves, which is why
  // dropUnsearchedEdits can still undo it.
  filterSteps->applySliderValues(pressedKind(), rangeSlider->selectedMinimumValue,
                                 rangeSlider->selectedMaximumValue, currentFilter);
  updateButtonLabels();
  postFilterChanged();
}

void VXRoutesSearchFilterBar::postFilterChanged() const {
  // The filter travels as its keyed archive (VXRoutesSearchParameter::unarchive reads it).
  auto data = currentFilter.archivedData();
  // When archiving gives nothing, the notification still goes out, with an empty value.
  notifications::postNotificationName(kNotifyRouteSearchParameterChanged,
                                      data ? platform::Value(*data) : platform::Value());
}

// Brings all three buttons in line with currentFilter, so it has to be called after each change to
// the filter.
void VXRoutesSearchFilterBar::updateButtonLabels() {
  using Kind = VXRoutesSearchFilterSteps::Kind;
  distanceFilterButton->setTitle(filterSteps->buttonLabel(Kind::Distance, currentFilter),
                                 platform::ui::kControlStateNormal);
  elevationFilterButton->setTitle(filterSteps->buttonLabel(Kind::ElevationGain, currentFilter),
                                  platform::ui::kControlStateNormal);
  auto sheet = vxRoutesSheet();
  auto icon = VXRoutesTools::smallImageForRouteSportType(sportType());
  // Without a picture for the sport the button keeps the one it had. When tinting fails, the plain
  // picture is used.
  if (icon) {
    auto normal = colorWith(*icon, vxRoutesColorOr(sheet->colorGrey(), Color::grayColor()));
    auto selected = colorWith(*icon, vxRoutesColorOr(sheet->tintColor(), Color::blueColor()));
    sportTypeFilterButton->setImage(normal ? normal : icon, platform::ui::kControlStateNormal);
    sportTypeFilterButton->setImage(selected ? selected : icon,
                                    platform::ui::kControlStateSelected);
  }
  // Last, because the panel's caption is read back from the titles set above.
  updateRangeFilterViewValues();
}

// Using the button's title as the source keeps the panel and the button from ever being worded
// differently. With the sport button pressed, or none, the caption is left alone.
void VXRoutesSearchFilterBar::updateRangeFilterViewValues() {
  if (currentlyPressedFilterButton == distanceFilterButton ||
      currentlyPressedFilterButton == elevationFilterButton)
    rangeFilterValuesLabel->setText(
        currentlyPressedFilterButton->titleForState(platform::ui::kControlStateNormal)
            .value_or(""));
}

// Reads the stored filter again, which discards slider changes that were not saved. It posts no
// notification.
void VXRoutesSearchFilterBar::dropUnsearchedEdits() {
  currentFilter = VXRoutesSearchParameter::loadFromUserDefaults();
  updateButtonLabels();
}

std::int64_t VXRoutesSearchFilterBar::sportType() const {
  return VXRoutesSearchBox::sportTypeOfFilter(currentFilter);
}
