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

constexpr platform::graphics::Size kPlaceRowIconSize{17, 17};

// Characters, not bytes: "Wö" is two.
size_t placeTextLength(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80)
      ++count;
  return count;
}

std::shared_ptr<platform::graphics::Image> placeRowIcon(const std::string& name,
                                                        const Color& tint) {
  auto image = vxRoutesImage(name, tint);
  return image ? resizedImageWithSize(*image, kPlaceRowIconSize) : nullptr;
}

}  // namespace

void VXRoutesSearchViewController::loadRouteLocationSearchHistoryFromPlist() {
  routeLocationSearchHistory =
      std::make_shared<VXRouteLocationSearchHistory>(routeLocationSearchPlistPath);
  routeLocationSearchHistory->load();
  locationOptions = std::make_shared<VXRouteLocationOptions>(routeLocationSearchHistory);
  locationOptions->filterCurrentlyShownLocationOptionsWithText("");
  // The engine the route module talks through.
  std::weak_ptr<VXNetworkEngine> engine;
  if (auto module = VXRouteModule::sharedModule())
    engine = module->networkEngine;
  std::weak_ptr<VXRoutesSearchViewController> weak = sharedAs<VXRoutesSearchViewController>();
  locationSuggestions = std::make_shared<VXRouteLocationSuggestions>(
      engine, locationOptions,
      [weak] {
        auto self = weak.lock();
        return self && self->searchBar ? self->searchBar->text() : std::string();
      },
      weakly([](VXRoutesSearchViewController& self) {
        if (self.isSearchBarEnlarged)
          self.locationOptionsTableView->setHidden(false);
        self.reloadLocationOptions();
      }));
}

void VXRoutesSearchViewController::storeRouteLocationSearchInfoToPlist(const Place& place) {
  if (place && routeLocationSearchHistory)
    routeLocationSearchHistory->record(place);
}

void VXRoutesSearchViewController::filterCurrentlyShownLocationOptionsWithText(
    const std::string& text) {
  if (locationOptions)
    locationOptions->filterCurrentlyShownLocationOptionsWithText(text);
}

void VXRoutesSearchViewController::reloadLocationOptions() {
  filterCurrentlyShownLocationOptionsWithText(searchBar ? searchBar->text() : "");
  locationOptionsTableView->reloadData();
}

void VXRoutesSearchViewController::hideLocationOptions() {
  if (locationOptionsTableView)
    locationOptionsTableView->setHidden(true);
}

std::string VXRoutesSearchViewController::currentLanguage() const {
  auto languages = platform::UserDefaults::standardUserDefaults()->arrayForKey("AppleLanguages");
  if (languages && !languages->empty() && languages->front().isString())
    return languages->front().stringValue();
  return "en";
}

void VXRoutesSearchViewController::sendAutoCompletionRequestWithText(const std::string& text) {
  if (locationSuggestions)
    locationSuggestions->sendAutoCompletionRequestWithText(text, currentLanguage());
}

// The search bar ---------------------------------------------------------------------------

bool VXRoutesSearchViewController::searchBarShouldBeginEditing(platform::ui::SearchBar&) {
  enlargeSearchBar();
  filterBar->hideAll();
  if (mapViewController)
    mapViewController->showRouteSmallInfoView(false);
  return true;
}

void VXRoutesSearchViewController::searchBarTextDidBeginEditing(platform::ui::SearchBar&) {
  if (!routeLocationSearchHistory || routeLocationSearchHistory->places().empty())
    return;
  reloadLocationOptions();
  locationOptionsTableView->setHidden(false);
}

void VXRoutesSearchViewController::searchBarTextDidChange(platform::ui::SearchBar&,
                                                          const std::string& text) {
  if (placeTextLength(text) < 2) {
    request->lastUsedSearchLocation.reset();
    setSearchBoundingBoxFromLastLocation();
    if (locationOptions)
      locationOptions->clearPredictions();
  } else {
    sendAutoCompletionRequestWithText(text);
  }
  filterCurrentlyShownLocationOptionsWithText(text);
  locationOptionsTableView->reloadData();
}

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
    auto place = std::make_shared<VXNetworkGeolocationName>();
    place->name = text;
    notifications::postNotificationName(kNotifyRoutesSearchButtonTapped);
    startSearchWithLocationObject(place);
    return;
  }
  request->lastUsedSearchLocation.reset();
  if (isShowingListSearch)
    setSearchBoundingBoxFromLastLocation();
  startSearchWithCurrentFilter(nullptr);
  shrinkSearchbar();
}

// The place table --------------------------------------------------------------------------

int VXRoutesSearchViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  const size_t options =
      locationOptions ? locationOptions->currentlyShownLocationOptions().size() : 0;
  return static_cast<int>(options + 1);
}

std::shared_ptr<platform::ui::TableViewCell>
VXRoutesSearchViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kLocationCellIdentifier);
  if (!cell)
    cell = std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Subtitle,
                                                         kLocationCellIdentifier);
  auto sheet = vxRoutesSheet();
  if (auto font = sheet->tableCellLabelFont())
    cell->textLabel()->setFont(font->font());
  if (auto font = sheet->tableCellSublineFont())
    cell->detailTextLabel()->setFont(font->font());
  const int row = indexPath.row;
  if (row == 0) {
    cell->textLabel()->setText(vxRoutesLocalized("Current Location"));
    cell->detailTextLabel()->setText("");
    cell->imageView()->setImage(placeRowIcon(
        "ic_map_current_position", vxRoutesColorOr(sheet->tintColor(), Color::blueColor())));
    return cell;
  }
  auto place = locationOptions ? locationOptions->optionForRow(static_cast<size_t>(row)) : nullptr;
  if (!place) {
    cell->textLabel()->setText("");
    cell->detailTextLabel()->setText("");
    cell->imageView()->setImage(nullptr);
    return cell;
  }
  cell->textLabel()->setText(place->name.value_or(""));
  cell->detailTextLabel()->setText(place->geolocationDescription.value_or(""));
  cell->imageView()->setImage(placeRowIcon(
      locationOptions->isHistoryRow(static_cast<size_t>(row)) ? "ic_search" : "ic_map_marker",
      vxRoutesColorOr(sheet->colorGrey(), Color::grayColor())));
  return cell;
}

void VXRoutesSearchViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row == 0) {
    searchBar->setText("");
    request->lastUsedSearchLocation.reset();
    setSearchBoundingBoxFromLastLocation();
    startSearchWithCurrentFilter(nullptr);
    shrinkSearchbar();
    hideLocationOptions();
  } else if (auto place = locationOptions
                              ? locationOptions->optionForRow(static_cast<size_t>(indexPath.row))
                              : nullptr) {
    searchBar->setText(place->name.value_or(""));
    startSearchWithLocationObject(place);
  }
  notifications::postNotificationName(kNotifyRoutesSearchLocationSelected);
}

// Searching at a place ---------------------------------------------------------------------

void VXRoutesSearchViewController::startSearchWithLocationObject(const Place& place) {
  if (!place)
    return;
  if (place->latitude && place->longitude) {
    storeRouteLocationSearchInfoToPlist(place);
    setSearchBoundingBoxFromLocation(platform::Location(*place->latitude, *place->longitude));
    startSearchWithCurrentFilter(nullptr);
  } else {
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
            self.request->foundedRoutes.clear();
            self.searchClearData();
            self.showNoRoutesFoundAnimated(true);
            return;
          }
          if (placemarks.empty() || !placemarks.front().location)
            return;
          const platform::Location& location = *placemarks.front().location;
          auto typed = std::make_shared<VXNetworkGeolocationName>();
          typed->name = self.searchBar->text();
          typed->latitude = location.coordinate.latitude;
          typed->longitude = location.coordinate.longitude;
          self.storeRouteLocationSearchInfoToPlist(typed);
          self.setSearchBoundingBoxFromLocation(location);
          self.startSearchWithCurrentFilter(nullptr);
        }));
  }
  shrinkSearchbar();
  hideLocationOptions();
}
