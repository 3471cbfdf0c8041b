/*
 * Wraps one file descriptor whose position is kept in offset_ rather than in the kernel: reads and
 * writes name their offset explicitly and move offset_ forward only after the whole call succeeds.
 * The opening helpers create the handle, which then owns the descriptor until closeFile() or the
 * destructor gives it back. After that fd_ is -1, and each operation that needs the file checks
 * for this first and returns closedError().
 */
#include "platform/foundation/file_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"

namespace platform {

Result<std::shared_ptr<FileHandle>> FileHandle::open(const std::string& rawPath, Mode mode) {
  std::string path = expandTilde(rawPath);
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Reading:
      flags |= O_RDONLY;
      break;
    case Mode::Writing:
      flags |= O_WRONLY;
      break;
    case Mode::Updating:
      flags |= O_RDWR;
      break;
  }
  int fd = ::open(path.c_str(), flags);
  if (fd < 0)
    return fileError(errno, path, mode != Mode::Reading);
  return std::make_shared<FileHandle>(fd, path);
}

// This and the two helpers below drop the error from open() and answer null, so a caller who needs
// the reason must use open() itself.
std::shared_ptr<FileHandle> FileHandle::fileHandleForReadingAtPath(const std::string& path) {
  auto r = open(path, Mode::Reading);
  return r.ok() ? *r : nullptr;
}

std::shared_ptr<FileHandle> FileHandle::fileHandleForWritingAtPath(const std::string& path) {
  auto r = open(path, Mode::Writing);
  return r.ok() ? *r : nullptr;
}

std::shared_ptr<FileHandle> FileHandle::fileHandleForUpdatingAtPath(const std::string& path) {
  auto r = open(path, Mode::Updating);
  return r.ok() ? *r : nullptr;
}

FileHandle::~FileHandle() {
  closeFile();
}

// EBADF has no case of its own in fileError, so a closed handle reports kFileReadUnknownError, for
// writes too.
Status FileHandle::closedError() const {
  return fileError(EBADF, path_, false);
}

Result<Data> FileHandle::readDataOfLength(size_t length) {
  if (fd_ < 0)
    return closedError().error();
  Data data(length);
  size_t got = 0;
  while (got < length) {
    // pread may return fewer bytes than asked, so the loop goes on behind what has arrived: with
    // offset_ 100 and 30 bytes got, the next read starts at 130.
    ssize_t n = ::pread(fd_, data.data() + got, length - got, static_cast<off_t>(offset_ + got));
    if (n < 0) {
      // A signal interrupted the call before anything was read; the same range is tried again.
      if (errno == EINTR)
        continue;
      return fileError(errno, path_, false);
    }
    if (n == 0)
      break;
    got += static_cast<size_t>(n);
  }
  // The buffer was sized for the full request; cut it to what the file had left.
  data.resize(got);
  offset_ += got;
  return data;
}

Result<Data> FileHandle::readDataToEndOfFile() {
  if (fd_ < 0)
    return closedError().error();
  // Only asks for the size. Moving the kernel's position does no harm, as pread and pwrite ignore
  // it.
  off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0)
    return fileError(errno, path_, false);
  std::uint64_t size = static_cast<std::uint64_t>(end);
  // With 10 bytes in the file and offset_ at 4 this reads 6; an offset at or past the end gives
  // empty data, where a plain subtraction would wrap around.
  return readDataOfLength(size > offset_ ? static_cast<size_t>(size - offset_) : 0);
}

Status FileHandle::writeData(const Data& data) {
  return writeData(data.data(), data.size());
}

Status FileHandle::writeData(const void* bytes, size_t length) {
  if (fd_ < 0)
    return closedError();
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::pwrite(fd_, p + done, length - done, static_cast<off_t>(offset_ + done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      // Earlier rounds may already have put bytes in the file, but offset_ still marks where this
      // write began.
      return fileError(errno, path_, true);
    }
    done += static_cast<size_t>(n);
  }
  offset_ += done;
  return {};
}

Status FileHandle::seekToFileOffset(std::uint64_t offset) {
  if (fd_ < 0)
    return closedError();
  offset_ = offset;
  return {};
}

Result<std::uint64_t> FileHandle::seekToEndOfFile() {
  if (fd_ < 0)
    return closedError().error();
  off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0)
    return fileError(errno, path_, false);
  offset_ = static_cast<std::uint64_t>(end);
  return offset_;
}

Status FileHandle::truncateFileAtOffset(std::uint64_t offset) {
  if (fd_ < 0)
    return closedError();
  if (::ftruncate(fd_, static_cast<off_t>(offset)) != 0)
    return fileError(errno, path_, true);
  offset_ = offset;
  return {};
}

Status FileHandle::synchronizeFile() {
  if (fd_ < 0)
    return closedError();
  if (::fsync(fd_) != 0)
    return fileError(errno, path_, true);
  return {};
}

void FileHandle::closeFile() {
  if (fd_ >= 0)
    ::close(fd_);
  // Marks the handle closed, so that a second call, or the destructor after it, does not close a
  // number the system may have given to another file.
  fd_ = -1;
}

}  // namespace platform
