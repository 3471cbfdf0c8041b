#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/error.h"

// MD5 of the text's UTF-8 bytes as 32 lower-case hex digits; names trace files
// and cache files.
std::string MD5Hash(std::string_view text);
// MD5 of a file's bytes, read in chunks; an error when the file cannot be read.
platform::Result<std::string> stringWithMD5OfFile(const std::string& path);
