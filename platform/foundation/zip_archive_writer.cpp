/*
 * Writes zip archives through minizip: a handle is opened, entries are appended one after another,
 * and closing writes the central directory that readers need. Files, symlinks and folders share
 * one write path and differ in name, data and mode bits. The open handle is the shared state, and
 * a null handle means the archive is closed.
 */
#include "platform/foundation/zip_archive.h"

#include <minizip/zip.h>
#include <zlib.h>

namespace platform {

namespace {

Error zipWriterError(const std::string& what) {
  return Error(kZipArchiveErrorDomain, static_cast<std::int64_t>(ZipArchiveError::kWriteFailed),
               what);
}

}  // namespace

struct ZipWriter::Impl {
  zipFile file = nullptr;
  std::filesystem::path path;
};

Result<std::unique_ptr<ZipWriter>> ZipWriter::create(const std::filesystem::path& path) {
  zipFile file = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!file)
    return zipWriterError("Cannot create the zip archive " + path.string());
  std::unique_ptr<ZipWriter> writer(new ZipWriter());
  writer->impl_ = std::make_unique<Impl>();
  writer->impl_->file = file;
  writer->impl_->path = path;
  return writer;
}

ZipWriter::~ZipWriter() {
  // The result of closing is dropped here, so a caller that must know whether the archive was
  // finished calls close() first.
  if (impl_ && impl_->file)
    zipClose(impl_->file, nullptr);
}

Status ZipWriter::addFile(std::string_view name, std::string_view data,
                          const EntryOptions& options) {
  if (!impl_->file)
    return zipWriterError("The zip archive is closed");
  zip_fileinfo info{};
  // The Unix mode goes in the upper 16 bits: 0100644 is 0x81a4, which gives 0x81a40000.
  info.external_fa = static_cast<uLong>(options.unixMode) << 16;
  const std::string entryName(name);
  const char* password = options.password.empty() ? nullptr : options.password.c_str();
  // Needed before the entry is opened, because traditional encryption puts a check taken from the
  // CRC ahead of the data. For empty data it is 0.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                          static_cast<uInt>(data.size()));
  const int method = options.compress ? Z_DEFLATED : 0;
  // Made by Unix (3), version 2.0, so readers honour the mode bits.
  const uLong madeBy = (3u << 8) | 20u;
  if (zipOpenNewFileInZip4_64(impl_->file, entryName.c_str(), &info, nullptr, 0, nullptr, 0,
                              nullptr, method, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                              DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, password, crc, madeBy, 0,
                              0) != ZIP_OK)
    return zipWriterError("Cannot add the entry " + entryName);
  if (!data.empty() &&
      zipWriteInFileInZip(impl_->file, data.data(), static_cast<unsigned>(data.size())) != ZIP_OK)
    return zipWriterError("Cannot write the entry " + entryName);
  if (zipCloseFileInZip(impl_->file) != ZIP_OK)
    return zipWriterError("Cannot finish the entry " + entryName);
  return {};
}

Status ZipWriter::addSymlink(std::string_view name, std::string_view target) {
  EntryOptions options;
  options.compress = false;
  options.unixMode = 0120777;
  return addFile(name, target, options);
}

Status ZipWriter::addDirectory(std::string_view name) {
  EntryOptions options;
  options.compress = false;
  options.unixMode = 040755;
  // The slash marks the entry as a folder: "a" becomes "a/", while "a/" stays as it is.
  std::string folder(name);
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  return addFile(folder, {}, options);
}

Status ZipWriter::close() {
  if (!impl_->file)
    return {};
  const int rc = zipClose(impl_->file, nullptr);
  // Cleared before the result is checked: zipClose frees the handle even on failure, and the
  // destructor would otherwise close it again.
  impl_->file = nullptr;
  if (rc != ZIP_OK)
    return zipWriterError("Cannot finish the zip archive " + impl_->path.string());
  return {};
}

}  // namespace platform
