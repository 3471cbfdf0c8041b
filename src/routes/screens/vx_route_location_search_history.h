#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/value.h"
#include "src/network/objects/geolocation.h"

// The places the user searched routes at, most recent first, at most 20, kept in the keyed
// archive "routeLocationSearchHistoryV2.data" in Documents (root: a dictionary whose "all" holds
// the places). The archive is read through the closed class registry: it can build nothing but
// places; a file that does not decode starts an empty history.
class VXRouteLocationSearchHistory {
 public:
  using Place = std::shared_ptr<VXNetworkGeolocationName>;
  static constexpr const char* kFileName = "routeLocationSearchHistoryV2.data";
  static constexpr const char* kAllKey = "all";
  static constexpr std::size_t kMaxPlaces = 20;

  // The file in the app's Documents folder.
  static std::string defaultPath();
  // The places of an archive's bytes; nullopt when they are no history archive. Places
  // without a name are left out.
  static std::optional<std::vector<Place>> decodeHistory(const platform::Data& data);

  explicit VXRouteLocationSearchHistory(std::string path);

  const std::string& path() const { return path_; }
  const std::vector<Place>& places() const { return places_; }
  // Reads the file again (an unreadable one gives an empty history).
  void load();
  // The place goes to the top (an equal one leaves its old place); past 20 the oldest goes.
  // The file is rewritten atomically; a failed write keeps the history in memory.
  void record(const Place& place);
  // The places whose name begins with the text, ignoring case and diacritics, in history
  // order; all of them for an empty text.
  std::vector<Place> placesWithPrefix(std::string_view text) const;

 private:
  std::string path_;
  std::vector<Place> places_;
};

// The rows under the route search's bar: matching history places first, then the server's
// suggestions for the current text.
class VXRouteLocationOptions {
 public:
  using Place = VXRouteLocationSearchHistory::Place;

  explicit VXRouteLocationOptions(std::shared_ptr<VXRouteLocationSearchHistory> history);

  const std::vector<Place>& currentlyShownLocationOptions() const { return options_; }
  std::size_t countOfHistoryItemsInCurrentAutoCompleteList() const { return historyCount_; }
  const std::vector<Place>& routeLocationSearchPredictions() const { return predictions_; }

  void filterCurrentlyShownLocationOptionsWithText(std::string_view text);
  // The server's answer, with the text as it is now: an answer for text that has become
  // shorter than two characters leaves no suggestions.
  void updateListWithGeolocationNames(std::vector<Place> places, std::string_view currentText);
  void clearPredictions() { predictions_.clear(); }
  // The option of a table row (row 0 is the current location): nullptr beyond the options.
  Place optionForRow(std::size_t row) const;
  // Whether a row shows a history place (else a server suggestion).
  bool isHistoryRow(std::size_t row) const { return row >= 1 && row <= historyCount_; }

 private:
  std::shared_ptr<VXRouteLocationSearchHistory> history_;
  std::vector<Place> predictions_;
  std::vector<Place> options_;
  std::size_t historyCount_ = 0;
};

class VXNetworkEngine;
class VXServerOperation;

// Asks the server's place-name search for the typed text. A new text cancels the request of
// the one before; an answer goes to the options with the text as it is when it arrives.
class VXRouteLocationSuggestions : public platform::Object {
 public:
  VXRouteLocationSuggestions(std::weak_ptr<VXNetworkEngine> engine,
                             std::shared_ptr<VXRouteLocationOptions> options,
                             std::function<std::string()> currentText,
                             std::function<void()> optionsChanged);

  void sendAutoCompletionRequestWithText(const std::string& text, const std::string& language);
  const std::shared_ptr<VXRouteLocationOptions>& options() const { return options_; }

 private:
  std::weak_ptr<VXNetworkEngine> engine_;
  std::shared_ptr<VXRouteLocationOptions> options_;
  std::function<std::string()> currentText_;
  std::function<void()> optionsChanged_;
  std::weak_ptr<VXServerOperation> lastGeolocationRequest_;
};
