/*
 * Collects timing measurements that arrive as notifications, keeps them per kind with their
 * statistics, and while export is on rewrites that kind's CSV file after each one. record is the
 * common path: it stores the entry under mutex_ and then calls exportKind. A stress test has its
 * own file: a heading from prepareStressTestRecordingWithHeader, a row per writeStressTestEntry
 * and closing formulas from stopStressTestRecording, in that order. mutex_ guards the measurements
 * and settings, fileMutex_ the files; where both are held fileMutex_ comes first, so no export may
 * start under mutex_.
 */
#include "src/tracker/export/vx_tarvo_benchmark_helper.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/device.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/device_hardware.h"
#include "src/tracker/export/vx_tarvo_helper.h"

namespace {

// fileNamePattern takes one string, the start stamp; header takes three, in the order device,
// system version, start date.
struct BenchmarkKindInfo {
  const char* notification;
  const char* countKey;  // null for connections
  const char* fileNamePattern;
  const char* header;
  const char* columns;
};

// Indexed by the value of VXTarvoBenchmarkKind, so the rows have to keep the enum's order.
const BenchmarkKindInfo kBenchmarkKinds[] = {
    {kNotifyTarvoBenchmarkDeviceConnected, nullptr, "tarvo_benchmark_deviceconnect_%s.csv",
     "Durations (in seconds) to connect to the Tarvo\nDevice: %s iOS-version: %s started at: %s",
     "Date;Duration"},
    {kNotifyTarvoBenchmarkActivitySummaryReceived, "activities",
     "tarvo_benchmark_activitysummary_%s.csv",
     "Durations (in seconds) to get activity summary data from the Tarvo\nDevice: %s "
     "iOS-version: %s started at: %s",
     "Date;Activities;Bytes;Duration"},
    {kNotifyTarvoBenchmarkSleepSummaryReceived, "sleeps", "tarvo_benchmark_sleepsummary_%s.csv",
     "Durations (in seconds) to get sleep summary data from the Tarvo\nDevice: %s iOS-version: "
     "%s started at: %s",
     "Date;Sleeps;Bytes;Duration"},
    {kNotifyTarvoBenchmarkHappyTrackingReceived, "happies", "tarvo_benchmark_happytracking_%s.csv",
     "Durations (in seconds) to get happy tracking data from the Tarvo\nDevice: %s iOS-version: "
     "%s started at: %s",
     "Date;Happy Trackings;Bytes;Duration"},
    {kNotifyTarvoBenchmarkStepDataReceived, "steps", "tarvo_benchmark_stepdata_%s.csv",
     "Durations (in seconds) to get step data from the Tarvo\nDevice: %s iOS-version: %s "
     "started at: %s",
     "Date;Steps;Bytes;Duration"},
};

// The bytes a download of count items took on the air.
std::int64_t benchmarkBytes(VXTarvoBenchmarkKind kind, std::int64_t count) {
  switch (kind) {
    case VXTarvoBenchmarkKind::kActivitySummary:
      return count * 14;
    case VXTarvoBenchmarkKind::kSleepSummary:
      return count * 8;
    case VXTarvoBenchmarkKind::kHappyTracking:
      return count * 4;
    // Here an item counts as one byte, plus a fixed four: 100 gives 104, where 100 happy trackings
    // give 400.
    case VXTarvoBenchmarkKind::kStepData:
      return count + 4;
    case VXTarvoBenchmarkKind::kDeviceConnect:
      break;
  }
  return 0;
}

platform::DateFormatter benchmarkFormatter(const char* format) {
  return platform::DateFormatter(format, platform::Locale("en"),
                                 platform::TimeZone::defaultTimeZone());
}
const char* const kBenchmarkFileNameFormat = "yyyy-MM-dd_HHmmss";
const char* const kBenchmarkDateFormat = "yyyy-MM-dd HH:mm:ss";

template <typename... Args>
std::string benchmarkText(const char* format, Args... args) {
  // The first call only measures, the second writes. The + 1 lets the terminator fall on the
  // string's own closing null; a format error leaves the text empty. Arguments go through as for
  // printf, so each must match its placeholder and strings must come as c_str().
  const int size = std::snprintf(nullptr, 0, format, args...);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, args...);
  return out;
}

// The default text form of a value in a CSV cell; outside strings made safe.
std::string stressTestCell(const platform::Value& value) {
  if (value.isString())
    return VXTarvoBenchmarkHelper::csvCellText(value.asString());
  if (value.isDate())
    return value.asDate().description();
  // Numbers skip csvCellText, or -3 would get an apostrophe and become text in the spreadsheet.
  if (value.isNumber())
    return value.stringValue();
  return VXTarvoBenchmarkHelper::csvCellText(value.debugDescription());
}

// What "%@" makes of a header value; "(null)" when missing.
std::string stressTestHeaderCell(const platform::Value& value) {
  return value.isNull() ? "(null)" : stressTestCell(value);
}

// The order is that of the column titles written by prepareStressTestRecordingWithHeader. The ten
// durations fall in spreadsheet columns D to M, which stringForFormularValues relies on, so moving
// a key means changing both.
const char* const kStressTestColumns[] = {
    "startDate",
    "successEndDate",
    "failureEndDate",
    "startingCentralDuration",
    "searchingDuration",
    "connectPeripheralDuration",
    "discoverServicesDuration",
    "discoverCharacteristicsDuration",
    "readBatteryAndDeviceInfoDuration",
    "successConnectDuration",
    "failureConnectDuration",
    "successCommandDuration",
    "failureCommandDuration",
    "batteryStatus",
};

void writeWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out)
    out << text;
}

void appendToFile(const std::string& path, const std::string& text) {
  // No path was found when the test was prepared, so its rows are dropped.
  if (path.empty())
    return;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (out)
    out << text;
}

}  // namespace

std::shared_ptr<VXTarvoBenchmarkHelper> VXTarvoBenchmarkHelper::sharedHelper() {
  static const std::shared_ptr<VXTarvoBenchmarkHelper> helper =
      std::make_shared<VXTarvoBenchmarkHelper>();
  return helper;
}

VXTarvoBenchmarkHelper::~VXTarvoBenchmarkHelper() {
  notifications::removeObserver(this);
}

// Keeps a text within one cell and one row by dropping semicolons and line breaks. A leading =, +,
// - or @ then gets an apostrophe, so that a spreadsheet shows the text instead of computing it:
// =A1;B1 becomes '=A1B1. The test follows the dropping, so ;=1 is caught as well.
std::string VXTarvoBenchmarkHelper::csvCellText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (char c : text)
    if (c != ';' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
      out.push_back(c);
  if (!out.empty() &&
      (out.front() == '=' || out.front() == '+' || out.front() == '-' || out.front() == '@'))
    out.insert(out.begin(), '\'');
  return out;
}

void VXTarvoBenchmarkHelper::startRecording() {
  {
    std::lock_guard lock(mutex_);
    shouldExportToCSV_ = true;
    // One date per recording: exports name their file after it, so they replace the same file
    // until the next start.
    startDate_ = platform::Date::now();
    for (auto& list : entries_)
      list.clear();
    statistics_ = {};
  }
  // Called after the lock is released, since the handlers take mutex_ in record.
  registerNotifications();
}

void VXTarvoBenchmarkHelper::registerNotifications() {
  // A second start must not count every measurement twice.
  notifications::removeObserver(this);
  std::weak_ptr<VXTarvoBenchmarkHelper> weak = sharedAs<VXTarvoBenchmarkHelper>();
  for (int i = 0; i < kKinds; ++i) {
    const auto kind = static_cast<VXTarvoBenchmarkKind>(i);
    notifications::addObserver(this, kBenchmarkKinds[i].notification,
                               [weak, kind](const platform::Notification& n) {
                                 if (auto self = weak.lock())
                                   self->record(kind, n);
                               });
  }
}

// This handler and the four below do what the observers do; calling one for a notification that an
// observer has also received adds a second entry.
void VXTarvoBenchmarkHelper::deviceConnected(const platform::Notification& n) {
  record(VXTarvoBenchmarkKind::kDeviceConnect, n);
}
void VXTarvoBenchmarkHelper::activitySummaryReceived(const platform::Notification& n) {
  record(VXTarvoBenchmarkKind::kActivitySummary, n);
}
void VXTarvoBenchmarkHelper::sleepSummaryReceived(const platform::Notification& n) {
  record(VXTarvoBenchmarkKind::kSleepSummary, n);
}
void VXTarvoBenchmarkHelper::happyTrackingReceived(const platform::Notification& n) {
  record(VXTarvoBenchmarkKind::kHappyTracking, n);
}
void VXTarvoBenchmarkHelper::stepDataReceived(const platform::Notification& n) {
  record(VXTarvoBenchmarkKind::kStepData, n);
}

void VXTarvoBenchmarkHelper::record(VXTarvoBenchmarkKind kind,
                                    const platform::Notification& notification) {
  const auto& userObject = notifications::userObject(notification);
  const auto& info = kBenchmarkKinds[static_cast<int>(kind)];
  VXTarvoBenchmarkEntry entry;
  entry.date = platform::Date::now();
  // Connections send the duration itself as a number; the other kinds send a dictionary with a
  // duration and a count.
  if (!info.countKey) {
    if (!userObject.isNumber())
      return;  // no measurement (or not one we can read)
    entry.duration = userObject.floatValue();
  } else {
    if (!userObject.isDictionary())
      return;
    entry.duration = userObject["duration"].floatValue();
    entry.count = userObject[info.countKey].integerValue();
  }

  bool exportNow = false;
  {
    std::lock_guard lock(mutex_);
    auto& list = entries_[static_cast<int>(kind)];
    list.push_back(entry);
    auto& s = statistics_[static_cast<int>(kind)];
    // Starts from the new entry, which is in the list; a start from the zeros of startRecording
    // would hold the minimum at 0. The figures are worked out anew from the whole list: 2, 5 and 3
    // give minimum 2, maximum 5, average 3.33 and median 3.
    s.minimum = s.maximum = entry.duration;
    float sum = 0;
    for (const auto& e : list) {
      s.minimum = std::min(s.minimum, e.duration);
      s.maximum = std::max(s.maximum, e.duration);
      sum += e.duration;
    }
    s.average = sum / static_cast<float>(list.size());
    s.median = medianFromBenchmarkArray(list);
    // Only noted here: exportKind locks mutex_ itself and has to run after this block.
    exportNow = shouldExportToCSV_;
  }
  if (exportNow)
    exportKind(kind);
}

float VXTarvoBenchmarkHelper::medianFromBenchmarkArray(
    const std::vector<VXTarvoBenchmarkEntry>& entries) {
  if (entries.empty())
    return 0;
  // Sorts a copy, as the list's order of arrival is the order of the CSV rows. For 1, 2, 4, 9 the
  // middle pair gives (2 + 4) / 2 = 3; for 1, 2, 9 it is 2.
  std::vector<float> durations;
  durations.reserve(entries.size());
  for (const auto& e : entries)
    durations.push_back(e.duration);
  std::sort(durations.begin(), durations.end());
  const size_t n = durations.size();
  if (n % 2 == 1)
    return durations[n / 2];
  return (durations[n / 2 - 1] + durations[n / 2]) / 2.0f;
}

// Must not be called with mutex_ held, because startDate() locks it.
std::string VXTarvoBenchmarkHelper::fileNameForKind(VXTarvoBenchmarkKind kind) const {
  const auto stamp = benchmarkFormatter(kBenchmarkFileNameFormat).stringFromDate(startDate());
  return benchmarkText(kBenchmarkKinds[static_cast<int>(kind)].fileNamePattern, stamp.c_str());
}

void VXTarvoBenchmarkHelper::exportKind(VXTarvoBenchmarkKind kind) {
  const auto& info = kBenchmarkKinds[static_cast<int>(kind)];
  auto path = VXTarvoHelper::filePathForFileName(fileNameForKind(kind));
  if (!path)
    return;
  // Writers take turns, each with the list as it is then, so the file ends
  // with the latest measurements whichever thread writes last.
  std::lock_guard files(fileMutex_);
  std::vector<VXTarvoBenchmarkEntry> list;
  VXTarvoBenchmarkStatistics s;
  platform::Date started;
  {
    // Rows, statistics and start date are copied under one lock, so they belong together;
    // formatting and writing then go on without mutex_.
    std::lock_guard lock(mutex_);
    list = entries_[static_cast<int>(kind)];
    s = statistics_[static_cast<int>(kind)];
    started = startDate_;
  }
  const auto dates = benchmarkFormatter(kBenchmarkDateFormat);
  auto device = platform::Device::currentDevice();
  std::string hardware = hardwarePlatform(device->info());
  // Names such as iPhone8,1 hold a comma, which a program that splits on commas would take for a
  // cell border.
  std::replace(hardware.begin(), hardware.end(), ',', '.');
  const std::string header =
      benchmarkText(info.header, hardware.c_str(), device->systemVersion().c_str(),
                    dates.stringFromDate(started).c_str());
  std::string text = header + "\n\n" + info.columns + "\n";
  for (const auto& e : list) {
    const std::string date = dates.stringFromDate(e.date);
    // The cells have to match info.columns: three activities give a count of 3 and 42 bytes, while
    // connections have just date and duration.
    if (info.countKey)
      text += benchmarkText("%s;%d;%d;%f\n", date.c_str(), static_cast<int>(e.count),
                            static_cast<int>(benchmarkBytes(kind, e.count)),
                            static_cast<double>(e.duration));
    else
      text += benchmarkText("%s;%f\n", date.c_str(), static_cast<double>(e.duration));
  }
  text += benchmarkText("\nMinimum;%f\nMaximum;%f\nAverage;%f\nMedian;%f\n",
                        static_cast<double>(s.minimum), static_cast<double>(s.maximum),
                        static_cast<double>(s.average), static_cast<double>(s.median));
  writeWholeFile(*path, text);
}

// The export methods here write their file even when shouldExportToCSV_ is off; the setting is
// tested in record.
void VXTarvoBenchmarkHelper::exportdeviceConnectedEntriesToCSV() {
  exportKind(VXTarvoBenchmarkKind::kDeviceConnect);
}
void VXTarvoBenchmarkHelper::exportActivitySummaryEntriesToCSV() {
  exportKind(VXTarvoBenchmarkKind::kActivitySummary);
}
void VXTarvoBenchmarkHelper::exportSleepSummaryEntriesToCSV() {
  exportKind(VXTarvoBenchmarkKind::kSleepSummary);
}
void VXTarvoBenchmarkHelper::exportHappyTrackingEntriesToCSV() {
  exportKind(VXTarvoBenchmarkKind::kHappyTracking);
}
void VXTarvoBenchmarkHelper::exportStepDataEntriesToCSV() {
  exportKind(VXTarvoBenchmarkKind::kStepData);
}

void VXTarvoBenchmarkHelper::prepareStressTestRecordingWithHeader(const platform::Value& header) {
  const auto& startedAt = header["startedAt"];
  const platform::Date started = startedAt.isDate() ? startedAt.asDate() : platform::Date::now();
  const std::string stamp = benchmarkFormatter(kBenchmarkFileNameFormat).stringFromDate(started);
  auto path = VXTarvoHelper::filePathForFileName(stamp + "_StressTest.csv");
  {
    std::lock_guard lock(mutex_);
    // The count goes back to zero together with the change of file, as stopStressTestRecording
    // works out its rows from it.
    stressTestEntries_ = 0;
    stressTestFilePath_ = path.value_or("");
  }
  if (!path)
    return;
  const std::string startedText =
      startedAt.isDate() ? benchmarkFormatter(kBenchmarkDateFormat).stringFromDate(started)
                         : stressTestHeaderCell(startedAt);
  std::lock_guard files(fileMutex_);
  // The heading takes exactly eight rows: six labelled ones, a blank one and the column titles.
  // The first entry therefore lands in row 9, where stopStressTestRecording expects it; another
  // line here would put its formulas off by one.
  std::string text = "Device;" + stressTestHeaderCell(header["device"]) + "\n";
  text += "iOS Version;" + stressTestHeaderCell(header["iOS"]) + "\n";
  text += "Started Test at;" + startedText + "\n";
  text += "Hardware ID;" + stressTestHeaderCell(header["hardwareId"]) + "\n";
  text += "Firmware Version;" + stressTestHeaderCell(header["firmwareVersion"]) + "\n";
  text += "Software Version;" + stressTestHeaderCell(header["softwareVersion"]) + "\n";
  text +=
      "\nStart Date;Success End Date;Failure End Date;Start Central;Searching;Connect "
      "Peripheral;Discover Services;Discover Characteristics;Read Battery/Device;Success Connect "
      "Duration;Failure Connect Duration;Success Command Duration;Failure Command Duration;Battery "
      "Status\n";
  writeWholeFile(*path, text);
}

void VXTarvoBenchmarkHelper::writeStressTestEntry(const platform::Value& entry) {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    ++stressTestEntries_;
    path = stressTestFilePath_;
  }
  std::string line;
  bool first = true;
  for (const char* key : kStressTestColumns) {
    if (!first)
      line += ';';
    const auto& value = entry[key];
    // A missing start date is written as (null), other missing values as empty cells. The
    // separators stay, so later cells keep their columns, and COUNTA in the totals passes over the
    // empty end dates.
    if (first)
      line += stressTestHeaderCell(value);
    else if (!value.isNull())
      line += stressTestCell(value);
    first = false;
  }
  std::lock_guard files(fileMutex_);
  appendToFile(path, line + "\n");
}

void VXTarvoBenchmarkHelper::stopStressTestRecording() {
  std::string path;
  int n = 0;
  {
    std::lock_guard lock(mutex_);
    path = stressTestFilePath_;
    n = stressTestEntries_;
  }
  // Row numbers in the finished file. With n = 3 the entries fill rows 9 to 11, row 12 is blank,
  // the four statistics take 13 to 16, 17 is blank and the totals stand in 18, which is n + 15.
  // Adding a line before the totals shifts them.
  const int first = 9;
  const int last = n + 8;
  const int totals = n + 15;
  std::string text = "\nMinimum;;" + stringForFormularValues("MIN", first, last) + "\n";
  text += "Average;;" + stringForFormularValues("AVERAGE", first, last) + "\n";
  text += "Median;;" + stringForFormularValues("MEDIAN", first, last) + "\n";
  text += "Maximum;;" + stringForFormularValues("MAX", first, last) + "\n";
  text +=
      benchmarkText("\nTotal Tests;=COUNTA(B%d:B%d);=COUNTA(C%d:C%d)\n", first, last, first, last);
  text += benchmarkText("Success/Failure Rates;=B%d/(B%d+C%d);=C%d/(C%d+B%d)\n", totals, totals,
                        totals, totals, totals, totals);
  // Spreadsheet dates differ in days, so 60*24 turns the difference into minutes.
  text += benchmarkText("Duration in minutes;=(B%d-A%d)*60*24\n", last, first);
  std::lock_guard files(fileMutex_);
  appendToFile(path, text);
}

std::string VXTarvoBenchmarkHelper::stringForFormularValues(const std::string& function,
                                                            int firstEntryRow,
                                                            int lastEntryRow) {
  std::string out;
  // Each formula begins with its separator, so after a label and two semicolons the first one
  // falls in column D. With MIN and rows 9 to 11 it reads ;=MIN(D9:D11).
  for (char column = 'D'; column <= 'M'; ++column)
    out += benchmarkText(";=%s(%c%d:%c%d)", function.c_str(), column, firstEntryRow, column,
                         lastEntryRow);
  return out;
}

platform::Date VXTarvoBenchmarkHelper::startDate() const {
  std::lock_guard lock(mutex_);
  return startDate_;
}
bool VXTarvoBenchmarkHelper::shouldExportToCSV() const {
  std::lock_guard lock(mutex_);
  return shouldExportToCSV_;
}
// Switching this off stops the automatic files; record goes on collecting.
void VXTarvoBenchmarkHelper::setShouldExportToCSV(bool on) {
  std::lock_guard lock(mutex_);
  shouldExportToCSV_ = on;
}
// Returns a copy, so the caller can walk it while record adds to the list.
std::vector<VXTarvoBenchmarkEntry> VXTarvoBenchmarkHelper::entries(
    VXTarvoBenchmarkKind kind) const {
  std::lock_guard lock(mutex_);
  return entries_[static_cast<int>(kind)];
}
VXTarvoBenchmarkStatistics VXTarvoBenchmarkHelper::statistics(VXTarvoBenchmarkKind kind) const {
  std::lock_guard lock(mutex_);
  return statistics_[static_cast<int>(kind)];
}
// Empty if preparing the test found no path.
std::string VXTarvoBenchmarkHelper::stressTestFilePath() const {
  std::lock_guard lock(mutex_);
  return stressTestFilePath_;
}
std::int32_t VXTarvoBenchmarkHelper::stressTestEntries() const {
  std::lock_guard lock(mutex_);
  return stressTestEntries_;
}
