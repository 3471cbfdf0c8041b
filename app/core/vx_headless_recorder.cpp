#include "app/core/vx_headless_recorder.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "app/core/vx_app_start.h"
#include "app/core/vx_framework_manager.h"
#include "app/core/vx_simulated_sensors.h"
#include "platform/bluetooth/bluetooth_options.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/number_formatter.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/text.h"
#include "platform/foundation/write_failures.h"
#include "platform/location/gpx.h"
#include "platform/location/location_gpx.h"
#include "platform/location/location_manager.h"
#include "platform/sensorkit/hardware_connector.h"
#include "platform/sensorkit/simulated_traffic.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/core/vx_framework.h"
#include "src/framework/core/vx_framework_state_storage.h"
#include "src/framework/encoding/md5.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/metrics/splits/vx_split_calculator_module.h"
#include "src/metrics/splits/vx_split_item.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/sensors/vx_sensor_settings.h"
#include "src/session/vx_session_constants.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_session_start_parameters.h"
#include "src/user/vx_user_module.h"

namespace {

// The user's unit system, as the screens show it: metric, or miles and feet.
bool usesMetricUnits() {
  return VXSettings::settings()->get(settings::isMetric);
}

// Keeps the replay position with the module states: the container saves every module when the
// session saves (every 5 s), so the position always matches the stored session.
class VXHeadlessRecorderModule : public VXFrameworkModule {
  VX_MODULE(VXHeadlessRecorderModule)
 public:
  std::function<void(platform::Dictionary&)> onSave;
  void saveState(platform::Dictionary& state) override {
    if (onSave)
      onSave(state);
  }
};

// A stretch of the track without fixes longer than this is a loss of signal: the app lives its
// first minute as on the road (stop detection, the lost signal), then its clock jumps to the next
// fix, as after a tunnel, instead of ticking through every second of the gap.
constexpr double kSignalLostSeconds = 60.0;
// A gap in a track from this long on is told: the session counts it as time in motion.
constexpr double kLongTrackGapSeconds = 3600.0;

// "40 days 3 h", "5 h 20 min": how long a gap in a track is.
std::string trackGapSpan(double seconds) {
  const auto whole = static_cast<long long>(seconds);
  const long long days = whole / 86400, hours = whole % 86400 / 3600, minutes = whole % 3600 / 60;
  if (days > 0)
    return std::to_string(days) + (days == 1 ? " day " : " days ") + std::to_string(hours) + " h";
  return std::to_string(hours) + " h " + std::to_string(minutes) + " min";
}

// Which track a replay position belongs to: the file and what it held.
struct TrackIdentity {
  std::string path;
  std::string contentHash;
  bool operator==(const TrackIdentity&) const = default;
};

TrackIdentity identityOf(const std::filesystem::path& track) {
  std::error_code ec;
  const auto absolute = std::filesystem::weakly_canonical(track, ec);
  TrackIdentity identity{(ec ? track : absolute).string(), {}};
  if (auto bytes = platform::readFile(identity.path))
    identity.contentHash =
        MD5Hash(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  return identity;
}

struct ResumePoint {
  std::uint64_t delivered = 0;  // fixes of the track already played
  double time = 0;              // app time of the save
  TrackIdentity track;          // the track played
};

// The position saved with the module states; nullopt without one. A damaged file is left to
// the container, which starts without states.
std::optional<ResumePoint> readResumePoint(const std::string& statesPath) {
  std::error_code ec;
  if (!std::filesystem::exists(statesPath, ec))
    return std::nullopt;
  auto plist = platform::PropertyListSerialization::propertyListWithContentsOfFile(statesPath);
  if (!plist || !plist->isDictionary()) {
    VXLoggingService::sharedService()->logWarningWithFormat("ignoring the damaged module states %s",
                                                            statesPath.c_str());
    return std::nullopt;
  }
  const auto& entry = (*plist)[VXHeadlessRecorderModule::kClassName];
  if (!entry.isDictionary())
    return std::nullopt;
  const auto& delivered = entry["delivered"];
  const auto& time = entry["time"];
  if (!delivered.isNumber() || !time.isNumber() || delivered.integerValue() < 0 ||
      !std::isfinite(time.doubleValue())) {
    VXLoggingService::sharedService()->logWarningWithFormat(
        "ignoring a damaged replay position in %s", statesPath.c_str());
    return std::nullopt;
  }
  const auto& track = entry["track"];
  const auto& hash = entry["trackHash"];
  return ResumePoint{static_cast<std::uint64_t>(delivered.integerValue()),
                     time.doubleValue(),
                     {track.isString() ? track.asString() : std::string(),
                      hash.isString() ? hash.asString() : std::string()}};
}

bool homeWritable(std::string* why) {
  const auto probe = std::filesystem::path(platform::documentsDirectory()) / ".write-check";
  auto written = platform::writeFileAtomically(probe.string(), std::string_view("ok"));
  if (!written) {
    *why = written.error().localizedDescription();
    return false;
  }
  std::error_code ec;
  std::filesystem::remove(probe, ec);
  return true;
}

std::string formatted(VXNumberFormatterBase& formatter, const platform::Value& value) {
  return formatter.stringForObjectValue(value).value_or("-");
}

// The summary of the stored session, through the app's formatters, in the user's units.
void printSummary(std::ostream& out,
                  const VXDatabaseSession& session,
                  const std::shared_ptr<VXSplitCalculatorModel>& splits,
                  float splitMetres) {
  const platform::Locale locale("en_US");
  const bool metric = usesMetricUnits();
  VXDistanceFormatter distance(2, metric, locale, true);
  distance.setShowInLargeUnitOnly(true);
  VXDurationFormatter duration(0, metric, locale, false);
  VXPaceFormatter pace(0, metric, locale, true);
  VXElevationFormatter elevation(0, metric, locale, true);
  VXCaloriesFormatter calories(0, metric, locale, true);
  const float metres = session.distance();
  const std::int64_t seconds = session.duration() / 1000;
  const double secondsPerMetre = metres > 0 ? seconds / static_cast<double>(metres) : 0.0;
  auto info = const_cast<VXDatabaseSession&>(session).locationInfo();
  out << "distance: " << formatted(distance, platform::Value(metres)) << "\n";
  out << "duration: " << formatted(duration, platform::Value(seconds)) << "\n";
  out << "pace: " << formatted(pace, platform::Value(secondsPerMetre)) << "\n";
  out << "elevation gain: "
      << formatted(elevation, platform::Value(info ? info->elevationGain() : 0.0f)) << "\n";
  out << "calories: " << formatted(calories, platform::Value(session.calories())) << "\n";
  if (!splits)
    return;
  int n = 0;
  for (const auto& item : splits->splitItems) {
    if (!item || item->splitDistance < splitMetres - 0.5f)
      continue;
    out << "split " << ++n << ": "
        << formatted(duration, platform::Value(item->splitDuration / 1000)) << ", "
        << formatted(pace, platform::Value(item->pace)) << "\n";
  }
}

// The stored session's splits of a kilometre or a mile, by the user's unit system.
std::shared_ptr<VXSplitCalculatorModel> wholeUnitSplits(
    const std::shared_ptr<VXDatabaseSession>& session,
    float splitMetres) {
  auto calculator = std::make_shared<VXSplitCalculator>(splitMetres, VXSplitTypeDistance);
  calculator->setEnableNotifications(false);
  calculator->addCalculations({VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>()});
  calculator->calculateSplitsForSession(session);
  return calculator->model();
}

// The live calculator's model, whose completed splits are reported as they come.
std::shared_ptr<VXSplitCalculatorModel> liveSplitModel() {
  auto module = VXSplitCalculatorModule::sharedModule();
  auto calculator = module ? module->calculator() : nullptr;
  return calculator ? calculator->model() : nullptr;
}

// Wall and process CPU time since construction.
class PhaseTimer {
 public:
  PhaseTimer() { reset(); }
  void reset() {
    wall_ = std::chrono::steady_clock::now();
    cpuTimes(user_, system_);
  }
  // Process CPU over the phase; kernelCpu, when given, takes the part spent in the kernel.
  void take(double& wall, double& cpu, double* kernelCpu = nullptr) {
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
    double user = 0, system = 0;
    cpuTimes(user, system);
    cpu = (user - user_) + (system - system_);
    if (kernelCpu)
      *kernelCpu = system - system_;
    reset();
  }

 private:
  static void cpuTimes(double& user, double& system) {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    user = seconds(usage.ru_utime);
    system = seconds(usage.ru_stime);
  }

  std::chrono::steady_clock::time_point wall_;
  double user_ = 0, system_ = 0;
};

// Sensor values as the app receives them: each status change, and each sensor's value at most
// every 30 s of app time (the first one at once).
class SensorLog {
 public:
  static constexpr double kValueInterval = 30.0;
  explicit SensorLog(std::ostream& out) : out_(out) {
    auto& center = platform::NotificationCenter::defaultCenter();
    status_ = center.addObserver(kNotifySensorStatusChangedForSensor, nullptr,
                                 [this](const platform::Notification& n) {
                                   if (auto s = notifications::userObject(n).asObjectOf<VXSensor>())
                                     status(*s);
                                 });
    data_ = center.addObserver(kNotifyNewDataForSensor, nullptr,
                               [this](const platform::Notification& n) {
                                 if (auto s = notifications::userObject(n).asObjectOf<VXSensor>())
                                   value(*s);
                               });
  }

 private:
  static const char* name(std::uint64_t type) {
    static const char* const kNames[] = {"heart rate", "speed", "cadence", "stride", "display"};
    return type < 5 ? kNames[type] : "unknown";
  }
  void status(const VXSensor& s) {
    out_ << "sensor " << name(s.sensorType()) << ": "
         << VXSensor::stringForSensorStatus(static_cast<int>(s.sensorStatus())) << "\n";
    out_.flush();
  }
  void value(const VXSensor& s) {
    const double now = platform::Clock::current().monotonic();
    auto last = lastValue_.find(s.sensorType());
    if (last != lastValue_.end() && now - last->second < kValueInterval)
      return;
    lastValue_[s.sensorType()] = now;
    char line[160];
    switch (s.sensorType()) {
      case VXSensorTypeHeartRate:
        std::snprintf(line, sizeof line, "%.0f bpm", s.currentSensorValue());
        break;
      case VXSensorTypeSpeed:
        std::snprintf(line, sizeof line, "%.0f wheel rpm, %lld revolutions", s.currentSensorValue(),
                      static_cast<long long>(s.accumWheelRevolutions().value_or(0)));
        break;
      case VXSensorTypeCadence:
        std::snprintf(line, sizeof line, "%.0f crank rpm", s.currentSensorValue());
        break;
      default:
        std::snprintf(line, sizeof line, "%.1f", s.currentSensorValue());
        break;
    }
    out_ << "sensor " << name(s.sensorType()) << ": " << line << "\n";
    out_.flush();
  }

  std::ostream& out_;
  std::map<std::uint64_t, double> lastValue_;
  platform::ObserverToken status_, data_;
};

// The simulated tracker's traffic, as the windowed run has it: connection changes at once,
// the exchanges at most every 30 s of app time with the count since the last line.
class TrackerLog {
 public:
  static constexpr double kExchangeInterval = 30.0;
  explicit TrackerLog(std::ostream& out) : out_(out) {}
  void line(const std::string& text) {
    const bool exchange = text.rfind("sending ", 0) == 0 || text.rfind("answer of ", 0) == 0;
    if (exchange) {
      answers_ += text.rfind("answer of ", 0) == 0;
      const double now = platform::Clock::current().monotonic();
      if (text.rfind("answer of ", 0) != 0 || (lastLine_ && now - *lastLine_ < kExchangeInterval))
        return;
      lastLine_ = now;
      out_ << "tracker: " << text << " (" << answers_ << " answered so far)\n";
    } else {
      out_ << "tracker: " << text << "\n";
    }
    out_.flush();
  }

 private:
  std::ostream& out_;
  std::optional<double> lastLine_;
  int answers_ = 0;
};

// A count as the summary's figures read ("3,601").
std::string fixCount(std::uint64_t n) {
  platform::NumberFormatter formatter;
  formatter.setLocale(platform::Locale("en_US"));
  formatter.setNumberStyle(platform::NumberFormatter::Style::Decimal);
  return formatter.stringFromNumber(static_cast<std::int64_t>(n));
}

// Failed writes of the store files so far; stillFailing, when given, takes the cause of a store
// whose last write failed: what it was to write is not in its file.
std::uint64_t storeWriteFailures(std::optional<platform::Error>* stillFailing = nullptr) {
  std::uint64_t failures = 0;
  for (const auto& entry : platform::WriteFailures::entries()) {
    if (entry.kind != kVXStoreWriteKind)
      continue;
    if (stillFailing && entry.failing && !*stillFailing)
      *stillFailing = entry.firstError;
    failures += entry.failures;
  }
  return failures;
}

// What the store holds of a session, as the next start reads it.
struct KeptSession {
  bool found = false;
  bool ended = false;
  std::uint64_t fixes = 0;
};

// Opens the stores anew (the run's are closed) and reads the session back.
KeptSession keptSession(const std::string& objectId) {
  KeptSession kept;
  if (objectId.empty() || !VXFrameworkManager::setupDatabase())
    return kept;
  if (auto found = VXDatabaseSession::findByObjectId(objectId); found && *found) {
    kept.found = true;
    kept.ended = (*found)->isCompleted();
    if (auto info = (*found)->locationInfo())
      kept.fixes = std::max(info->locationTraceCount(), info->locationsCount());
  }
  VXDatabase::closeStores();
  return kept;
}

// The one line for a session a failed write kept from the store: the cause, what the store
// holds and what the user can do.
std::string unstoredSessionLine(const platform::Error& cause,
                                const KeptSession& kept,
                                std::uint64_t played) {
  std::string line = platform::isOutOfSpaceError(cause)
                         ? std::string("the disk is full")
                         : "the session could not be stored (" + cause.localizedDescription() + ")";
  if (!kept.found)
    return line + ": nothing of the session was kept; run again once it can be stored";
  line += ": " + fixCount(kept.fixes) + " of " + fixCount(played) + " fixes kept";
  return line + (kept.ended ? "; the session ends there" : "; run again to finish the session");
}

}  // namespace

int VXRunHeadlessRecording(const VXHeadlessOptions& options,
                           const std::filesystem::path& demoTrack,
                           std::ostream& out,
                           std::ostream& err,
                           const std::atomic<int>* quitSignal) {
  PhaseTimer phase;
  // A session any of whose writes failed is not reported as stored.
  const std::uint64_t storeFailuresBefore = storeWriteFailures();
  VXHeadlessTimings ignored;
  VXHeadlessTimings& timings = options.timings ? *options.timings : ignored;
  timings = VXHeadlessTimings{};
  // The command line first: what cannot be used stores nothing.
  if (!options.server.empty()) {
    if (auto usable = VXCheckServerAddress(options.server); !usable) {
      err << "kestravon: " << usable.error().localizedDescription() << "\n";
      return kVXHeadlessExitBadInput;
    }
  }
  const auto path = options.gpxPath.value_or(demoTrack);
  auto track = platform::readGpxFile(path);
  if (!track) {
    err << "kestravon: " << track.error().localizedDescription() << "\n";
    return kVXHeadlessExitBadInput;
  }
  // The file's name as the terminal may show it.
  const std::string shownPath = platform::text::printableText(path.string());
  if (!track->timed) {
    err << "kestravon: " << shownPath << ": the track has no times, so it cannot be recorded\n";
    return kVXHeadlessExitBadInput;
  }
  if (track->points.size() < 2 && track->droppedPoints > 0) {
    err << "kestravon: " << shownPath << ": the times of " << track->droppedPoints << " of its "
        << track->droppedPoints + track->points.size()
        << " points go back before the point ahead of them, so the track cannot be recorded: "
           "a recording needs times that go forward\n";
    return kVXHeadlessExitBadInput;
  }
  if (track->points.size() < 2) {
    err << "kestravon: " << shownPath
        << ": the track has a single point, a recording needs at least two\n";
    return kVXHeadlessExitBadInput;
  }
  if (!(track->duration() > 0)) {
    err << "kestravon: " << shownPath << ": all " << track->points.size()
        << " points of the track have the same time, so there is no time to record\n";
    return kVXHeadlessExitBadInput;
  }
  if (const auto& gap = track->longestGap; gap && gap->seconds >= kLongTrackGapSeconds) {
    err << "kestravon: " << shownPath << ": line " << gap->line << ": point " << gap->point
        << " comes " << trackGapSpan(gap->seconds)
        << " after the point before it; the session counts the gap as time without a GPS "
           "signal\n";
  }

  platform::createAppFolders();
  if (std::string why; !homeWritable(&why)) {
    err << "kestravon: the app home " << platform::appHome() << " cannot be written: " << why
        << "\n";
    return kVXHeadlessExitFailure;
  }
  const std::string statesPath = (std::filesystem::path(platform::documentsDirectory()) /
                                  VXFrameworkStateStorage::kStatesFileName)
                                     .string();
  auto resume = readResumePoint(statesPath);
  const TrackIdentity trackIdentity = identityOf(path);

  // App time: virtual, so the replay runs as fast as asked with real-time results. A chosen
  // track dates the session by its times, and no replay ends after the real time; a resumed
  // session goes on from its last save, never back.
  // Start-up and the stop run on the app clock too, a few app seconds that a fast machine may
  // run in less real time: the end is placed that much earlier, so it never lies in the future.
  constexpr double kStartAndStopSeconds = 5;
  const double realNow = platform::SystemClock().now() - kStartAndStopSeconds;
  const double trackDate = platform::replayStartDate(
      options.gpxPath ? std::optional<platform::Date>(track->points.front().timestamp)
                      : std::nullopt,
      track->duration(), options.maxSpeed ? std::numeric_limits<double>::infinity() : options.speed,
      realNow);
  auto clock = std::make_shared<platform::VirtualClock>(resume ? std::max(trackDate, resume->time)
                                                               : trackDate);
  platform::Clock::setCurrent(clock);
  // Simulated sensors measure on the app clock, so they are made once it runs.
  std::shared_ptr<void> simulatedSensors;
  if (options.simulateSensors) {
    platform::BluetoothOptions bluetooth;
    bluetooth.simulateSensors = true;
    simulatedSensors = platform::installBluetooth(
        bluetooth, [] { return platform::LocationServices::shared().currentSpeed(); });
  }

  VXAppStartOptions start;
  start.server = options.server;
  if (auto started = VXStartApp(start); !started) {
    err << "kestravon: " << started.error().localizedDescription() << "\n";
    platform::Clock::setCurrent(nullptr);
    return kVXHeadlessExitFailure;
  }

  // The replay position goes with the module states; the source is made once the session
  // module has said whether it resumes.
  std::shared_ptr<platform::GpxLocationSource> source;
  std::uint64_t skipped = 0;
  auto recorder = std::make_shared<VXHeadlessRecorderModule>();
  // The position of the last save that reached every store: while a store cannot be written (a
  // full disk), the states keep naming it, so a later run resumes from what the store holds.
  std::optional<ResumePoint> storedPosition;
  recorder->onSave = [&source, &skipped, &timings, &trackIdentity, &resume, &storedPosition,
                      clock](platform::Dictionary& state) {
    if (!source) {
      // Modules save the states while they start, before the replay: the position read at the
      // start still belongs to the stored session and stays with it.
      if (resume) {
        state["delivered"] = platform::Value(static_cast<std::int64_t>(resume->delivered));
        state["time"] = platform::Value(resume->time);
        state["track"] = platform::Value(resume->track.path);
        state["trackHash"] = platform::Value(resume->track.contentHash);
      }
      return;
    }
    ++timings.saves;
    std::optional<platform::Error> storeFailing;
    storeWriteFailures(&storeFailing);
    if (!storeFailing)
      storedPosition = ResumePoint{skipped + source->deliveredCount(), clock->now(), trackIdentity};
    if (!storedPosition)
      return;
    state["delivered"] = platform::Value(static_cast<std::int64_t>(storedPosition->delivered));
    state["time"] = platform::Value(storedPosition->time);
    state["track"] = platform::Value(storedPosition->track.path);
    state["trackHash"] = platform::Value(storedPosition->track.contentHash);
  };
  // Simulated sensors: the kit's Bluetooth heart rate on for this run (app defaults, so the
  // user's own settings stay), and speed and cadence listened besides.
  std::optional<SensorLog> sensorLog;
  if (options.simulateSensors) {
    VXEnableSimulatedSensorSettings();
    sensorLog.emplace(out);
  }
  VXFrameworkManager::sharedInstance()->setupFrameworkWithModuleClasses(
      VXFrameworkManager::moduleClassesUsed(), {recorder});
  if (options.simulateSensors)
    VXListenToSimulatedBikeSensor();
  // The simulated tracker is talked to as in the windowed run (the kit already has the
  // app's listener, so only the tracker is exercised there).
  std::optional<TrackerLog> trackerLog;
  std::shared_ptr<platform::SimulatedSensorTraffic> trackerTraffic;
  if (options.simulateSensors) {
    trackerLog.emplace(out);
    trackerTraffic = platform::SimulatedSensorTraffic::start(
        platform::HardwareConnector::sharedConnector(),
        [&trackerLog](const std::string& line) { trackerLog->line(line); });
  }

  auto users = VXUserModule::sharedModule();
  auto sessions = VXSessionModule::sharedModule();
  if (!users || !sessions) {
    err << "kestravon: the session modules did not start\n";
    recorder->onSave = nullptr;
    trackerTraffic.reset();
    VXStopApp();
    platform::Clock::setCurrent(nullptr);
    return kVXHeadlessExitFailure;
  }
  // A store made anew although the states name the user the app knew: its data is gone.
  for (const auto& path : VXStoreProblemsAtStart().foundEmpty)
    err << "kestravon: " << path
        << " was empty at start although the app had stored data in it; it may have been copied "
           "or restored without its \"-wal\" file\n";
  if (!users->currentUser())
    users->loginAnonymously();

  int completedSplits = 0;
  auto splitToken = platform::NotificationCenter::defaultCenter().addObserver(
      kSplitCalculatorNewSplitAvailable, nullptr, [&](const platform::Notification& n) {
        auto item = notifications::userObject(n).asObjectOf<VXSplitItem>();
        auto live = liveSplitModel();
        if (!item || !live || n.object != live)
          return;
        const platform::Locale locale("en_US");
        const bool metric = usesMetricUnits();
        VXDistanceFormatter distance(2, metric, locale, true);
        distance.setShowInLargeUnitOnly(true);
        VXDurationFormatter duration(0, metric, locale, false);
        out << "split " << ++completedSplits << " done at "
            << formatted(distance, platform::Value(item->overallDistance)) << " after "
            << formatted(duration, platform::Value(item->overallDuration / 1000)) << "\n";
        out.flush();
      });

  // A saved position counts only for the session it was saved with, and for the track it was
  // played from: another track (or the same file changed) plays from its beginning.
  const bool resuming = sessions->currentState() == VXSessionModuleStateOldSessionStillActive;
  const bool sameTrack = resume && resume->track == trackIdentity;
  if (resuming && resume && !sameTrack)
    err << "kestravon: the session left open was recorded from another track; " << path.string()
        << " plays from its beginning\n";
  skipped = resuming && sameTrack
                ? std::min<std::uint64_t>(resume->delivered, track->points.size() - 1)
                : 0;
  if (resuming && sameTrack)
    storedPosition = resume;
  platform::GpxTrack rest = *track;
  rest.points.erase(rest.points.begin(), rest.points.begin() + static_cast<long>(skipped));
  platform::ReplayOptions replay;
  replay.speed = 1.0;  // the app clock itself runs at the asked speed
  source = std::make_shared<platform::GpxLocationSource>(rest, replay, path.string());
  platform::LocationServices::shared().setSource(source);

  if (resuming) {
    out << "resuming the session left open, from fix " << skipped << "\n";
    sessions->resumeOldSessionAddPauseAsDuration(false);
  } else {
    auto parameters = std::make_shared<VXSessionStartParameters>();
    parameters->setSportType(1);
    parameters->setCountdownDuration(0);
    sessions->startSessionWithParameters(parameters);
  }
  out.flush();
  phase.take(timings.startupWall, timings.startupCpu);

  // Whenever the main loop is idle the clock jumps to the next deadline; at a numeric speed it
  // first waits the real time that deadline is away.
  auto& loop = platform::RunLoop::main();
  const double startedAt = clock->monotonic();
  const auto realStart = std::chrono::steady_clock::now();
  double jumped = 0;  // app seconds skipped over gaps, which take no real time
  double lastFixAt = startedAt;
  std::size_t deliveredBefore = source->deliveredCount();
  while (true) {
    loop.runUntilIdle();
    if (source->finished() || (quitSignal && quitSignal->load() != 0))
      break;
    if (options.quitAfter >= 0 && clock->monotonic() - startedAt >= options.quitAfter)
      break;
    if (source->deliveredCount() != deliveredBefore) {
      deliveredBefore = source->deliveredCount();
      lastFixAt = clock->monotonic();
    }
    if (auto due = source->nextFixDue(); due && *due - clock->monotonic() > kSignalLostSeconds &&
                                         clock->monotonic() - lastFixAt >= kSignalLostSeconds) {
      double target = *due;
      if (options.quitAfter >= 0)
        target = std::min(target, startedAt + options.quitAfter);
      jumped += target - clock->monotonic();
      clock->jump(target - clock->monotonic());
      continue;
    }
    double next = clock->nextDeadline();
    if (!std::isfinite(next))
      break;
    if (options.quitAfter >= 0)
      next = std::min(next, startedAt + options.quitAfter);
    if (!options.maxSpeed) {
      const double realDue = (next - startedAt - jumped) / options.speed;
      const auto due = realStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(realDue));
      while (std::chrono::steady_clock::now() < due) {
        if (quitSignal && quitSignal->load() != 0)
          break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            due - std::chrono::steady_clock::now(), std::chrono::milliseconds(100)));
      }
      if (quitSignal && quitSignal->load() != 0)
        break;
    }
    clock->advance(std::max(0.0, next - clock->monotonic()));
  }

  timings.fixes = source->deliveredCount();
  phase.take(timings.replayWall, timings.replayCpu, &timings.replayKernelCpu);
  auto session = sessions->currentSession();
  const std::string sessionId = session ? session->objectId() : std::string();
  const std::uint64_t played = skipped + source->deliveredCount();
  // The position stays with the states until the stop has forgotten the session: any module may
  // save them meanwhile, and a kill then resumes the session from where the track was, not from
  // its start. Once the session is closed the position counts for nothing.
  sessions->stopSession();
  loop.runUntilIdle();
  recorder->onSave = nullptr;
  phase.take(timings.stopWall, timings.stopCpu);
  // A store write that failed (a full disk) may have kept any part of the session from the
  // store: what it holds is read back once the stores are closed, and told instead of the
  // summary.
  std::optional<platform::Error> unstored = sessions->sessionSaveError();
  std::optional<platform::Error> stillFailing;
  if (storeWriteFailures(&stillFailing) > storeFailuresBefore && !unstored)
    unstored = stillFailing;
  const float splitMetres = VXSplitCalculatorModule::defaultSplitDistance();
  auto splits = session && !unstored ? wholeUnitSplits(session, splitMetres) : nullptr;
  splitToken.reset();

  int status = kVXHeadlessExitOK;
  if (session && !unstored) {
    printSummary(out, *session, splits, splitMetres);
  } else if (sessionId.empty()) {
    err << "kestravon: no session was recorded\n";
    status = kVXHeadlessExitFailure;
  }
  out.flush();
  trackerTraffic.reset();
  sensorLog.reset();
  session.reset();
  VXStopApp();
  if (unstored && !sessionId.empty()) {
    // Read before the line begins: the reading may log.
    const KeptSession kept = keptSession(sessionId);
    err << "kestravon: " << unstoredSessionLine(*unstored, kept, played) << "\n";
    status = kVXHeadlessExitFailure;
  }
  platform::HardwareConnector::setSharedConnector(nullptr);
  simulatedSensors.reset();
  platform::LocationServices::shared().reset();
  platform::Clock::setCurrent(nullptr);
  return status;
}
