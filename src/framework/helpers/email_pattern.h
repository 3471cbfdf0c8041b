#pragma once

#include <string_view>

// Whole-text match against the sign-up e-mail pattern, on text already lower-cased.
// The matcher keeps its backtracking on the heap within fixed limits, so any
// length of input is safe; input that would exceed the limits does not match.
bool matchesEmailPattern(std::string_view lowerCasedText);
