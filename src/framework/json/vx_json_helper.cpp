/*
 * Finds, reads and downloads JSON documents and hands them back as parsed values. A lookup by name
 * normalises the name to ".json", resolves it to a path and parses the file on the calling thread.
 * A download is one task on the global queue that fetches, checks, parses and optionally saves,
 * then posts a single callback to the main queue. The methods are static and keep nothing between
 * calls, so what they share is the set of path helpers and the files on disk.
 */
#include "src/framework/json/vx_json_helper.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/json.h"
#include "platform/foundation/url.h"

namespace fs = std::filesystem;
using platform::Error;
using platform::Result;
using platform::Value;

namespace {

// A single path component that stays in its folder.
bool isPlainName(const std::string& name) {
  // An embedded NUL is refused as well, because file system calls that take C strings would stop
  // at it and act on a shorter name than the one checked here.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// std::filesystem does not expand a leading "~", so it is resolved here, before other components
// are joined on.
std::string documentsFolder() {
  return platform::expandTilde(platform::documentsDirectory());
}

// The underlying error is attached only when there is one, so a caller passing nullopt gets an
// error without a cause.
Error helperError(std::int64_t code,
                  const std::string& description,
                  const std::optional<Error>& underlying = std::nullopt) {
  Error error(kVXJSONHelperErrorDomain, code, description);
  if (underlying)
    error.withUnderlying(*underlying);
  return error;
}

}  // namespace

std::optional<std::string> VXJSONHelper::validJSONFileName(const std::optional<std::string>& name) {
  if (!name || name->empty())
    return std::nullopt;
  fs::path path(*name);
  // Only the last extension counts and case matters: "a.b.txt" becomes "a.b.json", "v1.2" becomes
  // "v1.json" and "x.JSON" becomes "x.json". Different inputs can therefore end up as the same
  // file.
  if (path.extension() == ".json")
    return *name;
  return path.replace_extension(".json").string();
}

std::optional<std::string> VXJSONHelper::filePathForFileName(
    const std::string& fileName,
    const std::optional<std::string>& customDirectory) {
  // Checked before any folder is created, so a refused file name leaves nothing behind on disk.
  if (!isPlainName(fileName))
    return std::nullopt;
  fs::path folder(documentsFolder());
  if (customDirectory && !customDirectory->empty()) {
    // The custom folder is a single level below Documents: "cache" passes, "cache/old" does not.
    if (!isPlainName(*customDirectory))
      return std::nullopt;
    folder /= *customDirectory;
    auto& files = platform::FileManager::defaultManager();
    bool isDirectory = false;
    // isDirectory is needed because a plain file of that name also exists; it must not be taken
    // for the folder.
    if (!files.fileExistsAtPath(folder.string(), &isDirectory) || !isDirectory) {
      if (!files.createDirectoryAtPath(folder.string(), true))
        return std::nullopt;
    }
  }
  return (folder / fileName).string();
}

// Searches the custom folder, then Documents, then the app's resources, and returns the first path
// that exists. A custom folder that is refused or cannot be created does not end the search; it
// goes on with Documents.
std::optional<std::string> VXJSONHelper::filePathForExistingFileWithName(
    const std::optional<std::string>& fileName,
    const std::optional<std::string>& customDirectory) {
  if (!fileName || fileName->empty() || !isPlainName(*fileName))
    return std::nullopt;
  auto& files = platform::FileManager::defaultManager();
  // filePathForFileName() creates a missing custom folder, so even a pure lookup can leave an
  // empty folder in Documents.
  if (auto path = filePathForFileName(*fileName, customDirectory);
      path && files.fileExistsAtPath(*path))
    return path;
  std::string inDocuments = (fs::path(documentsFolder()) / *fileName).string();
  if (files.fileExistsAtPath(inDocuments))
    return inDocuments;
  auto bundle = platform::Bundle::mainBundle();
  if (!bundle)
    return std::nullopt;
  fs::path name(*fileName);
  std::string extension = name.extension().string();
  // extension() keeps its dot while the resource lookup takes the type without it, so ".json" is
  // cut to "json". A name without an extension passes an empty type.
  if (!extension.empty())
    extension.erase(0, 1);
  auto resource = bundle->pathForResource(name.stem().string(), extension);
  if (resource && files.fileExistsAtPath(*resource))
    return resource;
  return std::nullopt;
}

// With fragments allowed the result may be a plain number, text or list, so callers must check the
// type before using it as a dictionary, whatever the public method names suggest.
Result<Value> VXJSONHelper::readJSONFromFile(const std::string& path) {
  auto text = platform::readTextFile(path);
  if (!text)
    return text.error();
  return platform::JSONSerialization::JSONObjectWithData(
      *text, platform::JSONSerialization::kReadingAllowFragments);
}

// Takes the path as given, without the name checks or the ".json" rule of the lookups by name. A
// missing file gets this helper's own code, while read and parse errors are passed on unchanged.
Result<Value> VXJSONHelper::jsonDictionaryForFilePath(const std::string& path) {
  if (!platform::FileManager::defaultManager().fileExistsAtPath(path))
    return helperError(VXJSONHelperErrorFileNotFound,
                       "Couldn't find JSON file at path \"" + path + "\".");
  return readJSONFromFile(path);
}

Result<Value> VXJSONHelper::jsonDictionaryForFileName(const std::string& fileName) {
  return jsonDictionaryForFileName(fileName, std::nullopt);
}

Result<Value> VXJSONHelper::jsonDictionaryForFileName(
    const std::string& fileName,
    const std::optional<std::string>& customDirectory) {
  // "config", "config.txt" and "config.json" all look for "config.json". An empty name becomes
  // nullopt, which the search answers with nullopt, so it ends as a file-not-found error.
  auto name = validJSONFileName(fileName);
  auto path = filePathForExistingFileWithName(name, customDirectory);
  if (!path)
    return helperError(VXJSONHelperErrorFileNotFound, "Couldn't find JSON file with name \"" +
                                                          name.value_or("") + "\" in file system.");
  return readJSONFromFile(*path);
}

void VXJSONHelper::jsonDictionaryForUrlString(const std::string& urlString,
                                              SuccessCallback success,
                                              ErrorCallback error) {
  jsonDictionaryForUrlString(urlString, std::nullopt, std::nullopt, std::move(success),
                             std::move(error));
}

void VXJSONHelper::jsonDictionaryForUrlString(const std::string& urlString,
                                              const std::optional<std::string>& saveAsFileName,
                                              SuccessCallback success,
                                              ErrorCallback error) {
  jsonDictionaryForUrlString(urlString, saveAsFileName, std::nullopt, std::move(success),
                             std::move(error));
}

// Builds the error at once and copies it into the task, because the description and cause are
// references that may be gone by the time the main queue runs it. An empty callback is allowed and
// skipped.
void VXJSONHelper::dispatchError(std::int64_t code,
                                 const std::string& description,
                                 const std::optional<Error>& underlying,
                                 ErrorCallback error) {
  Error e = helperError(code, description, underlying);
  platform::DispatchQueue::main()->async([e, error = std::move(error)] {
    if (error)
      error(e);
  });
}

// Each failing step below reports through dispatchError() and returns, and only the last step
// posts success. Keep that pairing when adding a step, or a caller could get two callbacks or
// none.
void VXJSONHelper::jsonDictionaryForUrlString(const std::string& urlString,
                                              const std::optional<std::string>& saveAsFileName,
                                              const std::optional<std::string>& customDirectory,
                                              SuccessCallback success,
                                              ErrorCallback error) {
  auto saveName = validJSONFileName(saveAsFileName);
  // Even this immediate failure is posted, so the callback does not run inside the call itself.
  if (urlString.empty()) {
    platform::DispatchQueue::main()->async([error = std::move(error)] {
      if (error)
        error(std::nullopt);
    });
    return;
  }
  // The strings are copied because the caller's references may not outlive this call. The lambda
  // is mutable so that the callbacks can be moved on into the final task.
  platform::DispatchQueue::global()->async([urlString, saveName, customDirectory,
                                            success = std::move(success),
                                            error = std::move(error)]() mutable {
    const std::string downloadFailed = "Download of JSON from Url \"" + urlString + "\" failed.";
    auto url = platform::URL::parse(urlString);
    if (!url) {
      dispatchError(VXJSONHelperErrorDownloadFailed, downloadFailed,
                    platform::url_error::make(platform::url_error::kBadURL, "bad URL", urlString),
                    std::move(error));
      return;
    }
    // Local cache data is ignored, so a repeated call does not get an answer stored on the device.
    platform::URLRequest request(*url,
                                 platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    // This blocks until the transfer ends, which is why the whole body runs on a background queue.
    auto loaded = platform::sendSynchronousRequest(request);
    if (!loaded) {
      dispatchError(VXJSONHelperErrorDownloadFailed, downloadFailed, loaded.error(),
                    std::move(error));
      return;
    }
    // An error page is no document, whatever it contains.
    int status = loaded->response.statusCode;
    // File URLs carry no HTTP status, so the range check is skipped for them. For the rest a 404
    // or a 304 is a failure, with the status kept as the code of the underlying error.
    if (!url->isFileURL() && (status < 200 || status >= 300)) {
      Error statusError("HTTP", status,
                        platform::HTTPURLResponse::localizedStringForStatusCode(status));
      dispatchError(VXJSONHelperErrorDownloadFailed, downloadFailed, statusError, std::move(error));
      return;
    }
    // An empty body is reported as a failed download instead of a parse error.
    if (loaded->data.empty()) {
      dispatchError(VXJSONHelperErrorDownloadFailed, downloadFailed, std::nullopt,
                    std::move(error));
      return;
    }
    // Parsing comes before saving, so an answer that is not JSON cannot replace a good copy saved
    // earlier.
    auto json = platform::JSONSerialization::JSONObjectWithData(
        loaded->data, platform::JSONSerialization::kReadingAllowFragments);
    if (!json) {
      dispatchError(VXJSONHelperErrorParseFailed,
                    "Couldn't parse JSON data from url \"" + urlString + "\"", json.error(),
                    std::move(error));
      return;
    }
    if (saveName) {
      auto path = filePathForFileName(*saveName, customDirectory);
      if (!path) {
        dispatchError(VXJSONHelperErrorFileNotFound,
                      "Couldn't find file with name \"" + *saveName + "\" in file system.",
                      std::nullopt, std::move(error));
        return;
      }
      // The received bytes are written, not the parsed value, so the file keeps the server's exact
      // text. If the write fails, the caller gets only the error, although the document was
      // parsed.
      auto written = platform::writeFileAtomically(platform::expandTilde(*path), loaded->data);
      if (!written) {
        dispatchError(VXJSONHelperErrorWriteFailed,
                      "Writing to JSON file with file name \"" + *saveName + "\" failed.",
                      written.error(), std::move(error));
        return;
      }
    }
    platform::DispatchQueue::main()->async(
        [value = std::move(*json), success = std::move(success)] {
          if (success)
            success(value);
        });
  });
}
