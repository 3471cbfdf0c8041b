#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/core/vx_framework_manager.h"
#include "platform/foundation/app_home.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/metrics/splits/vx_split_item.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

// What a recording stored, as the app reads it back.
struct StoredRecording {
  float distance = 0;                         // metres
  std::int32_t duration = 0;                  // milliseconds
  std::int32_t pause = 0;                     // milliseconds, as the session reckons it
  std::int64_t start = 0, end = 0;            // Unix milliseconds
  float elevationGain = 0;                    // metres
  std::vector<std::int32_t> kilometreSplits;  // duration of each whole kilometre, ms
  float averageHeartRate = 0;                 // bpm
  std::uint64_t heartRates = 0;               // heart-rate points, in rows or in the trace file
};

// The most recently started session of the app home, read from a copy of it (so the app's
// own files stay as they are); nullopt without one.
inline std::optional<StoredRecording> latestStoredRecording(const std::filesystem::path& home) {
  const std::string before = platform::appHome();
  TempDir copy("kv-stored-recording");
  std::filesystem::copy(
      home, copy.path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  platform::setAppHome(copy.path().string());
  std::optional<StoredRecording> found;
  if (VXFrameworkManager::setupDatabase()) {
    std::shared_ptr<VXDatabaseSession> latest;
    if (auto all = VXDatabaseSession::findAll())
      for (const auto& session : *all)
        if (!latest || session->startUnixTimestamp() > latest->startUnixTimestamp())
          latest = session;
    if (latest) {
      StoredRecording r;
      r.distance = latest->distance();
      r.duration = latest->duration();
      r.pause = latest->pause();
      r.start = latest->startUnixTimestamp();
      r.end = latest->endUnixTimestamp();
      if (auto info = latest->locationInfo())
        r.elevationGain = info->elevationGain();
      if (auto info = latest->heartRateInfo()) {
        r.averageHeartRate = info->avgHeartRate();
        r.heartRates = info->heartRatesCount() + info->heartRateTraceCount();
      }
      auto splits = std::make_shared<VXSplitCalculator>(1000.0f, VXSplitTypeDistance);
      splits->setEnableNotifications(false);
      splits->addCalculations({VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>()});
      splits->calculateSplitsForSession(latest);
      if (auto model = splits->model())
        for (const auto& item : model->splitItems)
          if (item && item->splitDistance >= 999.5f)
            r.kilometreSplits.push_back(item->splitDuration);
      found = r;
    }
  }
  VXDatabase::reset();
  platform::setAppHome(before);
  return found;
}

}  // namespace kv::test
