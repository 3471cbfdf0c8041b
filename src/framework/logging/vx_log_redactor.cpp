#include "src/framework/logging/vx_log_redactor.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Ends an unquoted value in a query, form body or description.
bool endsBareValue(char c) {
  switch (c) {
    case '&':
    case ';':
    case ',':
    case '}':
    case ']':
    case ')':
    case '"':
    case '#':
    case ' ':
    case '\t':
    case '\r':
    case '\n':
      return true;
    default:
      return false;
  }
}

// Masks the password of "scheme://user:password@host".
void redactUserInfo(std::string& text) {
  size_t from = 0;
  while ((from = text.find("://", from)) != std::string::npos) {
    size_t start = from + 3;
    size_t end = start;
    while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' &&
           !isBlank(text[end]) && text[end] != '\n' && text[end] != '"')
      ++end;
    size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    if (at != std::string::npos && at >= start && at < end) {
      size_t colon = text.find(':', start);
      if (colon != std::string::npos && colon < at && at > colon + 1) {
        text.replace(colon + 1, at - colon - 1, VXLogRedactor::kMask);
        end = colon + 1 + std::string_view(VXLogRedactor::kMask).size();
      }
    }
    from = end;
  }
}

}  // namespace

bool VXLogRedactor::isSecretName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<std::string_view, 8> kWords = {
      "password", "passwd", "token", "secret", "authorization", "apikey", "api_key", "signature"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

std::string VXLogRedactor::redact(std::string_view input) {
  std::string text(input);
  const std::string_view mask(kMask);
  size_t i = 0;
  while (i < text.size()) {
    if (!isNameChar(text[i])) {
      ++i;
      continue;
    }
    size_t nameStart = i;
    while (i < text.size() && isNameChar(text[i]))
      ++i;
    if (!isSecretName(std::string_view(text).substr(nameStart, i - nameStart)))
      continue;
    bool quotedName =
        nameStart > 0 && text[nameStart - 1] == '"' && i < text.size() && text[i] == '"';
    size_t p = quotedName ? i + 1 : i;
    while (p < text.size() && isBlank(text[p]))
      ++p;
    if (p >= text.size() || (text[p] != '=' && text[p] != ':'))
      continue;
    char separator = text[p++];
    while (p < text.size() && isBlank(text[p]))
      ++p;
    if (p >= text.size())
      break;
    size_t valueStart = p;
    size_t valueEnd = p;
    if (text[p] == '"') {
      valueStart = ++p;
      while (p < text.size() && text[p] != '"' && text[p] != '\n')
        p += (text[p] == '\\' && p + 1 < text.size()) ? 2 : 1;
      valueEnd = std::min(p, text.size());
    } else {
      // A header line ("X-Auth-Token: abc def") keeps its value to the end of the line.
      size_t lineStart = text.rfind('\n', nameStart == 0 ? 0 : nameStart - 1);
      lineStart = (lineStart == std::string::npos || nameStart == 0) ? 0 : lineStart + 1;
      bool atLineStart = std::all_of(text.begin() + static_cast<long>(lineStart),
                                     text.begin() + static_cast<long>(nameStart), isBlank);
      bool header = separator == ':' && !quotedName && atLineStart;
      while (p < text.size() && text[p] != '\n' && text[p] != '\r' &&
             (header || !endsBareValue(text[p])))
        ++p;
      valueEnd = p;
    }
    if (valueEnd > valueStart) {
      text.replace(valueStart, valueEnd - valueStart, mask);
      valueEnd = valueStart + mask.size();
    }
    i = valueEnd;
  }
  redactUserInfo(text);
  return text;
}
