#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// Friends' cheers of a live session: voice tokens named by the server and audio files it links.
namespace live_tracking_cheers {

inline constexpr const char* kCheerMimeType = "audio/mp3";
inline constexpr std::size_t kMaxCheerBytes = 2 * 1024 * 1024;

// The voice token of a "file://" cheer: the rest must be a plain word (letters, digits,
// underscore); nothing otherwise.
std::optional<std::string> voiceTokenForCheerUrl(const std::string& url);
// True for the web schemes a cheer may be downloaded from.
bool isDownloadableCheerUrl(const std::string& url);
// Where a downloaded cheer is kept: the app's temporary folder, named by the MD5 of the URL.
std::string localPathForCheerUrl(const std::string& url);
// Loads the cheer on a background queue and writes it when the answer is 2xx and at most
// kMaxCheerBytes long. done runs once on the main queue with the local path, or with nothing
// when no file was written.
void downloadCustomCheering(const std::string& url,
                            std::function<void(const std::optional<std::string>&)> done);

}  // namespace live_tracking_cheers
