// The benchmark recorder's statistics and CSV files, on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/time_zone.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/tracker/export/vx_tarvo_benchmark_helper.h"

namespace {

std::string benchmarkFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> benchmarkLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = benchmarkFile(path);
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::vector<VXTarvoBenchmarkEntry> durations(std::initializer_list<float> values) {
  std::vector<VXTarvoBenchmarkEntry> out;
  for (float v : values)
    out.push_back({v, platform::Date(0), 0});
  return out;
}

class TarvoBenchmarkHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(platform::documentsDirectory());
    platform::TimeZone::setDefault(platform::TimeZone::named("Europe/Berlin"));
    savedInfo = platform::Device::currentDevice()->info();
    auto info = savedInfo;
    info.modelIdentifier = "iPhone7,2";
    info.systemVersion = "8.1";
    platform::Device::currentDevice()->setInfo(info);
    helper->startRecording();
  }
  void TearDown() override {
    platform::Device::currentDevice()->setInfo(savedInfo);
    platform::TimeZone::setDefault(std::nullopt);
  }
  std::string pathOf(VXTarvoBenchmarkKind kind) {
    return (std::filesystem::path(platform::documentsDirectory()) / helper->fileNameForKind(kind))
        .string();
  }

  platform::ScopedVirtualClock clock;  // 2023-11-14 23:13:20 in Berlin
  platform::DeviceInfo savedInfo;
  std::shared_ptr<VXTarvoBenchmarkHelper> helper = std::make_shared<VXTarvoBenchmarkHelper>();
};

TEST(TarvoBenchmarkMedianTest, MiddleValueOrMeanOfTheTwoMiddleOnes) {
  struct Case {
    std::vector<VXTarvoBenchmarkEntry> entries;
    float median;
  };
  const Case cases[] = {
      {durations({3, 1, 2}), 2.0f},
      {durations({4, 1, 3, 2}), 2.5f},
      {durations({7}), 7.0f},
      {durations({}), 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(VXTarvoBenchmarkHelper::medianFromBenchmarkArray(c.entries), c.median);
}

TEST_F(TarvoBenchmarkHelperTest, ConnectionFileIsRewrittenWithItsStatistics) {
  EXPECT_EQ(helper->fileNameForKind(VXTarvoBenchmarkKind::kDeviceConnect),
            "tarvo_benchmark_deviceconnect_2023-11-14_231320.csv");
  notifications::postNotificationName(kNotifyTarvoBenchmarkDeviceConnected, platform::Value(3.0));
  auto first = helper->statistics(VXTarvoBenchmarkKind::kDeviceConnect);
  EXPECT_FLOAT_EQ(first.minimum, 3);
  EXPECT_FLOAT_EQ(first.maximum, 3);
  EXPECT_FLOAT_EQ(first.average, 3);
  EXPECT_FLOAT_EQ(first.median, 3);

  clock.advance(2);
  for (double d : {1.0, 4.0, 2.0})
    notifications::postNotificationName(kNotifyTarvoBenchmarkDeviceConnected, platform::Value(d));
  auto s = helper->statistics(VXTarvoBenchmarkKind::kDeviceConnect);
  EXPECT_FLOAT_EQ(s.average, 2.5f);
  EXPECT_FLOAT_EQ(s.median, 2.5f);
  EXPECT_EQ(benchmarkFile(pathOf(VXTarvoBenchmarkKind::kDeviceConnect)),
            "Durations (in seconds) to connect to the Tarvo\n"
            "Device: iPhone7.2 iOS-version: 8.1 started at: 2023-11-14 23:13:20\n"
            "\n"
            "Date;Duration\n"
            "2023-11-14 23:13:20;3.000000\n"
            "2023-11-14 23:13:22;1.000000\n"
            "2023-11-14 23:13:22;4.000000\n"
            "2023-11-14 23:13:22;2.000000\n"
            "\n"
            "Minimum;1.000000\nMaximum;4.000000\nAverage;2.500000\nMedian;2.500000\n");
}

TEST_F(TarvoBenchmarkHelperTest, DownloadsWriteTheirCountsAndBytes) {
  struct Case {
    const char* notification;
    const char* key;
    std::int64_t count;
    VXTarvoBenchmarkKind kind;
    const char* columns;
    const char* line;
  };
  const Case cases[] = {
      {kNotifyTarvoBenchmarkActivitySummaryReceived, "activities", 3,
       VXTarvoBenchmarkKind::kActivitySummary, "Date;Activities;Bytes;Duration",
       "2023-11-14 23:13:20;3;42;1.500000"},
      {kNotifyTarvoBenchmarkSleepSummaryReceived, "sleeps", 2, VXTarvoBenchmarkKind::kSleepSummary,
       "Date;Sleeps;Bytes;Duration", "2023-11-14 23:13:20;2;16;1.500000"},
      {kNotifyTarvoBenchmarkHappyTrackingReceived, "happies", 5,
       VXTarvoBenchmarkKind::kHappyTracking, "Date;Happy Trackings;Bytes;Duration",
       "2023-11-14 23:13:20;5;20;1.500000"},
      {kNotifyTarvoBenchmarkStepDataReceived, "steps", 100, VXTarvoBenchmarkKind::kStepData,
       "Date;Steps;Bytes;Duration", "2023-11-14 23:13:20;100;104;1.500000"},
  };
  for (const auto& c : cases) {
    notifications::postNotificationName(
        c.notification, platform::Value::dictionary({{"duration", 1.5}, {c.key, c.count}}));
    auto lines = benchmarkLines(pathOf(c.kind));
    ASSERT_EQ(lines.size(), 10u) << c.key;
    EXPECT_EQ(lines[3], c.columns);
    EXPECT_EQ(lines[4], c.line);
    EXPECT_EQ(lines[9], "Median;1.500000");
  }
}

TEST_F(TarvoBenchmarkHelperTest, MeasurementsWithoutAUsableUserObjectAreIgnored) {
  notifications::postNotificationName(kNotifyTarvoBenchmarkDeviceConnected);
  notifications::postNotificationName(kNotifyTarvoBenchmarkDeviceConnected, platform::Value("2"));
  notifications::postNotificationName(kNotifyTarvoBenchmarkStepDataReceived, platform::Value(2));
  EXPECT_TRUE(helper->entries(VXTarvoBenchmarkKind::kDeviceConnect).empty());
  EXPECT_TRUE(helper->entries(VXTarvoBenchmarkKind::kStepData).empty());
  EXPECT_FALSE(std::filesystem::exists(pathOf(VXTarvoBenchmarkKind::kDeviceConnect)));
}

TEST_F(TarvoBenchmarkHelperTest, SecondStartBeginsAfreshAndCountsEachMeasurementOnce) {
  notifications::postNotificationName(kNotifyTarvoBenchmarkDeviceConnected, platform::Value(1.0));
  helper->startRecording();
  notifications::postNotificationName(kNotifyTarvoBenchmarkDeviceConnected, platform::Value(2.0));
  ASSERT_EQ(helper->entries(VXTarvoBenchmarkKind::kDeviceConnect).size(), 1u);
  EXPECT_FLOAT_EQ(helper->statistics(VXTarvoBenchmarkKind::kDeviceConnect).minimum, 2);
}

TEST_F(TarvoBenchmarkHelperTest, StressTestRowsAndFormulas) {
  helper->prepareStressTestRecordingWithHeader(platform::Value::dictionary({
      {"startedAt", platform::Value(platform::Date::now())},
      {"device", "iPhone7,2"},
      {"iOS", "8.1"},
      {"hardwareId", "A1B2C3D4E5F6"},
      {"firmwareVersion", "2.3.1"},
      {"softwareVersion", "2.3"},
  }));
  EXPECT_EQ(helper->stressTestFilePath(), (std::filesystem::path(platform::documentsDirectory()) /
                                           "2023-11-14_231320_StressTest.csv")
                                              .string());
  auto entry = [](double start, std::optional<double> failure) {
    auto e =
        platform::Value::dictionary({{"startDate", platform::Value(platform::Date(start))},
                                     {"successEndDate", platform::Value(platform::Date(start + 9))},
                                     {"startingCentralDuration", 0.5},
                                     {"searchingDuration", 2},
                                     {"batteryStatus", 80}});
    if (failure)
      e.set("failureEndDate", platform::Value(platform::Date(*failure)));
    return e;
  };
  helper->writeStressTestEntry(entry(1700000000, std::nullopt));
  helper->writeStressTestEntry(entry(1700000060, 1700000070.0));
  helper->writeStressTestEntry(entry(1700000120, std::nullopt));
  helper->stopStressTestRecording();
  EXPECT_EQ(helper->stressTestEntries(), 3);

  auto lines = benchmarkLines(helper->stressTestFilePath());
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "Device;iPhone7,2");
  EXPECT_EQ(lines[2], "Started Test at;2023-11-14 23:13:20");
  EXPECT_EQ(lines[3], "Hardware ID;A1B2C3D4E5F6");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7].substr(0, 38), "Start Date;Success End Date;Failure En");
  // Row 9: no failure end date leaves column C empty.
  EXPECT_EQ(lines[8], "2023-11-14 22:13:20 +0000;2023-11-14 22:13:29 +0000;;0.5;2;;;;;;;;;80");
  EXPECT_EQ(lines[9].substr(0, 78),
            "2023-11-14 22:14:20 +0000;2023-11-14 22:14:29 +0000;2023-11-14 22:14:30 +0000;");
  EXPECT_EQ(lines[11], "");
  EXPECT_EQ(lines[12], "Minimum;;" + VXTarvoBenchmarkHelper::stringForFormularValues("MIN", 9, 11));
  EXPECT_EQ(lines[13].substr(0, 30), "Average;;;=AVERAGE(D9:D11);=AV");
  EXPECT_EQ(lines[14].substr(0, 28), "Median;;;=MEDIAN(D9:D11);=ME");
  EXPECT_EQ(lines[15].substr(0, 22), "Maximum;;;=MAX(D9:D11)");
  EXPECT_EQ(lines[16], "");
  // Row 18 holds the totals the rates refer to.
  EXPECT_EQ(lines[17], "Total Tests;=COUNTA(B9:B11);=COUNTA(C9:C11)");
  EXPECT_EQ(lines[18], "Success/Failure Rates;=B18/(B18+C18);=C18/(C18+B18)");
  EXPECT_EQ(lines[19], "Duration in minutes;=(B11-A9)*60*24");
}

TEST_F(TarvoBenchmarkHelperTest, FormulaCellsCoverColumnsDToM) {
  EXPECT_EQ(VXTarvoBenchmarkHelper::stringForFormularValues("MIN", 9, 11),
            ";=MIN(D9:D11);=MIN(E9:E11);=MIN(F9:F11);=MIN(G9:G11);=MIN(H9:H11);=MIN(I9:I11);"
            "=MIN(J9:J11);=MIN(K9:K11);=MIN(L9:L11);=MIN(M9:M11)");
}

// Tracker strings beside formulas: nothing they hold may become a formula or
// move cells.
TEST_F(TarvoBenchmarkHelperTest, TrackerStringsCannotInjectIntoTheStressTestFile) {
  struct Case {
    const char* key;
    const char* hostile;
    const char* written;
  };
  const Case cases[] = {
      {"hardwareId", "=HYPERLINK(\"http://evil\",\"A1\")", "'=HYPERLINK(\"http://evil\",\"A1\")"},
      {"firmwareVersion", "+2.3;=1+1", "'+2.3=1+1"},
      {"softwareVersion", "-2.3\nDevice;evil", "'-2.3Deviceevil"},
      {"device", "@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {"iOS", "8.1\r\n", "8.1"},
  };
  auto header =
      platform::Value::dictionary({{"startedAt", platform::Value(platform::Date::now())}});
  for (const auto& c : cases)
    header.set(c.key, c.hostile);
  helper->prepareStressTestRecordingWithHeader(header);
  helper->writeStressTestEntry(
      platform::Value::dictionary({{"startDate", "=cmd|' /C calc'!A0"}, {"batteryStatus", -5}}));
  helper->stopStressTestRecording();

  auto lines = benchmarkLines(helper->stressTestFilePath());
  ASSERT_EQ(lines.size(), 18u);  // no extra lines from the line breaks
  EXPECT_EQ(lines[0], std::string("Device;") + cases[3].written);
  EXPECT_EQ(lines[1], std::string("iOS Version;") + cases[4].written);
  EXPECT_EQ(lines[3], std::string("Hardware ID;") + cases[0].written);
  EXPECT_EQ(lines[4], std::string("Firmware Version;") + cases[1].written);
  EXPECT_EQ(lines[5], std::string("Software Version;") + cases[2].written);
  // Numbers stay numbers (a negative one is no text to defuse).
  EXPECT_EQ(lines[8], "'=cmd|' /C calc'!A0;;;;;;;;;;;;;-5");
}

TEST(TarvoBenchmarkCsvTest, CellTextTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"A1B2C3D4E5F6", "A1B2C3D4E5F6"},
      {"2.3", "2.3"},
      {"=1+1", "'=1+1"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@x", "'@x"},
      {"a;b", "ab"},
      {"a\nb\rc", "abc"},
      {";=1", "'=1"},
      {"", ""},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(VXTarvoBenchmarkHelper::csvCellText(in), out) << in;
}

}  // namespace

namespace {

TEST_F(TarvoBenchmarkHelperTest, MeasurementsFromSeveralThreadsAreAllCounted) {
  std::vector<std::thread> posters;
  for (int t = 0; t < 3; ++t)
    posters.emplace_back([] {
      for (int i = 0; i < 20; ++i)
        notifications::postNotificationName(kNotifyTarvoBenchmarkDeviceConnected,
                                            platform::Value(1.0 + i));
    });
  for (auto& poster : posters)
    poster.join();
  EXPECT_EQ(helper->entries(VXTarvoBenchmarkKind::kDeviceConnect).size(), 60u);
  auto lines = benchmarkLines(pathOf(VXTarvoBenchmarkKind::kDeviceConnect));
  ASSERT_EQ(lines.size(), 69u);  // header, 60 entries, statistics
  EXPECT_EQ(lines.back(), "Median;10.500000");
}

}  // namespace
