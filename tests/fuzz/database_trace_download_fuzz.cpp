// The check of a downloaded trace before it is written: the first byte picks the kind, the
// second whether the answer gives a count, the next four that count; the rest is the trace.
#include "src/database/loaders/vx_session_trace_loader.h"
#include "src/database/traces/vx_f_trace_converter.h"
#include "src/network/objects/trace_data.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_database_trace_download(const std::uint8_t* data, std::size_t size) {
  if (size < 6)
    return 0;
  const auto kind = static_cast<VXTraceKind>(data[0] % 5);
  VXNetworkTraceData trace;
  if (data[1] & 1) {
    trace.traceCount =
        static_cast<std::int32_t>((std::uint32_t(data[2]) << 24) | (std::uint32_t(data[3]) << 16) |
                                  (std::uint32_t(data[4]) << 8) | std::uint32_t(data[5]));
  }
  if (!(data[1] & 2))
    trace.traceData = platform::Data(data + 6, data + size);
  auto count = VXDownloadedTraceRecordCount(kind, trace);
  if (!count)
    return 0;
  // Taken only when the bytes are exactly the records they announce.
  const auto& bytes = *trace.traceData;
  kv::fuzz::check(*count >= 0, "negative count taken");
  kv::fuzz::check(bytes.size() == 4 + static_cast<std::size_t>(*count) * VXTraceRecordSize(kind),
                  "bytes and count disagree");
  kv::fuzz::check(!trace.traceCount || *trace.traceCount == *count, "answer's count ignored");
  auto decoded = VXFTraceConverter::recordCountOfTrace(bytes, kind);
  kv::fuzz::check(decoded.ok() && *decoded == *count, "taken but does not decode");
  return 0;
}
