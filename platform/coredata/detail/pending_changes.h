#pragma once

namespace platform::coredata::detail {

// The lists of a context's changes still to be reported, by kind.
enum PendingKind { kPendingInserted = 0, kPendingUpdated = 1, kPendingDeleted = 2 };

// User info key of a did-save notification that carries the saved changes, for merging.
inline constexpr const char* kChangesKey = "_changes";

}  // namespace platform::coredata::detail
