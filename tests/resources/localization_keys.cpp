/*
 * Finds the localization keys that C++ sources ask for, and the table each belongs to, by reading
 * the text without compiling it. Added sources are cut into tokens at once. The first query then
 * runs discover(), which collects the functions that pass their first parameter on to the lookup,
 * directly or through one another. uses() walks the tokens again and resolves each call of the
 * lookup or of such a wrapper into keys. Matching goes by name and token pattern, with no
 * knowledge of types or scopes, so an argument of an unknown shape yields no key. Sources and
 * queries may alternate, as adding a source makes the next query discover anew.
 */
#include "tests/resources/localization_keys.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

namespace kv::test {

namespace {

// The one name known from the start; wrappers are recognised because they lead back to it.
constexpr const char* kLookup = "localizedStringWithKey";

// The cast matters where char is signed: a negative value passed to isalpha is undefined
// behaviour, and bytes of UTF-8 text are negative there.
bool identStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The lead byte tells the length and each following byte carries six bits. U+00E9 takes two: 0xc0
// | 3 = 0xc3, then 0x80 | 0x29 = 0xa9.
void appendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// Words that can stand before a bracket without being a function name. Without this list, "if (x)
// {" would be taken for the definition of a function called if.
bool isKeyword(const std::string& word) {
  static const std::set<std::string> keywords{
      "if",      "for",           "while", "switch", "return", "catch",     "sizeof",  "decltype",
      "alignof", "static_assert", "throw", "new",    "delete", "co_return", "operator"};
  return keywords.count(word) != 0;
}

// Words allowed between the closing bracket of the parameters and the body, as in "text(Key key)
// const override {".
bool isQualifierWord(const std::string& word) {
  static const std::set<std::string> words{"const", "override", "noexcept",
                                           "final", "mutable",  "volatile"};
  return words.count(word) != 0;
}

}  // namespace

std::vector<LocalizationKeyScanner::Token> LocalizationKeyScanner::tokenize(std::string_view s) {
  std::vector<Token> out;
  const size_t n = s.size();
  size_t i = 0;
  int line = 1;
  // True until something other than white space is met on a line; only there does a # start a
  // directive.
  bool lineStart = true;
  // Reads past the end as a zero character, so looking ahead needs no bounds check of its own.
  auto at = [&](size_t k) { return k < n ? s[k] : '\0'; };
  // A quoted literal from the opening quote at i; escapes decoded. Returns past the end.
  auto quoted = [&](size_t k, char quote, std::string& value) {
    // Appends to value and counts newlines in the shared line counter, which is why callers take
    // the start line beforehand. If the closing quote never comes, the result lies beyond n and
    // ends the main loop.
    ++k;
    while (k < n && s[k] != quote) {
      char c = s[k];
      if (c == '\n')
        ++line;
      if (c != '\\') {
        value += c;
        ++k;
        continue;
      }
      char e = at(k + 1);
      // Both characters of an escape are passed at once, so an escaped quote does not end the
      // literal and an escaped backslash does not escape what follows it.
      k += 2;
      switch (e) {
        case 'n':
          value += '\n';
          break;
        case 't':
          value += '\t';
          break;
        case 'r':
          value += '\r';
          break;
        case 'a':
          value += '\a';
          break;
        case 'b':
          value += '\b';
          break;
        case 'f':
          value += '\f';
          break;
        case 'v':
          value += '\v';
          break;
        case 'x': {
          // Takes all the hex digits that follow, as C++ does, and keeps the low byte: \x41 gives
          // 4 * 16 + 1 = 65, an A.
          unsigned long v = 0;
          while (std::isxdigit(static_cast<unsigned char>(at(k))))
            v = v * 16 + std::stoul(std::string(1, s[k++]), nullptr, 16);
          value += static_cast<char>(v);
          break;
        }
        case 'u':
        case 'U': {
          // Unlike \x, the number of digits is limited, so a digit after the fourth or eighth is
          // ordinary text. The result is UTF-8 and therefore equals the same character typed
          // directly into a UTF-8 source.
          const size_t digits = e == 'u' ? 4 : 8;
          unsigned long v = 0;
          for (size_t d = 0; d < digits && std::isxdigit(static_cast<unsigned char>(at(k))); ++d)
            v = v * 16 + std::stoul(std::string(1, s[k++]), nullptr, 16);
          appendUtf8(value, v);
          break;
        }
        case '\n':
          // A backslash at the end of a line joins the lines and adds nothing to the value, but
          // the line still counts.
          ++line;
          break;
        default:
          // An octal escape has up to three digits, the first already in e: \101 goes 1, 8, 65.
          // Other characters, such as quotes and the backslash, stand for themselves.
          if (e >= '0' && e <= '7') {
            unsigned long v = static_cast<unsigned long>(e - '0');
            for (int d = 0; d < 2 && at(k) >= '0' && at(k) <= '7'; ++d)
              v = v * 8 + static_cast<unsigned long>(s[k++] - '0');
            value += static_cast<char>(v);
          } else {
            value += e;
          }
      }
    }
    return k + 1;
  };
  while (i < n) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      lineStart = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // Directives leave no tokens, so an include path is never taken for a string, and calls inside
    // macro definitions are not seen.
    if (c == '#' && lineStart) {
      // A preprocessor line, with its continuations.
      while (i < n && s[i] != '\n') {
        // Steps onto the escaped newline so that the loop does not stop there. The newline that
        // really ends the directive is left for the branch above, which counts it.
        if (s[i] == '\\' && at(i + 1) == '\n') {
          ++line;
          ++i;
        }
        ++i;
      }
      continue;
    }
    lineStart = false;
    if (c == '/' && at(i + 1) == '/') {
      while (i < n && s[i] != '\n')
        ++i;
      continue;
    }
    if (c == '/' && at(i + 1) == '*') {
      i += 2;
      while (i < n && !(s[i] == '*' && at(i + 1) == '/')) {
        if (s[i] == '\n')
          ++line;
        ++i;
      }
      i += 2;
      continue;
    }
    // Literals can span lines and move the counter; the token keeps the line where it began.
    const int startLine = line;
    if (identStart(c)) {
      size_t j = i;
      while (j < n && identChar(s[j]))
        ++j;
      std::string word(s.substr(i, j - i));
      static const std::set<std::string> prefixes{"u8", "u", "U", "L"};
      static const std::set<std::string> rawPrefixes{"R", "u8R", "uR", "UR", "LR"};
      // A prefix belongs to the literal only when the quote follows directly. For R"x(a"b)x" the
      // delimiter is x, the literal ends at )x" and the inner quote is plain text.
      if (at(j) == '"' && rawPrefixes.count(word)) {
        size_t open = s.find('(', j);
        std::string delimiter(s.substr(j + 1, open - j - 1));
        std::string close = ")" + delimiter + "\"";
        size_t end = s.find(close, open);
        // A raw string that never closes ends the scan; the tokens found so far are still
        // returned.
        if (open == std::string_view::npos || end == std::string_view::npos)
          break;
        std::string value(s.substr(open + 1, end - open - 1));
        // The body is skipped in one jump, so its newlines have to be counted here.
        line += static_cast<int>(std::count(value.begin(), value.end(), '\n'));
        out.push_back({Token::String, std::move(value), startLine});
        i = end + close.size();
        continue;
      }
      if (at(j) == '"' && prefixes.count(word)) {
        std::string value;
        i = quoted(j, '"', value);
        out.push_back({Token::String, std::move(value), startLine});
        continue;
      }
      if (at(j) == '\'' && prefixes.count(word)) {
        std::string value;
        i = quoted(j, '\'', value);
        // A character literal becomes a neutral token without its content. Otherwise a bracket or
        // comma in quotes would upset the matching of brackets and the splitting of arguments.
        out.push_back({Token::Other, "'", startLine});
        continue;
      }
      out.push_back({Token::Identifier, std::move(word), startLine});
      i = j;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      // Takes in digit separators and signed exponents, as in 1'000 and 1e-5. The apostrophe would
      // otherwise open a character literal and swallow the code after it.
      while (j < n && (identChar(s[j]) || s[j] == '.' || s[j] == '\'' ||
                       ((s[j] == '+' || s[j] == '-') && j > i &&
                        std::string("eEpP").find(s[j - 1]) != std::string::npos)))
        ++j;
      out.push_back({Token::Other, std::string(s.substr(i, j - i)), startLine});
      i = j;
      continue;
    }
    if (c == '"') {
      std::string value;
      i = quoted(i, '"', value);
      out.push_back({Token::String, std::move(value), startLine});
      continue;
    }
    if (c == '\'') {
      std::string value;
      i = quoted(i, '\'', value);
      out.push_back({Token::Other, "'", startLine});
      continue;
    }
    // Only these two pairs are joined, because later steps compare them as a whole. Everything
    // else is a single character, so >> arrives as two closing angles, which suits nested template
    // parameters.
    if ((c == ':' && at(i + 1) == ':') || (c == '-' && at(i + 1) == '>')) {
      out.push_back({Token::Punct, std::string(s.substr(i, 2)), startLine});
      i += 2;
      continue;
    }
    out.push_back({Token::Punct, std::string(1, c), startLine});
    ++i;
  }
  // Adjacent literals are one string.
  std::vector<Token> merged;
  // Comments and line breaks are gone by now, so literals that continue on the next line are
  // merged too. The result keeps the line of the first piece.
  for (auto& token : out) {
    if (token.kind == Token::String && !merged.empty() && merged.back().kind == Token::String)
      merged.back().text += token.text;
    else
      merged.push_back(std::move(token));
  }
  return merged;
}

void LocalizationKeyScanner::addSource(const std::string& file, std::string_view text) {
  sources_.push_back({file, tokenize(text)});
  // A new source can hold wrappers used by older ones, so the earlier result no longer counts.
  discovered_ = false;
}

// File names are stored relative to root. They later decide which wrappers a call can see and are
// reported with each use.
void LocalizationKeyScanner::addFolder(const std::filesystem::path& root,
                                       const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
    const auto ext = entry.path().extension();
    if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
      files.push_back(entry.path());
  }
  // The directory iterator gives no fixed order; sorting makes the order of the results the same
  // on each run.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    // Binary mode hands the bytes over unchanged on every platform.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    addSource(std::filesystem::relative(path, root).string(), text);
  }
}

namespace {

using Tokens = std::vector<std::string>;

// The index of the bracket closing the one at `open`; tokens.size() when none.
template <typename T>
size_t closing(const std::vector<T>& tokens, size_t open) {
  // The token at open must be an opening bracket, as anything that is not ( or [ is treated as {.
  // Only brackets of that one kind are counted, and string tokens are passed over by comparing
  // with 1, which ties this to the numeric values of the Token kinds.
  const std::string o = tokens[open].text;
  const std::string c = o == "(" ? ")" : o == "[" ? "]" : "}";
  int depth = 0;
  for (size_t k = open; k < tokens.size(); ++k) {
    if (tokens[k].text == o && tokens[k].kind != 1)
      ++depth;
    else if (tokens[k].text == c && tokens[k].kind != 1 && --depth == 0)
      return k;
  }
  return tokens.size();
}

// The arguments of a call or the parameters of a definition between the brackets at `open` and
// `close`: each a range of token indexes, split at the commas outside inner brackets (and, for
// parameters, outside template angles).
template <typename T>
std::vector<std::pair<size_t, size_t>> splitList(const std::vector<T>& tokens,
                                                 size_t open,
                                                 size_t close,
                                                 bool angles) {
  // Ranges are half open. The arguments of "f(a, g(b, c))" give two ranges, a and g(b, c), because
  // the inner comma lies at depth 1. An empty list gives no range.
  std::vector<std::pair<size_t, size_t>> parts;
  int depth = 0;
  size_t start = open + 1;
  for (size_t k = open + 1; k < close; ++k) {
    const auto& t = tokens[k];
    if (t.kind == 1)
      continue;
    // Angles count only for parameters, where "std::map<K, V> m" must stay in one piece. In a
    // call, < may be a comparison and would throw the depth off.
    if (t.text == "(" || t.text == "[" || t.text == "{" || (angles && t.text == "<"))
      ++depth;
    else if (t.text == ")" || t.text == "]" || t.text == "}" || (angles && t.text == ">"))
      --depth;
    else if (t.text == "," && depth == 0) {
      parts.emplace_back(start, k);
      start = k + 1;
    }
  }
  if (start < close)
    parts.emplace_back(start, close);
  return parts;
}

}  // namespace

// Works in two passes: it first lists everything that looks like a function or named lambda with a
// body, then searches those bodies for calls that pass the first parameter on.
void LocalizationKeyScanner::discover() {
  if (discovered_)
    return;
  discovered_ = true;
  wrappers_.clear();
  // Every definition with a named first parameter: where its body lies.
  struct Definition {
    size_t source;
    std::string name, qualifier, parameter;
    size_t bodyOpen, bodyClose;
    // A lambda stored in a variable. tableOfCall() lets only calls from the same file match it.
    bool local;
  };
  std::vector<Definition> definitions;
  for (size_t si = 0; si < sources_.size(); ++si) {
    const auto& t = sources_[si].tokens;
    for (size_t k = 0; k + 1 < t.size(); ++k) {
      if (t[k].kind != Token::Identifier || isKeyword(t[k].text))
        continue;
      size_t paren = 0;
      bool local = false;
      if (t[k + 1].text == "(" && t[k + 1].kind == Token::Punct) {
        // A name after . or -> is a member being called and cannot be a definition.
        if (k > 0 && (t[k - 1].text == "." || t[k - 1].text == "->"))
          continue;
        paren = k + 1;
      } else if (t[k + 1].text == "=" && k + 2 < t.size() && t[k + 2].text == "[") {
        // The shape "name = [captures](parameters)"; a lambda without a parameter list has no key
        // to pass on.
        const size_t bracket = closing(t, k + 2);
        if (bracket + 1 >= t.size() || t[bracket + 1].text != "(")
          continue;
        paren = bracket + 1;
        local = true;
      } else {
        continue;
      }
      const size_t close = closing(t, paren);
      if (close >= t.size())
        continue;
      // Qualifiers and a trailing return type up to the body.
      size_t b = close + 1;
      while (b < t.size() && t[b].kind == Token::Identifier && isQualifierWord(t[b].text))
        ++b;
      if (b < t.size() && t[b].text == "->") {
        // Runs over the return type to the body. A semicolon or closing bracket first means that
        // the arrow belonged to an expression such as "f(a)->b;".
        while (b < t.size() && t[b].text != "{" && t[b].text != ";" && t[b].text != ")")
          ++b;
      }
      // Without a body this is a declaration or an ordinary call.
      if (b >= t.size() || t[b].text != "{")
        continue;
      const auto params = splitList(t, paren, close, true);
      if (params.empty())
        continue;
      std::string parameter;
      // The last identifier before a default value is the name: "const std::string& key = kNone"
      // ends with key.
      for (size_t p = params[0].first; p < params[0].second; ++p) {
        if (t[p].text == "=")
          break;
        if (t[p].kind == Token::Identifier)
          parameter = t[p].text;
      }
      if (parameter.empty())
        continue;
      std::string qualifier;
      // The class or namespace written before the name, as in "Screen::text(". A method defined
      // inside its class has no such prefix and keeps this empty.
      if (!local && k >= 2 && t[k - 1].text == "::" && t[k - 2].kind == Token::Identifier)
        qualifier = t[k - 2].text;
      definitions.push_back({si, t[k].text, qualifier, parameter, b, closing(t, b), local});
    }
  }
  // Grows until no definition adds a wrapper: wrappers of wrappers are found in later rounds.
  bool grew = true;
  std::set<std::string> known{kLookup};
  // A wrapper counts once for each name, qualifier, table and file. This also ends the rounds,
  // because a repeated find does not set grew.
  std::set<std::tuple<std::string, std::string, std::string, std::string>> seen;
  while (grew) {
    grew = false;
    for (const auto& d : definitions) {
      const auto& t = sources_[d.source].tokens;
      // If text(key) calls the lookup and label(key) calls text(key), label is found once text is
      // known, in the same round or the next, depending on their order.
      for (size_t k = d.bodyOpen; k + 2 < d.bodyClose; ++k) {
        if (t[k].kind != Token::Identifier || !known.count(t[k].text) || t[k + 1].text != "(")
          continue;
        const size_t close = closing(t, k + 1);
        // An unclosed call must not reach beyond the body it stands in.
        const auto args = splitList(t, k + 1, std::min(close, d.bodyClose), false);
        if (args.empty())
          continue;
        bool forwards = false;
        // The parameter must occur in the first argument and no literal may.
        // "text(std::string(key))" passes the key on, while "text("title_" + key)" builds another
        // key, so what callers hand in is not a key itself.
        for (size_t a = args[0].first; a < args[0].second; ++a)
          forwards = forwards || (t[a].kind == Token::Identifier && t[a].text == d.parameter);
        for (size_t a = args[0].first; a < args[0].second; ++a)
          forwards = forwards && t[a].kind != Token::String;
        if (!forwards)
          continue;
        std::string table;
        if (t[k].text == kLookup) {
          if (args.size() >= 3) {
            // The table is the third argument. A single literal gives its name and a missing
            // argument leaves it empty; anything else becomes "?", which means that the table is
            // decided at the call.
            const auto& third = t[args[2].first];
            table = args[2].second - args[2].first == 1 && third.kind == Token::String ? third.text
                                                                                       : "?";
          }
        } else {
          std::string qualifier;
          if (k >= 2 && t[k - 1].text == "::" && t[k - 2].kind == Token::Identifier)
            qualifier = t[k - 2].text;
          // The called wrapper's table is inherited. known holds bare names only, so the call can
          // still fail to resolve when the name is a lambda of another file.
          if (!tableOfCall(t[k].text, qualifier, sources_[d.source].file, table))
            continue;
        }
        auto key = std::make_tuple(d.name, d.qualifier, table, sources_[d.source].file);
        if (!seen.insert(key).second)
          continue;
        wrappers_.push_back({d.name, d.qualifier, table, sources_[d.source].file, d.local});
        known.insert(d.name);
        grew = true;
      }
    }
  }
}

// False means that the name is neither the lookup nor a wrapper visible from file, and table is
// then left as it was. For the lookup itself the table comes back empty and the caller reads it
// from the arguments.
bool LocalizationKeyScanner::tableOfCall(const std::string& name,
                                         const std::string& qualifier,
                                         const std::string& file,
                                         std::string& table) const {
  if (name == kLookup) {
    table.clear();
    return true;
  }
  std::vector<const Wrapper*> candidates;
  for (const auto& w : wrappers_)
    if (w.name == name && (!w.local || w.file == file))
      candidates.push_back(&w);
  if (candidates.empty())
    return false;
  // A preference and not a condition: when no candidate fits, all of them stay.
  auto narrow = [&](auto keep) {
    std::vector<const Wrapper*> kept;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept), keep);
    if (!kept.empty())
      candidates = kept;
  };
  if (!qualifier.empty())
    narrow([&](const Wrapper* w) { return w->qualifier == qualifier; });
  // The order of these steps sets the priority. Say "text" is defined in a.cpp with no table and
  // in b.cpp with table Units: a call in b.cpp gets Units, one in c.cpp gets the empty table. If
  // several are left, the first one found wins.
  narrow([&](const Wrapper* w) { return w->file == file; });
  narrow([&](const Wrapper* w) { return w->table.empty(); });
  table = candidates.front()->table;
  return true;
}

// Functions of the same name may use different tables, hence a set for each name; "?" appears in
// it like a table.
std::map<std::string, std::set<std::string>> LocalizationKeyScanner::wrappers() {
  discover();
  std::map<std::string, std::set<std::string>> out;
  for (const auto& w : wrappers_)
    out[w.name].insert(w.table);
  return out;
}

namespace {

// Where the declaration `name [ ... ] = {` or `name = {` of a table is, searched over the whole
// file; tokens.size() when none.
template <typename T>
size_t tableDeclaration(const std::vector<T>& t, const std::string& name) {
  for (size_t k = 0; k + 2 < t.size(); ++k) {
    // Kind 0 has to be that of identifiers here, so this too depends on the numeric values of the
    // Token kinds. The first match in the file wins.
    if (t[k].kind != 0 || t[k].text != name)
      continue;
    size_t j = k + 1;
    if (t[j].text == "[")
      j = closing(t, j) + 1;
    if (j + 1 < t.size() && t[j].text == "=" && t[j + 1].text == "{")
      return k;
  }
  return t.size();
}

// The field names of the struct whose body opens at `open`, in order.
template <typename T>
std::vector<std::string> structFields(const std::vector<T>& t, size_t open) {
  // A field's name is the last identifier before its semicolon, initializer or bound. "const char*
  // key = nullptr;" gives key, as words after the = are ignored until the semicolon.
  std::vector<std::string> fields;
  const size_t close = closing(t, open);
  std::string last;
  bool named = false;
  for (size_t k = open + 1; k < close; ++k) {
    if (t[k].text == ";") {
      fields.push_back(last);
      last.clear();
      named = false;
    } else if (t[k].text == "=" || t[k].text == "[" || t[k].text == "{") {
      named = true;  // the name stands before an initializer or a bound
      if (t[k].text != "=")
        k = closing(t, k);
    } else if (t[k].kind == 0 && !named) {
      last = t[k].text;
    }
  }
  return fields;
}

}  // namespace

// The argument is the range from first to end, and call is where the searches backwards begin.
// Several keys come back for a table field, since which row is meant is not known here; an empty
// result means that the argument has no shape handled here.
std::vector<std::string> LocalizationKeyScanner::keysOfArgument(const std::vector<Token>& t,
                                                                size_t call,
                                                                size_t first,
                                                                size_t end) {
  // A variable: the literal of its nearest declaration before the call.
  if (end - first == 1 && t[first].kind == Token::Identifier) {
    // Going backwards finds the nearest match first. Only a plain "name = "literal";" counts, so
    // an assignment from an expression is passed over.
    for (size_t k = call; k-- > 0;) {
      if (t[k].kind == Token::Identifier && t[k].text == t[first].text && k + 3 < t.size() &&
          t[k + 1].text == "=" && t[k + 2].kind == Token::String && t[k + 3].text == ";")
        return {t[k + 2].text};
    }
    return {};
  }
  // A field of a table's row: `row.field`, `table[i].field`.
  if (end - first < 3 || t[end - 2].text != "." || t[end - 1].kind != Token::Identifier ||
      t[first].kind != Token::Identifier)
    return {};
  const std::string field = t[end - 1].text;
  std::string table = t[first].text;
  // `for (const auto& row : table)` or `const Row& row = table[i];` before the call.
  for (size_t k = call; k-- > 1;) {
    if (t[k].kind != Token::Identifier || t[k].text != table || t[k - 1].text != "&")
      continue;
    if (k + 2 < t.size() && (t[k + 1].text == ":" || t[k + 1].text == "=") &&
        t[k + 2].kind == Token::Identifier) {
      table = t[k + 2].text;
      break;
    }
  }
  const size_t declared = tableDeclaration(t, table);
  if (declared >= t.size())
    return {};
  // The row type: an anonymous struct right before the name, or a named one of the file.
  std::vector<std::string> fields;
  if (declared > 0 && t[declared - 1].text == "}") {
    size_t depth = 0, open = declared - 1;
    // Starts on the closing brace itself, which sets depth to 1, and goes back to the brace that
    // opens the struct.
    for (size_t j = declared; j-- > 0;) {
      if (t[j].text == "}")
        ++depth;
      else if (t[j].text == "{" && --depth == 0) {
        open = j;
        break;
      }
    }
    fields = structFields(t, open);
  } else {
    std::string type;
    // Looks at no more than the three tokens before the name. Both "Row kRows" and
    // "std::vector<Row> kRows" give Row.
    for (size_t j = declared; j-- > 0 && declared - j < 4;)
      if (t[j].kind == Token::Identifier && t[j].text != "const" && t[j].text != "constexpr" &&
          t[j].text != "static" && t[j].text != "inline") {
        type = t[j].text;
        break;
      }
    // Only this file's tokens are searched; a row type defined elsewhere leaves fields empty and
    // yields no keys.
    for (size_t j = 0; j + 2 < t.size(); ++j)
      if (t[j].text == "struct" && t[j + 1].text == type && t[j + 2].text == "{") {
        fields = structFields(t, j + 2);
        break;
      }
  }
  const auto at = std::find(fields.begin(), fields.end(), field);
  if (at == fields.end())
    return {};
  // Row values stand in the order of the fields, so the field's index is also that of its value.
  const size_t position = static_cast<size_t>(at - fields.begin());
  size_t open = declared + 1;
  while (open < t.size() && t[open].text != "{")
    ++open;
  const size_t close = closing(t, open);
  std::vector<std::string> keys;
  for (size_t row = open + 1; row < close; ++row) {
    if (t[row].text != "{")
      continue;
    const size_t rowEnd = closing(t, row);
    const auto values = splitList(t, row, rowEnd, false);
    // With the fields id and key, the rows {1, "a"}, {2, nullptr} and {3, "b"} give a and b. Rows
    // that leave the field out or fill it with an expression are skipped.
    if (position < values.size() && values[position].second - values[position].first == 1 &&
        t[values[position].first].kind == Token::String)
      keys.push_back(t[values[position].first].text);
    // Jumps to the end of the row so that braces inside it are not read as rows.
    row = rowEnd;
  }
  return keys;
}

// Reports one entry per key and call, in the order of the sources; a key asked for twice appears
// twice.
std::vector<LocalizedKeyUse> LocalizationKeyScanner::uses() {
  discover();
  std::vector<LocalizedKeyUse> out;
  for (const auto& source : sources_) {
    const auto& t = source.tokens;
    for (size_t k = 0; k + 3 < t.size(); ++k) {
      if (t[k].kind != Token::Identifier || t[k + 1].text != "(")
        continue;
      std::vector<std::string> keys;
      if (t[k + 2].kind == Token::String) {
        // Only a whole literal is a key: "a" + b is not.
        if (t[k + 3].text != "," && t[k + 3].text != ")")
          continue;
        keys.push_back(t[k + 2].text);
      }
      std::string qualifier;
      if (k >= 2 && t[k - 1].text == "::" && t[k - 2].kind == Token::Identifier)
        qualifier = t[k - 2].text;
      std::string table;
      // Filters out all calls that have nothing to do with localization. A wrapper's own
      // definition gets through, but a parameter such as "const std::string& key" matches no shape
      // of keysOfArgument() and adds nothing.
      if (!tableOfCall(t[k].text, qualifier, source.file, table))
        continue;
      // A table named at the call (a wrapper taking the table, or the lookup itself).
      if (table == "?" || t[k].text == kLookup) {
        const size_t close = closing(t, k + 1);
        const auto args = splitList(t, k + 1, close, false);
        if (args.size() >= 3) {
          const auto& third = t[args[2].first];
          table =
              args[2].second - args[2].first == 1 && third.kind == Token::String ? third.text : "?";
        }
      }
      // No literal was given, so the first argument is traced back to a variable or a table field.
      if (keys.empty()) {
        const size_t close = closing(t, k + 1);
        const auto args = splitList(t, k + 1, close, false);
        if (args.empty())
          continue;
        keys = keysOfArgument(t, k, args[0].first, args[0].second);
      }
      for (const auto& key : keys)
        out.push_back({key, table, t[k].text, source.file, t[k].line});
    }
  }
  return out;
}

}  // namespace kv::test
