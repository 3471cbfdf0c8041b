/*
 * Tests text lookup with an optional override bundle in front of the app's own tables. The
 * override is loaded when the localization object is constructed, so tests must create it before
 * or after that point on purpose. An override text is used if it exists, is not the sentinel and
 * takes the same format arguments as the app's text; otherwise the app's text or finally the key
 * is returned. The placeholder comparison behind that rule is tested separately at the end.
 */
#include "src/framework/localization/vx_localization.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/property_list.h"
#include "src/framework/localization/vx_format_placeholders.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Value;

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A bundle folder with an English table and optional extras.
void makeBundle(const fs::path& root, const std::string& strings, const std::string& version = {}) {
  Value info = Value::dictionary({{"CFBundleDevelopmentRegion", "en"}});
  // The version is left out when empty, so a bundle without one can be made too.
  if (!version.empty())
    info.set("CFBundleShortVersionString", version);
  // The folder must be there before Info.plist is written into it; the strings file gets its
  // folders from writeFile.
  fs::create_directories(root);
  ASSERT_TRUE(platform::PropertyListSerialization::writePropertyListToFile(
                  info, (root / "Info.plist").string())
                  .ok());
  writeFile(root / "en.lproj" / "Localizable.strings", strings);
}

class VXLocalizationTest : public testing::Test {
 protected:
  // Writes the app's tables alone and opens the bundle once they are complete. The override is
  // left to makeOverride, because several tests depend on its absence.
  void SetUp() override {
    makeBundle(appPath, R"("Hello" = "Hello from the app";
"Bye" = "Bye from the app";
"%@ km" = "%@ km";
"%1$@ of %2$d" = "%1$@ of %2$d";
"Only app" = "Only in the app";
)");
    writeFile(appPath / "socialResources.bundle" / "en.lproj" / "social.strings",
              R"("Post" = "Post from the app";)");
    writeFile(appPath / "en.lproj" / "rudovo.strings", R"("Carrier" = "Carrier from the app";)");
    app = platform::Bundle::bundleWithPath(appPath.string());
    ASSERT_TRUE(app);
  }

  // Each entry stands for one outcome: a plain replacement, the sentinel, a changed argument type,
  // reordered arguments and a key the app lacks. "Only app" is absent on purpose.
  void makeOverride() {
    makeBundle(overridePath, R"("Hello" = "Hello from the override";
"Bye" = "STR-NOT-FOUND";
"%@ km" = "%d km";
"%1$@ of %2$d" = "%2$d von %1$@";
"Only override" = "Override only";
)",
               "4.2");
    writeFile(overridePath / "socialResources.bundle" / "en.lproj" / "social.strings",
              R"("Post" = "Post from the override";)");
  }

  // Must stay ahead of the two paths, which are built from it during member initialization.
  kv::test::TempDir dir;
  fs::path appPath = dir / "App.bundle";
  fs::path overridePath = dir / "Documents" / "Localization.bundle";
  std::shared_ptr<platform::Bundle> app;
};

TEST_F(VXLocalizationTest, WithoutOverrideTextsComeFromTheAppOrAreTheKey) {
  VXLocalization localization(overridePath.string(), app);
  EXPECT_FALSE(localization.bundleExists());
  EXPECT_EQ(localization.localizedStringWithKey("Hello", "greeting"), "Hello from the app");
  // The comment argument has no influence on the result.
  EXPECT_EQ(localization.localizedStringWithKey("Hello", "other comment"), "Hello from the app");
  EXPECT_EQ(localization.localizedStringWithKey("Unknown text", ""), "Unknown text");
  EXPECT_EQ(localization.localizedStringWithKey("Carrier", "", "rudovo"), "Carrier from the app");
  EXPECT_EQ(localization.versionStringOfLocalizationBundle(), std::nullopt);
  EXPECT_EQ(localization.localizedStringWithKey("Post", "", "social", "socialResources"),
            "Post from the app");
  // A missing resource bundle gives no text at all, unlike a missing key, which comes back as
  // itself.
  EXPECT_EQ(localization.localizedStringWithKey("Post", "", "social", "missingResources"),
            std::nullopt);
}

TEST_F(VXLocalizationTest, OverrideWinsUnlessMissingSentinelOrPlaceholdersDiffer) {
  makeOverride();
  VXLocalization localization(overridePath.string(), app);
  ASSERT_TRUE(localization.bundleExists());
  struct Case {
    const char* key;
    const char* expected;
  } cases[] = {
      {"Hello", "Hello from the override"},
      {"Only app", "Only in the app"},     // override lacks the key
      {"Bye", "Bye from the app"},         // sentinel counts as missing
      {"%@ km", "%@ km"},                  // %d for %@ would crash a formatter
      {"%1$@ of %2$d", "%2$d von %1$@"},   // reordering keeps the arguments
      {"Only override", "Override only"},  // the key itself is the reference
      {"Nowhere", "Nowhere"},
  };
  // For "%1$@ of %2$d" both texts take an object first and an integer second, so the swapped
  // wording is accepted. "%d km" would read an integer where the caller passes an object, so the
  // app's text is used.
  for (const auto& c : cases)
    EXPECT_EQ(localization.localizedStringWithKey(c.key, ""), c.expected) << c.key;
  EXPECT_EQ(localization.localizedStringWithKey("Post", "", "social", "socialResources"),
            "Post from the override");
  EXPECT_EQ(localization.versionStringOfLocalizationBundle(), "4.2");
}

TEST_F(VXLocalizationTest, BundleAddedWhileRunningWaitsForTheNextStart) {
  // Constructed while the override is absent. The path check below looks at the disk afresh,
  // whereas bundleExists keeps what was found at construction, so the two differ after
  // makeOverride.
  VXLocalization localization(overridePath.string(), app);
  makeOverride();
  EXPECT_TRUE(localization.localizationBundlePathExists());
  EXPECT_FALSE(localization.bundleExists());
  EXPECT_EQ(localization.localizedStringWithKey("Hello", ""), "Hello from the app");

  // A new path drops the loaded bundle but keeps the existence flag.
  VXLocalization started(overridePath.string(), app);
  EXPECT_EQ(started.localizedStringWithKey("Hello", ""), "Hello from the override");
  started.setLocalizationBundlePath((dir / "elsewhere").string());
  EXPECT_TRUE(started.bundleExists());
  // With the bundle dropped, lookups go straight to the app, whatever the flag still says.
  EXPECT_EQ(started.localizationBundle(), nullptr);
  EXPECT_EQ(started.localizedStringWithKey("Hello", ""), "Hello from the app");
}

TEST_F(VXLocalizationTest, SharedInstanceLooksInDocuments) {
  auto shared = VXLocalization::sharedLocalization();
  EXPECT_EQ(shared, VXLocalization::sharedLocalization());
  // Compared as paths and not as strings, so a doubled separator makes no difference.
  EXPECT_EQ(fs::path(shared->localizationBundlePath()),
            fs::path(platform::documentsDirectory()) / "Localization.bundle");
}

TEST(FormatPlaceholdersTest, ComparesArgumentKindsAndPositions) {
  // A format is set against a reference by the arguments it consumes, in order of position. Width
  // and precision do not count, so "%5.1f" equals "%.1f", but the length does, so "%ld" differs
  // from "%d". A "*" takes an integer of its own, which makes "%*d" equal to "%d %d". "%%" takes
  // nothing.
  struct Case {
    const char* format;
    const char* reference;
    bool match;
  } cases[] = {
      {"%@ km", "%@ km", true},
      {"%d km", "%@ km", false},
      {"%ld", "%d", false},
      {"%.2f / %@", "%@ / %.2f", false},
      {"%2$@ / %1$.1f", "%.2f / %@", true},
      {"100%% sicher", "100%% safe", true},
      {"%@ %@", "%@", false},
      {"Kein Format", "No format", true},
      {"%5.1f%%", "%.1f%%", true},
      {"%*d", "%d %d", true},
      {"100%", "100 %", true},  // both plain text with a stray %
      {"%@ 100%", "%@", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatPlaceholdersMatch(c.format, c.reference), c.match)
        << c.format << " vs " << c.reference;
  // Position 1 is claimed as both an object and an integer. No single argument fits, so there is
  // no list to compare.
  EXPECT_EQ(formatPlaceholders("%1$@ %1$d"), std::nullopt);
}

}  // namespace
