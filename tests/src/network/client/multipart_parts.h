#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::test {

// One part of a multipart/form-data body as a server reads it.
struct FormPart {
  std::string name;     // the quoted name of its Content-Disposition
  std::string headers;  // its header lines, as sent
  std::string content;
};

// Splits a multipart/form-data body the way a server does (RFC 2046, 7578): the
// boundary comes from the content type, a part ends only at CR LF "--" boundary.
// nullopt when the body does not have that shape (no closing delimiter, a part
// without a header block or an unquoted name).
inline std::optional<std::vector<FormPart>> parseFormData(std::string_view contentType,
                                                          std::string_view body) {
  const std::string_view key = "boundary=";
  const auto at = contentType.find(key);
  if (at == std::string_view::npos)
    return std::nullopt;
  const std::string boundary(contentType.substr(at + key.size()));
  const std::string first = "--" + boundary + "\r\n";
  const std::string delimiter = "\r\n--" + boundary;
  if (body.substr(0, first.size()) != first)
    return std::nullopt;
  std::vector<FormPart> parts;
  std::size_t pos = first.size();
  for (;;) {
    const auto end = body.find(delimiter, pos);
    if (end == std::string_view::npos)
      return std::nullopt;
    const std::string_view part = body.substr(pos, end - pos);
    const auto blank = part.find("\r\n\r\n");
    if (blank == std::string_view::npos)
      return std::nullopt;
    FormPart parsed;
    parsed.headers = std::string(part.substr(0, blank));
    parsed.content = std::string(part.substr(blank + 4));
    const std::string_view nameKey = "name=\"";
    const auto nameAt = parsed.headers.find(nameKey);
    if (nameAt == std::string::npos)
      return std::nullopt;
    const auto nameEnd = parsed.headers.find('"', nameAt + nameKey.size());
    if (nameEnd == std::string::npos)
      return std::nullopt;
    parsed.name = parsed.headers.substr(nameAt + nameKey.size(), nameEnd - nameAt - nameKey.size());
    parts.push_back(std::move(parsed));
    pos = end + delimiter.size();
    if (body.substr(pos, 2) == "--")
      return parts;
    if (body.substr(pos, 2) != "\r\n")
      return std::nullopt;
    pos += 2;
  }
}

}  // namespace kv::test
