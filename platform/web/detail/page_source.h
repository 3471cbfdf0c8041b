#pragma once

// Internal to the web library: what a page's text must pass before it is laid out.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::web::detail {

// Where the page's text has to end so that no element nests deeper than `maximumDepth` and
// the parser is never handed a tree it could not take down again: the offset of the first
// element too deep, or the text's size when none is.
std::size_t nestingCut(std::string_view html, int maximumDepth);

// The longest prefix of at most `bytes` bytes that does not end inside a UTF-8 sequence.
std::size_t utf8Prefix(std::string_view text, std::size_t bytes);

}  // namespace platform::web::detail
