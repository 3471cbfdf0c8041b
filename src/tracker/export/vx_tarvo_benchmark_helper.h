#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

// Measurements of the tracker connection, posted by whoever measures them. The
// connection's user object is its duration in seconds; a download's is a
// dictionary with "duration" and its count key ("activities", "sleeps",
// "happies", "steps").
inline constexpr const char* kNotifyTarvoBenchmarkDeviceConnected =
    "kNotifyTarvoBenchmarkDeviceConnected";
inline constexpr const char* kNotifyTarvoBenchmarkActivitySummaryReceived =
    "kNotifyTarvoBenchmarkActivitySummaryReceived";
inline constexpr const char* kNotifyTarvoBenchmarkSleepSummaryReceived =
    "kNotifyTarvoBenchmarkSleepSummaryReceived";
inline constexpr const char* kNotifyTarvoBenchmarkHappyTrackingReceived =
    "kNotifyTarvoBenchmarkHappyTrackingReceived";
inline constexpr const char* kNotifyTarvoBenchmarkStepDataReceived =
    "kNotifyTarvoBenchmarkStepDataReceived";

enum class VXTarvoBenchmarkKind : int {
  kDeviceConnect = 0,
  kActivitySummary = 1,
  kSleepSummary = 2,
  kHappyTracking = 3,
  kStepData = 4,
};

struct VXTarvoBenchmarkEntry {
  float duration = 0;  // seconds
  platform::Date date;
  std::int64_t count = 0;  // downloads: the items received
};

struct VXTarvoBenchmarkStatistics {
  float minimum = 0, maximum = 0, average = 0, median = 0;
};

// Records how long connections and downloads from the tracker took, keeps
// minimum, maximum, average and median per kind, and rewrites one CSV file per
// kind in Documents after each measurement. For stress tests of the connection
// it writes a file of one line per attempt closed by spreadsheet formulas.
// Safe to post the measurements from any thread.
class VXTarvoBenchmarkHelper : public platform::Object {
 public:
  static std::shared_ptr<VXTarvoBenchmarkHelper> sharedHelper();
  ~VXTarvoBenchmarkHelper() override;

  // Starts a new recording: empty lists, a new start date, files named by it.
  void startRecording();

  void deviceConnected(const platform::Notification& notification);
  void activitySummaryReceived(const platform::Notification& notification);
  void sleepSummaryReceived(const platform::Notification& notification);
  void happyTrackingReceived(const platform::Notification& notification);
  void stepDataReceived(const platform::Notification& notification);

  static float medianFromBenchmarkArray(const std::vector<VXTarvoBenchmarkEntry>& entries);

  void exportdeviceConnectedEntriesToCSV();
  void exportActivitySummaryEntriesToCSV();
  void exportSleepSummaryEntriesToCSV();
  void exportHappyTrackingEntriesToCSV();
  void exportStepDataEntriesToCSV();

  // header: "startedAt" (date), "device", "iOS", "hardwareId", "firmwareVersion",
  // "softwareVersion". entry: the fourteen column keys, "startDate" first.
  void prepareStressTestRecordingWithHeader(const platform::Value& header);
  void writeStressTestEntry(const platform::Value& entry);
  void stopStressTestRecording();
  // ";=F(D a:D b)" and so on for the columns D to M.
  static std::string stringForFormularValues(const std::string& function,
                                             int firstEntryRow,
                                             int lastEntryRow);

  // A text from outside (the tracker's id and revisions) as one safe CSV
  // cell: no ";" or line breaks, and no leading =, +, - or @ a spreadsheet
  // would run as a formula (such a text gets a leading "'").
  static std::string csvCellText(std::string_view text);

  platform::Date startDate() const;
  bool shouldExportToCSV() const;
  void setShouldExportToCSV(bool on);
  std::vector<VXTarvoBenchmarkEntry> entries(VXTarvoBenchmarkKind kind) const;
  VXTarvoBenchmarkStatistics statistics(VXTarvoBenchmarkKind kind) const;
  // The file of a kind in Documents, by the current start date.
  std::string fileNameForKind(VXTarvoBenchmarkKind kind) const;
  std::string stressTestFilePath() const;
  std::int32_t stressTestEntries() const;

  VXTarvoBenchmarkHelper() = default;

 private:
  static constexpr int kKinds = 5;
  void registerNotifications();
  void record(VXTarvoBenchmarkKind kind, const platform::Notification& notification);
  void exportKind(VXTarvoBenchmarkKind kind);

  mutable std::mutex mutex_;
  // One writer at a time per file: measurements may come from several threads.
  std::mutex fileMutex_;
  platform::Date startDate_;
  bool shouldExportToCSV_ = false;
  std::array<std::vector<VXTarvoBenchmarkEntry>, kKinds> entries_;
  std::array<VXTarvoBenchmarkStatistics, kKinds> statistics_;
  std::string stressTestFilePath_;
  std::int32_t stressTestEntries_ = 0;
};
