// Arbitrary bytes as an M3U playlist of a music folder: parsing never crashes, and
// every entry it resolves is a file inside the folder.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/media/m3u_playlist.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_media_m3u_playlist(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
  const auto parsed = platform::parseM3U(text);
  kv::fuzz::check(parsed.entries.size() <= platform::kMaxM3UEntries, "too many entries");

  // The folder lives as long as the process and goes with it.
  struct Folder {
    fs::path path;
    ~Folder() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static const Folder folder = [] {
    const fs::path r = fs::temp_directory_path() / ("kv-fuzz-m3u-" + std::to_string(::getpid()));
    fs::remove_all(r);
    fs::create_directories(r / "Music" / "sub");
    for (const char* name : {"Music/a.wav", "Music/sub/b.flac", "outside.wav"})
      std::ofstream(r / name) << "x";
    std::ofstream(r / "Music" / "sub" / "nested.m3u") << "../a.wav\nb.flac\n../list.m3u\n";
    return Folder{r};
  }();
  const fs::path& root = folder.path;
  const fs::path list = root / "Music" / "list.m3u";
  std::ofstream(list, std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  auto resolved = platform::resolveM3UFile(list, root / "Music");
  kv::fuzz::check(resolved.ok(), "a readable playlist failed");
  for (const auto& file : resolved->files) {
    const fs::path relative(file);
    kv::fuzz::check(relative.is_relative(), "an absolute entry");
    kv::fuzz::check(*relative.begin() != "..", "an entry outside the folder");
    kv::fuzz::check(fs::is_regular_file(root / "Music" / relative), "an entry that is no file");
  }
  return 0;
}
