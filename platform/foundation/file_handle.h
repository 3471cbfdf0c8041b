#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform {

// An open file: read, write at the current offset, seek, append, truncate.
// Closed when closeFile() is called or the handle is destroyed. One thread at a time.
class FileHandle : public Object {
 public:
  enum class Mode { Reading, Writing, Updating };

  // The file must exist (as with the phone's handles); "~" is expanded.
  static Result<std::shared_ptr<FileHandle>> open(const std::string& path, Mode mode);
  static std::shared_ptr<FileHandle> fileHandleForReadingAtPath(const std::string& path);
  static std::shared_ptr<FileHandle> fileHandleForWritingAtPath(const std::string& path);
  static std::shared_ptr<FileHandle> fileHandleForUpdatingAtPath(const std::string& path);

  ~FileHandle() override;

  // Up to length bytes from the current offset (fewer at the end of the file).
  Result<Data> readDataOfLength(size_t length);
  Result<Data> readDataToEndOfFile();
  Status writeData(const Data& data);
  Status writeData(const void* bytes, size_t length);
  std::uint64_t offsetInFile() const { return offset_; }
  Status seekToFileOffset(std::uint64_t offset);
  // Moves to the end (for appending) and returns the new offset.
  Result<std::uint64_t> seekToEndOfFile();
  // Cuts or extends the file to offset and moves there.
  Status truncateFileAtOffset(std::uint64_t offset);
  Status synchronizeFile();
  void closeFile();
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  FileHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

 private:
  Status closedError() const;
  int fd_;
  std::string path_;
  std::uint64_t offset_ = 0;
};

}  // namespace platform
