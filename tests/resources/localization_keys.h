#pragma once

// Finds the localization keys the app's sources pass as string literals: every call of
// VXLocalization's localizedStringWithKey, and of every function or lambda that hands its first
// parameter on to it (directly or through another such wrapper), with the table the lookup
// goes to. Read from the C++ text itself, so a new wrapper is found without being listed here.
// A key may also come from a variable set to a literal, or from a field of a table of structs
// written out in the same file ("for (const auto& row : kRows) localized(row.title)").

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kv::test {

// One call with a literal key. table: "" for the app's default table (Localizable.strings),
// else the named table ("social"); "?" when the table is not a literal.
struct LocalizedKeyUse {
  std::string key;
  std::string table;
  std::string function;
  std::string file;
  int line = 0;
};

class LocalizationKeyScanner {
 public:
  // Adds one source file's text under its name.
  void addSource(const std::string& file, std::string_view text);
  // Every C++ source under the folder.
  void addFolder(const std::filesystem::path& root, const std::filesystem::path& folder);
  // The wrappers found, by name: the tables their lookups go to.
  std::map<std::string, std::set<std::string>> wrappers();
  std::vector<LocalizedKeyUse> uses();

 private:
  struct Token {
    enum Kind { Identifier, String, Punct, Other } kind;
    std::string text;
    int line;
  };
  struct Source {
    std::string file;
    std::vector<Token> tokens;
  };
  // A function or lambda that forwards its first parameter as a key.
  struct Wrapper {
    std::string name;
    std::string qualifier;  // "Class" of an out-of-class definition "Class::name"
    std::string table;
    std::string file;    // where it is defined
    bool local = false;  // a lambda: its calls are in its own file only
  };
  static std::vector<Token> tokenize(std::string_view text);
  // The literal keys a non-literal first argument (tokens [first, end)) stands for, read from
  // the file; empty when it cannot be told.
  static std::vector<std::string> keysOfArgument(const std::vector<Token>& tokens,
                                                 size_t call,
                                                 size_t first,
                                                 size_t end);
  void discover();
  // The table a call of `name` (qualified by `qualifier`, in `file`) looks in; false when no
  // wrapper of that name reaches this call.
  bool tableOfCall(const std::string& name,
                   const std::string& qualifier,
                   const std::string& file,
                   std::string& table) const;
  std::vector<Source> sources_;
  std::vector<Wrapper> wrappers_;
  bool discovered_ = false;
};

}  // namespace kv::test
