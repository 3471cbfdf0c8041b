/*
 * Checks how texts and files are found in a bundle, from parsing a strings table and matching
 * languages up to lookups in a bundle written to disk. The fixture points the app home at a
 * temporary directory, puts a language list into the standard defaults and builds a small bundle
 * there. Lookups then go from that list through the matching languages to the .lproj folders. App
 * home, standard defaults, main bundle and environment are shared by the whole process, so tests
 * that change them must undo it for those that follow.
 */
#include "platform/foundation/bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/strings_table.h"
#include "platform/foundation/user_defaults.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Parent folders are created first, so callers can name files in .lproj folders that do not exist
// yet. The assertion returns from this helper only: a failed write fails the test, but the caller
// goes on.
void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(writeFileAtomically(path.string(), text));
}

TEST(StringsTable, ParsesEscapesCommentsAndUnquotedWords) {
  auto table = StringsTable::load(kv::test::testDataDir() / "foundation/escapes.strings");
  ASSERT_TRUE(table.ok()) << table.error().localizedDescription();
  const std::pair<const char*, const char*> expected[] = {
      {"plain", "Plain text"},
      {"escapes", "Tab\tnew\nline \"quoted\" back\\slash"},
      {"unicode", "\u00e9t\u00e9 \U0001F600"},
      {"multi\nline key", "value"},
      {"unquoted_key", "unquoted.value"},
      {"same", "same"},
      {"with %@ placeholder", "Mit %@ Platzhalter"},
      {"dup", "second"},
  };
  for (const auto& [key, value] : expected) {
    const std::string* text = table->lookup(key);
    ASSERT_NE(text, nullptr) << key;
    EXPECT_EQ(*text, value) << key;
  }
  // The equal size shows that nothing beyond the expected pairs got into the table, such as an
  // entry read out of a comment.
  EXPECT_EQ(table->size(), std::size(expected));
  EXPECT_EQ(table->lookup("line comment"), nullptr);
}

TEST(StringsTable, ReadsUtf16AndCompiledPropertyLists) {
  auto utf16 = StringsTable::load(kv::test::testDataDir() / "foundation/utf16le.strings");
  ASSERT_TRUE(utf16.ok()) << utf16.error().localizedDescription();
  EXPECT_EQ(*utf16->lookup("Thank You"), "Vielen Dank");
  EXPECT_EQ(*utf16->lookup("Grüße"), "Grüße \U0001F600");

  // parse also takes the bytes of a binary property list. The number under "n" is not turned into
  // "1"; lookup treats it as absent because it is no string.
  auto plist = PropertyListSerialization::dataWithPropertyList(
      Value::dictionary({{"a", "b"}, {"n", 1}}), PropertyListFormat::Binary);
  auto compiled = StringsTable::parse(*plist);
  ASSERT_TRUE(compiled.ok());
  EXPECT_EQ(*compiled->lookup("a"), "b");
  EXPECT_EQ(compiled->lookup("n"), nullptr);
}

TEST(StringsTable, DamagedTablesNameTheLine) {
  struct Case {
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"\"a\" = \"b\"", 1},
      {"\"a\" = \"b\";\n\"c\" = \"d", 2},
      {"\"a\" = \"b\";\n\n/* open comment", 3},
      {"\"a\" = ;", 1},
      {"\"a\" \"b\";", 1},
      {"{ \"a\" = \"b\";", 1},
  };
  for (const auto& c : cases) {
    auto table = StringsTable::parse(std::string_view(c.text));
    ASSERT_FALSE(table.ok()) << c.text;
    EXPECT_EQ(table.error().userInfo["NSLineNumber"].integerValue(), c.line) << c.text;
  }
  // Braces around a table are optional, but an opened one must be closed, as the last damaged case
  // shows. A table without entries is valid.
  EXPECT_TRUE(StringsTable::parse(std::string_view("{ \"a\" = \"b\"; }")).ok());
  EXPECT_TRUE(StringsTable::parse(std::string_view("  /* only a comment */ ")).ok());
}

// "de-AT" has no exact match and falls back to "de", and "fr_CA" matches "fr-CA" despite the
// underscore. With no match at all, "en" is taken even though it is not first in the list; without
// "en" the one language there is serves, and an empty list stays empty.
TEST(PreferredLanguages, MatchLanguagesAndRegions) {
  std::vector<std::string> available{"de", "en", "fr-CA", "pt-BR"};
  EXPECT_EQ(preferredLocalizationsFromArray(available, {"de-AT", "en"}),
            (std::vector<std::string>{"de", "en"}));
  EXPECT_EQ(preferredLocalizationsFromArray(available, {"fr_CA"}),
            (std::vector<std::string>{"fr-CA"}));
  EXPECT_EQ(preferredLocalizationsFromArray(available, {"ja"}), (std::vector<std::string>{"en"}));
  EXPECT_EQ(preferredLocalizationsFromArray({"it"}, {"ja"}), (std::vector<std::string>{"it"}));
  EXPECT_TRUE(preferredLocalizationsFromArray({}, {"ja"}).empty());
}

class BundleTest : public testing::Test {
 protected:
  // The home is switched before the standard defaults are reset, so that the language list set
  // next belongs to the temporary home. A fatal failure in here keeps the test body from running.
  void SetUp() override {
    setAppHome(home_.path().string());
    UserDefaults::resetStandardUserDefaults();
    UserDefaults::standardUserDefaults()->setObject(Value::array({"de-AT", "en"}),
                                                    "AppleLanguages");
    fs::path b = home_ / "App.bundle";
    fs::create_directories(b);
    ASSERT_TRUE(PropertyListSerialization::writePropertyListToFile(
        Value::dictionary({{"CFBundleIdentifier", "com.example.test"},
                           {"CFBundleShortVersionString", "1.2"},
                           {"CFBundleDevelopmentRegion", "en"}}),
        (b / "Info.plist").string()));
    // The tables differ on purpose: "Only English" is missing from the German one, which forces
    // the fallback, while the social table and flag.png exist in German only.
    write(b / "en.lproj/Localizable.strings",
          "\"Hello\" = \"Hello\";\n\"Only English\" = \"Yes\";");
    write(b / "de.lproj/Localizable.strings", "\"Hello\" = \"Hallo\";");
    write(b / "de.lproj/social.strings", "\"Share\" = \"Teilen\";");
    write(b / "de.lproj/flag.png", "de");
    write(b / "sounds/beep.wav", "wav");
    write(b / "sounds/other.mp3", "mp3");
    write(b / "icon.png", "png");
    write(b / "socialResources.bundle/de.lproj/social.strings", "\"Post\" = \"Posten\";");
    // This file really exists next to the bundle, so a lookup through ".." that finds nothing was
    // refused and did not merely miss.
    write(home_ / "secret.txt", "outside");
    bundle_ = Bundle::bundleWithPath(b.string());
    ASSERT_NE(bundle_, nullptr);
  }
  // Runs before the members are destroyed, so the process stops using the temporary home while
  // home_ still exists.
  void TearDown() override {
    UserDefaults::resetStandardUserDefaults();
    setAppHome({});
  }

  // Declared before bundle_ and therefore destroyed after it, so the directory object outlives the
  // fixture's hold on the bundle.
  kv::test::TempDir home_{"kv-bundle"};
  std::shared_ptr<Bundle> bundle_;
};

TEST_F(BundleTest, InfoDictionaryAndLocalizations) {
  EXPECT_EQ(bundle_->bundleIdentifier(), "com.example.test");
  EXPECT_EQ(bundle_->objectForInfoDictionaryKey("CFBundleShortVersionString").asString(), "1.2");
  EXPECT_TRUE(bundle_->objectForInfoDictionaryKey("missing").isNull());
  // The nested socialResources.bundle has a de.lproj of its own, which adds nothing here.
  EXPECT_EQ(bundle_->localizations(), (std::vector<std::string>{"de", "en"}));
  EXPECT_EQ(bundle_->preferredLocalizations(), (std::vector<std::string>{"de", "en"}));
  EXPECT_EQ(Bundle::bundleWithPath((home_ / "missing.bundle").string()), nullptr);
}

TEST_F(BundleTest, ResourcesByNameTypeFolderAndLanguage) {
  fs::path b = home_ / "App.bundle";
  EXPECT_EQ(bundle_->pathForResource("icon", "png"), (b / "icon.png").string());
  EXPECT_EQ(bundle_->pathForResource("icon.png", ""), (b / "icon.png").string());
  EXPECT_EQ(bundle_->pathForResource("beep", "wav", "sounds"), (b / "sounds/beep.wav").string());
  EXPECT_EQ(bundle_->pathForResource("flag", "png"), (b / "de.lproj/flag.png").string());
  // Naming a language limits the search to it: the German flag is not used as a substitute.
  // Likewise "beep" below is not found unless its folder is given.
  EXPECT_EQ(bundle_->pathForResource("flag", "png", "", "en"), std::nullopt);
  EXPECT_EQ(bundle_->pathForResource("beep", "wav"), std::nullopt);
  EXPECT_EQ(bundle_->pathForResource("../secret", "txt"), std::nullopt);
  EXPECT_EQ(bundle_->pathForResource("secret", "txt", ".."), std::nullopt);
  EXPECT_EQ(bundle_->pathsForResourcesOfType("wav", "sounds"),
            (std::vector<std::string>{(b / "sounds/beep.wav").string()}));
  // An empty type matches every file in the folder, here beep.wav and other.mp3.
  EXPECT_EQ(bundle_->pathsForResourcesOfType("", "sounds").size(), 2u);
}

// "Hello" comes from the German table and "Only English" from the English one. An unknown key
// gives the value passed in, or the key itself if that value is empty. A table name that leads out
// of the language folder ends the same way, with the key.
TEST_F(BundleTest, LocalizedStringsFallBackToDevelopmentLanguageThenValueThenKey) {
  EXPECT_EQ(bundle_->localizedStringForKey("Hello"), "Hallo");
  EXPECT_EQ(bundle_->localizedStringForKey("Only English"), "Yes");
  EXPECT_EQ(bundle_->localizedStringForKey("Unknown"), "Unknown");
  EXPECT_EQ(bundle_->localizedStringForKey("Unknown", "STR-NOT-FOUND"), "STR-NOT-FOUND");
  EXPECT_EQ(bundle_->localizedStringForKey("Share", "", "social"), "Teilen");
  EXPECT_EQ(bundle_->localizedStringForKey("Share", "", "../social"), "Share");
  auto sub = bundle_->bundleForResource("socialResources");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->localizedStringForKey("Post", "", "social"), "Posten");
  EXPECT_EQ(bundle_->bundleForResource("missingResources"), nullptr);

  // The same bundle object must follow a change of the language list at its next lookup, so no
  // earlier choice of language or table may stick.
  UserDefaults::standardUserDefaults()->setObject(Value::array({"en"}), "AppleLanguages");
  EXPECT_EQ(bundle_->localizedStringForKey("Hello"), "Hello");
}

TEST_F(BundleTest, PreferredLanguagesComeFromDefaultsElseTheEnvironment) {
  EXPECT_EQ(preferredLanguages(), (std::vector<std::string>{"de-AT", "en"}));
  UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
  // The variables are cleared so that the machine's own locale cannot decide the result. The
  // guards also cover the setenv calls further down, since those change the same variables.
  kv::test::ScopedEnv lcAll("LC_ALL", nullptr), lcMessages("LC_MESSAGES", nullptr),
      lang("LANG", nullptr);
  EXPECT_EQ(preferredLanguages(), (std::vector<std::string>{"en"}));
  // The encoding after the dot is dropped and the underscore becomes a hyphen, so "fr_CA.UTF-8"
  // reads as "fr-CA".
  setenv("LANG", "fr_CA.UTF-8", 1);
  EXPECT_EQ(preferredLanguages(), (std::vector<std::string>{"fr-CA"}));
  // LC_ALL goes before LANG. "C" names no language, so the result is "en" and not the French still
  // set in LANG.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(preferredLanguages(), (std::vector<std::string>{"en"}));
}

TEST_F(BundleTest, StandardDefaultsFollowTheMainBundle) {
  auto before = UserDefaults::standardUserDefaults();
  Bundle::setMainBundle(bundle_);
  // Holding on to the old object in before keeps its address from being reused, so unequal
  // pointers really mean a new object.
  EXPECT_NE(UserDefaults::standardUserDefaults(), before);
  EXPECT_EQ(fs::path(UserDefaults::standardDefaultsPath()).filename(), "com.example.test.plist");
  UserDefaults::standardUserDefaults()->setObject(Value("kept"), "marker");
  // Dropping the object between writing and reading makes the value come back from its file and
  // not from memory.
  UserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(UserDefaults::standardUserDefaults()->objectForKey("marker"), Value("kept"));

  Bundle::setMainBundle(nullptr);
  EXPECT_TRUE(UserDefaults::standardUserDefaults()->objectForKey("marker").isNull())
      << "the test bundle's values stay in its own file";
}

TEST_F(BundleTest, DamagedTableReadsAsMissingKeys) {
  // The table is written after the bundle was opened and is still looked for. Its parse error does
  // not reach the caller, who gets the key as for a missing entry.
  write(home_ / "App.bundle/de.lproj/Broken.strings", "\"a\" = \"unterminated");
  EXPECT_EQ(bundle_->localizedStringForKey("a", "", "Broken"), "a");
}

TEST(MainBundle, AppResourcesCarryTheInfoEntries) {
  // The resources folder is found from the test data folder, two levels up, so moving either one
  // breaks this path.
  auto dir = fs::path(kv::test::testDataDir()).parent_path().parent_path() / "resources";
  auto bundle = Bundle::bundleWithPath(dir.string());
  ASSERT_NE(bundle, nullptr);
  for (const char* key :
       {"CFBundleIdentifier", "baseBundleIdentifier", "CFBundleShortVersionString",
        "CFBundleVersion", "CFBundleDisplayName", "CFBundleName"}) {
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey(key).isString()) << key;
  }
  EXPECT_EQ(bundle->localizedStringForKey("Cancel"), "Cancel");

  Bundle::setMainBundle(bundle);
  EXPECT_EQ(Bundle::mainBundle(), bundle);
  Bundle::setMainBundle(nullptr);
  // The variable stays set for the whole process until unsetenv below; the check between them is
  // an EXPECT, so a failure does not skip that call.
  setenv("KESTRAVON_RESOURCES", dir.c_str(), 1);
  EXPECT_EQ(Bundle::defaultMainBundlePath(), dir.string());
  unsetenv("KESTRAVON_RESOURCES");
}

}  // namespace
}  // namespace platform
