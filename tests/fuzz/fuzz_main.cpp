// libFuzzer's entry point for one target; KV_FUZZ_ENTRY names the target's function.
#include <cstddef>
#include <cstdint>

int KV_FUZZ_ENTRY(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return KV_FUZZ_ENTRY(data, size);
}
