#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace platform {

// Message digests as lower-case hexadecimal text.
std::string md5Hex(std::string_view bytes);
std::string sha1Hex(std::string_view bytes);
std::string sha256Hex(std::string_view bytes);
std::string md5Hex(const Data& bytes);
std::string sha1Hex(const Data& bytes);
std::string sha256Hex(const Data& bytes);

// The raw digests.
Data md5(std::string_view bytes);
Data sha1(std::string_view bytes);
Data sha256(std::string_view bytes);

// Lower-case hexadecimal text of bytes.
std::string hexString(const Data& bytes);

}  // namespace platform
