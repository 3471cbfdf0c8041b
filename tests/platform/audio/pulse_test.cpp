/*
 * Checks how reports from a PulseAudio server turn into the audio session's route, volume,
 * other-audio state and interruptions, and how volume requests go back the other way. Most tests
 * need no server: they hand the bridge states and stream events built by hand and read the
 * session, the mixer and the notifications. The last test starts a private daemon and goes through
 * the real output, so it polls in real time for answers that arrive through the main run loop. The
 * session and mixer are shared by the process, so each test that changes them starts from a reset
 * session.
 */
#include "platform/audio/pulse_session_bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/audio_output.h"
#include "platform/audio/player.h"
#include "tests/platform/audio/null_sink_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Ports = std::vector<std::string>;

// The server answers on its own thread: polls (real time, bounded) while the
// main run loop delivers what it posted.
template <typename F>
bool serverEventually(F done) {
  // At most 1000 rounds with 10 ms of sleep each, so about 10 s before giving up. The run loop is
  // drained before each check, since a posted answer has no effect until it is delivered.
  for (int i = 0; i < 1000; ++i) {
    RunLoop::main().runUntilIdle();
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(PulseSessionBridgeTest, ServerPortsBecomeThePhonesRouteNames) {
  struct Case {
    const char* output;
    const char* input;
    Ports outputs;
    Ports inputs;
  } cases[] = {
      {"analog-output-speaker", "", {"Speaker"}, {}},
      {"analog-output-lineout", "analog-input-internal-mic", {"Speaker"}, {"MicrophoneBuiltIn"}},
      {"analog-output-speaker", "analog-input-mic", {"Speaker"}, {"MicrophoneWired"}},
      {"", "", {"Speaker"}, {}},  // a sink without ports (a null or network sink)
      {"analog-output-headphones", "analog-input-internal-mic", {"Headphone"}, {"MicrophoneBuiltIn"}},
      {"analog-output-headphones", "analog-input-headset-mic", {"HeadsetInOut"}, {"HeadsetInOut"}},
      {"headset-output", "headset-input", {"HeadsetInOut"}, {"HeadsetInOut"}},
      {"Analog-Output-Headphones", "", {"Headphone"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.output) + " / " + c.input);
    // The output's name depends on both ports: headphones with the internal microphone are
    // Headphone, but with a headset microphone they become HeadsetInOut. The input's name depends
    // on the input port alone. Upper and lower case make no difference.
    EXPECT_EQ(PulseSessionBridge::outputsFor(c.output, c.input), c.outputs);
    EXPECT_EQ(PulseSessionBridge::inputsFor(c.input), c.inputs);
  }
  // Volume is the raw value over the norm: 32768 / 65536 = 0.5. 98304 / 65536 would be 1.5 and is
  // held at 1, and mute gives 0 whatever the value.
  EXPECT_FLOAT_EQ(PulseSessionBridge::volumeFor(32768, 65536, false), 0.5f);
  EXPECT_FLOAT_EQ(PulseSessionBridge::volumeFor(98304, 65536, false), 1.0f);  // boosted
  EXPECT_FLOAT_EQ(PulseSessionBridge::volumeFor(65536, 65536, true), 0.0f);
}

// Joins a bridge to the shared session and records the reason of each route change, so that tests
// can feed in server states directly.
class PulseBridgeSessionTest : public testing_audio::NullSinkTest {
 protected:
  void SetUp() override {
    // The base class resets the session before the observer is added, so nothing the reset might
    // post gets into reasons_.
    NullSinkTest::SetUp();
    token_ = NotificationCenter::defaultCenter().addObserver(
        kAVAudioSessionRouteChangeNotification, nullptr, [this](const Notification& note) {
          reasons_.push_back(note.userInfo[kAVAudioSessionRouteChangeReasonKey].integerValue());
        });
  }

  // Builds a server report on a scale where 65536 is full volume. Mute and other streams keep
  // their defaults unless the test sets them.
  PulseServerState state(const char* output, const char* input, std::uint32_t volume) {
    PulseServerState s;
    s.outputPort = output;
    s.inputPort = input;
    s.volume = volume;
    s.volumeNorm = 65536;
    return s;
  }

  std::shared_ptr<AudioSession> session_ = AudioSession::sharedInstance();
  // Built from *session_, so it must stay declared after session_: members are initialized in the
  // order of declaration.
  PulseSessionBridge bridge_{*session_};
  std::vector<std::int64_t> reasons_;
  ObserverToken token_;
};

TEST_F(PulseBridgeSessionTest, RouteVolumeAndOtherAudioFollowTheServer) {
  std::vector<float> volumes;
  auto listener = session_->addOutputVolumeListener([&](float v) { volumes.push_back(v); });
  bridge_.serverStateChanged(state("analog-output-speaker", "", 65536));
  EXPECT_TRUE(reasons_.empty());  // still the speaker: nothing changed
  bridge_.serverStateChanged(state("analog-output-headphones", "", 32768));
  EXPECT_EQ(session_->currentRouteOutputs(), Ports{"Headphone"});
  // Repeating the same state must not post a second route change or call the volume listener
  // again.
  bridge_.serverStateChanged(state("analog-output-headphones", "", 32768));
  bridge_.serverStateChanged(state("analog-output-speaker", "", 32768));
  // Reason 1 is a new device becoming available, as the headphones appear; reason 2 is the old
  // device going away, as they are pulled out.
  EXPECT_EQ(reasons_, (std::vector<std::int64_t>{1, 2}));
  // Four reports give one call: the first matches the full volume already set, and the last two
  // repeat 0.5.
  EXPECT_EQ(volumes, (std::vector<float>{0.5f}));
  EXPECT_FLOAT_EQ(session_->outputVolume(), 0.5f);
  EXPECT_FLOAT_EQ(AudioMixer::shared().masterGain(), 1.0f);  // the server applies it

  auto others = state("analog-output-speaker", "", 32768);
  others.otherStreamsPlaying = 2;
  bridge_.serverStateChanged(others);
  EXPECT_TRUE(session_->isOtherAudioPlaying());
  others.otherStreamsPlaying = 0;
  // The raw volume stays at 32768, so the 0 expected below comes from the mute alone.
  others.muted = true;
  bridge_.serverStateChanged(others);
  EXPECT_FALSE(session_->isOtherAudioPlaying());
  EXPECT_FLOAT_EQ(session_->outputVolume(), 0.0f);
}

TEST_F(PulseBridgeSessionTest, CorkRequestsInterruptAndResume) {
  kv::test::TempDir dir("kv-pulse");
  const auto path = dir / "word.wav";
  ASSERT_TRUE(writeAudioFile(path, testing_audio::tone(8000, 1, 3.0)).ok());
  auto player = Player::playerWithURL(URL::fileURL(path.string()));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player->status() != PlayerStatus::kUnknown; }, 20));
  std::vector<std::pair<std::int64_t, std::int64_t>> notes;  // type, options
  auto token = NotificationCenter::defaultCenter().addObserver(
      kAVAudioSessionInterruptionNotification, nullptr, [&](const Notification& note) {
        notes.emplace_back(note.userInfo[kAVAudioSessionInterruptionTypeKey].integerValue(),
                           note.userInfo[kAVAudioSessionInterruptionOptionKey].integerValue());
      });
  player->play();
  advance(1.0);
  // A cork request is the server asking the stream to pause; the bridge turns it into an
  // interruption, which stops the player.
  bridge_.streamEvent("request-cork");
  EXPECT_EQ(player->rate(), 0.0f);
  bridge_.streamEvent("request-cork");  // one interruption, not two
  bridge_.streamEvent("format-lost");   // not ours to act on
  advance(1.0);
  bridge_.streamEvent("request-uncork");
  // Type 1 is the beginning of an interruption and type 0 its end; option 1 on the end says that
  // playback should resume. The repeated cork and the unrelated event add nothing.
  EXPECT_EQ(notes, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 0}, {0, 1}}));
  player->play();
  advance(0.5);
  player->pause();
  // The first second sounds, the corked second is silent, and playback goes on from 2000 to 2500
  // ms.
  EXPECT_EQ(timeline(), (Entries{{"word.wav", 0, 1000, 10}, {"word.wav", 2000, 2500, 10}}));
}

TEST_F(PulseBridgeSessionTest, WithoutAServerTheVolumeIsTheMixers) {
  // With no volume control set, the session applies the volume itself, through the mixer's master
  // gain.
  session_->setOutputVolume(0.4f);
  EXPECT_FLOAT_EQ(session_->outputVolume(), 0.4f);
  EXPECT_FLOAT_EQ(AudioMixer::shared().masterGain(), 0.4f);
  std::vector<float> asked;
  auto control = std::make_shared<AudioSession::VolumeControl>([&](float v) { asked.push_back(v); });
  session_->setOutputVolumeControl(control);
  // Once a control is set, the mixer returns to full gain, so that the volume is not applied
  // twice.
  EXPECT_FLOAT_EQ(AudioMixer::shared().masterGain(), 1.0f);
  session_->setOutputVolume(0.7f);
  // The request only goes to the control. The session keeps reporting 0.4 because no server state
  // has confirmed 0.7.
  EXPECT_EQ(asked, std::vector<float>{0.7f});
  EXPECT_FLOAT_EQ(session_->outputVolume(), 0.4f);  // until the server reports it
  // The session does not keep the control alive, so dropping this last reference makes the next
  // volume change fall back to the mixer.
  control.reset();  // the sink went away
  session_->setOutputVolume(0.6f);
  EXPECT_FLOAT_EQ(AudioMixer::shared().masterGain(), 0.6f);
  EXPECT_EQ(session_->currentRouteOutputs(), Ports{"Speaker"});
}

// Only where a pulseaudio binary is installed: a private server with a null sink.
TEST(PulseAudioServerTest, PlaysIntoAPrivateServerAndReadsItsVolume) {
  if (!pulseAudioSupported())
    GTEST_SKIP() << "built without PulseAudio";
  if (!kv::test::programExists("pulseaudio"))
    GTEST_SKIP() << "no pulseaudio binary to start a private server";
  kv::test::TempDir runtime("kv-pulse-server");
  const std::string socket = (runtime / "native").string();
  kv::test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().c_str());
  // Set before the daemon and the output start, so that the client library connects to this socket
  // and not to the user's own server.
  kv::test::ScopedEnv server("PULSE_SERVER", ("unix:" + socket).c_str());
  // Declared after the directory and the variables, so it is destroyed before them.
  kv::test::BackgroundProcess daemon;
  // With -n the default configuration is skipped, so only the two modules named here are loaded: a
  // null sink to play into and the socket to connect through. The idle time of -1 keeps the daemon
  // from quitting while it has no clients.
  ASSERT_TRUE(daemon.start({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                            "--disallow-exit", "--use-pid-file=no", "--system=no",
                            "-L", "module-null-sink sink_name=kv_test",
                            "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket},
                           {"HOME=" + runtime.path().string()}, ""));
  ScopedVirtualClock clock;
  AudioSession::sharedInstance()->resetForTesting();
  // Starts as an error, so the check after the loop fails unless an attempt succeeded.
  Result<std::string> sink = Error();
  // Up to 100 attempts with 50 ms between them, so about 5 s for the daemon to open its socket.
  for (int attempt = 0; attempt < 100; ++attempt) {  // until the server listens
    sink = installAudioOutput({"pulse"});
    if (sink)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(sink.ok()) << sink.error().localizedDescription();
  EXPECT_EQ(*sink, "pulse");
  AudioSession::sharedInstance()->setOutputVolume(0.5f);
  // The new volume counts only once the server has reported it back, so it is polled for, with a
  // small tolerance for the server's integer scale.
  EXPECT_TRUE(serverEventually(
      [] { return std::abs(AudioSession::sharedInstance()->outputVolume() - 0.5f) < 0.01f; }));
  EXPECT_EQ(AudioSession::sharedInstance()->currentRouteOutputs(), Ports{"Speaker"});
  // No player is started here: growing frame counts show that the server keeps pulling audio from
  // the mixer.
  const auto before = AudioMixer::shared().renderedFrames();
  EXPECT_TRUE(serverEventually([&] { return AudioMixer::shared().renderedFrames() > before; }));
  // The sink is detached while the daemon still runs, and the shared session is reset for the
  // tests that follow.
  AudioMixer::shared().setSink(nullptr);
  AudioSession::sharedInstance()->resetForTesting();
}

}  // namespace
}  // namespace platform
