// A live-value layout file as the user's Documents may hold it, damaged or not: the positions
// read from it are decimal keys naming values of the catalogue, and saving them and reading
// the result again gives the same positions.
#include <string>

#include "platform/foundation/property_list.h"
#include "src/screens/activity/vx_session_stats_controller.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_activity_stats_layout(const std::uint8_t* data, std::size_t size) {
  platform::Data bytes(data, data + size);
  auto plist = platform::PropertyListSerialization::propertyListWithData(bytes);
  if (!plist)
    return 0;
  static const VXSessionStatMap catalogue = [] {
    VXSessionStatMap c;
    std::int64_t i = 0;
    for (const char* name : {"duration", "distance", "pace", "calories", "time"}) {
      auto stat = std::make_shared<VXSessionStat>(name);
      stat->index = i;
      c[i++] = stat;
    }
    return c;
  }();
  const auto positions =
      VXSessionStatsController::positionsFromLayout((*plist)["visibleSessionStats"], catalogue);
  platform::Value saved = platform::Dictionary{};
  for (const auto& [position, stat] : positions) {
    kv::fuzz::check(position >= 0, "a negative position");
    kv::fuzz::check(stat != nullptr, "an empty position was kept");
    saved.set(std::to_string(position), platform::Value(stat->name()));
  }
  const auto again = VXSessionStatsController::positionsFromLayout(saved, catalogue);
  kv::fuzz::check(again == positions, "saved and read again, the positions differ");
  return 0;
}
