#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

// Fetches the story catalogue to disk.
class VXStoryRunJSONDownloader {
 public:
  using Completion = std::function<void(std::optional<platform::Error>)>;

  // Documents joined with the name.
  static std::string jsonFilePathForFilename(const std::string& name);
  static void downloadJSONFileFromURLString(const std::string& url,
                                            const std::string& fileName,
                                            Completion completion);
  // On a background queue: a GET that must answer 200 with a readable catalogue, which then
  // replaces the file at path atomically. Error 0 "Download failed." when no usable answer
  // came, 1 "Saving to file failed." when it cannot be stored. The completion runs on that
  // background queue.
  static void downloadJSONFileFromURLStringToFileAtPath(const std::string& url,
                                                        const std::string& path,
                                                        Completion completion);
  // The same, synchronously on the calling thread.
  static std::optional<platform::Error> fetchJSONFile(const std::string& url,
                                                      const std::string& path);
};
