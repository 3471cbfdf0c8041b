/*
 * Keeps the catalogue's stories together with their audio files, their saved state and the story
 * key that travels with a session. A download starts in downloadStoryRun(), and the manager then
 * reports back through the downloadDid... callbacks, which find their story in the request's
 * userInfo. Success is settled in downloadDidFinish(), while failure and cancellation share
 * endDownload(). The story's isDownloading flag and downloadRequestQueue_ describe the same
 * running download and have to change together. saveState() and loadState() mirror each other, and
 * savedStateRevision() tells whether the saved values have changed.
 */
#include "src/stories/vx_story_running_module.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/secrets/service_keys.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_service_identifiers.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/core/vx_framework.h"
#include "src/network/objects/session.h"
#include "src/stories/catalogue/vx_story_run_json_downloader.h"
#include "src/stories/download/vx_file_manager_helper.h"
#include "src/stories/vx_story_run_settings.h"
#include "src/voice/vx_voice_notifications.h"

namespace {

// Published sizes of the first four stories' audio; files of another size are corrupt.
std::optional<std::uint64_t> publishedAudioSize(const std::string& key) {
  // The size belongs to the story, so it is applied to each of its language items. A key not
  // listed here gives nullopt, and the corruption check then leaves that story's files alone.
  if (key == "story_run_adventure_1")
    return 54975320;
  if (key == "story_run_fantasy_1")
    return 53369630;
  if (key == "story_run_motivation_1")
    return 53705166;
  if (key == "story_run_travel_1")
    return 54411920;
  return std::nullopt;
}

void removeFileLogged(const std::string& path) {
  std::error_code ec;
  // remove() returns false without an error when the file does not exist, so only real failures
  // are logged and callers need not check for the file first.
  if (!std::filesystem::remove(path, ec) && ec)
    platform::logWarning("Story audio file could not be deleted: " + ec.message());
}

void createFolderLogged(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The error code is tested instead of the return value, because create_directories() also
  // returns false for a folder that already exists.
  if (ec)
    platform::logWarning("Story folder could not be created: " + ec.message());
}

}  // namespace

VXStoryRunningModule::VXStoryRunningModule() : playerFactory_(makePlatformStoryAudioPlayer) {
  dataImporter_ = VXStoryRunDataImporter::create(kCatalogueFileName);
  initializeStoryRuns(dataImporter_->stories());
  // Earlier builds kept the bucket's secret among the story settings, in the preferences file.
  platform::secrets::moveServiceKeyFromPreferences("storyRunAudioSecretAccessKey",
                                                   settings::storyAudioSecretAccessKey.name());
  // Built after the move above, so a secret moved during this start is already found here. A
  // missing secret becomes an empty string and does not stop the module from being created.
  downloadManager_ =
      std::make_shared<S3DownloadManager>(storyRunSetting(settings::storyRunAudioBucket),
                                          storyRunSetting(settings::storyRunAudioAccessKeyId),
                                          storyAudioSecretAccessKey().value_or(std::string()));
  downloadManager_->baseAddress = storyRunSetting(settings::storyRunAudioBucketHost);
  downloadManager_->region = storyRunSetting(settings::storyRunAudioBucketRegion);
  // This registration is what persists the flag; saveState() does not write it.
  registerAutoSavedProperty("didCheckForCorruptAudioFiles", didCheckForCorruptAudioFiles_);
  // The handler captures this without owning it, so the destructor has to remove the observer.
  notifications::addObserver(
      this, kNotifyAudioSessionEndInterruption,
      [this](const platform::Notification&) { audioSessionEndInterruption(); });
}

VXStoryRunningModule::~VXStoryRunningModule() {
  // Goes first, so that no notification reaches the module while the rest is being taken down.
  notifications::removeObserver(this);
  startUpdateDurationTimer(false);
  if (downloadManager_)
    downloadManager_->cancelAllRequests();
}

// Parent of the story folders, one per story key. Without an application support directory the
// path becomes relative to the working directory: "./storyRunning".
std::string VXStoryRunningModule::applicationDataDirectory() {
  auto support = VXFileManagerHelper::applicationSupportDirectory().value_or(".");
  return (std::filesystem::path(support) / "storyRunning").string();
}

void VXStoryRunningModule::initializeStoryRuns(const VXStoryRunList& stories) {
  // Replaces the whole collection. Stories handed out earlier stay alive with their holders but
  // are no longer the ones this module saves or looks up.
  stories_ = VXStoryRuns(stories.size());
  for (const auto& story : stories) {
    // The importer takes only usable keys; checked again because keys become folders.
    if (!story || !isValidStoryRunKey(story->storyRunKey))
      continue;
    stories_.setObject(story, story->storyRunKey);
  }
  const std::string folder = applicationDataDirectory();
  createFolderLogged(folder);
  VXFileManagerHelper::addSkipBackupAttributeToItemAtURL(folder);
  // Runs over the accepted stories only, so a key that failed the check above never becomes a
  // path.
  for (const auto& story : stories_) {
    story->baseLocalAudioFilePath = (std::filesystem::path(folder) / story->storyRunKey).string();
    createFolderLogged(story->baseLocalAudioFilePath);
  }
}

void VXStoryRunningModule::removeStoryAudioFile(const std::string& path) {
  removeFileLogged(path);
}

// An unknown key gives nullptr, which callers have to expect: a saved state can name a story that
// the catalogue no longer has.
std::shared_ptr<VXStoryRun> VXStoryRunningModule::storyRunForKey(const std::string& key) const {
  return stories_.objectForKey(key).value_or(nullptr);
}

void VXStoryRunningModule::saveStoryRunStates() {
  // Without a framework nothing is written, and the changed state stays in memory only.
  if (auto fw = framework())
    fw->saveStatesForAllModules();
}

void VXStoryRunningModule::deleteOldMetaDataJsonFile() {
  std::error_code ec;
  std::filesystem::remove(VXStoryRunJSONDownloader::jsonFilePathForFilename(kCatalogueFileName),
                          ec);
  if (ec)
    platform::logWarning("Old story catalogue could not be deleted: " + ec.message());
}

void VXStoryRunningModule::frameworkDidFinishStartup() {
  registerSelfAsTransformer();
  // Comes before the session's story is selected again, so that story's download flags are already
  // corrected by then.
  checkAndRemoveAllCorruptedAudioFiles();
  if (auto session = currentSession())
    reselectStoryOfSession(session);
}

// Runs its full pass once and compares each downloaded file with the published size. For
// story_run_travel_1 a file of 54411900 bytes differs from 54411920, so its flag is cleared, the
// file is deleted and 54411900 is posted. It relies on the download flags that loadState()
// restores.
void VXStoryRunningModule::checkAndRemoveAllCorruptedAudioFiles() {
  if (didCheckForCorruptAudioFiles_.value_or(false))
    return;
  for (const auto& story : stories_) {
    auto expected = publishedAudioSize(story->storyRunKey);
    if (!expected)
      continue;
    for (const auto& item : story->items()) {
      if (!item->isDownloaded())
        continue;
      const std::string path = item->localAudioFilePath();
      auto size = platform::FileManager::defaultManager().fileSizeAtPath(path);
      // A missing or unreadable file counts as 0 bytes and is treated like any other wrong size.
      const std::uint64_t actual = size ? *size : 0;
      if (actual == *expected)
        continue;
      // Cleared whether or not the deletion below succeeds, so a file that cannot be removed is
      // still not marked as downloaded.
      item->setIsDownloaded(false);
      removeFileLogged(path);
      notifications::postNotificationName(platform::NotificationCenter::defaultCenter(),
                                          kNotifyStoryRunMigrationCorruptAudioFiles,
                                          platform::Value(static_cast<unsigned long long>(actual)));
    }
  }
  // Set even if nothing was wrong, then saved at once, so that later starts skip the pass.
  didCheckForCorruptAudioFiles_ = true;
  saveStoryRunStates();
}

// State.

void VXStoryRunningModule::saveState(platform::Dictionary& state) {
  // Builds one record per story with a nested record per language. The key names are the contract
  // with loadState(), and a value added here also belongs in ownStateMatches() and in the snapshot
  // of savedStateRevision(), or its changes go unnoticed.
  platform::Array records;
  records.reserve(stories_.count());
  for (const auto& story : stories_) {
    platform::Array items;
    items.reserve(story->items().size());
    for (const auto& item : story->items()) {
      platform::Dictionary record;
      record.emplace("language", platform::Value(static_cast<unsigned long long>(item->language)));
      record.emplace("isDownloaded", platform::Value(item->isDownloaded()));
      record.emplace("lastDuration", platform::Value(item->lastDuration));
      items.emplace_back(std::move(record));
    }
    platform::Dictionary record;
    record.emplace("storyRunKey", platform::Value(story->storyRunKey));
    record.emplace("selectedLanguage",
                   platform::Value(static_cast<unsigned long long>(story->selectedLanguage)));
    record.emplace("items", platform::Value(std::move(items)));
    records.emplace_back(std::move(record));
  }
  state["storyRuns"] = platform::Value(std::move(records));
  // Written only if a value is held, so that "nothing remembered" stays distinct from a remembered
  // false.
  if (savedUserPauseMusic_)
    state["oldVFBPauseMusicSetting"] = platform::Value(*savedUserPauseMusic_);
}

bool VXStoryRunningModule::ownStateMatches() const {
  // Revision 0 means that no snapshot has been taken yet. The cheap comparisons come first, and
  // equal counts are also what makes indexing ownStateSources_ in the loop valid.
  if (ownStateRevision_ == 0 || ownStatePauseMusic_ != savedUserPauseMusic_ ||
      ownStateSources_.size() != stories_.count())
    return false;
  size_t index = 0;
  for (const auto& story : stories_) {
    // Snapshot and stories are paired by position, so the same stories in another order count as a
    // change.
    const SavedStoryRun& saved = ownStateSources_[index++];
    const auto& items = story->items();
    if (saved.key != story->storyRunKey || saved.selectedLanguage != story->selectedLanguage ||
        saved.items.size() != items.size())
      return false;
    size_t at = 0;
    for (const auto& item : items) {
      // Comparing bits also tells 0.0 from -0.0, which costs no more than an extra revision.
      const SavedStoryRunItem& was = saved.items[at++];
      // Bitwise for the position: a NaN never equals itself.
      if (was.language != item->language || was.downloaded != item->isDownloaded() ||
          std::memcmp(&was.lastDuration, &item->lastDuration, sizeof(float)) != 0)
        return false;
    }
  }
  return true;
}

// Returns the same number as long as the saved values are unchanged. If the first call gives 1, a
// second call gives 1 again; after a lastDuration changes, the next call takes a new snapshot and
// returns a higher number. Changes are found by comparison, so setters need not report them.
std::uint64_t VXStoryRunningModule::savedStateRevision() const {
  // Revisions are unique in the process, so a new module never repeats an old one's number.
  static std::atomic<std::uint64_t> lastRevision{0};
  if (ownStateMatches())
    return ownStateRevision_;
  ownStateSources_.clear();
  ownStateSources_.reserve(stories_.count());
  for (const auto& story : stories_) {
    SavedStoryRun source{story->storyRunKey, story->selectedLanguage, {}};
    source.items.reserve(story->items().size());
    for (const auto& item : story->items())
      source.items.push_back({item->language, item->isDownloaded(), item->lastDuration});
    ownStateSources_.push_back(std::move(source));
  }
  ownStatePauseMusic_ = savedUserPauseMusic_;
  // Incremented before use, so the first revision is 1 and 0 keeps its meaning of "no snapshot".
  ownStateRevision_ = ++lastRevision;
  return ownStateRevision_;
}

// Merges a saved state into the stories already built from the catalogue, so those have to exist
// first. Each value's type is checked, and a bad record is skipped by itself without giving up the
// rest. Stories without a record keep what they have.
void VXStoryRunningModule::loadState(const platform::Dictionary& state) {
  if (auto it = state.find("oldVFBPauseMusicSetting"); it != state.end() && it->second.isNumber())
    savedUserPauseMusic_ = it->second.boolValue();
  auto it = state.find("storyRuns");
  if (it == state.end() || !it->second.isArray())
    return;
  for (const auto& record : it->second.asArray()) {
    if (!record.isDictionary())
      continue;
    const auto& key = record["storyRunKey"];
    if (!key.isString() || !isValidStoryRunKey(key.asString()))
      continue;
    auto story = storyRunForKey(key.asString());
    if (!story)
      continue;
    const auto& language = record["selectedLanguage"];
    // A language number is accepted only if it has a suffix; otherwise the story keeps its current
    // selection.
    if (language.isNumber() && storyRunLanguageSuffix(language.unsignedLongLongValue()))
      story->selectedLanguage = language.unsignedLongLongValue();
    const auto& items = record["items"];
    if (!items.isArray())
      continue;
    for (const auto& itemRecord : items.asArray()) {
      if (!itemRecord.isDictionary() || !itemRecord["language"].isNumber())
        continue;
      auto item = story->languageItem(itemRecord["language"].unsignedLongLongValue());
      if (!item)
        continue;
      // A missing flag counts as not downloaded, whereas a missing lastDuration below leaves the
      // item's value as it is.
      item->setIsDownloaded(itemRecord["isDownloaded"].isNumber() &&
                            itemRecord["isDownloaded"].boolValue());
      if (itemRecord["lastDuration"].isNumber())
        item->lastDuration = itemRecord["lastDuration"].floatValue();
    }
  }
}

// Downloads.

void VXStoryRunningModule::downloadStoryRun(const std::shared_ptr<VXStoryRun>& story) {
  // A story has at most one running download, which is why the queue can be keyed by story alone.
  if (!story || story->isDownloaded() || story->isDownloading)
    return;
  auto item = story->selectedLanguageItem();
  if (!item || !isValidStoryRunKey(story->storyRunKey))
    return;
  auto request = std::make_shared<DownloadRequest>();
  request->remoteFileName = item->downloadUrl();
  request->localFileName = item->localAudioFilePath();
  request->temporaryDownloadFileName = item->temporaryAudioDownloadFilePath();
  // Carries the story through the transfer; storyOf() reads it back under the same key in each
  // callback.
  request->userInfo = platform::Value::dictionary({{"downloadRequest", story}});
  request->setDelegate(sharedAs<VXStoryRunningModule>());
  // The flag and the queue entry are set before the manager is called, so a callback arriving
  // during that call already finds both.
  story->isDownloading = true;
  downloadRequestQueue_[story->storyRunKey] = request;
  downloadManager_->download(request);
}

// Only asks the request to stop. The flag, queue entry and files are cleared in endDownload(),
// once the request reports back through downloadDidCancel().
void VXStoryRunningModule::cancelStoryRunDownload(const std::shared_ptr<VXStoryRun>& story) {
  if (!story)
    return;
  auto it = downloadRequestQueue_.find(story->storyRunKey);
  if (it == downloadRequestQueue_.end())
    return;
  // The copy keeps the request alive if endDownload() erases the queue entry while
  // cancelDownload() is still running.
  auto request = it->second;
  request->cancelDownload();
}

std::shared_ptr<VXStoryRun> VXStoryRunningModule::storyOf(
    const std::shared_ptr<DownloadRequest>& request) {
  // Gives nullptr for a null request or one that carries no story, and the callbacks then do
  // nothing.
  return request ? request->userInfo["downloadRequest"].asObjectOf<VXStoryRun>() : nullptr;
}

void VXStoryRunningModule::postStoryNotification(const char* name,
                                                 const std::shared_ptr<VXStoryRun>& story,
                                                 platform::Value userObject) {
  notifications::postNotificationName(platform::NotificationCenter::defaultCenter(), name, story,
                                      std::move(userObject));
}

void VXStoryRunningModule::downloadDidStart(const std::shared_ptr<DownloadRequest>& request) {
  auto story = storyOf(request);
  if (!story)
    return;
  story->isDownloading = true;
  postStoryNotification(kNotifyStoryRunDownloadDidStart, story, request);
}

void VXStoryRunningModule::downloadDidProgress(const std::shared_ptr<DownloadRequest>& request,
                                               float progress) {
  if (auto story = storyOf(request))
    postStoryNotification(kNotifyStoryRunDownloadDidProgress, story, platform::Value(progress));
}

// Accepts the file by comparing its size on disk with the announced length. With 100 bytes on
// disk, a length of 100 or 0 passes; with 90 of 100, a difference of -10 is posted and the
// download fails. An empty file always fails, even if no length was announced.
void VXStoryRunningModule::downloadDidFinish(const std::shared_ptr<DownloadRequest>& request) {
  auto story = storyOf(request);
  if (!story)
    return;
  auto size = platform::FileManager::defaultManager().fileSizeAtPath(request->localFileName);
  const std::uint64_t actual = size ? *size : 0;
  const std::uint64_t length = request->responseContentLength;
  // The transfer accepts only complete bodies; a body without a length counts as complete.
  if (actual != 0 && (length == 0 || actual == length)) {
    if (auto item = story->selectedLanguageItem())
      item->setIsDownloaded(true);
    // Flag and queue are settled before the notification, so observers see a finished download and
    // can start another one.
    story->isDownloading = false;
    downloadRequestQueue_.erase(story->storyRunKey);
    postStoryNotification(kNotifyStoryRunDownloadDidFinish, story, request);
    saveStoryRunStates();
    return;
  }
  // Signed: a file shorter than the body's length is a negative difference, not a wrap to
  // nearly 2^64.
  constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(INT64_MAX);
  // The smaller value is always subtracted from the larger and the result capped at INT64_MAX, so
  // neither the cast nor the negation can overflow.
  const std::int64_t difference =
      actual >= length ? static_cast<std::int64_t>(std::min(actual - length, kLargest))
                       : -static_cast<std::int64_t>(std::min(length - actual, kLargest));
  notifications::postNotificationName(platform::NotificationCenter::defaultCenter(),
                                      kNotifyStoryRunDownloadFileSizeIncorrect,
                                      platform::Value(static_cast<long long>(difference)));
  // Observers thus get the size difference first and the ordinary failure notification second.
  downloadDidFail(request);
}

// Shared ending of failed and cancelled downloads: resets the flag, drops the queue entry, removes
// leftover files, then notifies. The notification comes last so that observers find the cleanup
// done.
void VXStoryRunningModule::endDownload(const std::shared_ptr<DownloadRequest>& request,
                                       const char* notification) {
  auto story = storyOf(request);
  if (!story)
    return;
  story->isDownloading = false;
  auto it = downloadRequestQueue_.find(story->storyRunKey);
  // The entry is erased only if it still holds this request, so a late report from an old request
  // cannot remove a newer one for the same story.
  if (it != downloadRequestQueue_.end() && it->second == request)
    downloadRequestQueue_.erase(it);
  // The final file may be an earlier, accepted download of this language: keep that one.
  auto item = story->selectedLanguageItem();
  if (!(item && item->downloadedFlag() && item->localAudioFilePath() == request->localFileName))
    removeFileLogged(request->localFileName);
  // The temporary file goes in every case, since even a kept final file has no use for it. If it
  // was never created, nothing is logged.
  removeFileLogged(request->temporaryDownloadFileName);
  postStoryNotification(notification, story, request);
}

void VXStoryRunningModule::downloadDidFail(const std::shared_ptr<DownloadRequest>& request) {
  endDownload(request, kNotifyStoryRunDownloadDidFail);
}

void VXStoryRunningModule::downloadDidCancel(const std::shared_ptr<DownloadRequest>& request) {
  endDownload(request, kNotifyStoryRunDownloadDidCancel);
}

// Session transformer.

void VXStoryRunningModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                               VXNetworkSession& network) {
  auto info = database ? database->storyRunInfo() : nullptr;
  const std::string key = info ? info->storyRunKey() : std::string();
  if (key.empty() || !isValidStoryRunKey(key))
    return;
  // Starts from a copy of the existing data, so entries under other names survive and only
  // "storyRunning" is replaced. A session without a usable key returned earlier, leaving the
  // network object untouched.
  platform::Dictionary extended = network.extendedData.value_or(platform::Dictionary());
  extended["storyRunning"] = platform::Value::dictionary({{"storyRunKey", platform::Value(key)}});
  network.extendedData = std::move(extended);
}

// Distinguishes three cases: no "storyRunning" dictionary leaves the database as it is, a
// dictionary without a string key clears the stored key, and a string that is no valid key is
// ignored with a warning.
void VXStoryRunningModule::writeNetworkObject(const VXNetworkSession& network,
                                              const std::shared_ptr<VXDatabaseSession>& database) {
  if (!network.extendedData || network.extendedData->empty() || !database)
    return;
  auto it = network.extendedData->find("storyRunning");
  if (it == network.extendedData->end() || !it->second.isDictionary())
    return;
  const auto& key = it->second["storyRunKey"];
  // Stays empty if the dictionary has no string key, and storing that empty value is what clears
  // the session's story.
  std::string value;
  if (key.isString()) {
    if (!isValidStoryRunKey(key.asString())) {
      platform::logWarning("Session story key from the server ignored: not a story key");
      return;
    }
    value = key.asString();
  }
  if (auto info = database->storyRunInfo())
    info->setStoryRunKey(value);
}
