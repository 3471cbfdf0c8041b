/*
 * Turns tracker records into semicolon-separated text lines and appends them to files in
 * Documents. Each save method builds its lines in memory first and hands them to appendExport,
 * which resolves the name through filePathForFileName and opens the file for appending. Nothing is
 * remembered between calls, so a title is written again by every save that passes one.
 */
#include "src/tracker/export/vx_tarvo_helper.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/foundation/app_home.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"

namespace {

constexpr const char* kExportDateTimeFormat = "yyyy-MM-dd HH:mm:ss";
constexpr const char* kExportDayFormat = "yyyy-MM-dd";

// The text is local time in the default time zone, and neither format has a zone field, so an
// exported line does not tell which zone it was written in.
platform::DateFormatter exportFormatter(const char* format) {
  return platform::DateFormatter(format, platform::Locale("en"),
                                 platform::TimeZone::defaultTimeZone());
}

// What a format's "%@" makes of an absent object.
std::string exportDate(const platform::DateFormatter& formatter,
                       const std::optional<platform::Date>& date) {
  return date ? formatter.stringFromDate(*date) : "(null)";
}

// The arguments go through C varargs, so their types must match the format exactly; hence the
// PRId64 and PRIu64 macros in the callers.
template <typename... Args>
std::string exportLine(const char* format, Args... args) {
  // The first pass only measures, the second writes. For ";%d\n" and 42 the size is 4, and the
  // second call gets a limit of 5 because snprintf also writes a closing NUL, which lands on the
  // string's own terminator. A formatting error gives a negative size and ends as an empty string.
  const int size = std::snprintf(nullptr, 0, format, args...);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, args...);
  return out;
}

// Appends the title line (when there is a title) and the lines to the file.
void appendExport(const std::string& fileName,
                  const std::string& title,
                  const std::vector<std::string>& lines) {
  // Resolving the name already creates a missing file, so a save without title and lines still
  // leaves an empty file behind.
  auto path = VXTarvoHelper::filePathForFileName(fileName);
  if (!path)
    return;
  std::ofstream out(*path, std::ios::binary | std::ios::app);
  if (!out)
    return;
  if (!title.empty())
    out << title << '\n';
  // The lines bring their own line break; only the title gets one here.
  for (const auto& line : lines)
    out << line;
}

}  // namespace

std::optional<std::string> VXTarvoHelper::filePathForFileName(const std::string& fileName) {
  // The length 2 is needed to make the NUL part of the search set; without it the string would end
  // after "/".
  if (fileName.empty() || fileName.front() == '.' ||
      fileName.find_first_of(std::string("/\0", 2)) != std::string::npos)
    return std::nullopt;
  const auto folders = platform::searchPathForDirectories(platform::SearchPathDirectory::Document);
  if (folders.empty())
    return std::nullopt;
  const std::string path =
      (std::filesystem::path(platform::expandTilde(folders.back())) / fileName).string();
  // With an error code, exists returns false on failure instead of throwing. Trying to create the
  // file is harmless even then, because append mode keeps existing contents.
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    std::ofstream(path, std::ios::binary | std::ios::app);  // empty, nothing cut
  return path;
}

void VXTarvoHelper::saveValues(const std::vector<std::int32_t>& values,
                               const std::string& fileName,
                               const std::string& title,
                               platform::Date startDate,
                               std::int32_t recordingIntervalInSeconds) {
  const auto formatter = exportFormatter(kExportDateTimeFormat);
  std::vector<std::string> lines;
  platform::Date moment = startDate;
  for (auto value : values) {
    lines.push_back(formatter.stringFromDate(moment) + exportLine(";%d\n", value));
    // With a start of 10:00:00 and an interval of 60, the first value gets 10:00:00, the second
    // 10:01:00 and the third 10:02:00.
    moment = platform::Date(moment.secondsSince1970 + recordingIntervalInSeconds);
  }
  appendExport(fileName, title, lines);
}

void VXTarvoHelper::saveAccelerations(const std::vector<VXTarvoAcceleration>& accelerations,
                                      const std::string& fileName,
                                      const std::string& title) {
  std::vector<std::string> lines;
  for (const auto& a : accelerations)
    lines.push_back(exportLine("%" PRId64 ";%" PRId64 ";%" PRId64 "\n", a.x, a.y, a.z));
  appendExport(fileName, title, lines);
}

void VXTarvoHelper::saveActivities(const std::vector<VXTarvoActivitySummaryDay>& activities,
                                   const std::string& fileName,
                                   const std::string& title) {
  const auto formatter = exportFormatter(kExportDateTimeFormat);
  const auto calendar = platform::Calendar::current();
  std::vector<std::string> lines;
  for (const auto& day : activities) {
    // Only year, month and day are set; the time of day printed in the line is whatever the
    // calendar fills in. If it yields no date, the line begins with "(null)" and keeps its counts.
    platform::DateComponents components;
    components.year = static_cast<std::int64_t>(day.year);
    components.month = static_cast<std::int64_t>(day.month);
    components.day = static_cast<std::int64_t>(day.day);
    lines.push_back(exportDate(formatter, calendar.dateFromComponents(components)) +
                    exportLine(";%" PRIu64 ";%" PRIu64 ";%" PRIu64 ";%" PRIu64 "\n", day.stepCount,
                               day.distance, day.calories, day.activeMinutes));
  }
  appendExport(fileName, title, lines);
}

void VXTarvoHelper::saveSleeps(const std::vector<VXTarvoSleep>& sleeps,
                               const std::string& fileName,
                               const std::string& title) {
  const auto formatter = exportFormatter(kExportDateTimeFormat);
  std::vector<std::string> lines;
  // A missing date becomes "(null)", so the line keeps both its fields.
  for (const auto& sleep : sleeps)
    lines.push_back(exportDate(formatter, sleep.sleepModeActivatedDate) + ";" +
                    exportDate(formatter, sleep.sleepModeDeactivatedDate) + "\n");
  appendExport(fileName, title, lines);
}

void VXTarvoHelper::saveHappies(const std::vector<platform::Date>& happies,
                                const std::string& fileName,
                                const std::string& title) {
  const auto formatter = exportFormatter(kExportDateTimeFormat);
  std::vector<std::string> lines;
  for (const auto& date : happies)
    lines.push_back(formatter.stringFromDate(date) + "\n");
  appendExport(fileName, title, lines);
}

void VXTarvoHelper::saveUser(const VXTarvoUser& user,
                             const std::string& fileName,
                             const std::string& title) {
  const auto formatter = exportFormatter(kExportDayFormat);
  // The order is height, weight, gender, birthday, stride length and daily goal, for example
  // "180;75;male;1990-05-01;70;10000". The birthday is written without a time.
  const std::string line =
      exportLine("%" PRIu64 ";%" PRIu64 ";", user.height, user.weight) +
      (user.gender == 0 ? "male" : "female") + ";" + exportDate(formatter, user.birthday) +
      exportLine(";%" PRIu64 ";%" PRIu64 "\n", user.strideLength, user.dailyGoalInSteps);
  appendExport(fileName, title, {line});
}
