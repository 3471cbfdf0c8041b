/*
 * Turns an app home on disk into plain values a test can compare after the stores are closed. The
 * open session's id comes from the saved states file, read in place; the sessions come from the
 * app's database, opened on a temporary copy. The app home and the database are shared by the
 * whole process, so the steps run in a fixed order: point the home at the copy, set up, read,
 * reset, put the home back. Two reads must therefore not overlap.
 */
#include "tests/app/durability/stored_sessions.h"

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

// Counts the records from the file's bytes, apart from the count the store gives, so a test can
// hold one against the other. With 240 stored and no bytes, inFile is -1; with 0 stored and no
// bytes it stays 0, a series that never got a file.
StoredSeries seriesOf(std::uint64_t rows,
                      std::uint64_t stored,
                      const std::optional<platform::Data>& file,
                      VXTraceKind kind) {
  StoredSeries s;
  s.rows = static_cast<std::int64_t>(rows);
  s.stored = static_cast<std::int64_t>(stored);
  if (file) {
    auto records = VXFTraceConverter::recordCountOfTrace(*file, kind);
    s.inFile = records ? *records : -1;
  } else if (stored > 0) {
    s.inFile = -1;
  }
  return s;
}

template <typename Trace>
std::optional<platform::Data> bytesOf(const std::shared_ptr<Trace>& trace) {
  return trace ? trace->traceData() : std::nullopt;
}

// Works the splits out anew with the app's own calculator, in steps of 1000 m. Milliseconds are
// cut to whole seconds: 359900 gives 359.
std::vector<std::int32_t> kilometresOf(const std::shared_ptr<VXDatabaseSession>& session) {
  VXSplitCalculator calculator(1000.0f, VXSplitTypeDistance);
  calculator.setEnableNotifications(false);
  calculator.addCalculations({VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>()});
  calculator.calculateSplitsForSession(session);
  std::vector<std::int32_t> seconds;
  for (const auto& item : calculator.model()->splitItems) {
    // Half a metre of slack for float distances: 999.6 counts as a whole kilometre, a last piece
    // of 400 m is left out.
    if (item && item->splitDistance >= 999.5f)
      seconds.push_back(item->splitDuration / 1000);
  }
  return seconds;
}

// A session without one of its info records keeps zeros for those series, the same as an empty
// series.
StoredSession storedSessionOf(const std::shared_ptr<VXDatabaseSession>& session,
                              bool withKilometres) {
  StoredSession s;
  s.id = session->objectId();
  s.ended = session->isCompleted();
  s.start = session->startUnixTimestamp();
  s.duration = session->duration();
  s.distance = session->distance();
  if (auto info = session->locationInfo()) {
    s.locations = seriesOf(info->locationsCount(), info->locationTraceCount(),
                           bytesOf(info->locationTrace()), VXTraceKind::Location);
    s.elevations = seriesOf(info->elevationsCount(), info->elevationTraceCount(),
                            info->elevationTraceData(), VXTraceKind::Elevation);
  }
  if (auto info = session->speedInfo())
    s.speeds = seriesOf(info->speedsCount(), info->speedTraceCount(), info->speedTraceData(),
                        VXTraceKind::Speed);
  if (auto info = session->heartRateInfo())
    s.heartRates = seriesOf(info->heartRatesCount(), info->heartRateTraceCount(),
                            bytesOf(info->heartRateTrace()), VXTraceKind::HeartRate);
  if (withKilometres)
    s.kilometres = kilometresOf(session);
  return s;
}

std::string openSessionOf(const std::filesystem::path& home) {
  const auto path = home / "Documents" / VXFrameworkStateStorage::kStatesFileName;
  auto states = platform::PropertyListSerialization::propertyListWithContentsOfFile(path.string());
  if (!states || !states->isDictionary())
    return {};
  const auto& id = (*states)["VXSessionModule"]["activeSessionObjectId"];
  return id.isString() ? id.asString() : std::string();
}

}  // namespace

// The pointer leads into `sessions`: it holds only while this StoredHome lives and its vector is
// unchanged.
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
  std::filesystem::copy(
      home, copy.path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
      ec);
  // Not an ASSERT, which cannot leave a function that returns a value; going on also makes sure
  // the reset and the old home below are reached.
  EXPECT_FALSE(ec) << ec.message();
  platform::setAppHome(copy.path().string());
  EXPECT_TRUE(VXFrameworkManager::setupDatabase());
  if (auto all = VXDatabaseSession::findAll(); all) {
    for (const auto& session : *all)
      result.sessions.push_back(storedSessionOf(session, withKilometres));
  } else {
    ADD_FAILURE() << all.error().localizedDescription();
  }
  // Comes after every session was turned into plain values and while the app home still names the
  // copy.
  VXDatabase::reset();
  platform::setAppHome(before);
  // Sessions with the same start come in no fixed order.
  std::sort(result.sessions.begin(), result.sessions.end(),
            [](const StoredSession& a, const StoredSession& b) { return a.start < b.start; });
  return result;
}

}  // namespace kv::test
