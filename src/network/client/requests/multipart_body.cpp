/*
 * Draws random UUID-based boundaries until one occurs in none of the given texts; with no texts
 * the first draw is returned.
 */
#include "src/network/client/requests/multipart_body.h"

#include <algorithm>
#include <functional>

#include "platform/foundation/uuid.h"

namespace multipart {

std::string boundaryNotIn(std::initializer_list<std::string_view> contents) {
  for (;;) {
    std::string boundary = "Boundary-" + platform::UUID().UUIDString();
    // The searcher keeps iterators into boundary, so it must not outlive this pass.
    const std::boyer_moore_horspool_searcher searcher(boundary.begin(), boundary.end());
    const bool found = std::any_of(contents.begin(), contents.end(), [&](std::string_view text) {
      return std::search(text.begin(), text.end(), searcher) != text.end();
    });
    if (!found)
      return boundary;
  }
}

}  // namespace multipart
