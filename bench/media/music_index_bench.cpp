// Indexing a music folder of 2,000 tagged files (WAV, FLAC, Ogg Vorbis and MP3 in
// turn, every tenth with a cover): a first run that reads every file, and a run
// that finds them all unchanged in the cache. Items per second are files per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/media/media_library.h"
#include "tests/platform/media/media_fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 2000;

// Returns the parent of the music folder, so that cache.json can lie beside Music and not among
// the indexed files. The files are generated once and reused by later processes.
const fs::path& folder() {
  static const fs::path root = [] {
    const fs::path dir = fs::temp_directory_path() / "kv-bench-music";
    const fs::path music = dir / "Music";
    // The marker is written after the last song, so a folder without it is incomplete and is built
    // again from nothing. After a change to the songs or to kFiles, delete the folder, or the old
    // files are used.
    if (fs::exists(music / "done")) {
      return dir;
    }
    fs::remove_all(dir);
    const auto cover = kv::test::solidPng(300, 300, 0xff205080);
    static const char* const kExtensions[] = {".wav", ".flac", ".ogg", ".mp3"};
    for (int i = 0; i < kFiles; ++i) {
      // Ten files make an album and ten albums an artist. File 1234 becomes track4.ogg in Artist
      // 12, Album 123, with track number 5.
      const fs::path album =
          music / ("Artist " + std::to_string(i / 100)) / ("Album " + std::to_string(i / 10));
      fs::create_directories(album);
      kv::test::TaggedSong song;
      song.title = "Song " + std::to_string(i);
      song.artist = "Artist " + std::to_string(i / 100);
      song.album = "Album " + std::to_string(i / 10);
      song.track = i % 10 + 1;
      song.seconds = 0.05;
      // Multiples of ten leave 0 or 2 when divided by four, so the covers land in .wav and .ogg
      // files.
      if (i % 10 == 0)
        song.picture = cover;
      kv::test::writeTaggedSong(album / ("track" + std::to_string(i % 10) + kExtensions[i % 4]),
                                song);
    }
    kv::test::writeBytes(music / "done", "");
    return dir;
  }();
  return root;
}

void indexFolder(benchmark::State& state, bool warm) {
  const fs::path music = folder() / "Music";
  const fs::path cache = folder() / "cache.json";
  // The untimed first pass leaves a cache file for the timed ones to read.
  if (warm) {
    auto library = platform::MediaLibrary::libraryWithMusicFolder(music, cache);
    (void)library->indexNow();
  }
  std::size_t items = 0;
  for (auto _ : state) {
    if (!warm) {
      state.PauseTiming();
      // Removing the cache before each pass makes every file be read again, and the pause hides
      // the removal.
      fs::remove(cache);
      state.ResumeTiming();
    }
    // A new library each time keeps results held in memory from helping the next pass. Its
    // construction is part of the time.
    auto library = platform::MediaLibrary::libraryWithMusicFolder(music, cache);
    if (!library->indexNow().ok())
      state.SkipWithError("the folder could not be indexed");
    items = library->items().size();
  }
  // Guards the figures: a folder with too few or too many files would otherwise give a wrong rate
  // per file.
  if (items != kFiles)
    state.SkipWithError("not every file was indexed");
  state.SetItemsProcessed(state.iterations() * kFiles);
  state.counters["files"] = static_cast<double>(items);
}

void BM_IndexMusicFolderFirstRun(benchmark::State& state) {
  indexFolder(state, false);
}
BENCHMARK(BM_IndexMusicFolderFirstRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IndexMusicFolderFromCache(benchmark::State& state) {
  indexFolder(state, true);
}
BENCHMARK(BM_IndexMusicFolderFromCache)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
