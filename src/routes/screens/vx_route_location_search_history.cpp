/*
 * Keeps the places searched for, newest first, in an archive file, and offers them together with
 * the server's predictions while the user types. The history rewrites its file on each recorded
 * place. The options list joins matching history entries with the latest predictions, history
 * first. The suggestions object sends the request, feeds the answer into the options along with
 * the text current at that moment, and then reports the change.
 */
#include "src/routes/screens/vx_route_location_search_history.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/app_home.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/text.h"
#include "src/network/client/vx_network_engine.h"

namespace {

// How many characters a text needs before the server is asked.
constexpr std::size_t kMinimumSuggestionTextLength = 2;

// Gives nullopt only if the file cannot be opened; an empty file gives empty data, which is left
// to the decoder.
std::optional<platform::Data> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  return platform::Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts every byte that is not a UTF-8 continuation byte, so "é" with its two bytes counts as one
// character and does not reach the minimum of two on its own.
std::size_t utf8Length(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::string VXRouteLocationSearchHistory::defaultPath() {
  return (std::filesystem::path(platform::documentsDirectory()) / kFileName).string();
}

std::optional<std::vector<VXRouteLocationSearchHistory::Place>>
VXRouteLocationSearchHistory::decodeHistory(const platform::Data& data) {
  // The unarchiver has to know the class before it meets an object of it.
  VXNetworkGeolocationName::registerArchiveClass();
  auto root = platform::KeyedUnarchiver::unarchiveObjectWithData(data);
  if (!root.ok() || !root->isDictionary())
    return std::nullopt;
  const platform::Value& all = (*root)[kAllKey];
  if (!all.isArray())
    return std::nullopt;
  std::vector<Place> places;
  for (const auto& item : all.asArray()) {
    // Items of another type, without a name or beyond the limit are skipped one by one and do not
    // spoil the rest. As the list is stored newest first, the limit drops the oldest.
    auto place = item.asObjectOf<VXNetworkGeolocationName>();
    if (!place || !place->name || places.size() >= kMaxPlaces)
      continue;
    // Coordinates that are no numbers make no place to search at.
    if ((place->latitude && !std::isfinite(*place->latitude)) ||
        (place->longitude && !std::isfinite(*place->longitude)))
      continue;
    places.push_back(std::move(place));
  }
  return places;
}

VXRouteLocationSearchHistory::VXRouteLocationSearchHistory(std::string path)
    : path_(std::move(path)) {
  load();
}

void VXRouteLocationSearchHistory::load() {
  places_.clear();
  // No file is the normal state before the first search and gives an empty history without a
  // warning. A file that does not decode stays on disk until the next record overwrites it.
  auto data = readWholeFile(path_);
  if (!data)
    return;
  auto decoded = decodeHistory(*data);
  if (!decoded) {
    platform::logWarning("Routes: the place history does not decode; starting an empty one");
    return;
  }
  places_ = std::move(*decoded);
}

void VXRouteLocationSearchHistory::record(const Place& place) {
  if (!place)
    return;
  // An equal place is taken out before the new one goes in front, so a repeated search moves it up
  // instead of doubling it: recording C in A, B, C gives C, A, B.
  auto equal = std::find_if(places_.begin(), places_.end(),
                            [&](const Place& p) { return p->isEqual(*place); });
  if (equal != places_.end())
    places_.erase(equal);
  places_.insert(places_.begin(), place);
  // One removal is enough, because the list was within the limit before and grew by one at most.
  if (places_.size() > kMaxPlaces)
    places_.pop_back();

  // Needed here as well: with no file to read, load returns before decodeHistory has registered
  // the class.
  VXNetworkGeolocationName::registerArchiveClass();
  platform::Array all;
  // Built in place: moving a temporary Value in makes GCC 12 at -O2 warn of its
  // variant's other members as maybe uninitialized.
  for (const auto& p : places_)
    all.emplace_back(p);
  platform::Dictionary root;
  root[kAllKey] = platform::Value(std::move(all));
  // The whole list is written each time. If that fails, the place still counts for as long as this
  // object lives.
  auto status = platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(root), path_);
  if (!status)
    platform::logWarning("Routes: the place history could not be written");
}

std::vector<VXRouteLocationSearchHistory::Place> VXRouteLocationSearchHistory::placesWithPrefix(
    std::string_view text) const {
  if (text.empty())
    return places_;
  std::vector<Place> out;
  // With these options "zur" finds "Zürich".
  const unsigned options = platform::text::kCaseInsensitive | platform::text::kDiacriticInsensitive;
  for (const auto& p : places_)
    if (p->name && platform::text::hasPrefix(*p->name, text, options))
      out.push_back(p);
  return out;
}

VXRouteLocationOptions::VXRouteLocationOptions(
    std::shared_ptr<VXRouteLocationSearchHistory> history)
    : history_(std::move(history)) {
  if (history_) {
    options_ = history_->places();
    historyCount_ = options_.size();
  }
}

void VXRouteLocationOptions::filterCurrentlyShownLocationOptionsWithText(std::string_view text) {
  options_ = history_ ? history_->placesWithPrefix(text) : std::vector<Place>{};
  // Marks where history ends and predictions begin: with 2 matches and 3 predictions, indexes 0
  // and 1 are history. The predictions are appended as they are, not filtered by the text.
  historyCount_ = options_.size();
  options_.insert(options_.end(), predictions_.begin(), predictions_.end());
}

void VXRouteLocationOptions::updateListWithGeolocationNames(std::vector<Place> places,
                                                            std::string_view currentText) {
  predictions_.clear();
  // An answer arriving after the text was shortened below the minimum is dropped, and the old
  // predictions go with it. They have to be settled before the filter call, which copies them into
  // the list.
  if (utf8Length(currentText) >= kMinimumSuggestionTextLength)
    for (auto& p : places)
      if (p)
        predictions_.push_back(std::move(p));
  filterCurrentlyShownLocationOptionsWithText(currentText);
}

VXRouteLocationOptions::Place VXRouteLocationOptions::optionForRow(std::size_t row) const {
  // Row 0 is not an option, so rows are one ahead of the indexes: with 5 options, rows 1 to 5 are
  // valid, and 0 or 6 gives null.
  if (row == 0 || row > options_.size())
    return nullptr;
  return options_[row - 1];
}

// The engine is held weakly and may go away first. The options must not be null, while either
// callback may be empty.
VXRouteLocationSuggestions::VXRouteLocationSuggestions(
    std::weak_ptr<VXNetworkEngine> engine,
    std::shared_ptr<VXRouteLocationOptions> options,
    std::function<std::string()> currentText,
    std::function<void()> optionsChanged)
    : engine_(std::move(engine)),
      options_(std::move(options)),
      currentText_(std::move(currentText)),
      optionsChanged_(std::move(optionsChanged)) {}

void VXRouteLocationSuggestions::sendAutoCompletionRequestWithText(const std::string& text,
                                                                   const std::string& language) {
  if (auto last = lastGeolocationRequest_.lock())
    last->cancel();
  std::weak_ptr<VXRouteLocationSuggestions> weak = sharedAs<VXRouteLocationSuggestions>();
  // Text and language are copied because the caller's strings may be gone when the main loop runs
  // this. If this object or the engine has gone by then, no request is sent.
  platform::RunLoop::main().post([weak, text, language] {
    auto self = weak.lock();
    auto engine = self ? self->engine_.lock() : nullptr;
    if (!engine)
      return;
    self->lastGeolocationRequest_ = engine->requestGeolocationNamesWithSearchText(
        text, language,
        [weak](const std::shared_ptr<VXNGeolocationNamesSuccessResponse>& response) {
          auto self = weak.lock();
          if (!self || !response)
            return;
          // Asks for the text again instead of using the one sent, since the user may have typed
          // on while the request was under way. A failed request leaves the list as it is.
          self->options_->updateListWithGeolocationNames(
              response->geolocationNames, self->currentText_ ? self->currentText_() : "");
          if (self->optionsChanged_)
            self->optionsChanged_();
        },
        [](const std::shared_ptr<VXNErrorResponse>&) {});
  });
}
