#include "src/framework/helpers/email_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <memory>

namespace {

constexpr std::string_view kEmailPattern =
    R"([a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*@(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)";

// Bounds on the work of one match; PCRE2 keeps its backtracking frames on the
// heap (it never recurses), and these keep that heap and the time small.
constexpr std::uint32_t kHeapLimitKiB = 16 * 1024;
constexpr std::uint32_t kMatchLimit = 10'000'000;

struct Matcher {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;

  Matcher() {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kEmailPattern.data()), kEmailPattern.size(),
                         PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
    context = pcre2_match_context_create(nullptr);
    if (context) {
      pcre2_set_heap_limit(context, kHeapLimitKiB);
      pcre2_set_match_limit(context, kMatchLimit);
    }
  }
};

// Compiled once and never destroyed: matching may still happen while static
// objects are torn down at exit.
const Matcher& matcher() {
  static const Matcher* shared = new Matcher();
  return *shared;
}

}  // namespace

bool matchesEmailPattern(std::string_view text) {
  const Matcher& m = matcher();
  if (!m.code || !m.context)
    return false;
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(m.code, nullptr), &pcre2_match_data_free);
  if (!data)
    return false;
  // Negative results are "no match" and the limit errors alike.
  return pcre2_match(m.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                     data.get(), m.context) > 0;
}
