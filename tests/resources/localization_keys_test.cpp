// Every key the app passes to its localization as a literal is in both string tables, English and
// German; a key missing from either is listed with where it is used.
#include "tests/resources/localization_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/strings_table.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// The folder two levels above the test data must be the one holding src, app and resources, since
// the test below builds its paths from it.
fs::path sourceRoot() {
  return testDataDir().parent_path().parent_path();
}

// Joins table and key with a bar: "Post" in the table "social" becomes "social|Post", and a
// default-table key begins with the bar. emplace keeps the first use of a repeated key, so file
// and line are those of the first use in the given order.
std::map<std::string, LocalizedKeyUse> keyed(const std::vector<LocalizedKeyUse>& uses) {
  std::map<std::string, LocalizedKeyUse> out;
  for (const auto& use : uses)
    out.emplace(use.table + "|" + use.key, use);
  return out;
}

TEST(LocalizationKeyScanner, FindsWrappersOfWrappersLambdasTablesAndWholeLiteralsOnly) {
  LocalizationKeyScanner scanner;
  scanner.addSource("a.cpp", R"cpp(
#include "not/a/key.h"
    std::string screenText(const std::string& key, const std::string& comment) {
      auto l10n = VXLocalization::sharedLocalization();
      return l10n ? l10n->localizedStringWithKey(key, comment) : key;
    }
    std::string shortText(const char* key) {
      return screenText(key, key);
    }
    std::string socialText(const std::string& key) {
      return VXLocalization::sharedLocalization()->localizedStringWithKey(key, key, "social",
                                                                          "socialResources");
    }
    void use() {
      // screenText("in a comment")
      label->setText(screenText("Connect Now", "button"));
      label->setText(
          shortText("Waiting for "
                    "data"));
      label->setText(shortText("Reconnect\n"));
      label->setText(socialText("Post"));
      label->setText(screenText("Distance" + unit, ""));
      const auto L = [](const char* key) { return shortText(key); };
      label->setText(L("Local"));
      label->setText(
          VXLocalization::sharedLocalization()->localizedStringWithKey("Direct", "", "rudovo"));
      label->setText(setText("Not a key"));
    }
  )cpp");
  // L is a lambda of a.cpp, so the call of that name here must not count. The rows test how a
  // field is matched to its place: name is the second value, comment the fourth, after the nested
  // braces of sizes. picture is not passed to a wrapper, so "img_a" and "img_b" must stay out.
  scanner.addSource("b.cpp", R"cpp(
    void other() {
      label->setText(L("Another lambda of the same name"));
    }
    struct Device {
      const char* picture;
      const char* name = nullptr;
      int sizes[2];
      const char* comment;
    };
    constexpr Device kDevices[2] = {{"img_a", "Strap", {1, 2}, "a strap"},
                                    {"img_b", "Receiver", {3, 4}, "x"}};
    void texts() {
      const std::string text = "Put on your strap.";
      label->setText(shortText(text));
      const struct {
        int tag;
        const char* key;
      } help[] = {{1, "Check the strap."}, {2, "Check Bluetooth."}};
      for (const auto& h : help)
        label->setText(shortText(h.key));
      const Device& device = kDevices[type];
      label->setText(shortText(device.name));
      label->setText(shortText(kDevices[0].comment));
    }
  )cpp");
  const auto wrappers = scanner.wrappers();
  EXPECT_EQ(wrappers.at("screenText"), std::set<std::string>{""});
  EXPECT_EQ(wrappers.at("shortText"), std::set<std::string>{""});
  EXPECT_EQ(wrappers.at("socialText"), std::set<std::string>{"social"});
  EXPECT_EQ(wrappers.at("L"), std::set<std::string>{""});
  const auto uses = keyed(scanner.uses());
  std::set<std::string> found;
  for (const auto& [k, use] : uses)
    found.insert(k);
  // The whole set is compared, so a key too many fails like a missing one. An index does not
  // narrow the rows: kDevices[0].comment yields both "a strap" and "x". The scanner reads a
  // backslash and an n in "Reconnect\n" and must return a line break.
  EXPECT_EQ(found, (std::set<std::string>{
                       "|Connect Now", "|Waiting for data", "|Reconnect\n", "social|Post", "|Local",
                       "rudovo|Direct", "|Put on your strap.", "|Check the strap.",
                       "|Check Bluetooth.", "|Strap", "|Receiver", "|a strap", "|x"}));
  EXPECT_EQ(uses.at("|Waiting for data").line, 18);
  EXPECT_EQ(uses.at("|Waiting for data").file, "a.cpp");
}

TEST(LocalizationKeys, EveryLiteralKeyIsInTheEnglishAndTheGermanTable) {
  const fs::path root = sourceRoot();
  LocalizationKeyScanner scanner;
  for (const char* folder : {"src", "app"})
    scanner.addFolder(root, folder);
  const auto uses = scanner.uses();
  // With no uses the loops below would find nothing missing and the test would pass, so a nearly
  // empty scan has to stop it here.
  ASSERT_GT(uses.size(), 500u) << "the scan finds the app's texts";
  // The tables by name, each in both languages.
  const std::map<std::string, std::string> tables{
      {"", "Localizable.strings"}, {"social", "socialResources.bundle/%s.lproj/social.strings"}};
  std::map<std::string, std::map<std::string, platform::StringsTable>> loaded;
  for (const auto& [table, path] : tables)
    for (const char* language : {"en", "de"}) {
      std::string file = path;
      // For "de" this gives socialResources.bundle/de.lproj/social.strings; a path without the
      // placeholder gets the language folder in front, as in de.lproj/Localizable.strings.
      if (auto at = file.find("%s"); at != std::string::npos)
        file.replace(at, 2, language);
      else
        file = std::string(language) + ".lproj/" + file;
      auto parsed = platform::StringsTable::load((root / "resources" / file).string());
      ASSERT_TRUE(parsed) << file << ": " << parsed.error().localizedDescription();
      loaded[table][language] = std::move(*parsed);
    }
  std::map<std::string, std::set<std::string>> missing;  // "table|key (language)" to places
  std::set<std::string> otherTables;
  for (const auto& use : uses) {
    auto table = loaded.find(use.table);
    if (table == loaded.end()) {
      // The carrier's tables are Japanese only; a table given by a variable cannot be read here.
      otherTables.insert(use.table);
      continue;
    }
    // A key absent from both languages gives two entries, such as [social] "Post" (en) and the
    // same with (de). The set of places drops repeats.
    for (const auto& [language, strings] : table->second)
      if (!strings.lookup(use.key))
        missing[(use.table.empty() ? "" : "[" + use.table + "] ") + "\"" + use.key + "\" (" +
                language + ")"]
            .insert(use.file + ":" + std::to_string(use.line));
  }
  std::string report;
  for (const auto& [what, places] : missing) {
    report += what + ":";
    for (const auto& place : places)
      report += " " + place;
    report += "\n";
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " keys missing from a string table:\n"
                               << report;
  // Uses in a table that is not loaded were skipped above, so a new table name fails here until it
  // is loaded or listed. std::includes needs sorted ranges, which std::set provides.
  const std::set<std::string> carrierTables{"rudovo", "?"};
  EXPECT_TRUE(std::includes(carrierTables.begin(), carrierTables.end(), otherTables.begin(),
                            otherTables.end()));
}

}  // namespace
}  // namespace kv::test
