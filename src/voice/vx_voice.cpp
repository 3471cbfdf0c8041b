/*
 * Keeps the list of speakers, resolves words to recordings, and tracks which downloaded packs are
 * on the device and in which version. A VoiceManager is built from a voice table, overlays the
 * state stored in the plist, then serves lookups by voice id. After a pack is unpacked, control
 * runs from unzipVoice() through availability and version to the plist, and ends by dropping the
 * cached current voice. The stored dictionary and that cache are guarded by one non-recursive
 * mutex after construction, so methods that lock it must not call each other while holding it.
 */
#include "src/voice/vx_voice.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/log.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/zip_archive.h"
#include "src/framework/localization/vx_localization.h"
#include "src/voice/vx_voice_feedback_module.h"
#include "src/voice/vx_voice_format.h"
#include "src/voice/vx_voice_settings.h"

namespace fs = std::filesystem;

namespace {

// Both keys are written by saveVoicesStorage() and read back when a manager is built, so renaming
// one loses the state in existing plists.
constexpr const char* kVersionKey = "version";
constexpr const char* kAvailableKey = "isAvailableLocally";

// A token names a file of the voice folder only when it is a plain file name.
bool isPlainWord(const std::string& word) {
  // Any ".." is refused, even inside a name such as "a..b", so a word cannot climb out of the
  // voice folder.
  if (word.empty() || word == "." || word.find("..") != std::string::npos)
    return false;
  // The explicit length 3 keeps the NUL character in the search set; a plain C string would end
  // before it.
  return word.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

struct VoiceRow {
  std::int32_t id;
  const char* systemName;
  std::int32_t language;
  bool builtIn;
  const char* nameKey;
  const char* comment;
};

// The id, as a decimal string, is the key in the manager's list and in the plist, so changing one
// orphans stored state. The system name is part of folder names and download addresses. Row order
// matters too: the first voice is the fallback for an unknown selected id.
constexpr VoiceRow kVoiceTable[] = {
    {0, "en1", VXVoiceLanguageEnglish, true, "Emma (English)", "Emma, English, female voice"},
    {1, "de1", VXVoiceLanguageGerman, true, "Lena (German)", "Lena, German, female voice"},
    {100, "es1", VXVoiceLanguageSpanish, false, "Lucia (Spanish)", "Lucia, Spanish, female voice"},
    {200, "it1", VXVoiceLanguageItalian, false, "Giulia (Italian)",
     "Giulia, Italian, female voice"},
    {300, "fr1", VXVoiceLanguageFrench, false, "Chloe (French)", "Chloe, French, female voice"},
    {350, "ja1", VXVoiceLanguageJapanese, false, "Yui (Japanese)", "Yui, Japanese, female voice"},
    {400, "en2", VXVoiceLanguageEnglish, false, "James (English)", "James, English, male voice"},
    {500, "de2", VXVoiceLanguageGerman, false, "Lukas (German)", "Lukas, German, male voice"},
    {600, "ja2", VXVoiceLanguageJapanese, false, "Haruto (Japanese)",
     "Haruto, Japanese, male voice"},
};

// Builds new Voice objects on each call, so changing one from this list does not change the
// manager's voice with the same id. Versions keep their default 0 here, and only built-in voices
// start as available.
std::vector<VoicePtr> makeVoiceTable() {
  std::vector<VoicePtr> voices;
  voices.reserve(10);
  auto localization = VXLocalization::sharedLocalization();
  for (const auto& row : kVoiceTable) {
    auto voice = std::make_shared<Voice>();
    voice->setVoiceId(row.id);
    voice->setSystemName(row.systemName);
    voice->setLanguage(row.language);
    voice->setIsBuiltIn(row.builtIn);
    voice->setIsAvailableLocally(row.builtIn);
    voice->setName(localization ? localization->localizedStringWithKey(row.nameKey, row.comment)
                                : row.nameKey);
    voices.push_back(std::move(voice));
  }
  return voices;
}

// One error covers a missing base address, one that is not https and an address that does not
// parse, so callers cannot tell these cases apart.
platform::Error notAvailable() {
  return platform::Error(kVXVoiceErrorDomain,
                         static_cast<std::int64_t>(VXVoiceError::kNotAvailable),
                         "Voice packs are not available");
}

}  // namespace

// A built-in path is relative to the bundle's resources, while a pack path starts at the documents
// directory; the two are not interchangeable for file access.
std::string Voice::path() const {
  if (isBuiltIn_)
    return "vfb/" + systemName_;
  return (fs::path(platform::documentsDirectory()) / "vfb" / systemName_).string();
}

std::optional<std::string> Voice::soundFilePathForText(const std::string& word) const {
  if (!isPlainWord(word))
    return std::nullopt;
  auto bundle = platform::Bundle::mainBundle();
  // Tested before the kind of voice, so packs need no beep of their own.
  if (word == "beep")
    return bundle->pathForResource("beep", "mp3", "vfb");
  if (isBuiltIn_)
    return bundle->pathForResource(word, "mp3", path());
  // Existence is not checked: word "5" of pack "en2" gives vfb/en2/5.mp3 below Documents even if
  // that recording is absent.
  return (fs::path(path()) / (word + ".mp3")).string();
}

// Matching is exact and case-sensitive, so "kCal" matches but "kcal" gives 2. A word in both lists
// counts as male, because that list is searched first.
std::int32_t LanguageWordGender::genderForWord(const std::optional<std::string>& word) const {
  if (!word)
    return 2;
  if (std::find(maleWords_.begin(), maleWords_.end(), *word) != maleWords_.end())
    return 0;
  if (std::find(femaleWords_.begin(), femaleWords_.end(), *word) != femaleWords_.end())
    return 1;
  return 2;
}

std::vector<VoicePtr> VXVoiceManagerHelper::defaultVoicesArray() {
  return makeVoiceTable();
}

std::vector<VoicePtr> VXVoiceFeedbackHelper::availableVoices() {
  return makeVoiceTable();
}

// The order matters: the list must be filled before stored state can be laid over it, and the
// settings observer comes last so that its callback meets a fully built manager. Entries of a
// passed list must not be null, since their ids are read here.
VoiceManager::VoiceManager(std::optional<std::vector<VoicePtr>> availableVoices) {
  auto list =
      availableVoices ? std::move(*availableVoices) : VXVoiceManagerHelper::defaultVoicesArray();
  voices_ = VXKeyedMutableArray<VoicePtr>::arrayWithCapacity(list.size());
  for (auto& voice : list)
    voices_.setObject(voice, std::to_string(voice->voiceId()));
  loadVoicesVersionAndLocalAvailability();
  initializeLanguages();
  voiceIdToken_ = VXSettings::settings()->addObserverForSetting(
      settings::vfbVoiceId, std::function<void()>([this] { notifyVoiceSettingsChanged(); }));
}

VoiceManager::~VoiceManager() = default;

// The path is built once. The constructor already calls this while loading, so later calls from
// other threads only read the member.
const std::string& VoiceManager::getPlistFilePath() {
  if (plistFilePath_.empty())
    plistFilePath_ = (fs::path(platform::documentsDirectory()) / kVoicesPlistName).string();
  return plistFilePath_;
}

// Runs only from the constructor, before other threads can know the manager, and therefore takes
// no lock.
void VoiceManager::loadVoicesVersionAndLocalAvailability() {
  voicesStorage_.clear();
  auto stored =
      platform::PropertyListSerialization::propertyListWithContentsOfFile(getPlistFilePath());
  if (stored.ok() && stored->isDictionary()) {
    voicesStorage_ = stored->asDictionary();
  } else if (fs::exists(getPlistFilePath())) {
    platform::logWarning("voices.plist is damaged; it is written again");
  }
  // Reached on first start, after a damaged file and after resetVoicesStorage(). Each pack is
  // recorded as not available, and the loop below then applies these defaults to the voices as
  // well.
  if (voicesStorage_.empty()) {
    for (const auto& voice : voices_) {
      if (voice->isBuiltIn())
        continue;
      voicesStorage_[std::to_string(voice->voiceId())] =
          platform::Value::dictionary({{kVersionKey, platform::Value(voice->currentMaxVersion())},
                                       {kAvailableKey, platform::Value(false)}});
    }
    persistVoicesStorageToDisk();
  }
  for (const auto& [key, entry] : voicesStorage_) {
    auto voice = voices_.objectForKey(key);
    // Entries for ids outside the current list are skipped but stay in voicesStorage_, so a later
    // save writes them again.
    if (!voice || !entry.isDictionary())
      continue;
    (*voice)->setVersion(entry[kVersionKey].intValue());
    (*voice)->setIsAvailableLocally(entry[kAvailableKey].boolValue());
  }
}

// Languages without an entry, such as Japanese, make currentLanguageWordGender() return null.
// French has its own table because "mile" is male there: "miles" gives 0 for French and 1 for
// German.
void VoiceManager::initializeLanguages() {
  auto shared = std::make_shared<LanguageWordGender>(
      std::vector<std::string>{"kilometer", "kilometers"},
      std::vector<std::string>{"second", "seconds", "mile", "miles", "minute", "minutes", "kCal",
                               "hour", "hours"});
  for (auto language : {VXVoiceLanguageEnglish, VXVoiceLanguageGerman, VXVoiceLanguageItalian,
                        VXVoiceLanguageSpanish})
    genderWordDictionary_[language] = shared;
  genderWordDictionary_[VXVoiceLanguageFrench] = std::make_shared<LanguageWordGender>(
      std::vector<std::string>{"kilometer", "kilometers", "mile", "miles"},
      std::vector<std::string>{"second", "seconds", "minute", "minutes", "kCal", "hour", "hours"});
}

// The lookup happens on the first call and again after the cache was dropped by a settings change
// or an unpacked pack.
VoicePtr VoiceManager::currentVoice() {
  std::lock_guard lock(stateMutex_);
  if (!currentVoice_)
    currentVoice_ = findCurrentVoice();
  return currentVoice_;
}

// Takes no lock, because currentVoice() calls it with the mutex held. An id that is not in the
// list falls back to the first voice, and an empty list gives null. Whether the pack is on the
// device plays no part.
VoicePtr VoiceManager::findCurrentVoice() const {
  const auto id = VXSettings::settings()->get(settings::vfbVoiceId);
  if (auto voice = voiceWithId(id))
    return voice;
  return voices_.count() ? voices_.objectAtIndex(0) : nullptr;
}

VoicePtr VoiceManager::voiceWithId(std::int32_t id) const {
  auto voice = voices_.objectForKey(std::to_string(id));
  return voice ? *voice : nullptr;
}

std::shared_ptr<LanguageWordGender> VoiceManager::currentLanguageWordGender() {
  auto voice = currentVoice();
  if (!voice)
    return nullptr;
  auto it = genderWordDictionary_.find(voice->language());
  return it == genderWordDictionary_.end() ? nullptr : it->second;
}

std::vector<VoicePtr> VoiceManager::locallyAvailableVoices() const {
  std::vector<VoicePtr> out;
  for (const auto& voice : voices_)
    if (voice->isAvailableLocally())
      out.push_back(voice);
  return out;
}

std::vector<VoicePtr> VoiceManager::downloadableVoices() const {
  std::vector<VoicePtr> out;
  for (const auto& voice : voices_)
    if (!voice->isAvailableLocally())
      out.push_back(voice);
  return out;
}

// A pack at version 2 with maximum 4 is listed; one just unpacked has been raised to its maximum
// and is not.
std::vector<VoicePtr> VoiceManager::findVoicesThatNeedUpdates() const {
  std::vector<VoicePtr> out;
  for (const auto& voice : voices_)
    if (voice->isAvailableLocally() && !voice->isBuiltIn() &&
        voice->version() < voice->currentMaxVersion())
      out.push_back(voice);
  return out;
}

std::optional<std::string> VoiceManager::packBaseURL() const {
  auto base = VXSettings::settings()->get(settings::vfbVoicePackBaseURL);
  if (!base)
    return std::nullopt;
  auto url = platform::URL::parse(*base);
  // Packs become files the app plays: only over a secure connection.
  if (!url || url->scheme() != "https")
    return std::nullopt;
  // Callers append "voices/..." directly, so the result must end in a slash. An address with the
  // https scheme is not empty, which makes back() valid.
  std::string text = *base;
  if (text.back() != '/')
    text += '/';
  return text;
}

// The extension follows "ios" without a separator. For "en2" with maximum version 3 and no
// extension, the part after the base is voices/ios/en2/en2_v3.zip. Without a module the extension
// is empty.
platform::Result<platform::URL> VoiceManager::downloadURLForVoice(const Voice& voice) const {
  auto base = packBaseURL();
  if (!base)
    return notAvailable();
  const auto module = vfbModule();
  const std::string extension = module ? module->vfbVoicesDownloadURLExtension() : "";
  auto url = platform::URL::parse(vxVoiceFormat(
      "%svoices/ios%s/%s/%s_v%d.zip", base->c_str(), extension.c_str(), voice.systemName().c_str(),
      voice.systemName().c_str(), voice.currentMaxVersion()));
  if (!url)
    return notAvailable();
  return *url;
}

// Gives one address per version step, in ascending order: version 1 with maximum 3 yields
// en2_u1_2.zip and then en2_u2_3.zip for "en2". A voice already at its maximum gives an empty
// list, which is a success. A single address that does not parse fails the whole list.
platform::Result<std::vector<platform::URL>> VoiceManager::updateURLsForVoice(
    const Voice& voice) const {
  auto base = packBaseURL();
  if (!base)
    return notAvailable();
  const auto module = vfbModule();
  const std::string extension = module ? module->vfbVoicesDownloadURLExtension() : "";
  std::vector<platform::URL> urls;
  for (std::int32_t v = voice.version(); v < voice.currentMaxVersion(); ++v) {
    auto url = platform::URL::parse(vxVoiceFormat("%svoices/ios%s/%s/%s_u%d_%d.zip", base->c_str(),
                                                  extension.c_str(), voice.systemName().c_str(),
                                                  voice.systemName().c_str(), v, v + 1));
    if (!url)
      return notAvailable();
    urls.push_back(*url);
  }
  return urls;
}

// The zip must already lie in the voice's own folder. A name that is not plain returns false
// without touching any file.
bool VoiceManager::unzipVoice(const Voice& voice, const std::string& zipFileName) {
  bool ok = false;
  if (isPlainWord(zipFileName)) {
    const fs::path zip = fs::path(voice.path()) / zipFileName;
    auto status = platform::ZipArchive::unzipFile(zip, voice.path());
    ok = status.ok();
    if (!ok)
      platform::logWarning("Voice pack " + voice.systemName() +
                           " not unpacked: " + status.error().localizedDescription());
    // The error code overload keeps a failed deletion from throwing or changing the result of the
    // unpacking.
    std::error_code ignored;
    fs::remove(zip, ignored);
  }
  // State is recorded only after a successful unpacking, so a failed pack keeps its former version
  // and availability.
  if (ok)
    finishedDownloadingVoice(voice);
  return ok;
}

void VoiceManager::finishedDownloadingVoice(const Voice& voice) {
  setVoiceLocallyAvailable(voice);
  // Locked only now, because the call above ends in saveVoicesStorage(), which takes the same
  // mutex; holding it earlier would deadlock.
  std::lock_guard lock(stateMutex_);
  currentVoice_.reset();
}

// The argument may be a different object from the listed voice, so the listed one is found by id.
// Availability is set before the version step, which writes both to disk.
void VoiceManager::setVoiceLocallyAvailable(const Voice& voice) {
  if (auto listed = voiceWithId(voice.voiceId()))
    listed->setIsAvailableLocally(true);
  updateVoiceToMaxVersion(voice);
}

// The new version comes from the argument's maximum, not from the listed voice's. The plist is
// written even when the id is not in the list.
void VoiceManager::updateVoiceToMaxVersion(const Voice& voice) {
  if (auto listed = voiceWithId(voice.voiceId()))
    listed->setVersion(voice.currentMaxVersion());
  saveVoicesStorage();
}

void VoiceManager::saveVoicesStorage() {
  std::lock_guard lock(stateMutex_);
  for (const auto& voice : voices_) {
    // Built-in voices have no download state to store.
    if (voice->isBuiltIn())
      continue;
    voicesStorage_[std::to_string(voice->voiceId())] = platform::Value::dictionary(
        {{kVersionKey, platform::Value(voice->version())},
         {kAvailableKey, platform::Value(voice->isAvailableLocally())}});
  }
  persistVoicesStorageToDisk();
}

// Does not lock: the saving and resetting callers already hold the mutex. A failed write is only
// logged, and the state in memory stays as it is.
void VoiceManager::persistVoicesStorageToDisk() {
  std::error_code ignored;
  fs::create_directories(fs::path(getPlistFilePath()).parent_path(), ignored);
  auto status = platform::PropertyListSerialization::writePropertyListToFile(
      platform::Value(voicesStorage_), getPlistFilePath());
  if (!status.ok())
    platform::logWarning("voices.plist not written: " + status.error().localizedDescription());
}

// Clears the dictionary and the file but not the Voice objects, so the next save writes their
// state back. Without one, the next manager finds an empty dictionary and stores the defaults.
void VoiceManager::resetVoicesStorage() {
  std::lock_guard lock(stateMutex_);
  voicesStorage_.clear();
  persistVoicesStorageToDisk();
}

// Only drops the cache; the next currentVoice() reads the new id from the settings.
void VoiceManager::notifyVoiceSettingsChanged() {
  std::lock_guard lock(stateMutex_);
  currentVoice_.reset();
}
