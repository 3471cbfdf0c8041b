#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/value.h"

// Base64 (RFC 4648, section 4) with a line feed after every group that fills a
// line: a line holds lineLength rounded up to a multiple of four characters.
// A line length of 0 writes no line feeds.
std::string base64EncodingWithLineLength(const platform::Data& data, std::uint32_t lineLength);
