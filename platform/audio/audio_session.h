#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"

namespace platform {

inline constexpr const char* kAVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* kAVAudioSessionCategoryPlayAndRecord =
    "AVAudioSessionCategoryPlayAndRecord";

enum AudioSessionCategoryOptions : std::uint32_t {
  kAudioSessionCategoryOptionMixWithOthers = 0x1,
  kAudioSessionCategoryOptionDuckOthers = 0x2,
  kAudioSessionCategoryOptionDefaultToSpeaker = 0x8,
};

inline constexpr std::uint32_t kAudioSessionSetActiveOptionNotifyOthersOnDeactivation = 1;

// Notifications (object: the session) and their user-info keys.
inline constexpr const char* kAVAudioSessionInterruptionNotification =
    "AVAudioSessionInterruptionNotification";
inline constexpr const char* kAVAudioSessionRouteChangeNotification =
    "AVAudioSessionRouteChangeNotification";
inline constexpr const char* kAVAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
inline constexpr const char* kAVAudioSessionInterruptionOptionKey =
    "AVAudioSessionInterruptionOptionKey";
inline constexpr const char* kAVAudioSessionRouteChangeReasonKey =
    "AVAudioSessionRouteChangeReasonKey";
inline constexpr std::int64_t kAudioSessionInterruptionTypeEnded = 0;
inline constexpr std::int64_t kAudioSessionInterruptionTypeBegan = 1;
inline constexpr std::uint32_t kAudioSessionInterruptionOptionShouldResume = 1;

enum class AudioRouteChangeReason : std::int64_t {
  kNewDeviceAvailable = 1,
  kOldDeviceUnavailable = 2,
  kCategoryChange = 3,
};

enum class RecordPermission : std::int64_t { kUndetermined = 0, kDenied = 1, kGranted = 2 };

// What the app's session does to the user's music (the in-process system player).
enum class OtherAudioEffect { kKeep, kDuck, kPause };

// Pure rule: the effect of an active session of this category and these options on
// other audio while the app plays.
OtherAudioEffect otherAudioEffect(const std::string& category, std::uint32_t options,
                                  bool active, bool appPlaying);

// Calls handler for each interruption notification of the session: began, or
// ended with its options. Players pause themselves through it.
[[nodiscard]] ObserverToken observeAudioInterruptions(
    std::function<void(bool began, std::uint32_t options)> handler);

class AudioSessionDelegate {
 public:
  virtual ~AudioSessionDelegate() = default;
  virtual void beginInterruption() {}
  virtual void endInterruptionWithFlags(std::uint32_t flags) {}
};

// The process's one audio session. Calls and callbacks on the main thread, except
// the answer to a record-permission request (a worker thread).
class AudioSession : public Object {
 public:
  static std::shared_ptr<AudioSession> sharedInstance();
  std::string className() const override { return "AVAudioSession"; }

  Status setCategory(const std::string& category, std::uint32_t options = 0);
  const std::string& category() const { return category_; }
  std::uint32_t categoryOptions() const { return options_; }

  Status setActive(bool active, std::uint32_t options = 0);
  bool isActive() const { return active_; }

  void setPreferredSampleRate(double rate) { preferredSampleRate_ = rate; }
  double preferredSampleRate() const { return preferredSampleRate_; }
  double sampleRate() const;
  std::int64_t inputNumberOfChannels() const;

  // Port types of the current route ("Speaker", "Headphone", "HeadsetInOut",
  // "MicrophoneBuiltIn", "MicrophoneWired" for a microphone in the jack).
  std::vector<std::string> currentRouteOutputs() const { return outputs_; }
  std::vector<std::string> currentRouteInputs() const { return inputs_; }

  float outputVolume() const { return outputVolume_; }
  bool isOtherAudioPlaying() const { return otherAudioPlaying_; }

  void setDelegate(std::weak_ptr<AudioSessionDelegate> delegate) { delegate_ = std::move(delegate); }

  RecordPermission recordPermission() const { return recordPermission_; }
  // The answer comes on a worker thread, as on the phone; the session waits for its
  // answers before it goes (and on resetForTesting).
  void requestRecordPermission(std::function<void(bool granted)> response);

  // What the back end (sound server or test) reports.
  void deviceBeganInterruption();
  void deviceEndedInterruption(bool shouldResume);
  void deviceChangedRoute(std::vector<std::string> outputs, std::vector<std::string> inputs,
                          AudioRouteChangeReason reason);
  void deviceChangedOutputVolume(float volume);
  void deviceChangedOtherAudioPlaying(bool playing);
  void setRecordPermissionForTesting(RecordPermission permission, bool answerOnRequest);

  // Changes the output volume (the volume view, the system music player): through
  // the sound server when one controls it, else as the mixer's master gain.
  void setOutputVolume(float volume);
  // Installed by a sink whose server owns the volume; held weakly, so the mixer's
  // gain serves again once the sink is gone.
  using VolumeControl = std::function<void(float)>;
  void setOutputVolumeControl(std::weak_ptr<VolumeControl> control);

  // Tells listeners of the output volume (the volume view, the system player).
  using VolumeListener = std::function<void(float)>;
  std::shared_ptr<void> addOutputVolumeListener(VolumeListener listener);

  // The mix gain of other audio now (1, 0.3 or 0), and a hook so the system player
  // can learn about changes of it (pause when 0).
  float othersGain() const;
  using OthersListener = std::function<void(OtherAudioEffect)>;
  std::shared_ptr<void> addOtherAudioListener(OthersListener listener);
  void appPlayingChanged();

  // Back to defaults (tests).
  void resetForTesting();

  ~AudioSession() override;

 private:
  AudioSession();
  void applyOthers();
  void joinRecordPermissionAnswers();
  void postInterruption(std::int64_t type, std::uint32_t options);

  std::string category_ = kAVAudioSessionCategoryPlayback;
  std::uint32_t options_ = 0;
  bool active_ = false;
  bool interrupted_ = false;
  double preferredSampleRate_ = 0;
  std::vector<std::string> outputs_{"Speaker"};
  std::vector<std::string> inputs_;
  float outputVolume_ = 1;
  bool otherAudioPlaying_ = false;
  RecordPermission recordPermission_ = RecordPermission::kUndetermined;
  bool grantOnRequest_ = true;
  std::mutex answersMutex_;
  std::vector<std::thread> recordPermissionAnswers_;
  std::weak_ptr<AudioSessionDelegate> delegate_;
  std::weak_ptr<VolumeControl> volumeControl_;
  std::vector<std::weak_ptr<VolumeListener>> volumeListeners_;
  std::vector<std::weak_ptr<OthersListener>> othersListeners_;
  OtherAudioEffect lastEffect_ = OtherAudioEffect::kKeep;
};

}  // namespace platform
