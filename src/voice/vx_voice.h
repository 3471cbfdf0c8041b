#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "src/framework/common/vx_keyed_mutable_array.h"
#include "src/framework/settings/vx_settings.h"

class VXVoiceFeedbackModule;

inline constexpr const char* kVXVoiceErrorDomain = "com.kestravon.voice";
enum class VXVoiceError : std::int64_t {
  kNotAvailable = 1,  // no (secure) pack address configured
};

// Voice language types; they pick the sentence builder's number rules.
enum VXVoiceLanguage : std::int32_t {
  VXVoiceLanguageEnglish = 0,
  VXVoiceLanguageGerman = 1,
  VXVoiceLanguageSpanish = 2,
  VXVoiceLanguageItalian = 3,
  VXVoiceLanguageFrench = 4,
  VXVoiceLanguageJapanese = 5,
  VXVoiceLanguagePortuguese = 6,
  VXVoiceLanguageChinese = 7,
};

// One speaker's recorded words in one language: built into the app, or a pack unpacked
// into Documents.
class Voice : public platform::Object {
 public:
  std::string className() const override { return "Voice"; }

  std::int32_t voiceId() const { return voiceId_; }
  void setVoiceId(std::int32_t id) { voiceId_ = id; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& systemName() const { return systemName_; }
  void setSystemName(std::string name) { systemName_ = std::move(name); }
  bool isBuiltIn() const { return isBuiltIn_; }
  void setIsBuiltIn(bool builtIn) { isBuiltIn_ = builtIn; }
  bool isAvailableLocally() const { return isAvailableLocally_.load(); }
  void setIsAvailableLocally(bool available) { isAvailableLocally_.store(available); }
  std::int32_t language() const { return language_; }
  void setLanguage(std::int32_t language) { language_ = language; }
  std::int32_t version() const { return version_.load(); }
  void setVersion(std::int32_t version) { version_.store(version); }
  std::int32_t currentMaxVersion() const { return currentMaxVersion_; }
  void setCurrentMaxVersion(std::int32_t version) { currentMaxVersion_ = version; }

  // Built-in: the bundle folder "vfb/<systemName>"; else Documents/vfb/<systemName>.
  std::string path() const;
  // The recording of a word: "beep" always from the bundle; a built-in word only when the
  // bundle has it; a pack word whether or not the file exists. A token that is no plain file
  // name ("/", "..") has no recording.
  std::optional<std::string> soundFilePathForText(const std::string& word) const;

 private:
  std::int32_t voiceId_ = 0;
  std::string name_;
  std::string systemName_;
  bool isBuiltIn_ = false;
  // Written by a pack's unpacking on a background thread while the screens read them.
  std::atomic<bool> isAvailableLocally_{false};
  std::int32_t language_ = 0;
  std::atomic<std::int32_t> version_{0};
  std::int32_t currentMaxVersion_ = 0;
};

using VoicePtr = std::shared_ptr<Voice>;

// Whether a word is male (0), female (1) or other (2) in a language, for the number before it.
class LanguageWordGender : public platform::Object {
 public:
  LanguageWordGender(std::vector<std::string> maleWords, std::vector<std::string> femaleWords)
      : maleWords_(std::move(maleWords)), femaleWords_(std::move(femaleWords)) {}
  std::string className() const override { return "LanguageWordGender"; }
  const std::vector<std::string>& maleWords() const { return maleWords_; }
  const std::vector<std::string>& femaleWords() const { return femaleWords_; }
  std::int32_t genderForWord(const std::optional<std::string>& word) const;

 private:
  std::vector<std::string> maleWords_;
  std::vector<std::string> femaleWords_;
};

// The nine voices of the app, in table order.
struct VXVoiceManagerHelper {
  static std::vector<VoicePtr> defaultVoicesArray();
};
struct VXVoiceFeedbackHelper {
  static std::vector<VoicePtr> availableVoices();
};

// The voice list, which packs are on the device in which version ("voices.plist" in
// Documents), the current voice, pack addresses, unpacking and the gender tables.
class VoiceManager : public platform::Object {
 public:
  static constexpr const char* kVoicesPlistName = "voices.plist";

  explicit VoiceManager(std::optional<std::vector<VoicePtr>> availableVoices = std::nullopt);
  ~VoiceManager() override;
  std::string className() const override { return "VoiceManager"; }

  const VXKeyedMutableArray<VoicePtr>& voices() const { return voices_; }
  const platform::Dictionary& voicesStorage() const { return voicesStorage_; }

  VoicePtr currentVoice();
  VoicePtr findCurrentVoice() const;
  std::shared_ptr<LanguageWordGender> currentLanguageWordGender();
  std::vector<VoicePtr> locallyAvailableVoices() const;
  std::vector<VoicePtr> downloadableVoices() const;
  std::vector<VoicePtr> findVoicesThatNeedUpdates() const;

  // Pack addresses below the configured base address (https only); "not available" without.
  platform::Result<platform::URL> downloadURLForVoice(const Voice& voice) const;
  platform::Result<std::vector<platform::URL>> updateURLsForVoice(const Voice& voice) const;

  // Unpacks the voice folder's zip into that folder. Entries that would leave the folder,
  // links and damaged archives fail the whole pack and leave the old files. The zip is
  // deleted either way.
  bool unzipVoice(const Voice& voice, const std::string& zipFileName);
  void finishedDownloadingVoice(const Voice& voice);
  void setVoiceLocallyAvailable(const Voice& voice);
  void updateVoiceToMaxVersion(const Voice& voice);
  void saveVoicesStorage();
  void persistVoicesStorageToDisk();
  void resetVoicesStorage();
  const std::string& getPlistFilePath();
  void notifyVoiceSettingsChanged();

  std::shared_ptr<VXVoiceFeedbackModule> vfbModule() const { return vfbModule_.lock(); }
  void setVfbModule(const std::shared_ptr<VXVoiceFeedbackModule>& module) { vfbModule_ = module; }

 private:
  void loadVoicesVersionAndLocalAvailability();
  void initializeLanguages();
  std::optional<std::string> packBaseURL() const;
  VoicePtr voiceWithId(std::int32_t id) const;

  VXKeyedMutableArray<VoicePtr> voices_;
  // The cached voice and the stored state change on the unpacking thread too.
  mutable std::mutex stateMutex_;
  platform::Dictionary voicesStorage_;
  std::map<std::int32_t, std::shared_ptr<LanguageWordGender>> genderWordDictionary_;
  VoicePtr currentVoice_;
  std::string plistFilePath_;
  std::weak_ptr<VXVoiceFeedbackModule> vfbModule_;
  VXSettingsObserverToken voiceIdToken_;
};
