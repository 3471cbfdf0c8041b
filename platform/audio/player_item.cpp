#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/pcm_data.h"
#include "platform/audio/pcm_stream.h"
#include "platform/audio/player.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/run_loop.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

std::atomic<std::uint64_t> g_maximumDownloadBytes{PlayerItem::kDefaultMaximumDownloadBytes};
std::atomic<std::uint64_t> g_downloadCounter{0};

Error itemError(AudioError code, const URL& url, const std::string& why) {
  return Error(kAudioErrorDomain, static_cast<std::int64_t>(code),
               "The audio at " + url.absoluteString() + " " + why);
}

// The address's extension when it is a plain short word (libsndfile looks at it
// for some formats); never anything that could name another folder.
std::string safeExtension(const URL& url) {
  const std::string ext = url.pathExtension();
  if (ext.empty() || ext.size() > 5)
    return {};
  for (const char c : ext) {
    if (!std::isalnum(static_cast<unsigned char>(c)))
      return {};
  }
  return "." + ext;
}

using Decoded = Result<std::shared_ptr<const PcmData>>;
using Opened = Result<std::shared_ptr<PcmStream>>;

// Decodes on a worker and hands the outcome to the item on the main run loop.
void decodeInBackground(std::weak_ptr<PlayerItem> item,
                        fs::path path,
                        bool removeAfter,
                        std::function<void(PlayerItem&, Decoded)> done) {
  DispatchQueue::global()->async([item, path, removeAfter, done] {
    Decoded data = decodeAudioFile(path);
    if (removeAfter) {
      std::error_code ec;
      fs::remove(path, ec);
    }
    RunLoop::main().post([item, data, done] {
      if (auto self = item.lock())
        done(*self, data);
    });
  });
}

}  // namespace

// The fetch of an HTTP item into Caches. The transfer's events run on the network
// thread, one after another.
struct PlayerItem::Loader {
  fs::path path;
  std::FILE* file = nullptr;
  int statusCode = 0;
  bool writeFailed = false;

  ~Loader() {
    if (file)
      std::fclose(file);
  }
};

void PlayerItem::setMaximumDownloadBytes(std::uint64_t bytes) {
  g_maximumDownloadBytes = bytes;
}

std::uint64_t PlayerItem::maximumDownloadBytes() {
  return g_maximumDownloadBytes;
}

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithURL(const URL& url) {
  std::shared_ptr<PlayerItem> item(new PlayerItem(url));
  item->start();
  return item;
}

PlayerItem::PlayerItem(URL url) : url_(std::move(url)) {}

PlayerItem::~PlayerItem() {
  if (transfer_)
    transfer_->cancel();
  if (source_)
    AudioMixer::shared().setPlaying(*source_, false);
}

void PlayerItem::start() {
  std::weak_ptr<PlayerItem> weak = sharedAs<PlayerItem>();
  if (url_.isFileURL()) {
    // A file plays while it is decoded: opening reads its header only.
    const fs::path path = url_.path();
    DispatchQueue::global()->async([weak, path] {
      Opened stream = PcmStream::open(path);
      RunLoop::main().post([weak, stream] {
        if (auto self = weak.lock())
          self->opened(stream);
      });
    });
    return;
  }
  if (url_.scheme() != "http" && url_.scheme() != "https") {
    Decoded refused = itemError(AudioError::kBadArgument, url_, "is neither a file nor http(s)");
    RunLoop::main().post([weak, refused] {
      if (auto self = weak.lock())
        self->loaded(refused);
    });
    return;
  }

  auto loader = std::make_shared<Loader>();
  loader_ = loader;
  const fs::path folder = fs::path(cachesDirectory()) / "PlayerItems";
  std::error_code ec;
  fs::create_directories(folder, ec);
  loader->path =
      folder / (sha1Hex(url_.absoluteString()).substr(0, 16) + "-" + std::to_string(::getpid()) +
                "-" + std::to_string(g_downloadCounter++) + safeExtension(url_));
  loader->file = std::fopen(loader->path.c_str(), "wbx");
  if (!loader->file) {
    Decoded failed =
        itemError(AudioError::kFileUnreadable, url_, "cannot be stored in " + folder.string());
    RunLoop::main().post([weak, failed] {
      if (auto self = weak.lock())
        self->loaded(failed);
    });
    return;
  }

  URLRequest request(url_);
  request.maximumResponseLength = maximumDownloadBytes();
  const URL url = url_;
  http_detail::TransferEvents events;
  events.onResponse = [loader](const HTTPURLResponse& response) {
    loader->statusCode = response.statusCode;
  };
  events.onData = [loader](const std::uint8_t* bytes, std::size_t length) {
    if (loader->writeFailed || !loader->file)
      return;
    if (std::fwrite(bytes, 1, length, loader->file) != length)
      loader->writeFailed = true;  // the rest is ignored; the item fails at the end
  };
  events.onComplete = [loader, weak, url](std::optional<Error> error) {
    const bool closed = loader->file && std::fclose(loader->file) == 0;
    loader->file = nullptr;
    std::optional<Error> failure;
    if (loader->writeFailed || (!error && !closed)) {
      failure = itemError(AudioError::kFileUnreadable, url,
                          "could not be stored in " + loader->path.string());
    } else if (error && error->domain == url_error::kDomain &&
               error->code == static_cast<std::int64_t>(url_error::kDataLengthExceedsMaximum)) {
      failure = itemError(AudioError::kDownloadFailed, url,
                          "is larger than " + std::to_string(maximumDownloadBytes()) + " bytes");
      failure->withUnderlying(*error);
    } else if (error) {
      failure = itemError(AudioError::kDownloadFailed, url,
                          "could not be fetched: " + error->localizedDescription());
      failure->withUnderlying(*error);
    } else if (loader->statusCode < 200 || loader->statusCode > 299) {
      failure =
          itemError(AudioError::kDownloadFailed, url,
                    "could not be fetched: HTTP status " + std::to_string(loader->statusCode));
    }
    if (failure) {
      std::error_code ec;
      fs::remove(loader->path, ec);
      RunLoop::main().post([weak, failure] {
        if (auto self = weak.lock())
          self->loaded(Decoded(*failure));
      });
      return;
    }
    // Errors name the address, not the cache file.
    decodeInBackground(weak, loader->path, true, [url](PlayerItem& self, Decoded data) {
      if (!data)
        data = itemError(static_cast<AudioError>(data.error().code), url,
                         "is not audio that can be played");
      self.loaded(std::move(data));
    });
  };
  transfer_ = http_detail::startTransfer(request, std::move(events));
}

void PlayerItem::loaded(Decoded data) {
  loader_.reset();
  transfer_.reset();
  if (!data) {
    error_ = data.error();
    setStatus(PlayerStatus::kFailed);
    return;
  }
  becomeReady(std::make_shared<MixerSource>(url_.lastPathComponent(), *data));
}

void PlayerItem::opened(Opened stream) {
  if (!stream) {
    error_ = stream.error();
    setStatus(PlayerStatus::kFailed);
    return;
  }
  becomeReady(std::make_shared<MixerSource>(url_.lastPathComponent(), *stream));
}

void PlayerItem::becomeReady(std::shared_ptr<MixerSource> source) {
  source_ = std::move(source);
  AudioMixer::shared().add(source_);
  setStatus(PlayerStatus::kReadyToPlay);
}

std::optional<Error> PlayerItem::damage() const {
  if (status_ == PlayerStatus::kFailed)
    return error_;
  const auto& stream = source_ ? source_->stream() : nullptr;
  return stream ? stream->error() : std::nullopt;
}

bool PlayerItem::failIfDamaged() {
  if (status_ == PlayerStatus::kFailed)
    return true;
  const auto& stream = source_ ? source_->stream() : nullptr;
  auto damage = stream ? stream->error() : std::nullopt;
  if (!damage)
    return false;
  error_ =
      itemError(AudioError::kUndecodable, url_, "broke off: " + damage->localizedDescription());
  error_->withUnderlying(*damage);
  setStatus(PlayerStatus::kFailed);
  return true;
}

void PlayerItem::setStatus(PlayerStatus status) {
  if (status == status_)
    return;
  status_ = status;
  std::erase_if(statusObservers_, [](const auto& weak) { return weak.expired(); });
  const auto snapshot = statusObservers_;  // observers may remove themselves
  for (const auto& weak : snapshot) {
    if (auto observer = weak.lock())
      (*observer)(status);
  }
}

std::shared_ptr<void> PlayerItem::addStatusObserver(StatusObserver observer) {
  auto holder = std::make_shared<StatusObserver>(std::move(observer));
  statusObservers_.push_back(holder);
  return holder;
}

std::int32_t PlayerItem::timescale() const {
  return source_ ? source_->sampleRate() : 1;
}

MediaTime PlayerItem::duration() const {
  if (!source_)
    return MediaTime::indefinite();
  return MediaTime::make(source_->frames(), timescale());
}

MediaTime PlayerItem::currentTime() const {
  if (!source_)
    return MediaTime::zero();
  const double frames = AudioMixer::shared().position(*source_);
  return MediaTime::make(static_cast<std::int64_t>(std::floor(frames + 1e-6)), timescale());
}

void PlayerItem::seekToTime(const MediaTime& time, std::function<void(bool)> completion) {
  const std::uint64_t generation = ++seekGeneration_;
  const bool possible = source_ && time.isNumeric();
  if (possible) {
    const std::int64_t frame =
        std::clamp<std::int64_t>(time.frameAt(source_->sampleRate()), 0, source_->frames());
    AudioMixer::shared().setPosition(*source_, static_cast<double>(frame));
  }
  std::weak_ptr<PlayerItem> weak = sharedAs<PlayerItem>();
  RunLoop::main().post([weak, generation, possible, completion = std::move(completion)] {
    auto self = weak.lock();
    const bool finished = possible && self && self->seekGeneration_ == generation;
    if (finished) {
      if (auto player = self->player_.lock())
        player->updateObservers(true);
    }
    if (completion)
      completion(finished);
  });
}

}  // namespace platform
