#pragma once

#include <string>
#include <vector>

namespace kv::test {

// The font files text measurements in tests use, so that results do not depend on
// the machine's fonts: Nimbus Sans from tests/data, and the faces that stand in
// for the other Helvetica weights and widths from the packages scripts/packages.txt
// installs (Nimbus Sans Narrow, Roboto, Roboto Condensed).
std::vector<std::string> bundledFontFiles();

}  // namespace kv::test
