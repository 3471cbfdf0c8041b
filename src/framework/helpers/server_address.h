#pragma once

#include <string_view>

// Whether a typed or linked text may become a base address of the app's servers: an absolute
// http or https URL with a host, an optional port (1 to 65535) and an optional path; no user
// information, blanks, control characters, query or fragment.
bool VXIsAcceptableServerAddress(std::string_view text);
