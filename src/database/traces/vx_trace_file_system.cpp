#include "src/database/traces/vx_trace_file_system.h"

#include <filesystem>
#include <system_error>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "src/framework/encoding/md5.h"

std::string VXTraceFileSystem::traceFilenameForSessionWithObjectId(std::string_view objectId,
                                                                   std::string_view suffix) {
  return MD5Hash(objectId) + "_" + std::string(suffix) + ".bin";
}

platform::Result<std::string> VXTraceFileSystem::writeTraceData(const platform::Data& data,
                                                                const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return platform::Error(platform::kCocoaErrorDomain, platform::kFileWriteUnknownError,
                           "Not a trace file name: \"" + name + "\".");
  }
  const std::string folder = platform::applicationSupportDirectory();
  const std::string path = platform::abbreviateWithTilde(folder) + "/" + name;
  const std::string expanded = platform::expandTilde(path);
  const std::string parent = std::filesystem::path(expanded).parent_path().string();
  auto& files = platform::FileManager::defaultManager();
  if (!files.fileExistsAtPath(parent)) {
    platform::Status created = files.createDirectoryAtPath(parent, true);
    if (!created)
      return created.error();
  }
  platform::Status written = platform::writeFileAtomically(expanded, data);
  if (!written)
    return written.error();
  return path;
}

platform::Result<platform::Data> VXTraceFileSystem::readTraceDataFromFileAtPath(
    const std::string& path) {
  return platform::readFile(platform::expandTilde(path));
}

platform::Status VXTraceFileSystem::removeTraceFileAtPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path target = std::filesystem::weakly_canonical(platform::expandTilde(path), ec);
  if (ec)
    target = platform::expandTilde(path);
  return platform::FileManager::defaultManager().removeItemAtPath(target.string());
}
