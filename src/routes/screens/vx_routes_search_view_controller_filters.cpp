// The filter bar of the route search: the sport-type list and the range panel.
#include <cmath>

#include "src/framework/common/vx_notification_helpers.h"
#include "src/routes/screens/vx_range_slider.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/screens/vx_routes_search_map_view_controller.h"
#include "src/routes/screens/vx_routes_search_view_controller.h"
#include "src/routes/vx_route_notifications.h"
#include "src/routes/vx_routes_tools.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::View;

namespace {

// Runs the three filter buttons and the two panels they open, a list of sport types and a range
// slider, both sliding up from the bottom edge. A tap goes from onFilterButtonTapped to
// changeCurrentlyPressedFilterButtonTo, which puts the open panel away before it shows the next.
// The shared currentlyPressedFilterButton tells the range panel whether it edits distance or
// elevation. Both panels write into currentFilter, refresh the button labels and post the changed
// filter, but a sport type starts a search at once while the slider leaves that to the search
// button. buildRangeFilterView has to run before the styling and showing methods, which use its
// views unchecked.
constexpr platform::graphics::Size kFilterIconSize{25, 25};

// Resizes before tinting and falls back in steps: no source or a failed resize gives null, and a
// failed tint gives the resized image in its own colours.
std::shared_ptr<platform::graphics::Image> filterIcon(
    const std::shared_ptr<platform::graphics::Image>& image,
    const Color& tint) {
  if (!image)
    return nullptr;
  auto sized = resizedImageWithSize(*image, kFilterIconSize);
  auto tinted = sized ? colorWith(*sized, tint) : nullptr;
  return tinted ? tinted : sized;
}

// The filter travels as its keyed archive (VXRoutesSearchParameter::unarchive reads it).
platform::Value filterNotificationObject(const VXRoutesSearchParameter& filter) {
  // When archiving fails the object is an empty value and the notification is still posted, so an
  // observer has to cope with a missing filter.
  auto data = filter.archivedData();
  return data ? platform::Value(*data) : platform::Value();
}

}  // namespace

// Builds the panel but leaves it out of the view tree; showDistanceOrElevationFilter inserts it
// when it is first needed. The positions come from the view's width at this moment: at 320 the
// type label spans 50 to 160 and the values label 160 to 304, which leaves a margin of 16 on the
// right.
void VXRoutesSearchViewController::buildRangeFilterView() {
  const double w = view()->bounds().width();
  rangeFilterView = std::make_shared<View>(Rect(0, 0, w, kRangeFilterHeight));
  rangeFilterView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  rangeFilterView->setBackgroundColor(Color::whiteColor());
  rangeFilterTypeImageView = std::make_shared<platform::ui::ImageView>(Rect(16, 14, 25, 25));
  rangeFilterTypeLabel = std::make_shared<platform::ui::Label>(Rect(50, 14, w / 2 - 50, 25));
  rangeFilterValuesLabel = std::make_shared<platform::ui::Label>(Rect(w / 2, 14, w / 2 - 16, 25));
  rangeFilterValuesLabel->setTextAlignment(platform::graphics::TextAlignment::Right);
  // Only the left margin stretches, so the values stay at the right edge when the panel gets
  // wider.
  rangeFilterValuesLabel->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin);
  rangeSliderViewContainer = std::make_shared<View>(Rect(16, 48, w - 32, 44));
  rangeSliderViewContainer->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  rangeFilterSearchButton = std::make_shared<Button>(Rect(16, 100, w - 32, 36));
  rangeFilterSearchButton->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  rangeFilterSearchButton->setTitle(vxRoutesLocalized("Search"), platform::ui::kControlStateNormal);
  // The screen owns this button, so the callback holds the screen weakly; a strong hold would make
  // a cycle that keeps both alive.
  rangeFilterSearchButton->addTarget(
      weakly([](VXRoutesSearchViewController& self, platform::ui::Control&,
                const platform::ui::Event*) {
        // The button is passed as the sender, which tells this search apart from those started
        // with the sport-type chooser or with null.
        self.startSearchWithCurrentFilter(self.rangeFilterSearchButton.get());
      }),
      platform::ui::kControlEventTouchUpInside);
  // The element type is spelled out because the parts are pointers to different view classes, from
  // which the loop could not deduce one list type.
  for (const std::shared_ptr<View>& part :
       std::initializer_list<std::shared_ptr<View>>{rangeFilterTypeImageView, rangeFilterTypeLabel,
                                                    rangeFilterValuesLabel,
                                                    rangeSliderViewContainer,
                                                    rangeFilterSearchButton})
    rangeFilterView->addSubview(part);
}

// Leaves out the sport-type button's icon, which depends on the chosen type and is set in
// updateFilterButtonLabels.
void VXRoutesSearchViewController::styleFilterButtons() {
  auto sheet = vxRoutesSheet();
  const Color inactive = vxRoutesColorOr(sheet->routesSlidingTabInactiveColor(), Color::grayColor());
  const Color tint = vxRoutesColorOr(sheet->tintColor(), Color::blueColor());
  for (const auto& button : {distanceFilterButton, elevationFilterButton}) {
    button->setTitleColor(sheet->fontColorGrey(), platform::ui::kControlStateNormal);
    button->setTitleColor(sheet->fontColorBlue(), platform::ui::kControlStateSelected);
    if (auto font = sheet->fontSubline())
      if (auto label = button->titleLabel())
        label->setFont(font->font());
  }
  // Each icon is prepared in two tints, one per control state, so that later setSelected alone
  // changes the look of the button.
  auto distance = platform::graphics::Image::imageNamed("ic_values_distance");
  distanceFilterButton->setImage(filterIcon(distance, inactive), platform::ui::kControlStateNormal);
  distanceFilterButton->setImage(filterIcon(distance, tint), platform::ui::kControlStateSelected);
  // The elevation icon is drawn through an overlay image view, as elsewhere in the app.
  // Owned like any shown view, so that the layout places the sign.
  auto overlay = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 25, 25));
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

// Buttons ----------------------------------------------------------------------------------

void VXRoutesSearchViewController::onFilterButtonTapped(const std::shared_ptr<Button>& button) {
  // The decision is packed into a callback because the map may first have to put away its route
  // info. The pressed button is compared when the callback runs, not when the tap arrives.
  auto done = weakly([button](VXRoutesSearchViewController& self) {
    // A second tap on the pressed button closes the search's editing mode instead of opening the
    // panel again.
    if (button == self.currentlyPressedFilterButton) {
      self.shrinkSearchbar();
      return;
    }
    self.enlargeSearchBar();
    self.changeCurrentlyPressedFilterButtonTo(button);
  });
  // Without a map controller there is no info view to wait for, so the callback runs at once.
  if (mapViewController)
    mapViewController->showRouteSmallInfoView(false, done);
  else
    done();
}

// Moves the selection to the new button, then picks the panel change from the old and new buttons.
// From distance to sport type, for example, the range panel slides away and its completion opens
// the list.
void VXRoutesSearchViewController::changeCurrentlyPressedFilterButtonTo(
    const std::shared_ptr<Button>& button) {
  auto previous = currentlyPressedFilterButton;
  if (previous)
    previous->setSelected(false);
  // Set before any panel moves, because showDistanceOrElevationFilter and pressedKind read this
  // field, also later from the completions below.
  currentlyPressedFilterButton = button;
  if (button)
    button->setSelected(true);
  // With no button pressed before, there is no panel to wait for.
  if (!previous) {
    if (button == sportTypeFilterButton)
      showSportTypeFilter();
    else
      showDistanceOrElevationFilter();
  } else if (button == sportTypeFilterButton) {
    hideDistanceOrElevationFilterOnCompletion(
        weakly([](VXRoutesSearchViewController& self) { self.showSportTypeFilter(); }));
  } else if (previous == sportTypeFilterButton) {
    hideSportTypeFilterOnCompletion(
        weakly([](VXRoutesSearchViewController& self) { self.showDistanceOrElevationFilter(); }));
  } else {
    // Distance and elevation share one panel, so it slides out and comes back with the other
    // button's steps and values.
    hideDistanceOrElevationFilterOnCompletion(
        weakly([](VXRoutesSearchViewController& self) { self.showDistanceOrElevationFilter(); }));
  }
}

// Both hide calls return early for a panel that is not up, so this can be called in whatever state
// the filters are. Clearing the pressed button makes the next tap count as a first one, which
// opens its panel without hiding another.
void VXRoutesSearchViewController::hideAllFilters() {
  hideSportTypeFilterOnCompletion(nullptr);
  hideDistanceOrElevationFilterOnCompletion(nullptr);
  if (currentlyPressedFilterButton)
    currentlyPressedFilterButton->setSelected(false);
  currentlyPressedFilterButton.reset();
}

// The sport-type list ----------------------------------------------------------------------

void VXRoutesSearchViewController::showSportTypeFilter() {
  hideSearchBarKeyboard();
  hideDistanceOrElevationFilterOnCompletion(nullptr);
  // The chooser is made on first use and kept. It gets the filter's sport type here, before its
  // view is first asked for below.
  if (!sportTypeChooser) {
    sportTypeChooser = std::make_shared<VXSportTypeChooser>();
    sportTypeChooser->delegate = std::static_pointer_cast<SportTypeChooserDelegate>(
        sharedAs<VXRoutesSearchViewController>());
    sportTypeChooser->selectedSportType = filterSportType();
  }
  const Rect bounds = view()->bounds();
  addChildViewController(sportTypeChooser);
  auto chooserView = sportTypeChooser->view();
  // Starts just under the visible area and slides up to the buttons. With a height of 600 and
  // buttons ending at 100, it goes from y 600 to y 100 and ends 500 high.
  chooserView->setFrame(Rect(bounds.origin.x, bounds.height(), bounds.width(), bounds.height()));
  // The view can still be attached if the list is reopened while it slides away.
  if (!chooserView->superview())
    view()->addSubview(chooserView);
  const double top = filterButtonsView->frame().maxY();
  View::animateWithDuration(kPanelDuration, [chooserView, bounds, top] {
    chooserView->setFrame(Rect(bounds.origin.x, top, bounds.width(), bounds.height() - top));
  });
}

// The completion runs at once when the list is not up, otherwise after the slide, so a caller can
// chain the next panel in both cases.
void VXRoutesSearchViewController::hideSportTypeFilterOnCompletion(
    std::function<void()> completion) {
  // Asking isViewLoaded first avoids loading the chooser's view just to learn that it is not
  // shown.
  auto chooserView = sportTypeChooser && sportTypeChooser->isViewLoaded()
                         ? sportTypeChooser->view()
                         : nullptr;
  if (!chooserView || !chooserView->superview()) {
    if (completion)
      completion();
    return;
  }
  const Rect bounds = view()->bounds();
  auto chooser = sportTypeChooser;
  View::animateWithDuration(
      kPanelDuration,
      [chooserView, bounds] {
        chooserView->setFrame(Rect(bounds.origin.x, bounds.height(), bounds.width(), bounds.height()));
      },
      [chooser, chooserView, completion](bool) {
        // Leaving a parent controller goes in this order: announce it, take the view out, then
        // drop the parent link.
        chooser->willMoveToParentViewController(nullptr);
        chooserView->removeFromSuperview();
        chooser->removeFromParentViewController();
        if (completion)
          completion();
      });
}

void VXRoutesSearchViewController::sportTypeChooserSelectedSportTypeChangedTo(
    VXSportTypeChooser&,
    std::int64_t sportType) {
  // "All" is stored as no list at all, so the chooser's special value does not get into the
  // filter. Another choice replaces the list with that single type.
  if (sportType == VXSportTypeChooser::kAllSportTypes) {
    currentFilter.sportTypes = std::nullopt;
  } else {
    currentFilter.sportTypes = std::vector<std::int64_t>{sportType};
  }
  updateFilterButtonLabels();
  notifications::postNotificationName(kNotifyRouteSearchParameterChanged,
                                      filterNotificationObject(currentFilter));
  startSearchWithCurrentFilter(sportTypeChooser.get());
  shrinkSearchbar();
}

// The range panel -------------------------------------------------------------------------

VXRoutesSearchFilterSteps::Kind VXRoutesSearchViewController::pressedKind() const {
  // Gives Distance also for the sport-type button and for no button, so callers first check that a
  // range button is pressed.
  return currentlyPressedFilterButton == elevationFilterButton
             ? VXRoutesSearchFilterSteps::Kind::ElevationGain
             : VXRoutesSearchFilterSteps::Kind::Distance;
}

void VXRoutesSearchViewController::showDistanceOrElevationFilter() {
  hideSearchBarKeyboard();
  hideSportTypeFilterOnCompletion(nullptr);
  updateRangeFilterViewValues();
  if (!rangeSlider) {
    // Created at the first opening with the container's bounds of that moment; the autoresizing
    // mask follows later size changes.
    rangeSlider = std::make_shared<VXRangeSlider>(rangeSliderViewContainer->bounds());
    rangeSlider->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                     platform::ui::kAutoresizingFlexibleHeight);
    rangeSlider->addTarget(weakly([](VXRoutesSearchViewController& self, platform::ui::Control&,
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
    rangeSlider->minimumValue = 0;
    // The slider works on positions in the step list, not on metres: 10 steps give a range of 0 to
    // 9. The list must not be empty.
    rangeSlider->maximumValue = static_cast<float>(filterSteps->steps(kind).size() - 1);
    // The filter's values are turned back into positions, so the panel opens on what is currently
    // set.
    rangeSlider->selectedMinimumValue = filterSteps->sliderMinimumIndex(kind, currentFilter);
    rangeSlider->selectedMaximumValue = filterSteps->sliderMaximumIndex(kind, currentFilter);
    // Laid out now, outside the animation, so that the new selection is in place before the panel
    // slides in.
    rangeSlider->setNeedsLayout();
    rangeSlider->layoutIfNeeded();
  }
  const Rect bounds = view()->bounds();
  // Only a detached panel is placed below the edge. One that is still sliding out keeps its place
  // and turns round from there, which is what the begin-from-current-state option below is for.
  if (!rangeFilterView->superview()) {
    rangeFilterView->setFrame(Rect(0, bounds.height(), bounds.width(), kRangeFilterHeight));
    // Goes above the table of places, which would otherwise cover the panel.
    view()->insertSubviewAboveSubview(rangeFilterView, locationOptionsTableView.get());
  }
  auto panel = rangeFilterView;
  View::animateWithDuration(kPanelDuration, 0, platform::ui::kAnimationOptionBeginFromCurrentState,
                            [panel, bounds] {
                              panel->setFrame(Rect(0, bounds.height() - kRangeFilterHeight,
                                                   bounds.width(), kRangeFilterHeight));
                            });
}

// The completion runs at once when the panel is not up, after the slide when it finishes, and not
// at all when the slide is interrupted.
void VXRoutesSearchViewController::hideDistanceOrElevationFilterOnCompletion(
    std::function<void()> completion) {
  if (!rangeFilterView || !rangeFilterView->superview()) {
    if (completion)
      completion();
    return;
  }
  auto panel = rangeFilterView;
  const Rect bounds = view()->bounds();
  View::animateWithDuration(
      kPanelDuration,
      [panel, bounds] {
        panel->setFrame(Rect(0, bounds.height(), bounds.width(), kRangeFilterHeight));
      },
      [panel, completion](bool finished) {
        // Interrupted (opened again meanwhile): it stays.
        if (!finished)
          return;
        // Having a superview is how the show and hide methods tell that the panel is up, so
        // removal is what marks it closed.
        panel->removeFromSuperview();
        if (completion)
          completion();
      });
}

void VXRoutesSearchViewController::rangeSliderChanged() {
  // Without a range button pressed, pressedKind would answer Distance and the slider would
  // overwrite the distance filter.
  if (!rangeSlider || !currentlyPressedFilterButton ||
      currentlyPressedFilterButton == sportTypeFilterButton)
    return;
  filterSteps->applySliderValues(pressedKind(), rangeSlider->selectedMinimumValue,
                                 rangeSlider->selectedMaximumValue, currentFilter);
  // Each slider change updates the filter, the labels and the observers, but does not save the
  // filter or start a search.
  updateFilterButtonLabels();
  notifications::postNotificationName(kNotifyRouteSearchParameterChanged,
                                      filterNotificationObject(currentFilter));
}

void VXRoutesSearchViewController::updateFilterButtonLabels() {
  using Kind = VXRoutesSearchFilterSteps::Kind;
  distanceFilterButton->setTitle(filterSteps->buttonLabel(Kind::Distance, currentFilter),
                                 platform::ui::kControlStateNormal);
  elevationFilterButton->setTitle(filterSteps->buttonLabel(Kind::ElevationGain, currentFilter),
                                  platform::ui::kControlStateNormal);
  auto sheet = vxRoutesSheet();
  auto icon = VXRoutesTools::smallImageForRouteSportType(filterSportType());
  // Without an icon for the sport type the button keeps its earlier images; if only the tinting
  // fails, the plain icon is used.
  if (icon) {
    auto normal = colorWith(*icon, vxRoutesColorOr(sheet->colorGrey(), Color::grayColor()));
    auto selected = colorWith(*icon, vxRoutesColorOr(sheet->tintColor(), Color::blueColor()));
    sportTypeFilterButton->setImage(normal ? normal : icon, platform::ui::kControlStateNormal);
    sportTypeFilterButton->setImage(selected ? selected : icon,
                                    platform::ui::kControlStateSelected);
  }
  // Has to come after the titles are set, because it copies the pressed button's title into the
  // panel.
  updateRangeFilterViewValues();
}

// Takes the text from the button so that panel and button show the same range. With the sport-type
// button or none pressed, the label is left alone.
void VXRoutesSearchViewController::updateRangeFilterViewValues() {
  if (currentlyPressedFilterButton == distanceFilterButton ||
      currentlyPressedFilterButton == elevationFilterButton)
    rangeFilterValuesLabel->setText(
        currentlyPressedFilterButton->titleForState(platform::ui::kControlStateNormal)
            .value_or(""));
}

void VXRoutesSearchViewController::onFilterSearchButtonTapped() {
  // Saved before the search bar's handler runs, because with routes already found that handler
  // drops edits that were not searched with.
  currentFilter.saveToUserDefaults();
  if (searchBar)
    searchBarSearchButtonClicked(*searchBar);
}
