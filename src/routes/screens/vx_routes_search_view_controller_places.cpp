// The place of the route search: the search bar, its table of places and the geocoding of a
// typed place.
#include "platform/foundation/user_defaults.h"
#include "platform/location/geocoder.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/screens/vx_routes_search_map_view_controller.h"
#include "src/routes/screens/vx_routes_search_view_controller.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_route_notifications.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;

namespace {

// Characters, not bytes: "Wö" is two.
size_t placeTextLength(const std::string& text) {
  // In UTF-8 the follow-on bytes have the form 10xxxxxx and are skipped. "Wö" is the bytes 57 C3
  // B6: B6 masked with C0 gives 80, so only two are counted.
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80)
      ++count;
  return count;
}

}  // namespace

// Needs the search bar and the table view to exist, and routeLocationSearchPlistPath to be set,
// since the history is read from there.
void VXRoutesSearchViewController::loadPlaces() {
  placeTable = std::make_shared<VXRoutesSearchPlaceTable>();
  // This callback has to return a text, which the weakly wrapper cannot do, so it locks the screen
  // by hand and answers with an empty text once the screen is gone.
  std::weak_ptr<VXRoutesSearchViewController> weak = sharedAs<VXRoutesSearchViewController>();
  placeTable->load(
      routeLocationSearchPlistPath,
      [weak] {
        auto self = weak.lock();
        return self && self->searchBar ? self->searchBar->text() : std::string();
      },
      weakly([](VXRoutesSearchViewController& self) {
        // If editing has ended by the time this runs, the rows are refreshed but the table stays
        // hidden.
        if (self.isSearchBarEnlarged)
          self.locationOptionsTableView->setHidden(false);
        self.reloadLocationOptions();
      }));
  placeTable->currentLocationChosen = weakly([](VXRoutesSearchViewController& self) {
    self.searchBar->setText("");
    // The earlier place is forgotten before the box is set again, and the box is set before the
    // search that uses it.
    self.request->lastUsedSearchLocation.reset();
    self.setSearchBoundingBoxFromLastLocation();
    self.startSearchWithCurrentFilter(nullptr);
    self.shrinkSearchbar();
    self.hideLocationOptions();
  });
  placeTable->placeChosen = weakly([](VXRoutesSearchViewController& self, const Place& place) {
    // The name has to be in the bar before the search starts: for a place without coordinates, the
    // geocoding answer takes the name to record from there.
    self.searchBar->setText(place->name.value_or(""));
    self.startSearchWithLocationObject(place);
  });
  locationOptionsTableView->setDataSource(
      std::static_pointer_cast<platform::ui::TableViewDataSource>(placeTable));
  locationOptionsTableView->setDelegate(
      std::static_pointer_cast<platform::ui::TableViewDelegate>(placeTable));
}

void VXRoutesSearchViewController::reloadLocationOptions() {
  // Filtering comes before the reload, so that the table draws the rows that match the text.
  placeTable->filterCurrentlyShownLocationOptionsWithText(searchBar ? searchBar->text() : "");
  locationOptionsTableView->reloadData();
}

void VXRoutesSearchViewController::hideLocationOptions() {
  if (locationOptionsTableView)
    locationOptionsTableView->setHidden(true);
}

// The search bar ---------------------------------------------------------------------------

bool VXRoutesSearchViewController::searchBarShouldBeginEditing(platform::ui::SearchBar&) {
  enlargeSearchBar();
  // An open filter panel and the map's route info make way for the place suggestions.
  filterBar->hideAll();
  if (mapViewController)
    mapViewController->showRouteSmallInfoView(false);
  return true;
}

void VXRoutesSearchViewController::searchBarTextDidBeginEditing(platform::ui::SearchBar&) {
  // With no history there is nothing to offer yet; the table appears when the callback set in
  // loadPlaces reveals it.
  if (!placeTable->routeLocationSearchHistory ||
      placeTable->routeLocationSearchHistory->places().empty())
    return;
  reloadLocationOptions();
  locationOptionsTableView->setHidden(false);
}

void VXRoutesSearchViewController::searchBarTextDidChange(platform::ui::SearchBar&,
                                                          const std::string& text) {
  // One character is too short to ask the server: "W" forgets the last place and clears the
  // predictions, "Wö" sends a request.
  if (placeTextLength(text) < 2) {
    request->lastUsedSearchLocation.reset();
    setSearchBoundingBoxFromLastLocation();
    if (placeTable->locationOptions)
      placeTable->locationOptions->clearPredictions();
  } else {
    placeTable->sendAutoCompletionRequestWithText(text);
  }
  // Runs for short and long texts alike, so the places already known are narrowed at once, without
  // waiting for the server.
  placeTable->filterCurrentlyShownLocationOptionsWithText(text);
  locationOptionsTableView->reloadData();
}

// Also reached from the filter panel through onFilterSearchButtonTapped, not just from the
// keyboard.
void VXRoutesSearchViewController::searchBarSearchButtonClicked(platform::ui::SearchBar& bar) {
  hideLocationOptions();
  if (!request->foundedRoutes.empty()) {
    // Filter edits that were not searched with are dropped.
    filterBar->dropUnsearchedEdits();
  } else {
    filterBar->currentFilter.saveToUserDefaults();
  }
  const std::string text = bar.text();
  if (!text.empty()) {
    request->shouldResizeBoundingBox = true;
    // Carries a name but no coordinates, which sends startSearchWithLocationObject down its
    // geocoding branch.
    auto place = std::make_shared<VXNetworkGeolocationName>();
    place->name = text;
    notifications::postNotificationName(kNotifyRoutesSearchButtonTapped);
    startSearchWithLocationObject(place);
    return;
  }
  request->lastUsedSearchLocation.reset();
  // Only list mode takes the box from the last location again; in map mode the current box is
  // kept.
  if (modeSwitch->isShowingListSearch)
    setSearchBoundingBoxFromLastLocation();
  startSearchWithCurrentFilter(nullptr);
  shrinkSearchbar();
}

// Searching at a place ---------------------------------------------------------------------

void VXRoutesSearchViewController::startSearchWithLocationObject(const Place& place) {
  if (!place)
    return;
  // Both coordinates are needed to search directly; a place with one or none is looked up by name.
  // Either way it is recorded only once its position is known.
  if (place->latitude && place->longitude) {
    placeTable->record(place);
    setSearchBoundingBoxFromLocation(platform::Location(*place->latitude, *place->longitude));
    startSearchWithCurrentFilter(nullptr);
  } else {
    // An older lookup is cancelled so that its late answer cannot replace the newer place.
    if (geocoder)
      geocoder->cancelGeocode();
    geocoder = platform::Geocoder::create();
    geocoder->geocodeAddressString(
        place->name.value_or(""), weakly([](VXRoutesSearchViewController& self,
                                            const std::vector<platform::Placemark>& placemarks,
                                            const std::optional<platform::Error>& error) {
          if (error) {
            // A request we cancelled for a newer one changes nothing.
            if (error->code == platform::kCLErrorGeocodeCanceled)
              return;
            // The routes are emptied before the list and map are told to clear, and the note about
            // no routes comes last.
            self.request->foundedRoutes.clear();
            self.searchClearData();
            self.showNoRoutesFoundAnimated(true);
            return;
          }
          // An answer without a position leaves the box and the routes as they were.
          if (placemarks.empty() || !placemarks.front().location)
            return;
          const platform::Location& location = *placemarks.front().location;
          // Recorded with its coordinates, so choosing it again can skip the geocoding.
          auto typed = std::make_shared<VXNetworkGeolocationName>();
          typed->name = self.searchBar->text();
          typed->latitude = location.coordinate.latitude;
          typed->longitude = location.coordinate.longitude;
          self.placeTable->record(typed);
          self.setSearchBoundingBoxFromLocation(location);
          self.startSearchWithCurrentFilter(nullptr);
        }));
  }
  // Reached while a geocoding request may still be under way; the search closes without waiting
  // for the answer.
  shrinkSearchbar();
  hideLocationOptions();
}
