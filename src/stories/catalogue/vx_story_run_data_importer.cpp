/*
 * Keeps a list of stories in memory and brings it up to date from a server. On creation the list
 * is filled from disk, then a refresh is tried, and tried again at each return to the foreground.
 * A refresh downloads over the file in Documents, hops back to the main run loop and copies the
 * new values into the story objects already loaded. The refreshing_ flag and the time of the last
 * success decide whether a new attempt may start.
 */
#include "src/stories/catalogue/vx_story_run_data_importer.h"

#include <filesystem>

#include "platform/foundation/application.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "src/stories/catalogue/vx_story_run_json_downloader.h"
#include "src/stories/vx_story_run_settings.h"

namespace {

// The stories of a catalogue file; nullopt when it is missing or unreadable.
std::optional<VXStoryRunList> storiesInFile(const std::string& path, std::uint64_t language) {
  if (!platform::FileManager::defaultManager().fileExistsAtPath(path))
    return std::nullopt;
  auto text = platform::readTextFile(path);
  if (!text)
    return std::nullopt;
  auto stories = readStoryRunCatalogue(*text, language);
  if (!stories) {
    platform::logWarning("Story catalogue " + std::filesystem::path(path).filename().string() +
                         " unreadable: " + stories.error().localizedDescription());
    return std::nullopt;
  }
  return std::move(*stories);
}

}  // namespace

std::shared_ptr<VXStoryRunDataImporter> VXStoryRunDataImporter::create(
    const std::string& jsonFilename) {
  // Plain new, because the constructor is private and std::make_shared cannot reach it. The
  // remaining setup waits until a shared_ptr owns the object, since the weak pointer for the
  // observer is taken from it.
  std::shared_ptr<VXStoryRunDataImporter> importer(new VXStoryRunDataImporter(jsonFilename));
  importer->importStoriesFromJSON();
  std::weak_ptr<VXStoryRunDataImporter> weak = importer;
  importer->foregroundToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kUIApplicationWillEnterForegroundNotification, nullptr,
      [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->downloadNewJSONIfNecessary();
      });
  importer->downloadNewJSONIfNecessary();
  return importer;
}

VXStoryRunDataImporter::VXStoryRunDataImporter(std::string jsonFilename)
    : jsonFilename_(std::move(jsonFilename)),
      fileDownloadPath_(VXStoryRunJSONDownloader::jsonFilePathForFilename(jsonFilename_)) {}

std::uint64_t VXStoryRunDataImporter::defaultStoryRunLanguage() {
  return storyRunLanguageForPreferredLanguages(
      platform::UserDefaults::standardUserDefaults()->objectForKey("AppleLanguages"));
}

// The downloaded copy wins over the bundled one, and if neither can be read the list is empty
// rather than an error.
void VXStoryRunDataImporter::importStoriesFromJSON() {
  const auto language = defaultStoryRunLanguage();
  auto stories = storiesInFile(fileDownloadPath_, language);
  if (!stories) {
    // The bundle lookup wants name and type apart, split at the last dot: "a.b.json" gives "a.b"
    // and "json", and a name without a dot gets an empty type.
    auto dot = jsonFilename_.rfind('.');
    std::string name = dot == std::string::npos ? jsonFilename_ : jsonFilename_.substr(0, dot);
    std::string type = dot == std::string::npos ? std::string() : jsonFilename_.substr(dot + 1);
    if (auto path = platform::Bundle::mainBundle()->pathForResource(name, type))
      stories = storiesInFile(*path, language);
  }
  stories_ = stories ? std::move(*stories) : VXStoryRunList{};
}

void VXStoryRunDataImporter::downloadNewJSONIfNecessary() {
  const double now = platform::Clock::current().now();
  // The interval must be exceeded: after a success at 100000, a call at 143200 still returns and
  // one at 143201 goes on. Before any success the last time counts as 0.
  if (now - lastFileDownloadDate_.value_or(0) <= kRefreshInterval || refreshing_)
    return;
  const std::string host = storyRunSetting(settings::storyRunCatalogueHost);
  if (host.empty()) {
    // Nobody to ask: the refresh waits for a server (looked for again at every foreground).
    if (!toldNoServer_)
      platform::logInfo(
          "Story catalogue: no server is configured (--server), so it is not refreshed");
    toldNoServer_ = true;
    return;
  }
  // Set before the download starts and cleared in refreshFinished on success and failure alike, so
  // overlapping foreground events cannot start a second one.
  refreshing_ = true;
  std::weak_ptr<VXStoryRunDataImporter> weak = sharedAs<VXStoryRunDataImporter>();
  const std::string url = host + std::string(kCataloguePath);
  VXStoryRunJSONDownloader::downloadJSONFileFromURLStringToFileAtPath(
      url, fileDownloadPath_, [weak](std::optional<platform::Error> error) {
        const bool ok = !error;
        // The completion arrives on a background queue, while the members are used on the main
        // thread, so only the outcome is carried over.
        platform::RunLoop::main().post([weak, ok] {
          if (auto self = weak.lock())
            self->refreshFinished(ok);
        });
      });
}

void VXStoryRunDataImporter::refreshFinished(bool succeeded) {
  refreshing_ = false;
  if (!succeeded)
    return;
  // Only a success moves the time, so after a failure the next foreground tries again without
  // waiting out the interval.
  lastFileDownloadDate_ = platform::Clock::current().now();
  updateStoriesFromDownloadedJSONFile();
}

void VXStoryRunDataImporter::updateStoriesFromDownloadedJSONFile() {
  auto fresh = storiesInFile(fileDownloadPath_, defaultStoryRunLanguage());
  if (!fresh)
    return;
  // The copied list shares its story objects with stories_, so updates reach everyone who already
  // holds a story. Stories found only in the new file are not added, and those it lacks stay as
  // they are.
  const VXStoryRunList current = stories_;
  for (const auto& story : current) {
    std::shared_ptr<VXStoryRun> found;
    for (const auto& candidate : *fresh) {
      if (candidate->storyRunKey == story->storyRunKey)
        found = candidate;
    }
    if (found)
      updateStoryRun(*story, *found);
  }
}

// Copies catalogue data only; the key and the selected language are left alone. A language the
// loaded story has no item for is skipped.
void VXStoryRunDataImporter::updateStoryRun(VXStoryRun& story, const VXStoryRun& from) {
  story.genreKey = from.genreKey;
  story.storyWriter = from.storyWriter;
  story.soundProducer = from.soundProducer;
  story.sortOrder = from.sortOrder;
  story.duration = from.duration;
  story.isNew = from.isNew;
  for (const auto& item : from.items()) {
    if (auto mine = story.languageItem(item->language)) {
      mine->voiceOverArtist = item->voiceOverArtist;
      mine->videoTrailerUrl = item->videoTrailerUrl;
    }
  }
}
