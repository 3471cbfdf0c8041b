/*
 * Reads the sessions of an app home back through the app's own database classes and turns them
 * into plain structs that tests can compare. readStoredHome copies the home, points the process at
 * the copy, opens the database there and hands each session to storedSessionOf, which fills one
 * StoredSeries per trace. The app home and the open database are shared by the whole process, so
 * nothing else may rely on them during the call, and the database is reset before the former home
 * is put back.
 */
#include "tests/app/stored_sessions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/vx_framework_manager.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/property_list.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_f_trace_converter.h"
#include "src/framework/core/vx_framework_state_storage.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/metrics/splits/vx_split_item.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

StoredSeries seriesOf(std::uint64_t rows,
                      std::uint64_t stored,
                      const std::optional<platform::Data>& file,
                      VXTraceKind kind) {
  StoredSeries s;
  s.rows = static_cast<std::int64_t>(rows);
  s.stored = static_cast<std::int64_t>(stored);
  if (file) {
    auto records = VXFTraceConverter::recordCountOfTrace(*file, kind);
    // -1 stands for bytes that give no record count. With neither a file nor a stored count the
    // field stays 0. For example, rows 5, stored 120 and no bytes give inFile -1, so held() is 5
    // while counted() is 125.
    s.inFile = records ? *records : -1;
  } else if (stored > 0) {
    s.inFile = -1;
  }
  return s;
}

template <typename Trace>
std::optional<platform::Data> storedTraceBytes(const std::shared_ptr<Trace>& trace) {
  return trace ? trace->traceData() : std::nullopt;
}

std::vector<std::int32_t> kilometreSplitsOf(const std::shared_ptr<VXDatabaseSession>& session) {
  auto calculator = std::make_shared<VXSplitCalculator>(1000.0f, VXSplitTypeDistance);
  calculator->setEnableNotifications(false);
  calculator->addCalculations({VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>()});
  calculator->calculateSplitsForSession(session);
  std::vector<std::int32_t> durations;
  // A split slightly short of 1000 m, say 999.7 m, still counts as a whole kilometre, while an
  // unfinished last one of 420 m is dropped.
  if (auto model = calculator->model())
    for (const auto& item : model->splitItems)
      if (item && item->splitDistance >= 999.5f)
        durations.push_back(item->splitDuration);
  return durations;
}

StoredSession storedSessionOf(const std::shared_ptr<VXDatabaseSession>& session,
                              bool withKilometres) {
  StoredSession s;
  s.id = session->objectId();
  s.ended = session->isCompleted();
  s.start = session->startUnixTimestamp();
  s.end = session->endUnixTimestamp();
  s.duration = session->duration();
  s.pause = session->pause();
  s.distance = session->distance();
  // A session without one of these info records keeps the zeros of StoredSession for it.
  // Elevations hang on the location info, so they are missing whenever that is.
  if (auto info = session->locationInfo()) {
    s.elevationGain = info->elevationGain();
    s.locations = seriesOf(info->locationsCount(), info->locationTraceCount(),
                           storedTraceBytes(info->locationTrace()), VXTraceKind::Location);
    s.elevations = seriesOf(info->elevationsCount(), info->elevationTraceCount(),
                            info->elevationTraceData(), VXTraceKind::Elevation);
  }
  if (auto info = session->speedInfo())
    s.speeds = seriesOf(info->speedsCount(), info->speedTraceCount(), info->speedTraceData(),
                        VXTraceKind::Speed);
  if (auto info = session->heartRateInfo()) {
    s.averageHeartRate = info->avgHeartRate();
    s.heartRates = seriesOf(info->heartRatesCount(), info->heartRateTraceCount(),
                            storedTraceBytes(info->heartRateTrace()), VXTraceKind::HeartRate);
  }
  if (withKilometres)
    s.kilometreSplits = kilometreSplitsOf(session);
  return s;
}

std::string openSessionOf(const std::filesystem::path& home) {
  const auto path = home / "Documents" / VXFrameworkStateStorage::kStatesFileName;
  // A states file that cannot be read gives the same empty answer as one that names no open
  // session.
  auto states = platform::PropertyListSerialization::propertyListWithContentsOfFile(path.string());
  if (!states || !states->isDictionary())
    return {};
  const auto& id = (*states)["VXSessionModule"]["activeSessionObjectId"];
  return id.isString() ? id.asString() : std::string();
}

}  // namespace

std::vector<std::int32_t> StoredSession::kilometres() const {
  std::vector<std::int32_t> seconds;
  // Each split is cut down to whole seconds on its own: 299999 ms becomes 299. The sum can
  // therefore fall short of the total time by almost a second per kilometre.
  for (const auto ms : kilometreSplits)
    seconds.push_back(ms / 1000);
  return seconds;
}

// The pointer leads into `sessions`, so it holds only while this StoredHome lives and its vector
// is unchanged.
const StoredSession* StoredHome::find(const std::string& id) const {
  auto it = std::find_if(sessions.begin(), sessions.end(),
                         [&](const StoredSession& s) { return s.id == id; });
  return it == sessions.end() ? nullptr : &*it;
}

StoredHome readStoredHome(const std::filesystem::path& home, bool withKilometres) {
  StoredHome result;
  result.openSession = openSessionOf(home);
  const std::string before = platform::appHome();
  TempDir copy("kv-stored-home");
  std::error_code ec;
  // With the error code a failed copy is recorded as a test failure instead of thrown, so the code
  // below still runs and the app home is put back.
  std::filesystem::copy(
      home, copy.path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
      ec);
  EXPECT_FALSE(ec) << ec.message();
  platform::setAppHome(copy.path().string());
  EXPECT_TRUE(VXFrameworkManager::setupDatabase());
  if (auto all = VXDatabaseSession::findAll(); all) {
    for (const auto& session : *all)
      result.sessions.push_back(storedSessionOf(session, withKilometres));
  } else {
    // No early return here: the reset and the restored app home are needed after a failed query
    // too.
    ADD_FAILURE() << all.error().localizedDescription();
  }
  // The reset comes while the copy still exists and is still the app home; the copy is destroyed
  // when the function returns.
  VXDatabase::reset();
  platform::setAppHome(before);
  // Ascending by start, which latestStoredSession relies on when it takes the last element.
  // Sessions with the same start come in no fixed order.
  std::sort(result.sessions.begin(), result.sessions.end(),
            [](const StoredSession& a, const StoredSession& b) { return a.start < b.start; });
  return result;
}

std::optional<StoredSession> latestStoredSession(const std::filesystem::path& home) {
  auto stored = readStoredHome(home);
  if (stored.sessions.empty())
    return std::nullopt;
  return stored.sessions.back();
}

}  // namespace kv::test
