/*
 * Downloads a catalogue and stores it only after it has passed every check. The asynchronous entry
 * points lead to fetchJSONFile, which does the work in one blocking pass: request, status, parse,
 * encoding, write. Each step that fails returns early, so the existing file is untouched until the
 * final write.
 */
#include "src/stories/catalogue/vx_story_run_json_downloader.h"

#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/log.h"
#include "platform/foundation/text.h"
#include "src/stories/catalogue/vx_story_run_catalogue.h"

namespace {

platform::Error downloaderError(std::int64_t code) {
  return platform::Error(kVXStoryRunErrorDomain, code,
                         code == 0 ? "Download failed." : "Saving to file failed.");
}

}  // namespace

std::string VXStoryRunJSONDownloader::jsonFilePathForFilename(const std::string& name) {
  return (std::filesystem::path(platform::documentsDirectory()) / name).string();
}

void VXStoryRunJSONDownloader::downloadJSONFileFromURLString(const std::string& url,
                                                             const std::string& fileName,
                                                             Completion completion) {
  downloadJSONFileFromURLStringToFileAtPath(url, jsonFilePathForFilename(fileName),
                                            std::move(completion));
}

// The strings are captured by value because the block may run after the caller's own have gone. An
// empty completion is allowed, and the result is then dropped.
void VXStoryRunJSONDownloader::downloadJSONFileFromURLStringToFileAtPath(const std::string& url,
                                                                         const std::string& path,
                                                                         Completion completion) {
  platform::DispatchQueue::global()->async([url, path, completion = std::move(completion)] {
    auto error = fetchJSONFile(url, path);
    if (completion)
      completion(std::move(error));
  });
}

// Blocks until the answer is in and stored, so it does not belong on the main thread. An empty
// optional means success.
std::optional<platform::Error> VXStoryRunJSONDownloader::fetchJSONFile(const std::string& url,
                                                                       const std::string& path) {
  auto address = platform::URL::parse(url);
  if (!address)
    return downloaderError(0);
  platform::URLRequest request(*address);
  request.requiresSecureTransport = true;
  // 4ull << 20 is 4194304 bytes, which bounds the body that is held in memory as a whole.
  request.maximumResponseLength = 4ull << 20;
  auto result = platform::sendSynchronousRequest(request);
  if (!result) {
    platform::logWarning("Story catalogue refresh failed: " +
                         result.error().localizedDescription());
    return downloaderError(0);
  }
  // An answer with another status counts as a failed download even if it has a body, so a 404 page
  // never gets as far as the parser.
  if (result->response.statusCode != 200) {
    platform::logWarning("Story catalogue refresh answered HTTP " +
                         std::to_string(result->response.statusCode));
    return downloaderError(0);
  }
  std::string text = result->bodyString();
  if (text.empty())
    return downloaderError(0);
  // An error page or a broken file must not replace the copy that works.
  if (auto stories = readStoryRunCatalogue(text, VXStoryRunLanguageEnglish); !stories) {
    // The parsed stories are thrown away, since parsing serves only as a check here; the language
    // passed in therefore has no effect on what is saved.
    platform::logWarning("Story catalogue refresh was not a catalogue: " +
                         stories.error().localizedDescription());
    return downloaderError(0);
  }
  if (!platform::text::isValidUTF8(text))
    return downloaderError(1);
  // With an error_code the call does not throw. If the folder cannot be made, the write below
  // fails and reports code 1.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Written atomically, so a reader of path finds the old catalogue or the new one, not half of
  // each.
  if (auto status = platform::writeFileAtomically(path, text); !status) {
    platform::logWarning("Story catalogue could not be saved: " +
                         status.error().localizedDescription());
    return downloaderError(1);
  }
  return std::nullopt;
}
