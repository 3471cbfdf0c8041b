#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv::test {

// One series of a stored session: rows still in the store, the record count the store gives its
// trace file, and the records the file's own bytes hold (-1: a file is named but cannot be read).
struct StoredSeries {
  std::int64_t rows = 0;
  std::int64_t stored = 0;
  std::int64_t inFile = 0;
  // What the session holds of the series, in rows and in its file.
  std::int64_t held() const { return rows + (inFile > 0 ? inFile : 0); }
  // The points the store counts, in rows and in its file.
  std::int64_t counted() const { return rows + stored; }
};

// A session as the app reads it back.
struct StoredSession {
  std::string id;
  bool ended = false;
  std::int64_t start = 0, end = 0;  // Unix milliseconds
  std::int32_t duration = 0;        // milliseconds
  std::int32_t pause = 0;           // milliseconds, as the session reckons it
  float distance = 0;               // metres
  float elevationGain = 0;          // metres
  float averageHeartRate = 0;       // bpm
  StoredSeries locations, elevations, speeds, heartRates;
  // Milliseconds of each whole kilometre, from the stored trace.
  std::vector<std::int32_t> kilometreSplits;
  // The same in whole seconds.
  std::vector<std::int32_t> kilometres() const;
};

// What an app home holds: its sessions in the order they started, and the session its module
// states name as still open ("" for none).
struct StoredHome {
  std::vector<StoredSession> sessions;
  std::string openSession;
  const StoredSession* find(const std::string& id) const;
};

// Reads the home through a copy of it, with the app's own store; the home stays untouched. The
// app home of the calling process is put back afterwards. The kilometres are worked out only
// when asked for.
StoredHome readStoredHome(const std::filesystem::path& home, bool withKilometres = true);

// The most recently started session of the home, read the same way; nullopt without one.
std::optional<StoredSession> latestStoredSession(const std::filesystem::path& home);

}  // namespace kv::test
