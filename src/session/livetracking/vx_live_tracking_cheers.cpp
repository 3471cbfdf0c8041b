/*
 * Turns a cheer's URL into a voice token or into a local audio file. The connection's handlers
 * share one Download record: onResponse and onData can end it early, onFinish writes the file and
 * onFailure ends it without one. Whichever handler ends it first decides the result, and the
 * handlers all get the same serial queue.
 */
#include "src/session/livetracking/vx_live_tracking_cheers.h"

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/foundation/app_home.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_connection.h"
#include "src/framework/encoding/md5.h"
#include "src/session/vx_session_log.h"

namespace live_tracking_cheers {
namespace {

constexpr std::string_view kFileScheme = "file://";

const platform::DispatchQueuePtr& cheerQueue() {
  static const auto queue =
      platform::DispatchQueue::createSerial("com.kestravon.ios.liveTracking.cheers");
  return queue;
}

// One download: the bytes so far, dropped once the answer is refused.
struct Download {
  std::string url;
  std::function<void(const std::optional<std::string>&)> done;
  platform::Data bytes;
  bool ended = false;

  // Reports once, on the main queue.
  void end(std::optional<std::string> path) {
    // A refused answer may still be followed by a finish or a failure; the first end wins, so done
    // runs once.
    if (ended)
      return;
    ended = true;
    bytes.clear();
    // done is copied into the block, which therefore does not need this record to live on.
    platform::DispatchQueue::main()->async([path = std::move(path), done = done] {
      if (done)
        done(path);
    });
  }
};

void finishDownload(const std::shared_ptr<Download>& download) {
  // A refused download has dropped its bytes, so going on would write an empty file.
  if (download->ended)
    return;
  const std::string path = localPathForCheerUrl(download->url);
  if (auto status = platform::writeFileAtomically(path, download->bytes); !status) {
    VXSessionLogError("cheer: writing failed: " + status.error().localizedDescription());
    download->end(std::nullopt);
    return;
  }
  download->end(path);
}

}  // namespace

std::optional<std::string> voiceTokenForCheerUrl(const std::string& url) {
  std::string token = url;
  for (auto at = token.find(kFileScheme); at != std::string::npos; at = token.find(kFileScheme))
    token.erase(at, kFileScheme.size());
  if (token.empty())
    return std::nullopt;
  // unsigned char matters: isalnum is undefined for negative values, which bytes above 127 can
  // give as plain char.
  for (const unsigned char c : token) {
    if (!(std::isalnum(c) || c == '_'))
      return std::nullopt;
  }
  return token;
}

bool isDownloadableCheerUrl(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

std::string localPathForCheerUrl(const std::string& url) {
  // The same URL gives the same path, so a repeated download replaces the earlier file.
  return (std::filesystem::path(platform::temporaryDirectory()) / (MD5Hash(url) + ".mp3")).string();
}

void downloadCustomCheering(const std::string& url,
                            std::function<void(const std::optional<std::string>&)> done) {
  auto download = std::make_shared<Download>();
  download->url = url;
  download->done = std::move(done);
  auto parsed = platform::URL::parse(url);
  if (!parsed) {
    download->end(std::nullopt);
    return;
  }
  platform::URLConnection::Handlers handlers;
  handlers.onResponse = [download](platform::URLConnection& connection,
                                   const platform::HTTPURLResponse& response) {
    // This checks only the announced length; onData counts the bytes that really arrive.
    const auto length = response.expectedContentLength();
    if (response.statusCode < 200 || response.statusCode > 299 ||
        length > static_cast<std::int64_t>(kMaxCheerBytes)) {
      download->end(std::nullopt);
      connection.cancel();
    }
  };
  handlers.onData = [download](platform::URLConnection& connection, const platform::Data& data) {
    if (download->ended)
      return;
    // The limit is 2097152 bytes: with 2000000 held, a further 100000 would make 2100000 and end
    // the download.
    if (download->bytes.size() + data.size() > kMaxCheerBytes) {
      download->end(std::nullopt);
      connection.cancel();
      return;
    }
    download->bytes.insert(download->bytes.end(), data.begin(), data.end());
  };
  handlers.onFinish = [download](platform::URLConnection&) { finishDownload(download); };
  handlers.onFailure = [download](platform::URLConnection&, const platform::Error& error) {
    VXSessionLogError("cheer: download failed: " + error.localizedDescription());
    download->end(std::nullopt);
  };
  platform::URLConnection::create(platform::URLRequest(*parsed), std::move(handlers), cheerQueue());
}

}  // namespace live_tracking_cheers
