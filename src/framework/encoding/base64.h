#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

// Base64 (RFC 4648, section 4) with a line feed after every group that fills a
// line: a line holds lineLength rounded up to a multiple of four characters.
// A line length of 0 writes no line feeds.
std::string base64EncodingWithLineLength(const platform::Data& data, std::uint32_t lineLength);

struct Base64DecodeOptions {
  // Skip characters outside the alphabet instead of failing (white space is
  // always skipped).
  bool ignoreUnknownCharacters = false;
  // Require "=" padding to a multiple of four characters.
  bool requirePadding = true;
};

// Decodes Base64 text; nullopt when it is not valid Base64 under the options
// (data after padding, a dangling character, wrong padding).
std::optional<platform::Data> base64Decode(std::string_view text, Base64DecodeOptions options = {});
