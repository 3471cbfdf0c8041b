#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Localized texts with one count ("%d minutes ago"). Translations are outside
// input, so they never reach printf: only integer conversions ("%d", "%ld",
// "%1$d", "%02d") take the value and "%%" becomes "%"; anything else stays as
// written.
std::string vxFormatInt(std::string_view format, std::int64_t value);

// The localized text for key from the app's tables.
std::string vxLocalized(const std::string& key, const std::string& comment);
// Same, with the comment equal to the key.
std::string vxLocalized(const std::string& key);
