/*
 * Splits a comma-separated key list into sort descriptors in the order written, trimming spaces
 * and tabs and dropping blank pieces.
 */
#include "platform/coredata/fetch_request.h"

namespace platform::coredata {

std::vector<SortDescriptor> sortDescriptorsFromKeys(const std::string& keys, bool ascending) {
  std::vector<SortDescriptor> out;
  size_t start = 0;
  // The bound includes keys.size(), so "a," makes a last pass at start 2, finds an empty piece and
  // adds nothing.
  while (start <= keys.size()) {
    size_t comma = keys.find(',', start);
    std::string k =
        keys.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t b = k.find_first_not_of(" \t");
    size_t e = k.find_last_not_of(" \t");
    if (b != std::string::npos)
      out.push_back({k.substr(b, e - b + 1), ascending});
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  return out;
}

}  // namespace platform::coredata
