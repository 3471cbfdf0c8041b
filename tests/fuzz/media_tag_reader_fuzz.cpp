// Arbitrary bytes as a music file of each format the indexer reads: reading its tags
// and its embedded picture never crashes and never gives an oversized picture.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/media/tag_reader.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_media_tag_reader(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const char* const kExtensions[] = {".mp3", ".flac", ".ogg", ".wav", ".aiff", ".opus"};
  if (size == 0)
    return 0;
  // The first byte picks the file's name, the rest is its content.
  const fs::path file = fs::temp_directory_path() / ("kv-fuzz-tags-" + std::to_string(::getpid()) +
                                                     kExtensions[data[0] % std::size(kExtensions)]);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  (void)platform::media_detail::readTags(file);
  if (auto picture = platform::media_detail::readEmbeddedPicture(file))
    kv::fuzz::check(picture->size() <= platform::media_detail::kMaxPictureBytes,
                    "oversized picture");
  fs::remove(file);
  return 0;
}
