#pragma once

namespace platform::coredata::detail {

// The lists of a context's changes still to be reported, by kind.
enum PendingKind { kPendingInserted = 0, kPendingUpdated = 1, kPendingDeleted = 2 };

// Empties a set of objects already noted. Its bucket array keeps the size of the largest change
// it held (a session's rows deleted at its end), and clear() zeroes every bucket: each later small
// change would pay for that, so a set far larger than its content is let go instead.
template <class Set>
void clearNoted(Set& set) {
  if (set.empty())
    return;
  if (set.bucket_count() > 64 + 8 * set.size())
    Set().swap(set);
  else
    set.clear();
}

// User info key of a did-save notification that carries the saved changes, for merging.
inline constexpr const char* kChangesKey = "_changes";

}  // namespace platform::coredata::detail
