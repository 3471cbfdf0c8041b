/*
 * Plays the mix through a PulseAudio server and keeps the audio session informed of what that
 * server reports. Opening connects a context, then a stream, and waits for both; after that the
 * write callback pulls the mixer on the library's thread. A change on the server starts a chain of
 * queries, each begun by the callback of the one before, and the collected state is posted to the
 * main run loop for the bridge. Volume travels the other way, from the session through a control
 * function to the server.
 */
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/pcm_data.h"
#include "platform/audio/pulse_session_bridge.h"
#include "platform/foundation/run_loop.h"

namespace platform {

namespace {

// The PulseAudio connection: a playback stream pulled on the server library's
// thread, and what the server says about devices, volume and other streams,
// handed to the session on the main run loop. Every pa_ call happens with the
// threaded main loop's lock held (callbacks run with it held).
class PulseConnection {
 public:
  explicit PulseConnection(AudioMixer& mixer) : mixer_(mixer) {}

  ~PulseConnection() {
    // open() can fail at several points, so the loop, the context and the stream are each tested
    // before they are released.
    if (!loop_)
      return;
    pa_threaded_mainloop_lock(loop_);
    if (stream_) {
      // Removed under the lock, so no render into the mixer can start once the teardown has begun.
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_) {
      pa_context_set_subscribe_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    // The lock must be given up before the stop, which waits for the loop's thread; that thread
    // could not finish while the lock is held here.
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

  // Connects to the user's server (never starting one) and opens the stream.
  std::string open(std::weak_ptr<PulseSessionBridge> bridge) {
    // Stored before the loop's thread starts, because the callbacks on that thread read it.
    bridge_ = std::move(bridge);
    loop_ = pa_threaded_mainloop_new();
    if (!loop_)
      return "cannot make a main loop";
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    context_ = pa_context_new(api, "Kestravon");
    if (!context_)
      return "cannot make a context";
    // No lock is taken up to the start of the loop, since its thread does not exist yet. The
    // callback is set before connecting so that no state change goes unsignalled.
    pa_context_set_state_callback(context_, &PulseConnection::signalState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return pa_strerror(pa_context_errno(context_));
    if (pa_threaded_mainloop_start(loop_) < 0)
      return "cannot start the main loop";
    pa_threaded_mainloop_lock(loop_);
    const std::string why = connect();
    pa_threaded_mainloop_unlock(loop_);
    return why;
  }

  // Main thread: asks the server to change the default output's volume; the
  // server's answer comes back as a change event.
  void setVolume(float volume) {
    pa_threaded_mainloop_lock(loop_);
    // The name is empty until the server has told its default sink; a volume set before that is
    // dropped.
    if (!sinkName_.empty()) {
      pa_cvolume channels;
      // Two channels are assumed until the sink's own count is known. A volume of 0.5 becomes half
      // of PA_VOLUME_NORM on every channel.
      pa_cvolume_set(&channels, sinkChannels_ ? sinkChannels_ : 2,
                     static_cast<pa_volume_t>(volume * PA_VOLUME_NORM));
      if (pa_operation* op =
              pa_context_set_sink_volume_by_name(context_, sinkName_.c_str(), &channels, nullptr, nullptr))
        pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(loop_);
  }

 private:
  static void signalState(pa_context*, void* user) {
    // Wakes the wait in connect(), which then reads the new state for itself.
    pa_threaded_mainloop_signal(static_cast<PulseConnection*>(user)->loop_, 0);
  }
  static void signalStream(pa_stream*, void* user) {
    pa_threaded_mainloop_signal(static_cast<PulseConnection*>(user)->loop_, 0);
  }

  // Runs with the loop's lock held. Returns an empty string on success, else the server library's
  // reason.
  std::string connect() {
    for (;;) {
      // The state is read before the wait, so one that is already ready is not missed. The wait
      // releases the lock while it sleeps, which lets the loop's thread move the connection on; a
      // wake-up may be for an intermediate state, hence the loop.
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY)
        break;
      if (!PA_CONTEXT_IS_GOOD(state))
        return pa_strerror(pa_context_errno(context_));
      pa_threaded_mainloop_wait(loop_);
    }
    // Subscribed before the first refresh(), so a change during that first read brings another
    // round.
    pa_context_set_subscribe_callback(context_, &PulseConnection::changed, this);
    const auto mask = static_cast<pa_subscription_mask_t>(
        PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
        PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SERVER);
    if (pa_operation* op = pa_context_subscribe(context_, mask, nullptr, nullptr))
      pa_operation_unref(op);
    refresh();

    // Native-endian float at the mixer's rate and channel count, so write() can render straight
    // into the server's buffer.
    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, AudioMixer::kSampleRate,
                        static_cast<std::uint8_t>(AudioMixer::kChannels)};
    pa_proplist* props = pa_proplist_new();
    // Music-like, so the server's ducking and cork policies apply to it.
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    stream_ = pa_stream_new_with_proplist(context_, "Kestravon", &spec, nullptr, props);
    pa_proplist_free(props);
    if (!stream_)
      return pa_strerror(pa_context_errno(context_));
    pa_stream_set_state_callback(stream_, &PulseConnection::signalStream, this);
    pa_stream_set_write_callback(stream_, &PulseConnection::write, this);
    pa_stream_set_event_callback(stream_, &PulseConnection::event, this);
    pa_buffer_attr attr;
    // The value -1 leaves a field to the server's default; only tlength is chosen here.
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // 50 ms of sound in bytes: at 48000 Hz with two float channels that would be 2400 frames of 8
    // bytes, 19200 in all. With PA_STREAM_ADJUST_LATENCY it stands for the overall latency wanted.
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(50'000, &spec));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                                   nullptr) < 0)
      return pa_strerror(pa_context_errno(context_));
    for (;;) {
      const pa_stream_state_t state = pa_stream_get_state(stream_);
      if (state == PA_STREAM_READY)
        return {};
      if (!PA_STREAM_IS_GOOD(state))
        return pa_strerror(pa_context_errno(context_));
      pa_threaded_mainloop_wait(loop_);
    }
  }

  // Runs on the library's thread with the loop's lock held, so a slow render() also holds up
  // setVolume() on the main thread.
  static void write(pa_stream* stream, std::size_t bytes, void* user) {
    auto* self = static_cast<PulseConnection*>(user);
    void* data = nullptr;
    // Goes in as the wish and comes back as the room really given, which may be smaller; frames
    // are counted from the returned size.
    std::size_t size = bytes;
    if (pa_stream_begin_write(stream, &data, &size) < 0 || !data)
      return;
    const std::size_t frameBytes = sizeof(float) * AudioMixer::kChannels;
    // Only whole frames are written: with 8-byte frames, 1004 bytes give 125 frames and 1000
    // bytes.
    const std::size_t frames = size / frameBytes;
    self->mixer_.render(static_cast<float*>(data), frames);
    pa_stream_write(stream, data, frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
  }

  static void event(pa_stream*, const char* name, pa_proplist*, void* user) {
    auto* self = static_cast<PulseConnection*>(user);
    // Copied into a string because the pointer is good only during the callback, while the posted
    // task runs later on the main loop.
    std::string event = name ? name : "";
    RunLoop::main().post([bridge = self->bridge_, event] {
      if (auto live = bridge.lock())
        live->streamEvent(event);
    });
  }

  // The kind of event and its index are ignored: a change in one place rereads everything.
  static void changed(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* user) {
    static_cast<PulseConnection*>(user)->refresh();
  }

  // Reads server → default sink → default source → other streams, then reports.
  // Overlapping change events fold into one more round.
  void refresh() {
    // Three events during a running round set again_ three times, yet finish() starts just one
    // more round.
    if (refreshing_) {
      again_ = true;
      return;
    }
    refreshing_ = true;
    again_ = false;
    // Emptied for each round, so otherStreamsPlaying counts from its default and a port that has
    // gone does not linger.
    state_ = {};
    state_.volumeNorm = PA_VOLUME_NORM;
    if (pa_operation* op = pa_context_get_server_info(context_, &PulseConnection::serverInfo, this))
      pa_operation_unref(op);
    else
      refreshing_ = false;
  }

  static void serverInfo(pa_context* context, const pa_server_info* info, void* user) {
    auto* self = static_cast<PulseConnection*>(user);
    // info is null when the query failed. The name is then emptied, and setVolume() sends nothing
    // until a later round finds a sink.
    self->sinkName_ = info && info->default_sink_name ? info->default_sink_name : "";
    self->sourceName_ = info && info->default_source_name ? info->default_source_name : "";
    pa_operation* op =
        pa_context_get_sink_info_by_name(context, self->sinkName_.c_str(), &PulseConnection::sinkInfo, self);
    if (op)
      pa_operation_unref(op);
    else
      self->finish();
  }

  static void sinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* user) {
    auto* self = static_cast<PulseConnection*>(user);
    // Called with eol 0 for the sink found, then once more with eol set, positive at the end and
    // negative on an error. The next query starts only from that last call, so the chain moves on
    // once, even when no sink was found.
    if (eol == 0 && info) {
      self->state_.volume = pa_cvolume_avg(&info->volume);
      self->state_.muted = info->mute != 0;
      self->sinkChannels_ = info->volume.channels;
      if (info->active_port && info->active_port->name)
        self->state_.outputPort = info->active_port->name;
      return;
    }
    pa_operation* op = pa_context_get_source_info_by_name(context, self->sourceName_.c_str(),
                                                          &PulseConnection::sourceInfo, self);
    if (op)
      pa_operation_unref(op);
    else
      self->finish();
  }

  static void sourceInfo(pa_context* context, const pa_source_info* info, int eol, void* user) {
    auto* self = static_cast<PulseConnection*>(user);
    if (eol == 0 && info) {
      // A monitor of an output is no microphone.
      if (info->monitor_of_sink == PA_INVALID_INDEX)
        self->state_.inputPort =
            info->active_port && info->active_port->name ? info->active_port->name : "mic";
      return;
    }
    pa_operation* op =
        pa_context_get_sink_input_info_list(context, &PulseConnection::sinkInput, self);
    // A query that cannot be sent still ends in finish(), so what was gathered is reported and
    // refreshing_ is cleared.
    if (op)
      pa_operation_unref(op);
    else
      self->finish();
  }

  static void sinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* user) {
    auto* self = static_cast<PulseConnection*>(user);
    if (eol == 0 && info) {
      // A stream that names no process id counts as somebody else's.
      const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
      const bool ours = pid && std::to_string(::getpid()) == pid;
      // A corked stream is paused, so it is not counted. With our own stream, one corked and one
      // running stream of other programs, the count is 1.
      if (!ours && !info->corked)
        ++self->state_.otherStreamsPlaying;
      return;
    }
    self->finish();
  }

  void finish() {
    // The task gets a copy of the state, because a new round may empty state_ on this thread
    // before the main loop runs it.
    RunLoop::main().post([bridge = bridge_, state = state_] {
      if (auto live = bridge.lock())
        live->serverStateChanged(state);
    });
    // Cleared before refresh() is called again, which would otherwise only set again_ and return.
    refreshing_ = false;
    if (again_)
      refresh();
  }

  AudioMixer& mixer_;
  std::weak_ptr<PulseSessionBridge> bridge_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  // Under the main loop's lock:
  std::string sinkName_;
  std::string sourceName_;
  // 0 until the first sink report; setVolume() then falls back to 2.
  std::uint8_t sinkChannels_ = 0;
  bool refreshing_ = false;
  bool again_ = false;
  PulseServerState state_;
};

// Owns the bridge, the connection and the volume control, while the others refer to them weakly.
// Members are destroyed from the last up: the control expires first, so the session returns to the
// mixer's gain, then the connection closes, and the bridge goes last.
class PulseAudioSink final : public AudioSink {
 public:
  explicit PulseAudioSink(AudioMixer& mixer)
      : bridge_(std::make_shared<PulseSessionBridge>(*AudioSession::sharedInstance())),
        connection_(std::make_shared<PulseConnection>(mixer)) {}
  std::string name() const override { return "pulse"; }

  std::string open() {
    const std::string why = connection_->open(bridge_);
    if (!why.empty())
      return why;
    // The control holds the connection weakly, so it cannot prolong its life; a call after the
    // connection has gone does nothing.
    std::weak_ptr<PulseConnection> weak = connection_;
    volumeControl_ = std::make_shared<AudioSession::VolumeControl>([weak](float volume) {
      if (auto live = weak.lock())
        live->setVolume(volume);
    });
    // Installed only after a successful open, so a failed attempt leaves the session's volume
    // handling as it was.
    AudioSession::sharedInstance()->setOutputVolumeControl(volumeControl_);
    return {};
  }

 private:
  std::shared_ptr<PulseSessionBridge> bridge_;
  std::shared_ptr<PulseConnection> connection_;
  std::shared_ptr<AudioSession::VolumeControl> volumeControl_;
};

}  // namespace

bool pulseAudioSupported() {
  return true;
}

Result<std::shared_ptr<AudioSink>> openPulseAudioSink(AudioMixer& mixer) {
  auto sink = std::make_shared<PulseAudioSink>(mixer);
  // On failure the sink is destroyed on return, and the connection's destructor releases whatever
  // open() had made.
  if (const std::string why = sink->open(); !why.empty())
    return Error(kAudioErrorDomain, static_cast<std::int64_t>(AudioError::kNoDevice),
                 "PulseAudio output: " + why);
  return std::shared_ptr<AudioSink>(std::move(sink));
}

}  // namespace platform
