// Arbitrary bytes as a downloaded zip pack: unpacking never crashes, and whatever it
// writes stays inside the destination folder (a failure writes nothing at all).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/zip_archive.h"
#include "tests/fuzz/fuzz_support.h"

// Writes the input as a zip two folders deep, unpacks it beside itself under small limits, then
// looks for strays in both enclosing folders.
int kvFuzz_foundation_zip_archive(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  // The process id keeps fuzzers running in parallel out of each other's folders.
  static const fs::path root =
      fs::temp_directory_path() / ("kv-fuzz-zip-" + std::to_string(::getpid()));
  // A run that stopped halfway may have left files that would count as strays.
  fs::remove_all(root);
  fs::create_directories(root / "box");
  const fs::path zip = root / "box" / "in.zip";
  // The temporary stream closes at the end of this statement, so the zip is complete before it is
  // read.
  std::ofstream(zip, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                             static_cast<std::streamsize>(size));
  const fs::path destination = root / "box" / "out";
  platform::ZipLimits limits;
  limits.maxEntries = 64;
  limits.maxTotalBytes = 1 << 20;
  const auto status = platform::ZipArchive::unzipFile(zip, destination, limits);
  std::size_t outside = 0;
  // An entry named "../../x" would land here, one named "../x" in box.
  for (const auto& entry : fs::directory_iterator(root))
    outside += entry.path().filename() != "box";
  for (const auto& entry : fs::directory_iterator(root / "box"))
    outside += entry.path().filename() != "in.zip" && entry.path().filename() != "out";
  kv::fuzz::check(outside == 0, "something was written outside the destination");
  kv::fuzz::check(status.ok() || !fs::exists(destination), "a failed unpacking left files");
  fs::remove_all(root);
  return 0;
}
