/*
 * Decides whether a text can serve as a server base address, in two stages. The text is first
 * taken apart by hand: length and characters, scheme, then authority split into host and port.
 * Only what passes goes to the platform URL parser, whose reading must agree, so a text the two
 * would understand differently is refused.
 */
#include "src/framework/helpers/server_address.h"

#include <cctype>
#include <string>

#include "platform/foundation/url.h"

namespace {

// Only the text is lower-cased, so the prefix must be given in lower case.
bool hasLowerPrefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
      return false;
  return true;
}

// Letters, digits, "-" and "." (a name or an IPv4 address), or an IPv6 address in brackets.
bool plainHost(std::string_view host) {
  if (host.empty())
    return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']')
      return false;
    for (char c : host.substr(1, host.size() - 2))
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
        return false;
    return true;
  }
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
      return false;
  return host.front() != '.' && host.front() != '-';
}

}  // namespace

bool VXIsAcceptableServerAddress(std::string_view text) {
  if (text.empty() || text.size() > 2048)
    return false;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Blanks, controls, non-ASCII bytes, user info, queries, fragments and back slashes.
    if (u <= 0x20 || u >= 0x7f || c == '@' || c == '?' || c == '#' || c == '\\')
      return false;
  }
  std::string_view rest;
  if (hasLowerPrefix(text, "https://"))
    rest = text.substr(8);
  else if (hasLowerPrefix(text, "http://"))
    rest = text.substr(7);
  else
    return false;
  // Without a slash, find gives npos and the whole rest becomes the authority.
  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view host = authority;
  const size_t bracket = authority.rfind(']');
  const size_t colon = authority.rfind(':');
  // A colon inside the brackets belongs to an IPv6 address. "[::1]:8080" splits into host "[::1]"
  // and port 8080, while "[::1]" has its last colon before the bracket and so no port.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    std::string_view port = authority.substr(colon + 1);
    // Five digits at most keep the value at 99999 or below, so the sum cannot overflow before the
    // range test.
    if (port.empty() || port.size() > 5)
      return false;
    long value = 0;
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c)))
        return false;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
      return false;
  }
  if (!plainHost(host))
    return false;
  // The URL type must read it the same way (one host, nothing beyond the path).
  auto url = platform::URL::parse(text);
  return url && (url->scheme() == "http" || url->scheme() == "https") && !url->host().empty() &&
         !url->query() && !url->fragment() && url->user().empty();
}
