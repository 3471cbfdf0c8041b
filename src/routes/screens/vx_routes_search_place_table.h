#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/lists/table_view.h"
#include "src/routes/screens/vx_route_location_search_history.h"

// The table of places under the route search's bar: "Current Location" first, then the
// searched places of the history and the server's suggestions for the typed text.
class VXRoutesSearchPlaceTable : public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate,
                                 public std::enable_shared_from_this<VXRoutesSearchPlaceTable> {
 public:
  using Place = VXRouteLocationSearchHistory::Place;
  static constexpr const char* kLocationCellIdentifier = "VXRoutesSearchViewControllerLocationCell";
  static constexpr double kLocationRowHeight = 44;

  // Reads the history from its file; currentText gives the typed text when a suggestion
  // arrives, optionsChanged follows every new suggestion.
  void load(const std::string& historyPath,
            std::function<std::string()> currentText,
            std::function<void()> optionsChanged);
  void record(const Place& place);
  void filterCurrentlyShownLocationOptionsWithText(const std::string& text);
  // Asks the server for places matching the text, in the app's language.
  void sendAutoCompletionRequestWithText(const std::string& text);

  // The first row was chosen, or a place.
  std::function<void()> currentLocationChosen;
  std::function<void(const Place&)> placeChosen;

  int numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    return kLocationRowHeight;
  }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

  std::shared_ptr<VXRouteLocationSearchHistory> routeLocationSearchHistory;
  std::shared_ptr<VXRouteLocationOptions> locationOptions;
  std::shared_ptr<VXRouteLocationSuggestions> locationSuggestions;
};
