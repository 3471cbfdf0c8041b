/*
 * Keeps short lists of recently picked sport types in one property list file, with one array per
 * key. Loading and storing take the same path: read the whole file, then filter the array under
 * the key. Storing goes on to change that array and write the whole dictionary back. No list is
 * cached, so each call sees what is on disk at that moment.
 */
#include "src/screens/common/vx_sport_type_recent_list.h"

#include <algorithm>
#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/property_list.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/screens/common/vx_activity_log.h"

namespace {

bool chooserKnowsSportType(std::int64_t id) {
  // Built on the first call and kept until the program ends; kOther is appended so that it passes
  // the filter too.
  static const std::vector<std::int64_t> all = [] {
    auto list = VXSportTypesHelper::arrayWithAllSportTypes(true);
    list.push_back(VXSportTypesHelper::kOther);
    return list;
  }();
  return std::find(all.begin(), all.end(), id) != all.end();
}

platform::Value readRecentFile(const std::string& path) {
  std::error_code ec;
  // A file that does not exist yet is normal and is not logged, unlike one that cannot be read as
  // a dictionary.
  if (!std::filesystem::exists(path, ec))
    return platform::Dictionary{};
  auto read = platform::PropertyListSerialization::propertyListWithContentsOfFile(path);
  if (!read || !read->isDictionary()) {
    VXActivityLogError("sport types: the recent list file is damaged and is read as empty");
    return platform::Dictionary{};
  }
  return *read;
}

std::vector<std::int64_t> cleanRecentList(const platform::Value& stored) {
  std::vector<std::int64_t> list;
  for (const auto& entry : stored.asArray()) {
    if (!entry.isInteger())
      continue;
    const auto id = entry.integerValue();
    // The first occurrence wins, which keeps the most recent position: a, b, a, c becomes a, b, c.
    if (!chooserKnowsSportType(id) || std::find(list.begin(), list.end(), id) != list.end())
      continue;
    list.push_back(id);
    // Counts the kept entries, so skipped ones do not use up a place.
    if (list.size() == kSportTypeChooserRecentLimit)
      break;
  }
  return list;
}

}  // namespace

std::string VXSportTypeRecentList::keyForChooserType(std::int64_t chooserType, bool manual) {
  // These strings are the keys on disk; renaming one would leave the lists already saved under it
  // unread.
  if (manual)
    return chooserType == 0 ? "recentlyUsedManualOutdoorSportTypes"
                            : "recentlyUsedManualIndoorSportTypes";
  return chooserType == 0 ? "recentlyUsedOutdoorSportTypes" : "recentlyUsedIndoorSportTypes";
}

std::string VXSportTypeRecentList::defaultPath() {
  return (std::filesystem::path(platform::documentsDirectory()) / kSportTypeChooserRecentPlist)
      .string();
}

std::vector<std::int64_t> VXSportTypeRecentList::load(const std::string& path,
                                                      const std::string& key) {
  return cleanRecentList(readRecentFile(path)[key]);
}

std::vector<std::int64_t> VXSportTypeRecentList::store(const std::string& path,
                                                       const std::string& key,
                                                       std::int64_t sportType) {
  auto file = readRecentFile(path);
  auto list = cleanRecentList(file[key]);
  if (sportType == VXSportTypesHelper::kNotSet)
    return list;
  // Removing before inserting avoids a duplicate. Picking the third of five entries leaves five,
  // while picking a new one makes six and the resize cuts the last.
  list.erase(std::remove(list.begin(), list.end(), sportType), list.end());
  list.insert(list.begin(), sportType);
  if (list.size() > kSportTypeChooserRecentLimit)
    list.resize(kSportTypeChooserRecentLimit);
  platform::Array stored;
  for (auto id : list)
    stored.push_back(platform::Value(static_cast<long long>(id)));
  file.set(key, platform::Value(std::move(stored)));
  std::error_code ec;
  // An error here is not checked, since a folder that is still missing makes the write below fail,
  // and that is logged.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (!platform::PropertyListSerialization::writePropertyListToFile(file, path))
    VXActivityLogError("sport types: the recent list could not be saved");
  return list;
}
