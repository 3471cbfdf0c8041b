/*
 * Feeds the table of places in the route search: a fixed first row for the device's position, then
 * whatever locationOptions currently shows. load has to run first, since it builds the history,
 * the options based on it and the suggestions that work with both; until then the table has just
 * the fixed row, and recording, filtering and auto-completion do nothing. A tap leaves through one
 * of the two callbacks and is then announced by a notification.
 */
#include "src/routes/screens/vx_routes_search_place_table.h"

#include "platform/foundation/user_defaults.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_route_notifications.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;

namespace {

constexpr platform::graphics::Size kPlaceRowIconSize{17, 17};

// Null when the picture is not found; the row then simply gets no icon.
std::shared_ptr<platform::graphics::Image> placeRowIcon(const std::string& name,
                                                        const Color& tint) {
  auto image = vxRoutesImage(name, tint);
  return image ? resizedImageWithSize(*image, kPlaceRowIconSize) : nullptr;
}

// The first of the user's preferred languages, or English when the list is missing, empty or does
// not begin with a string.
std::string placeTableLanguage() {
  auto languages = platform::UserDefaults::standardUserDefaults()->arrayForKey("AppleLanguages");
  if (languages && !languages->empty() && languages->front().isString())
    return languages->front().stringValue();
  return "en";
}

}  // namespace

void VXRoutesSearchPlaceTable::load(const std::string& historyPath,
                                    std::function<std::string()> currentText,
                                    std::function<void()> optionsChanged) {
  // The order matters: the history is read before the options are built on it, and the options
  // exist before they are handed to the suggestions.
  routeLocationSearchHistory = std::make_shared<VXRouteLocationSearchHistory>(historyPath);
  routeLocationSearchHistory->load();
  locationOptions = std::make_shared<VXRouteLocationOptions>(routeLocationSearchHistory);
  locationOptions->filterCurrentlyShownLocationOptionsWithText("");
  // The engine the route module talks through.
  std::weak_ptr<VXNetworkEngine> engine;
  // Looked up once, here. Without a route module the engine pointer stays empty, and a module that
  // appears later is not picked up until load runs again.
  if (auto module = VXRouteModule::sharedModule())
    engine = module->networkEngine;
  locationSuggestions = std::make_shared<VXRouteLocationSuggestions>(
      engine, locationOptions, std::move(currentText), std::move(optionsChanged));
}

void VXRoutesSearchPlaceTable::record(const Place& place) {
  // A null place is ignored, and so is a call before load.
  if (place && routeLocationSearchHistory)
    routeLocationSearchHistory->record(place);
}

void VXRoutesSearchPlaceTable::filterCurrentlyShownLocationOptionsWithText(
    const std::string& text) {
  if (locationOptions)
    locationOptions->filterCurrentlyShownLocationOptionsWithText(text);
}

void VXRoutesSearchPlaceTable::sendAutoCompletionRequestWithText(const std::string& text) {
  if (locationSuggestions)
    locationSuggestions->sendAutoCompletionRequestWithText(text, placeTableLanguage());
}

int VXRoutesSearchPlaceTable::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  const size_t options =
      locationOptions ? locationOptions->currentlyShownLocationOptions().size() : 0;
  // One more than the options, for the fixed row: 4 options give 5 rows, no options still give 1.
  return static_cast<int>(options + 1);
}

std::shared_ptr<platform::ui::TableViewCell>
VXRoutesSearchPlaceTable::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& indexPath) {
  // A reused cell still carries the content of its former row, so each path below sets title,
  // subline and icon, even where they are blank.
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
  // The table's row number goes in unshifted, as it does for isHistoryRow and for a tap, so a row
  // has to mean the same place in all three.
  auto place = locationOptions ? locationOptions->optionForRow(static_cast<size_t>(row)) : nullptr;
  if (!place) {
    cell->textLabel()->setText("");
    cell->detailTextLabel()->setText("");
    cell->imageView()->setImage(nullptr);
    return cell;
  }
  cell->textLabel()->setText(place->name.value_or(""));
  cell->detailTextLabel()->setText(place->geolocationDescription.value_or(""));
  // locationOptions needs no check here, because a place can only have come from it.
  cell->imageView()->setImage(placeRowIcon(
      locationOptions->isHistoryRow(static_cast<size_t>(row)) ? "ic_search" : "ic_map_marker",
      vxRoutesColorOr(sheet->colorGrey(), Color::grayColor())));
  return cell;
}

void VXRoutesSearchPlaceTable::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row == 0) {
    if (currentLocationChosen)
      currentLocationChosen();
  } else if (auto place = locationOptions
                              ? locationOptions->optionForRow(static_cast<size_t>(indexPath.row))
                              : nullptr) {
    if (placeChosen)
      placeChosen(place);
  }
  // Posted after the callback has run, and for every tap, even on a row that had no place.
  notifications::postNotificationName(kNotifyRoutesSearchLocationSelected);
}
