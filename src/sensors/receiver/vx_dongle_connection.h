#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"

class AQRecorder;

// What the receiver's decoder tells its owner. heartBeat and pairingFinished come on the audio
// queue's thread; dongleStatusChangedToConnected on the thread that changed the route state.
class VXDongleConnectionDelegate {
 public:
  virtual ~VXDongleConnectionDelegate() = default;
  // Beats per minute, 0 for none.
  virtual void heartBeat(int beatsPerMinute) = 0;
  // Strap ids heard, most frequent first; a single -1 when no coded strap was heard in time.
  virtual void pairingFinished(const std::vector<int>& strapIds) = 0;
  virtual void dongleStatusChangedToConnected(bool connected) = 0;
};

// A strap id and how often pairing heard it.
struct StrapIdProbability {
  explicit StrapIdProbability(int id) : strapId(id) {}
  void incrementProbability() { ++probability; }
  int strapId;
  int probability = 0;
};

// The heart-rate receiver in the audio jack: records the microphone line and decodes chest-strap
// pulses from it. The decoding state belongs to the audio queue's thread; the main thread's
// start, stop, pairing and strap selection are queued as commands and applied between buffers
// (at once when no buffer is being decoded), so decoding never sees a half-changed state.
class VXDongleConnection : public platform::Object {
 public:
  static constexpr double kSampleRate = 44100.0;
  static constexpr int kDeadTimeUncoded = 10584;
  static constexpr int kDeadTimeCoded = 1719;
  static constexpr std::int32_t kDefaultNoiseThreshold = 10000;

  static std::shared_ptr<VXDongleConnection> sharedVXDongleConnection();

  VXDongleConnection();
  ~VXDongleConnection() override;
  std::string className() const override { return "VXDongleConnection"; }

  // Audio session start-up runs on the main queue, as the route listener's does.
  void startListening();
  void startRecorder();
  void stopListening();
  bool isListening() const;

  // Starts a pairing run; the result arrives through pairingFinished.
  void pair();
  bool isPairing() const { return isPairingActive_.load(); }
  // Selects the strap to decode (-1 uncoded, 0 to 15 coded) and restarts the audio clock.
  void connectToId(int strapId);
  int strapId() const { return strapIdMirror_.load(); }
  void setStrapId(int strapId);

  bool isDongleConnected() const { return isDongleConnected_.load(); }
  void setIsDongleConnected(bool connected);

  std::shared_ptr<VXDongleConnectionDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<VXDongleConnectionDelegate>& delegate);

  // The recorder's entry point for every buffer (audio queue thread); also the decoder's test
  // and benchmark entry point.
  void processData(const std::int16_t* samples, std::uint32_t count, std::uint64_t startMillis);

  // Pure helpers of the strap code table.
  static double rowCodeWidth(int strapId);
  static double columnCodeWidth(int strapId);
  // The strap id of the last two intervals (row last, column before it), -1 when none matches.
  static int codeForIntervals(const std::vector<double>& intervals);

  // Decoder state as the audio thread last left it; tests read it between buffers.
  int heartRate() const { return heartRateMirror_.load(); }
  double seconds() const;
  // Buffers handed to processData so far (their beats already passed to the delegate).
  std::uint64_t buffersProcessed() const { return buffersProcessed_.load(); }

 private:
  struct Decoder;
  struct Event {
    enum Kind { kHeartBeat, kPairingFinished } kind;
    int beats = 0;
    std::vector<int> strapIds;
  };
  using Command = std::function<void(Decoder&)>;

  void registerNotifications();
  void unregisterNotifications();
  void notifiedAudioSessionBeginInterruption();
  void notifiedAudioSessionEndInterruption();
  // Applies queued commands when nobody decodes; returns with the queue empty or with a
  // decoding thread bound to apply it.
  void queueCommand(Command command);
  void drainCommandsIfIdle();
  void applyCommandsLocked();
  void deliver(std::vector<Event>& events);

  mutable std::mutex recorderMutex_;
  std::unique_ptr<AQRecorder> recorder_;

  std::unique_ptr<Decoder> decoder_;
  mutable std::mutex decodeMutex_;  // held while a buffer is decoded or commands are applied
  std::mutex commandMutex_;
  std::vector<Command> commands_;
  std::atomic<bool> commandsPending_{false};

  std::atomic<bool> wantsListening_{false};
  std::atomic<bool> isPairingActive_{false};
  std::atomic<bool> isDongleConnected_{false};
  std::atomic<int> strapIdMirror_{-1};
  std::atomic<int> heartRateMirror_{0};
  std::atomic<std::uint64_t> buffersProcessed_{0};

  mutable std::mutex delegateMutex_;
  std::weak_ptr<VXDongleConnectionDelegate> delegate_;
  std::vector<platform::ObserverToken> observers_;
  std::shared_ptr<void> routeListener_;
};

// The audio route's name as the receiver sees it ("HeadsetInOut", "Headphone",
// "MicrophoneWired", "Speaker", ...); empty when the session has no route.
std::string currentAudioRouteName();
// The receiver (or a headset) is on the route.
bool dongleConnected();
