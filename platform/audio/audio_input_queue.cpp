/*
 * Hands recorded audio to a client in buffers the queue owns. The client allocates buffers,
 * enqueues them and calls start(); the back end then takes the oldest with takeEnqueuedBuffer(),
 * fills it and returns it through deliver(), which posts the callback to a serial queue. The
 * client has to enqueue a buffer again before it can be refilled. One mutex guards the buffer
 * lists and the running flag, and the back end's start and stop are called without it, because a
 * capture thread takes the same mutex to get buffers.
 */
#include "platform/audio/audio_input_queue.h"

#include <deque>
#include <utility>

#include "platform/foundation/dispatch_queue.h"

namespace platform {

namespace {

std::mutex backendMutex;
// Built on first use; callers hold backendMutex while they touch the reference.
std::shared_ptr<AudioInputBackend>& installedBackend() {
  static std::shared_ptr<AudioInputBackend> backend;
  return backend;
}

// Each OwnedBuffer sits behind a unique_ptr, so the address given to the client stays put when the
// list of buffers grows.
struct OwnedBuffer {
  AudioQueueBuffer buffer;
  std::vector<std::uint8_t> storage;
};

}  // namespace

struct AudioInputQueue::Impl {
  std::shared_ptr<AudioInputBackend> backend;
  AudioStreamBasicDescription format;
  Callback callback;
  std::shared_ptr<DispatchQueue> thread = DispatchQueue::createSerial("audio input queue");
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<OwnedBuffer>> buffers;
  std::deque<AudioQueueBuffer*> enqueued;
  bool running = false;
  // Shared so that posted callbacks can watch it through a weak_ptr: it reads false after
  // dispose() and is gone once the queue is destroyed.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  // Compares addresses only and never reads through the pointer, so a foreign or null one is
  // simply refused.
  bool owns(const AudioQueueBuffer* buffer) const {
    for (const auto& owned : buffers) {
      if (&owned->buffer == buffer)
        return true;
    }
    return false;
  }
};

void AudioInputQueue::setBackend(std::shared_ptr<AudioInputBackend> backend) {
  std::lock_guard lock(backendMutex);
  installedBackend() = std::move(backend);
}

std::int32_t AudioInputQueue::newInput(const AudioStreamBasicDescription& format,
                                       Callback callback,
                                       std::unique_ptr<AudioInputQueue>* queue) {
  if (!queue || !callback)
    return kAudioQueueErrInvalidParameter;
  std::shared_ptr<AudioInputBackend> backend;
  {
    std::lock_guard lock(backendMutex);
    // A copy taken under the lock: a later setBackend() affects new queues, while this one keeps
    // its back end.
    backend = installedBackend();
  }
  if (!backend)
    return kAudioQueueErrDeviceUnavailable;
  if (const auto failure = backend->failureFor("new"))
    return failure;
  if (format.mFormatID != kAudioFormatLinearPCM || format.mBitsPerChannel != 16 ||
      format.mChannelsPerFrame < 1 || format.mChannelsPerFrame > 8 || format.mSampleRate < 1000 ||
      format.mSampleRate > 384000)
    return kAudioFormatUnsupportedDataFormatError;
  AudioStreamBasicDescription actual = backend->actualFormat(format);
  // The back end settles the rate and channel count; the rest is forced to packed 16-bit PCM. With
  // 2 channels a frame and a packet are both 2 * 2 = 4 bytes.
  actual.mFormatID = kAudioFormatLinearPCM;
  actual.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
  actual.mBitsPerChannel = 16;
  actual.mFramesPerPacket = 1;
  actual.mBytesPerFrame = actual.mBytesPerPacket = 2 * actual.mChannelsPerFrame;
  queue->reset(new AudioInputQueue(std::move(backend), actual, std::move(callback)));
  return kAudioQueueNoErr;
}

AudioInputQueue::AudioInputQueue(std::shared_ptr<AudioInputBackend> backend,
                                 AudioStreamBasicDescription format, Callback callback)
    : impl_(std::make_unique<Impl>()) {
  impl_->backend = std::move(backend);
  impl_->format = format;
  impl_->callback = std::move(callback);
}

AudioInputQueue::~AudioInputQueue() {
  dispose(true);
}

std::int32_t AudioInputQueue::actualFormat(AudioStreamBasicDescription* format) const {
  if (!format)
    return kAudioQueueErrInvalidParameter;
  *format = impl_->format;
  return kAudioQueueNoErr;
}

std::int32_t AudioInputQueue::maximumPacketSize(std::uint32_t* bytes) const {
  if (!bytes)
    return kAudioQueueErrInvalidParameter;
  *bytes = impl_->format.mBytesPerPacket;
  return kAudioQueueNoErr;
}

std::int32_t AudioInputQueue::allocateBuffer(std::uint32_t bytes, AudioQueueBuffer** buffer) {
  if (!buffer || bytes == 0 || bytes > (64u << 20))
    return kAudioQueueErrInvalidParameter;
  if (!*impl_->alive)
    return kAudioQueueErrDisposed;
  if (const auto failure = impl_->backend->failureFor("allocate"))
    return failure;
  auto owned = std::make_unique<OwnedBuffer>();
  owned->storage.resize(bytes);
  owned->buffer.mAudioDataBytesCapacity = bytes;
  owned->buffer.mAudioData = owned->storage.data();
  std::lock_guard lock(impl_->mutex);
  *buffer = &owned->buffer;
  impl_->buffers.push_back(std::move(owned));
  return kAudioQueueNoErr;
}

std::int32_t AudioInputQueue::enqueueBuffer(AudioQueueBuffer* buffer) {
  if (const auto failure = impl_->backend->failureFor("enqueue"))
    return failure;
  std::lock_guard lock(impl_->mutex);
  if (!*impl_->alive)
    return kAudioQueueErrDisposed;
  // Checked before the write to the buffer below, which a foreign pointer must not reach.
  if (!impl_->owns(buffer))
    return kAudioQueueErrInvalidBuffer;
  // A buffer queued twice would be filled a second time while the client may still be reading the
  // first data.
  for (auto* queued : impl_->enqueued) {
    if (queued == buffer)
      return kAudioQueueErrInvalidBuffer;
  }
  buffer->mAudioDataByteSize = 0;
  impl_->enqueued.push_back(buffer);
  return kAudioQueueNoErr;
}

std::int32_t AudioInputQueue::start() {
  if (!*impl_->alive)
    return kAudioQueueErrDisposed;
  if (const auto failure = impl_->backend->failureFor("start"))
    return failure;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->running)
      return kAudioQueueNoErr;
    // Set before the back end starts, since takeEnqueuedBuffer() yields nothing while it is false
    // and capture may begin at once.
    impl_->running = true;
  }
  const auto status = impl_->backend->start(*this);
  if (status != kAudioQueueNoErr) {
    std::lock_guard lock(impl_->mutex);
    impl_->running = false;
  }
  return status;
}

std::int32_t AudioInputQueue::stop(bool immediate) {
  if (const auto failure = impl_->backend->failureFor("stop"))
    return failure;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->running)
      return kAudioQueueNoErr;
    // Callbacks already posted still run after a stop, as deliver() tests only the alive flag.
    impl_->running = false;
  }
  impl_->backend->stop(*this);
  return kAudioQueueNoErr;
}

std::int32_t AudioInputQueue::dispose(bool immediate) {
  if (!*impl_->alive)
    return kAudioQueueNoErr;
  bool wasRunning = false;
  {
    std::lock_guard lock(impl_->mutex);
    wasRunning = std::exchange(impl_->running, false);
    *impl_->alive = false;
  }
  // Outside the lock: a device back end waits for its capture thread, which takes
  // buffers under it.
  if (wasRunning)
    impl_->backend->stop(*this);
  // Wait for a callback in flight, unless this is that callback.
  if (!impl_->thread->isCurrent())
    impl_->thread->sync([] {});
  return kAudioQueueNoErr;
}

bool AudioInputQueue::isRunning() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->running;
}

AudioQueueBuffer* AudioInputQueue::takeEnqueuedBuffer() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->running || impl_->enqueued.empty())
    return nullptr;
  AudioQueueBuffer* buffer = impl_->enqueued.front();
  impl_->enqueued.pop_front();
  return buffer;
}

// Does not look at the running flag, so a nonzero answer is no promise that takeEnqueuedBuffer()
// will return a buffer.
std::uint32_t AudioInputQueue::nextBufferCapacity() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->enqueued.empty() ? 0 : impl_->enqueued.front()->mAudioDataBytesCapacity;
}

void AudioInputQueue::deliver(AudioQueueBuffer* buffer, std::uint64_t startMillis) {
  std::weak_ptr<bool> alive = impl_->alive;
  // A packet is one frame here: 4096 bytes of stereo give 4096 / 4 = 1024.
  const std::uint32_t packets = buffer->mAudioDataByteSize / impl_->format.mBytesPerFrame;
  impl_->thread->async([this, alive, buffer, startMillis, packets] {
    auto flag = alive.lock();
    if (!flag || !*flag)
      return;
    impl_->callback(*this, buffer, startMillis, packets);
  });
}

}  // namespace platform
