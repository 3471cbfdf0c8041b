#include "src/shell/vx_magic_link_helper.h"

#include <cstdint>
#include <mutex>

#include "platform/foundation/bundle.h"
#include "src/uikit/controllers/vx_overlay_manager.h"

namespace {

constexpr std::string_view kMagicLinkHostPrefix = "section.";

// Section numbers of the root controller the components name.
constexpr unsigned kMagicLinkSectionMain = 2;
constexpr unsigned kMagicLinkSectionHistory = 3;
constexpr unsigned kMagicLinkSectionSettings = 6;
constexpr unsigned kMagicLinkSectionStatistics = 10;

int magicLinkHexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool magicLinkIsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so that index must exist: a two-byte lead at
    // index 2 of a 3-byte text gives 2 + 1 >= 3 and fails.
    if (i + extra >= s.size())
      return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80)
        return false;
      // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes (0x03 << 6) | 0x29
      // = 0xE9.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Each length has a smallest value it may carry: C0 80 decodes to 0, below 0x80, and is
    // refused as an overlong form.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

// Percent escapes decoded; nullopt when an escape is broken or the result is not UTF-8. "+" stays.
std::optional<std::string> magicLinkPercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must exist: "%4" has size 2, so 0 + 2 >= 2 fails, while "%41" passes and gives 4
    // * 16 + 1 = 65, an 'A'.
    if (i + 2 >= text.size())
      return std::nullopt;
    const int hi = magicLinkHexDigit(text[i + 1]);
    const int lo = magicLinkHexDigit(text[i + 2]);
    if (hi < 0 || lo < 0)
      return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // Checked on the whole result, since one character may span several escapes: "%C3%A9" is valid
  // only as a pair.
  if (!magicLinkIsUtf8(out))
    return std::nullopt;
  return out;
}

// Empty pieces are kept: "a..b" gives three, and empty text gives one. The pieces are views into
// text, which must outlive them.
std::vector<std::string_view> magicLinkSplit(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

struct MagicLinkHelperSlot {
  std::mutex mutex;
  std::shared_ptr<VXMagicLinkHelper> helper;
};
MagicLinkHelperSlot& magicLinkHelperSlot() {
  static MagicLinkHelperSlot slot;
  return slot;
}

}  // namespace

std::optional<VXMagicLink> VXParseMagicLink(std::string_view url, std::string_view scheme) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || url.substr(0, colon) != scheme || scheme.empty())
    return std::nullopt;
  std::string_view rest = url.substr(colon + 1);
  // The host is the authority after "//"; a link without one has no host.
  if (rest.substr(0, 2) != "//")
    return std::nullopt;
  rest.remove_prefix(2);
  // The fragment goes first, so that a '?' after '#' is not taken for the start of the query.
  std::string_view fragmentless = rest.substr(0, rest.find('#'));
  const size_t authorityEnd = fragmentless.find_first_of("/?");
  std::string_view authority = fragmentless.substr(0, authorityEnd);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  if (const size_t portColon = authority.rfind(':'); portColon != std::string_view::npos)
    authority = authority.substr(0, portColon);
  if (authority.substr(0, kMagicLinkHostPrefix.size()) != kMagicLinkHostPrefix)
    return std::nullopt;
  VXMagicLink link;
  // A bare "section." yields one empty component: the link is accepted, but
  // openSectionForComponent later finds no section for it.
  link.components =
      VXMagicLinkHelper::componentArrayFromPath(authority.substr(kMagicLinkHostPrefix.size()));
  if (const size_t q = fragmentless.find('?'); q != std::string_view::npos)
    link.parameters = VXMagicLinkHelper::parametersDictionaryFromQuery(fragmentless.substr(q + 1));
  return link;
}

std::shared_ptr<VXMagicLinkHelper> VXMagicLinkHelper::sharedInstance() {
  auto& slot = magicLinkHelperSlot();
  std::lock_guard lock(slot.mutex);
  if (!slot.helper)
    slot.helper = std::make_shared<VXMagicLinkHelper>();
  return slot.helper;
}

void VXMagicLinkHelper::setSharedInstance(std::shared_ptr<VXMagicLinkHelper> helper) {
  auto& slot = magicLinkHelperSlot();
  std::lock_guard lock(slot.mutex);
  slot.helper = std::move(helper);
}

std::string VXMagicLinkHelper::scheme() const {
  if (scheme_)
    return *scheme_;
  auto bundle = platform::Bundle::mainBundle();
  return bundle ? bundle->bundleIdentifier() : std::string();
}

// A URL that is no magic link leaves an earlier stored link as it was; an accepted one replaces
// both parts.
bool VXMagicLinkHelper::handleOpenURL(const std::string& url) {
  auto link = VXParseMagicLink(url, scheme());
  if (!link)
    return false;
  parameters_ = std::move(link->parameters);
  components_ = std::move(link->components);
  return true;
}

std::optional<std::string> VXMagicLinkHelper::nextComponent() {
  if (!hasComponents())
    return std::nullopt;
  std::string first = components_->front();
  std::erase(*components_, first);
  return first;
}

// Hands the components over and leaves nullopt behind, so hasComponents turns false; the
// parameters stay.
std::vector<std::string> VXMagicLinkHelper::allComponents() {
  std::vector<std::string> all = components_.value_or(std::vector<std::string>{});
  components_.reset();
  return all;
}

bool VXMagicLinkHelper::handleComponents() {
  if (!hasComponents())
    return false;
  auto component = nextComponent();
  if (component && openSectionForComponent(*component))
    return true;
  // One attempt per link: a component that names no section, or a blocked overlay, drops the rest
  // too. On success allComponents has already cleared them.
  components_.reset();
  return false;
}

bool VXMagicLinkHelper::openSectionForComponent(const std::string& component) {
  // Another overlay (an alert) is up: the link is dropped, not kept for later.
  if (!VXOverlayManager::sharedInstance()->canShowOverlay())
    return false;
  unsigned section = 0;
  if (component == kMagicLinkComponentSectionMain)
    section = kMagicLinkSectionMain;
  else if (component == kMagicLinkComponentSectionHistory)
    section = kMagicLinkSectionHistory;
  else if (component == kMagicLinkComponentSectionStatistics)
    section = kMagicLinkSectionStatistics;
  else if (component == kMagicLinkComponentSectionSettings)
    section = kMagicLinkSectionSettings;
  else
    return false;
  // Cleared before the section opens, so the root controller finds nothing pending.
  auto rest = allComponents();
  if (auto opener = opener_.lock())
    opener->openAppSectionForMagicLink(section, rest);
  return true;
}

std::vector<std::string> VXMagicLinkHelper::componentArrayFromPath(std::string_view path) {
  path = path.substr(0, path.find('?'));
  std::vector<std::string> components;
  for (auto piece : magicLinkSplit(path, '.'))
    components.emplace_back(piece);
  return components;
}

std::map<std::string, std::string> VXMagicLinkHelper::parametersDictionaryFromQuery(
    std::string_view query) {
  std::map<std::string, std::string> parameters;
  if (query.empty())
    return parameters;
  // Split before decoding, so an escaped %26 or %3D stays inside its name or value. "a=" stores an
  // empty value, and in "a=1&a=2" the later 2 wins.
  for (auto pair : magicLinkSplit(query, '&')) {
    auto pieces = magicLinkSplit(pair, '=');
    // A pair without "=" or with escapes that do not decode is skipped.
    if (pieces.size() < 2)
      continue;
    auto name = magicLinkPercentDecode(pieces[0]);
    auto value = magicLinkPercentDecode(pieces[1]);
    if (!name || !value)
      continue;
    parameters[*name] = *value;
  }
  return parameters;
}
