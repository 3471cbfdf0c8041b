#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The arguments a printf-style format (with the phone's %@) consumes: argument
// position (1-based, "%2$@" style or in order) to its kind ("object", "int",
// "long", "double", "cstring", "pointer", "char", "unichar"). nullopt when the
// format is malformed (an unknown or truncated conversion, or one position
// used for two kinds).
std::optional<std::map<int, std::string>> formatPlaceholders(std::string_view format);

// True when both formats consume the same arguments: a translated format may
// reorder them with positions but not change their kinds or count. Two
// malformed texts (plain text with a stray "%") match each other.
bool formatPlaceholdersMatch(std::string_view format, std::string_view reference);
