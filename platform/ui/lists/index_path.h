#pragma once

#include <compare>
#include <string>
#include <vector>

namespace platform::ui {

// A row (table) or item (collection) in a section.
struct IndexPath {
  int section = 0;
  int row = 0;

  static IndexPath forRow(int row, int section) { return IndexPath{section, row}; }
  static IndexPath forItem(int item, int section) { return IndexPath{section, item}; }
  int item() const { return row; }
  std::string description() const {
    return "{" + std::to_string(section) + ", " + std::to_string(row) + "}";
  }
  auto operator<=>(const IndexPath&) const = default;
};

// Sorted section numbers.
using IndexSet = std::vector<int>;

}  // namespace platform::ui
