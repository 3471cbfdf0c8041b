#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

inline constexpr const char* kVXJSONHelperErrorDomain = "com.kestravon.iphone.JSONHelper";
enum VXJSONHelperErrorCode : std::int64_t {
  VXJSONHelperErrorFileNotFound = 1,
  VXJSONHelperErrorWriteFailed = 2,
  VXJSONHelperErrorParseFailed = 4,
  VXJSONHelperErrorDownloadFailed = 5,
};

// Loads JSON documents from Documents (a copy there overrides the one the app
// ships) or the app's resources, and downloads them with an optional copy in
// Documents. Reading allows top-level fragments. File names and custom folder
// names are single names inside Documents: anything that would leave it (a
// path separator, "..") is refused.
class VXJSONHelper {
 public:
  using SuccessCallback = std::function<void(const platform::Value& json)>;
  // The error is nullopt only when the URL text was empty.
  using ErrorCallback = std::function<void(const std::optional<platform::Error>& error)>;

  static platform::Result<platform::Value> jsonDictionaryForFilePath(const std::string& path);
  static platform::Result<platform::Value> jsonDictionaryForFileName(const std::string& fileName);
  static platform::Result<platform::Value> jsonDictionaryForFileName(
      const std::string& fileName,
      const std::optional<std::string>& customDirectory);

  // Downloads on a background queue; exactly one callback runs later on the main queue.
  static void jsonDictionaryForUrlString(const std::string& urlString,
                                         SuccessCallback success,
                                         ErrorCallback error);
  static void jsonDictionaryForUrlString(const std::string& urlString,
                                         const std::optional<std::string>& saveAsFileName,
                                         SuccessCallback success,
                                         ErrorCallback error);
  static void jsonDictionaryForUrlString(const std::string& urlString,
                                         const std::optional<std::string>& saveAsFileName,
                                         const std::optional<std::string>& customDirectory,
                                         SuccessCallback success,
                                         ErrorCallback error);

  // "x.json" stays; "x", "x.txt", "x.plist" become "x.json"; empty gives nullopt.
  static std::optional<std::string> validJSONFileName(const std::optional<std::string>& name);
  // Documents[/customDirectory]/fileName, creating the custom folder; nullopt
  // when it cannot be made or a name would leave Documents.
  static std::optional<std::string> filePathForFileName(
      const std::string& fileName,
      const std::optional<std::string>& customDirectory);
  static std::optional<std::string> filePathForExistingFileWithName(
      const std::optional<std::string>& fileName,
      const std::optional<std::string>& customDirectory);

 private:
  static platform::Result<platform::Value> readJSONFromFile(const std::string& path);
  static void dispatchError(std::int64_t code,
                            const std::string& description,
                            const std::optional<platform::Error>& underlying,
                            ErrorCallback error);
};
