#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/object.h"
#include "src/framework/common/vx_keyed_mutable_array.h"

class VXStoryRun;

// Story languages as the catalogue and the saved state write them.
enum VXStoryRunLanguage : std::uint64_t {
  VXStoryRunLanguageEnglish = 0,
  VXStoryRunLanguageGerman = 1,
};

// "en", "de", or nullopt for any other code.
std::optional<std::string> storyRunLanguageSuffix(std::uint64_t language);

// Keys name folders, files and object keys: only [A-Za-z0-9_-]{1,64} are taken.
bool isValidStoryRunKey(std::string_view key);

// One language version of a story.
class VXStoryRunLanguageItem : public platform::Object {
 public:
  std::string className() const override { return "VXStoryRunLanguageItem"; }

  std::shared_ptr<VXStoryRun> metadata() const { return metadata_.lock(); }
  void setMetadata(const std::shared_ptr<VXStoryRun>& story) { metadata_ = story; }

  std::uint64_t language = VXStoryRunLanguageEnglish;
  std::string voiceOverArtist;
  // The trailer's video id; nullopt when the catalogue gives none.
  std::optional<std::string> videoTrailerUrl;
  // Last playback position, seconds.
  float lastDuration = 0;

  void setIsDownloaded(bool downloaded) { downloadedFlag_ = downloaded; }
  bool downloadedFlag() const { return downloadedFlag_; }
  // The flag is set and the audio file is there.
  bool isDownloaded() const;

  std::optional<std::string> languageSuffix() const { return storyRunLanguageSuffix(language); }
  // "<key>_<suffix>.mp3"
  std::string baseFileName() const;
  std::string localAudioFilePath() const;
  std::string temporaryAudioDownloadFilePath() const;
  // md5("--<key>--<salt>--") "/" key: the object folder in the bucket.
  std::string baseAmazonS3DownloadUrl() const;
  // The object key of the audio: folder "_" suffix ".mp3".
  std::string downloadUrl() const;
  // Address of the object folder under the preview base.
  std::string baseDownloadUrl() const;
  // The public preview: folder address "_preview_" suffix ".mp3".
  std::string audioTrailerUrl() const;
  std::string description() const;

 private:
  std::string storyKey() const;

  std::weak_ptr<VXStoryRun> metadata_;
  bool downloadedFlag_ = false;
};

using VXStoryRunLanguageItems =
    VXKeyedMutableArray<std::shared_ptr<VXStoryRunLanguageItem>, std::uint64_t>;

// One story of the catalogue.
class VXStoryRun : public platform::Object {
 public:
  std::string className() const override { return "VXStoryRun"; }

  std::string storyRunKey;
  std::string genreKey;
  std::string storyWriter;
  std::string soundProducer;
  // Seconds, as the catalogue states it.
  std::int32_t duration = 0;
  std::int32_t sortOrder = 0;
  bool isNew = true;
  bool isDownloading = false;
  std::uint64_t selectedLanguage = VXStoryRunLanguageEnglish;
  std::string baseLocalAudioFilePath;

  const VXStoryRunLanguageItems& items() const { return items_; }
  // Each item's story becomes this one; a language given twice keeps the later item, at the end.
  void setLanguageItems(const std::vector<std::shared_ptr<VXStoryRunLanguageItem>>& items);

  std::shared_ptr<VXStoryRunLanguageItem> selectedLanguageItem() const;
  std::shared_ptr<VXStoryRunLanguageItem> languageItem(std::uint64_t language) const;
  bool isDownloaded() const;

  std::string imageFileName() const { return "img_" + storyRunKey; }
  std::string titleKey() const { return storyRunKey + "_title"; }
  std::string subtitleKey() const { return storyRunKey + "_subtitle"; }
  std::string descriptionTextKey() const { return storyRunKey + "_description"; }
  std::string shareTitleKey() const { return storyRunKey + "_shareTitle"; }
  std::string title() const;
  std::string subtitle() const;
  std::string descriptionText() const;
  std::string shareTitle() const;
  // The localized genre name; nullopt for an unknown genre key.
  std::optional<std::string> genre() const;

 private:
  VXStoryRunLanguageItems items_;
};
