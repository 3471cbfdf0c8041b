/*
 * Derives file names, object keys, addresses and texts from a story's key and an item's language.
 * An item reaches its story through a weak pointer set by setLanguageItems, and the story owns its
 * items, so the two do not keep each other alive. Nothing derived is cached: a changed key,
 * language or base path shows in the next call. A story answers isDownloaded for its selected
 * language only.
 */
#include "src/stories/catalogue/vx_story_run.h"

#include <cstdio>
#include <filesystem>

#include "platform/foundation/digest.h"
#include "platform/foundation/file_manager.h"
#include "src/framework/localization/vx_localization.h"
#include "src/stories/vx_story_run_settings.h"

namespace {

std::string localized(const std::string& key, const std::string& comment = "") {
  return VXLocalization::sharedLocalization()->localizedStringWithKey(key, comment);
}

// The preview base without a trailing slash.
std::string trimmedBase(std::string base) {
  // Strips every trailing slash, so "base//" becomes "base" and a lone "/" becomes empty.
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  return base;
}

}  // namespace

std::optional<std::string> storyRunLanguageSuffix(std::uint64_t language) {
  switch (language) {
    case VXStoryRunLanguageEnglish:
      return "en";
    case VXStoryRunLanguageGerman:
      return "de";
    default:
      return std::nullopt;
  }
}

// The ranges are spelled out, so the result does not depend on the locale. Neither a slash nor a
// dot passes, which keeps a key to a single path component.
bool isValidStoryRunKey(std::string_view key) {
  if (key.empty() || key.size() > 64)
    return false;
  for (char c : key) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok)
      return false;
  }
  return true;
}

// Language item.

std::string VXStoryRunLanguageItem::storyKey() const {
  auto story = metadata();
  // An item with no story, or whose story has been released, has an empty key.
  return story ? story->storyRunKey : std::string();
}

bool VXStoryRunLanguageItem::isDownloaded() const {
  // Tested first, so an item not marked as downloaded costs no disk access.
  if (!downloadedFlag_)
    return false;
  // A folder at the path does not count as the audio file.
  bool isDirectory = false;
  return platform::FileManager::defaultManager().fileExistsAtPath(localAudioFilePath(),
                                                                  &isDirectory) &&
         !isDirectory;
}

std::string VXStoryRunLanguageItem::baseFileName() const {
  // Key "abc" in German gives "abc_de.mp3". An unknown language leaves the suffix empty, giving
  // "abc_.mp3".
  return storyKey() + "_" + languageSuffix().value_or("") + ".mp3";
}

std::string VXStoryRunLanguageItem::localAudioFilePath() const {
  auto story = metadata();
  std::string base = story ? story->baseLocalAudioFilePath : std::string();
  // With an empty base the result is the bare file name, a relative path.
  return (std::filesystem::path(base) / baseFileName()).string();
}

std::string VXStoryRunLanguageItem::temporaryAudioDownloadFilePath() const {
  // The extra ending keeps a partial download from being found by isDownloaded, which looks for
  // the final name.
  return localAudioFilePath() + ".download";
}

std::string VXStoryRunLanguageItem::baseAmazonS3DownloadUrl() const {
  const std::string key = storyKey();
  const std::string salt = storyRunSetting(settings::storyRunObjectKeySalt);
  // The key enters both the hash and the path after it, so a change to the key or the salt moves
  // the whole folder address.
  return platform::md5Hex("--" + key + "--" + salt + "--") + "/" + key;
}

std::string VXStoryRunLanguageItem::downloadUrl() const {
  // This is a key without host or scheme; baseDownloadUrl is the one that adds an address in
  // front.
  return baseAmazonS3DownloadUrl() + "_" + languageSuffix().value_or("") + ".mp3";
}

std::string VXStoryRunLanguageItem::baseDownloadUrl() const {
  // The base has lost its trailing slashes, so exactly one separates it from the object folder.
  return trimmedBase(storyRunSetting(settings::storyRunPreviewBaseURL)) + "/" +
         baseAmazonS3DownloadUrl();
}

std::string VXStoryRunLanguageItem::audioTrailerUrl() const {
  return baseDownloadUrl() + "_preview_" + languageSuffix().value_or("") + ".mp3";
}

std::string VXStoryRunLanguageItem::description() const {
  char position[32];
  // Two decimals, so a position of 12.5 prints as "12.50"; snprintf cuts off whatever would
  // overrun the buffer.
  std::snprintf(position, sizeof position, "%.2f", static_cast<double>(lastDuration));
  return "<VXStoryRunLanguageItem: " + languageSuffix().value_or("") + ", " + voiceOverArtist +
         ", " + videoTrailerUrl.value_or("") + ", " + position + ", " + baseFileName() + ">";
}

// Story.

void VXStoryRun::setLanguageItems(
    const std::vector<std::shared_ptr<VXStoryRunLanguageItem>>& items) {
  // The new collection is built aside and then replaces the old one as a whole. Null entries are
  // skipped. Each item is filed under the language it has now, so changing item->language later
  // does not move it to another key.
  VXStoryRunLanguageItems keyed(items.size());
  auto self = sharedAs<VXStoryRun>();
  for (const auto& item : items) {
    if (!item)
      continue;
    item->setMetadata(self);
    keyed.setObject(item, item->language);
  }
  items_ = std::move(keyed);
}

std::shared_ptr<VXStoryRunLanguageItem> VXStoryRun::languageItem(std::uint64_t language) const {
  // A language the story does not offer gives nullptr, which selectedLanguageItem passes on and
  // isDownloaded reads as false.
  return items_.objectForKey(language).value_or(nullptr);
}

std::shared_ptr<VXStoryRunLanguageItem> VXStoryRun::selectedLanguageItem() const {
  return languageItem(selectedLanguage);
}

bool VXStoryRun::isDownloaded() const {
  auto item = selectedLanguageItem();
  return item && item->isDownloaded();
}

std::string VXStoryRun::title() const {
  // The text is looked up under the story's own key, "abc_title" for "abc"; the three methods
  // below work the same way.
  return localized(titleKey());
}
std::string VXStoryRun::subtitle() const {
  return localized(subtitleKey());
}
std::string VXStoryRun::descriptionText() const {
  return localized(descriptionTextKey());
}
std::string VXStoryRun::shareTitle() const {
  return localized(shareTitleKey());
}

std::optional<std::string> VXStoryRun::genre() const {
  static const struct {
    const char* key;
    const char* text;
  } kGenres[] = {{"adventure", "Adventure"},
                 {"fantasy", "Fantasy"},
                 {"motivation", "Motivation"},
                 {"travel", "Travel"},
                 {"inspiration", "Inspiration"}};
  for (const auto& g : kGenres) {
    // The match is exact and case-sensitive. The English name on the right, not the genre key, is
    // what is looked up for translation.
    if (genreKey == g.key)
      return localized(g.text, std::string("Story Run Genre: ") + g.text);
  }
  return std::nullopt;
}
