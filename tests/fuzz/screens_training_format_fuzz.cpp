// A workout screen's text format from a string table (the downloaded override bundle is one)
// filled with three arguments: positions out of range, stray percent signs and truncated
// placeholders take nothing, and the text never grows beyond the format and its arguments.
#include <string>

#include "src/screens/training/vx_training_texts.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_screens_training_format(const std::uint8_t* data, std::size_t size) {
  const std::string format(reinterpret_cast<const char*>(data), size);
  const std::string a = "5.00 km", b = "30:00", c = "x";
  const std::string out = VXTrainingFormat(format, {a, b, c});
  // Each placeholder is at least two bytes and takes at most the longest argument.
  kv::fuzz::check(out.size() <= format.size() + (format.size() / 2 + 1) * a.size(),
                  "the text grew beyond its format and arguments");
  return 0;
}
