// The route search filter as read back from the user defaults, on arbitrary archive bytes.
#include "src/routes/vx_routes_search_parameter.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_routes_search_filter_archive(const std::uint8_t* data, std::size_t size) {
  platform::Data bytes(data, data + size);
  auto filter = VXRoutesSearchParameter::unarchive(bytes);
  if (!filter)
    return 0;
  // Whatever it holds converts and archives again.
  auto request = filter->networkRoutesSearchParameter();
  if (filter->sportTypes && !filter->sportTypes->empty())
    kv::fuzz::check(request.sportType == filter->sportTypes->front(), "first sport type lost");
  auto again = filter->archivedData();
  kv::fuzz::check(again.has_value(), "a read filter does not archive");
  auto reread = VXRoutesSearchParameter::unarchive(*again);
  kv::fuzz::check(reread.has_value(), "an archived filter does not read");
  kv::fuzz::check(reread->sportTypes == filter->sportTypes, "sport types changed");
  kv::fuzz::check(reread->maxDistance == filter->maxDistance, "distance changed");
  return 0;
}
