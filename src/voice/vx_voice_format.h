#pragma once

#include <cstdio>
#include <string>

// printf-style text for the sentences and addresses built here.
template <typename... Args>
std::string vxVoiceFormat(const char* pattern, Args... args) {
  const int size = std::snprintf(nullptr, 0, pattern, args...);
  if (size <= 0)
    return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  std::snprintf(out.data(), out.size() + 1, pattern, args...);
  return out;
}
