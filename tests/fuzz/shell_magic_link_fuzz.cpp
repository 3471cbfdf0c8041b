// Any text as a link the app is opened with: a link of the app's own scheme with a "section."
// host gives its components (none holding a "." or a "?") and its parameters; the helper keeps
// a link only when it is one.
#include <string>

#include "src/shell/vx_magic_link_helper.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_shell_magic_link(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  const std::string scheme = "com.kestravon.ios.pro";
  auto link = VXParseMagicLink(url, scheme);
  if (link) {
    kv::fuzz::check(url.rfind(scheme + "://", 0) == 0, "a link of another scheme was taken");
    kv::fuzz::check(!link->components.empty(), "a link without components");
    for (const auto& component : link->components)
      kv::fuzz::check(component.find_first_of(".?/#") == std::string::npos,
                      "a component holds a separator");
  }
  VXMagicLinkHelper helper;
  helper.setScheme(scheme);
  kv::fuzz::check(helper.handleOpenURL(url) == link.has_value(), "helper and parser disagree");
  kv::fuzz::check(helper.hasComponents() == link.has_value(),
                  "pending components differ from the link's");
  while (helper.nextComponent()) {
  }
  kv::fuzz::check(!helper.hasComponents(), "components left after taking them all");
  return 0;
}
