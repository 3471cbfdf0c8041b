// A link a web page hands to the desktop, on arbitrary bytes: it is refused, or handed over free
// of white space and control characters, beginning with its scheme (never an option's "-"), of
// no scheme the app keeps to itself, and a mail link with none but the fields a mail is written
// with.
#include <algorithm>
#include <string>

#include "platform/foundation/browser_opener.h"
#include "platform/foundation/text.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_foundation_desktop_link(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  const std::string link = platform::desktopLinkFor(bytes);
  if (link.empty())
    return 0;
  for (unsigned char c : link)
    kv::fuzz::check(c > 0x20 && c != 0x7f, "a link with white space or control characters");
  const unsigned char first = static_cast<unsigned char>(link.front());
  kv::fuzz::check((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'),
                  "a link that does not begin with its scheme");
  const std::string scheme = platform::text::asciiLowercased(link.substr(0, link.find(':')));
  for (const char* kept : {"http", "https", "file", "javascript", "data", "about"})
    kv::fuzz::check(scheme != kept, "a link of a scheme the app keeps to itself");
  if (scheme == "mailto") {
    const size_t question = link.find('?');
    std::string query = question == std::string::npos ? "" : link.substr(question + 1);
    size_t start = 0;
    while (question != std::string::npos && start <= query.size()) {
      const size_t end = std::min(query.find('&', start), query.size());
      const std::string field = query.substr(start, end - start);
      const std::string name = platform::text::asciiLowercased(field.substr(0, field.find('=')));
      kv::fuzz::check(name == "to" || name == "cc" || name == "bcc" || name == "subject" ||
                          name == "body" || name == "in-reply-to",
                      "a mail link with a field that orders its program about");
      start = end + 1;
    }
  } else {
    kv::fuzz::check(link == bytes, "a link was changed on the way");
  }
  return 0;
}
