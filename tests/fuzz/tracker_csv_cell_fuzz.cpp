// Tracker strings as CSV cells: whatever they hold, the cell cannot split a
// line or a row, or start a formula.
#include <string_view>

#include "src/tracker/export/vx_tarvo_benchmark_helper.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_tracker_csv_cell(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
  const std::string cell = VXTarvoBenchmarkHelper::csvCellText(text);
  kv::fuzz::check(cell.find_first_of(";\r\n") == std::string::npos, "a separator survived");
  kv::fuzz::check(
      cell.empty() || std::string_view("=+-@").find(cell.front()) == std::string_view::npos,
      "the cell starts a formula");
  kv::fuzz::check(VXTarvoBenchmarkHelper::csvCellText(cell).size() >= cell.size(),
                  "a safe cell lost characters");
  return 0;
}
