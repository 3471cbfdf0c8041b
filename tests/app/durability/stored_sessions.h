#pragma once

#include <cstdint>
#include <filesystem>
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
};

struct StoredSession {
  std::string id;
  bool ended = false;
  std::int64_t start = 0;     // ms
  std::int32_t duration = 0;  // ms
  float distance = 0;
  StoredSeries locations, elevations, speeds, heartRates;
  // Seconds of each whole kilometre, from the stored trace.
  std::vector<std::int32_t> kilometres;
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

}  // namespace kv::test
