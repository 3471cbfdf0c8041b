#include "platform/web/detail/page_source.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>
#include <vector>

namespace platform::web::detail {

namespace {

// Before the real parser sees the text, a quick count of the elements that stay open: the
// parser's tree is built without recursion but taken down with it, and formatting elements
// left open are copied into every following paragraph. Both are kept far below harm.
constexpr int kRoughDepthLimit = 1024;
constexpr int kOpenFormattingLimit = 100;
// Levels the parser may add to what the text nests: html, body, table sections, and the
// formatting elements it reopens (at most those open, which the count includes).
constexpr int kParserAddedLevels = 8;

bool isVoidOrOptionalEnd(const std::string& tag) {
  static const std::set<std::string> kTags = {
      "area",   "base",     "br",       "col",     "embed", "hr",      "img",   "input",
      "link",   "meta",     "param",    "source",  "track", "wbr",     "p",     "li",
      "dt",     "dd",       "tr",       "td",      "th",    "thead",   "tbody", "tfoot",
      "option", "optgroup", "colgroup", "rt",      "rp",    "html",    "head",  "body",
      "image",  "keygen",   "basefont", "bgsound", "frame", "menuitem"};
  return kTags.count(tag) > 0;
}

bool isRawText(const std::string& tag) {
  return tag == "script" || tag == "style" || tag == "textarea" || tag == "title" || tag == "xmp" ||
         tag == "iframe" || tag == "noembed" || tag == "noframes" || tag == "plaintext";
}

bool isFormatting(const std::string& tag) {
  static const std::set<std::string> kTags = {"a",      "b",      "big",  "code", "em",
                                              "font",   "i",      "nobr", "s",    "small",
                                              "strike", "strong", "tt",   "u"};
  return kTags.count(tag) > 0;
}

// Where the quick count cuts the text, and the deepest nesting it saw before that.
size_t roughCut(std::string_view html, int* deepest) {
  int depth = 0;
  *deepest = 0;
  std::vector<std::string> formatting;  // open formatting elements, innermost last
  size_t i = 0;
  const size_t n = html.size();
  while (i < n) {
    size_t lt = html.find('<', i);
    if (lt == std::string_view::npos || lt + 1 >= n)
      break;
    const char c = html[lt + 1];
    if (c == '!') {
      const bool comment = html.compare(lt, 4, "<!--") == 0;
      size_t end = comment ? html.find("-->", lt + 4) : html.find('>', lt + 2);
      if (end == std::string_view::npos)
        break;
      i = end + (comment ? 3 : 1);
      continue;
    }
    const bool closing = c == '/';
    size_t p = lt + (closing ? 2 : 1);
    std::string tag;
    while (p < n && (std::isalnum(static_cast<unsigned char>(html[p])) || html[p] == '-'))
      tag += static_cast<char>(std::tolower(static_cast<unsigned char>(html[p++])));
    if (tag.empty()) {
      i = lt + 1;
      continue;
    }
    size_t gt = html.find('>', p);
    if (gt == std::string_view::npos)
      break;
    i = gt + 1;
    if (closing) {
      if (isFormatting(tag)) {
        auto it = std::find(formatting.rbegin(), formatting.rend(), tag);
        if (it != formatting.rend())
          formatting.erase(std::next(it).base());
      }
      if (!isVoidOrOptionalEnd(tag))
        depth = std::max(0, depth - 1);
      continue;
    }
    if (isRawText(tag)) {
      const std::string end = "</" + tag;
      size_t close = i;
      while (true) {
        close = html.find("</", close);
        if (close == std::string_view::npos)
          return n;
        std::string name;
        for (size_t q = close + 2; q < n && name.size() < tag.size() + 1; ++q)
          name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[q])));
        if (name.compare(0, tag.size(), tag) == 0)
          break;
        close += 2;
      }
      i = close;
      continue;
    }
    const bool selfClosing = gt > lt && html[gt - 1] == '/';
    if (selfClosing || isVoidOrOptionalEnd(tag))
      continue;
    if (isFormatting(tag)) {
      // A new link closes the open one.
      if (tag == "a")
        if (auto it = std::find(formatting.rbegin(), formatting.rend(), "a");
            it != formatting.rend())
          formatting.erase(std::next(it).base());
      formatting.push_back(tag);
      if (static_cast<int>(formatting.size()) > kOpenFormattingLimit)
        return lt;
    }
    if (++depth > kRoughDepthLimit)
      return lt;
    *deepest = std::max(*deepest, depth);
  }
  return n;
}

}  // namespace

size_t utf8Prefix(std::string_view text, size_t bytes) {
  if (bytes >= text.size())
    return text.size();
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return end;
}

size_t nestingCut(std::string_view html, int maximumDepth) {
  int deepest = 0;
  const size_t rough = roughCut(html, &deepest);
  // Far below the limit by the count, the parser's own tree is too (it adds a few levels of
  // its own): no need to build it twice.
  if (rough == html.size() && deepest + kParserAddedLevels < maximumDepth)
    return rough;
  html = html.substr(0, rough);
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  if (!output)
    return rough;
  size_t cut = rough;
  std::vector<std::pair<const GumboNode*, int>> stack{{output->root, 1}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
      continue;
    const GumboElement& element = node->v.element;
    if (depth > maximumDepth) {
      // Where the element's tag stands in the text. One the parser made up has none: then the
      // first of its descendants that does marks the place.
      const char* at = element.original_tag.data;
      if (at && at >= html.data() && at < html.data() + html.size()) {
        cut = std::min(cut, static_cast<size_t>(at - html.data()));
        continue;
      }
    }
    for (unsigned i = 0; i < element.children.length; ++i)
      stack.emplace_back(static_cast<const GumboNode*>(element.children.data[i]), depth + 1);
  }
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return cut;
}

}  // namespace platform::web::detail
